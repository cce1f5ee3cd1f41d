/*
 * Turns a caught exception into the kind the window can explain. classifyFailure rethrows the
 * stored exception and sorts it by type: errors with cases of their own are mapped there directly,
 * while HTTP and platform errors go on to the two helpers, which map by number. Of these rules,
 * only those for platform errors look at the step. A failure that matches no rule ends as nullopt.
 */
#include "BrevantCore/Service/ServiceErrorKind.h"

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Networking/HttpClientError.h"
#include "BrevantCore/Networking/TargetResolverError.h"
#include "BrevantCore/Process/SocatManagerError.h"

#include <cerrno>
#include <system_error>

namespace BrevantCore {

namespace {

std::optional<ServiceErrorKind> kindOfHttpFailure(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ServiceErrorKind::discoveryTimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return ServiceErrorKind::tlsUntrusted;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return ServiceErrorKind::discoveryUnreachable;
    // CURLE_SSL_CONNECT_ERROR, for one, ends here: a failed handshake alone does not prove an
    // untrusted certificate.
    default:
        return std::nullopt;
    }
}

// The same number is read differently by step: ENOENT gives socatMissing in forwarderStart,
// configNotWritable in configurationSave and nothing in targetLookup.
std::optional<ServiceErrorKind> kindOfSystemFailure(int code, FailureStep step)
{
    switch (step) {
    case FailureStep::forwarderStart:
        // Launching is the only step of a start that opens a file by path.
        if (code == ENOENT || code == ENOTDIR) {
            return ServiceErrorKind::socatMissing;
        }
        // Codes by which the system refuses to execute a file. Others, such as ENOMEM, say nothing
        // about socat itself and stay without a kind.
        if (code == EACCES || code == ENOEXEC || code == ELIBBAD || code == ETXTBSY) {
            return ServiceErrorKind::socatNotRunnable;
        }
        return std::nullopt;
    case FailureStep::configurationSave:
        // The code is not looked at here: a full disk and a missing permission both give this
        // kind.
        return ServiceErrorKind::configNotWritable;
    case FailureStep::targetLookup:
    case FailureStep::other:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<ServiceErrorKind> classifyFailure(const std::exception_ptr& failure, FailureStep step)
{
    // std::rethrow_exception must not be given a null pointer, so this case is answered before the
    // try.
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const TargetResolverError& error) {
        switch (error.kind()) {
        case TargetResolverError::Case::missingLocation:
            return ServiceErrorKind::missingLocation;
        case TargetResolverError::Case::invalidHTTPResponse:
            return ServiceErrorKind::notHTTP;
        case TargetResolverError::Case::unsupportedLocationScheme:
        case TargetResolverError::Case::malformedLocation:
        case TargetResolverError::Case::invalidTarget:
            return ServiceErrorKind::badLocation;
        }
    } catch (const HttpClientError& error) {
        return kindOfHttpFailure(error.code());
    } catch (const SocatManagerError& error) {
        switch (error.kind()) {
        case SocatManagerError::Case::portOccupiedByUnknownProcess:
            return ServiceErrorKind::portOccupied;
        case SocatManagerError::Case::processExitedAtStart:
            return ServiceErrorKind::socatExitedAtOnce;
        case SocatManagerError::Case::processNotListening:
            return ServiceErrorKind::socatNotListening;
        case SocatManagerError::Case::targetIsListenEndpoint:
            return ServiceErrorKind::targetIsListenAddress;
        default:
            break;
        }
    } catch (const ForwarderConfig::ValidationError& error) {
        if (error.kind() == ForwarderConfig::ValidationError::Case::invalidListenPort) {
            return ServiceErrorKind::invalidListenPort;
        }
    } catch (const std::system_error& error) {
        // Only in these two categories is the value read as an errno number; another category may
        // use the same number for something else.
        if (error.code().category() == std::generic_category() ||
            error.code().category() == std::system_category()) {
            return kindOfSystemFailure(error.code().value(), step);
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace BrevantCore
