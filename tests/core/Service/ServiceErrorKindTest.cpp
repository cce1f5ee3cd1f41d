/*
 * Checks how a raised failure is turned into the kind of error shown to the user. Each table row
 * holds a ready-made exception, the step it is said to come from and the expected kind, and a
 * single loop passes the first two to classifyFailure and compares the result. Nothing is
 * launched, looked up or written: the exceptions are built directly with the types of the HTTP
 * client, the target resolver, the socat manager, the configuration check and the standard
 * library. Rows that expect no kind matter as much as the others, since they mark where the
 * classifier must not guess.
 */
#include "BrevantCore/Service/ServiceErrorKind.h"

#include "BrevantCore/Models/ForwarderConfig.h"
#include "BrevantCore/Networking/HttpClientError.h"
#include "BrevantCore/Networking/TargetResolverError.h"
#include "BrevantCore/Process/SocatManagerError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

namespace {

using BrevantCore::FailureStep;
using BrevantCore::ServiceErrorKind;
using BrevantCore::TargetResolverError;

// One row of the table. The failure is held as an exception_ptr because that keeps the exact type
// of the exception, so rows with unrelated exception classes fit into one vector.
struct KindCase {
    const char* name;
    std::exception_ptr failure;
    FailureStep step;
    // Empty means the failure has no kind of its own, which is a valid result and not an error of
    // the classifier.
    std::optional<ServiceErrorKind> kind;
};

std::exception_ptr systemError(int code, const char* what)
{
    // The generic category makes the code a plain errno value, as a failed system call would give,
    // so rows can be written with ENOENT, EACCES and the like.
    return std::make_exception_ptr(std::system_error(code, std::generic_category(), what));
}

std::exception_ptr httpError(CURLcode code)
{
    // The text is curl's own wording, but the code travels beside it, so rows that differ only in
    // the CURLcode can expect different kinds.
    return std::make_exception_ptr(BrevantCore::HttpClientError(curl_easy_strerror(code), code));
}

// Each failure the service meets, as raised by the layer that meets it, and the kind the
// window explains it by. A platform error is told by the step it came from.
TEST(ServiceErrorKind, ClassifiesEachFailureByTypeAndStep)
{
    // Some rows only make sense side by side. ENOENT gives socatMissing at forwarderStart but no
    // kind at the step "other", so the errno alone does not decide. At forwarderStart, EACCES and
    // ENOEXEC both mean socat cannot be run, while EPERM from a kill has no kind. A timeout is
    // kept apart from the three curl codes that share discoveryUnreachable, and an oversized
    // answer has none. Port 0 arrives as a validation error wrapped in a resolver error and counts
    // as a bad Location. A new kind or a changed rule needs its row here.
    const std::vector<KindCase> rows = {
        {"refused connection", httpError(CURLE_COULDNT_CONNECT), FailureStep::targetLookup,
         ServiceErrorKind::discoveryUnreachable},
        {"unknown host", httpError(CURLE_COULDNT_RESOLVE_HOST), FailureStep::targetLookup,
         ServiceErrorKind::discoveryUnreachable},
        {"empty answer", httpError(CURLE_GOT_NOTHING), FailureStep::targetLookup,
         ServiceErrorKind::discoveryUnreachable},
        {"time-out", httpError(CURLE_OPERATION_TIMEDOUT), FailureStep::targetLookup,
         ServiceErrorKind::discoveryTimedOut},
        {"untrusted certificate", httpError(CURLE_PEER_FAILED_VERIFICATION), FailureStep::targetLookup,
         ServiceErrorKind::tlsUntrusted},
        {"oversized headers", httpError(CURLE_FILESIZE_EXCEEDED), FailureStep::targetLookup, std::nullopt},
        {"no Location", std::make_exception_ptr(TargetResolverError::missingLocation()),
         FailureStep::targetLookup, ServiceErrorKind::missingLocation},
        {"not HTTP", std::make_exception_ptr(TargetResolverError::invalidHTTPResponse()),
         FailureStep::targetLookup, ServiceErrorKind::notHTTP},
        {"malformed Location", std::make_exception_ptr(TargetResolverError::malformedLocation("::")),
         FailureStep::targetLookup, ServiceErrorKind::badLocation},
        {"ftp Location", std::make_exception_ptr(TargetResolverError::unsupportedLocationScheme("ftp")),
         FailureStep::targetLookup, ServiceErrorKind::badLocation},
        {"port 0 in Location",
         std::make_exception_ptr(TargetResolverError::invalidTarget(
             BrevantCore::TargetEndpoint::ValidationError::invalidPort(0))),
         FailureStep::targetLookup, ServiceErrorKind::badLocation},
        {"port held",
         std::make_exception_ptr(
             BrevantCore::SocatManagerError::portOccupiedByUnknownProcess("127.0.0.1", 18082)),
         FailureStep::forwarderStart, ServiceErrorKind::portOccupied},
        {"socat ended at once",
         std::make_exception_ptr(BrevantCore::SocatManagerError::processExitedAtStart(
             "status 1", "E bind(5, {AF=2 127.0.0.1:18082}, 16): Address already in use")),
         FailureStep::forwarderStart, ServiceErrorKind::socatExitedAtOnce},
        {"socat not listening",
         std::make_exception_ptr(BrevantCore::SocatManagerError::processNotListening("127.0.0.1", 18082)),
         FailureStep::forwarderStart, ServiceErrorKind::socatNotListening},
        {"target on the listen address",
         std::make_exception_ptr(BrevantCore::SocatManagerError::targetIsListenEndpoint("localhost", 18082)),
         FailureStep::forwarderStart, ServiceErrorKind::targetIsListenAddress},
        {"socat missing", systemError(ENOENT, "cannot launch /usr/bin/socat"), FailureStep::forwarderStart,
         ServiceErrorKind::socatMissing},
        {"socat not executable", systemError(EACCES, "cannot launch /usr/bin/socat"),
         FailureStep::forwarderStart, ServiceErrorKind::socatNotRunnable},
        {"socat not a program", systemError(ENOEXEC, "cannot launch /usr/bin/socat"),
         FailureStep::forwarderStart, ServiceErrorKind::socatNotRunnable},
        {"kill refused during start", systemError(EPERM, "kill 812"), FailureStep::forwarderStart,
         std::nullopt},
        {"bad listen port",
         std::make_exception_ptr(BrevantCore::ForwarderConfig::ValidationError::invalidListenPort(80)),
         FailureStep::configurationSave, ServiceErrorKind::invalidListenPort},
        {"read-only config folder", systemError(EROFS, "Cannot create a temporary file for config.json"),
         FailureStep::configurationSave, ServiceErrorKind::configNotWritable},
        {"missing file elsewhere", systemError(ENOENT, "Cannot read config.json"), FailureStep::other,
         std::nullopt},
        {"plain runtime error", std::make_exception_ptr(std::runtime_error("odd")),
         FailureStep::forwarderStart, std::nullopt},
        {"no failure", std::exception_ptr(), FailureStep::other, std::nullopt},
    };
    for (const auto& row : rows) {
        // The last row passes a null exception_ptr, which must not be rethrown since that is
        // undefined behaviour; the expected result is simply no kind. EXPECT lets the loop go on
        // after a mismatch, and the name tells which row failed.
        EXPECT_EQ(BrevantCore::classifyFailure(row.failure, row.step), row.kind) << row.name;
    }
}

} // namespace
