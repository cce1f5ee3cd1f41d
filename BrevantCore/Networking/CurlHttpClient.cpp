#include "BrevantCore/Networking/CurlHttpClient.h"

#include "BrevantCore/Networking/HttpClientError.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <string_view>

namespace BrevantCore {

namespace {

void initialiseLibcurlOnce()
{
    static std::once_flag once;
    // curl_global_init is not thread-safe itself; call_once makes it so and retries if it throws.
    std::call_once(once, [] {
        if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            throw HttpClientError(curl_easy_strerror(code), code);
        }
    });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string_view withoutOptionalWhitespace(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The status code in "HTTP/1.1 302 Found" or "HTTP/2 200", or 0 when there is none.
long statusCodeOf(std::string_view statusLine)
{
    const auto space = statusLine.find(' ');
    if (space == std::string_view::npos || statusLine.size() < space + 4) {
        return 0;
    }
    long code = 0;
    for (char c : statusLine.substr(space + 1, 3)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        code = code * 10 + (c - '0');
    }
    return code;
}

} // namespace

struct CurlHttpClient::Transfer {
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};

    bool sawStatusLine = false;
    long statusCode = 0;
    bool headersComplete = false;
    bool notHttp = false;
    bool tooManyHeaderBytes = false;
    std::size_t headerBytes = 0;
    HttpResponse::Headers headers;

    // libcurl hands over one whole header line per call, the blank line ending each block
    // included. Returning 0 ends the transfer.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        transfer.headerBytes += length;
        if (transfer.headerBytes > maxHeaderBytes) {
            transfer.tooManyHeaderBytes = true;
            return 0;
        }
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with("HTTP/")) {
            // A new block: an interim (1xx) answer came first, or this is the final one.
            transfer.sawStatusLine = true;
            transfer.statusCode = statusCodeOf(line);
            transfer.headers.clear();
        } else if (line.empty()) {
            if (transfer.sawStatusLine && (transfer.statusCode < 100 || transfer.statusCode >= 200)) {
                // The final answer's headers are all in; its body is of no interest, so the
                // transfer ends here instead of waiting for (or reading) it.
                transfer.headersComplete = true;
                return 0;
            }
        } else if (line.front() == ' ' || line.front() == '\t') {
            if (!transfer.headers.empty()) {
                auto& value = transfer.headers.back().second;
                value += ' ';
                value += withoutOptionalWhitespace(line);
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer.headers.emplace_back(std::string(line.substr(0, colon)),
                                          std::string(withoutOptionalWhitespace(line.substr(colon + 1))));
        }
        return length;
    }

    // Only reached for bytes that came without any HTTP status line before them (headers end
    // the transfer before a body). Returning less than given ends the transfer.
    static std::size_t onBody(char*, std::size_t size, std::size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        if (size * count == 0) {
            return 0;
        }
        if (transfer.sawStatusLine) {
            transfer.headersComplete = true;
        } else {
            transfer.notHttp = true;
        }
        return 0;
    }
};

// Makes a transfer reachable for cancelInFlight() exactly while its multi handle lives.
class CurlHttpClient::ActiveRegistration {
public:
    ActiveRegistration(CurlHttpClient& client, Transfer& transfer) : client_(client), transfer_(transfer)
    {
        const std::lock_guard lock(client_.mutex_);
        client_.active_.push_back(&transfer_);
    }
    ~ActiveRegistration()
    {
        const std::lock_guard lock(client_.mutex_);
        std::erase(client_.active_, &transfer_);
    }
    ActiveRegistration(const ActiveRegistration&) = delete;
    ActiveRegistration& operator=(const ActiveRegistration&) = delete;

private:
    CurlHttpClient& client_;
    Transfer& transfer_;
};

CurlHttpClient::CurlHttpClient()
{
    initialiseLibcurlOnce();
}

HttpResponse CurlHttpClient::get(const HttpRequest& request)
{
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw HttpClientError("libcurl could not create a transfer", CURLE_FAILED_INIT);
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& [name, value] : request.headers) {
        // Appending returns the same list head, or null (leaving the list as it was) when out of memory.
        curl_slist* head = curl_slist_append(headerList.get(), (name + ": " + value).c_str());
        if (head == nullptr) {
            throw HttpClientError("libcurl could not add a request header", CURLE_OUT_OF_MEMORY);
        }
        static_cast<void>(headerList.release());
        headerList.reset(head);
    }

    Transfer transfer;
    transfer.multi = multi.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.absoluteString().c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     std::max<long>(1, static_cast<long>(request.timeout.count())));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Signals cannot be used for time-outs in a program with threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A proxy's answer to CONNECT must not be taken for the endpoint's answer.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Bytes without a status line reach onBody instead of failing inside libcurl, so that an
    // answer that is not HTTP can be told apart from a failed exchange.
    curl_easy_setopt(handle, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
        throw HttpClientError("libcurl could not start a transfer", CURLE_FAILED_INIT);
    }
    CURLcode result = CURLE_OK;
    {
        // Driving the transfer ourselves, rather than with curl_easy_perform, lets a cancel
        // wake the wait at once in every phase: name resolution, connecting, TLS, waiting.
        const ActiveRegistration registration(*this, transfer);
        bool done = false;
        while (!done && !transfer.cancelled) {
            int running = 0;
            if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
                curl_multi_remove_handle(multi.get(), handle);
                throw HttpClientError(curl_multi_strerror(code), CURLE_FAILED_INIT);
            }
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (!done && running == 0) {
                break;
            }
            if (!done && !transfer.cancelled) {
                // libcurl shortens the wait to its own next deadline (the time-out among them).
                curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
            }
        }
    }
    curl_multi_remove_handle(multi.get(), handle);

    if (transfer.cancelled) {
        throw HttpClientError("Request cancelled", CURLE_ABORTED_BY_CALLBACK);
    }
    // libcurl refuses a single header line beyond its own limit (100 KiB, above ours) with
    // "Out of memory" before the line reaches onHeader; told apart from a real shortage by
    // the request having gone out, it is the same oversized answer as above.
    long requestBytes = 0;
    curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &requestBytes);
    if (transfer.tooManyHeaderBytes || (result == CURLE_OUT_OF_MEMORY && requestBytes > 0)) {
        throw HttpClientError("Response headers exceed " + std::to_string(maxHeaderBytes) + " bytes",
                              CURLE_FILESIZE_EXCEEDED);
    }
    if (transfer.notHttp) {
        return HttpResponse::notHttp();
    }
    if (result == CURLE_OK && !transfer.headersComplete) {
        if (!transfer.sawStatusLine) {
            return HttpResponse::notHttp();
        }
        // The connection closed inside the header block: the last header line may be cut
        // short (a port 35687 read as 356), and a header still to come may have changed the
        // answer. Only a block that ended is an answer.
        throw HttpClientError("The answer ended inside its header block", CURLE_PARTIAL_FILE);
    }
    if (transfer.headersComplete) {
        if (!transfer.sawStatusLine) {
            return HttpResponse::notHttp();
        }
        long statusCode = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &statusCode);
        return HttpResponse::http(statusCode, std::move(transfer.headers));
    }
    const std::string message =
        errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(result);
    // libcurl's messages name hosts and ports, not credentials; this keeps it that way should a
    // message ever quote the URL or its user information.
    throw HttpClientError(request.url.withoutCredentials(message), result);
}

void CurlHttpClient::cancelInFlight()
{
    const std::lock_guard lock(mutex_);
    for (Transfer* transfer : active_) {
        transfer->cancelled = true;
        curl_multi_wakeup(transfer->multi);
    }
}

} // namespace BrevantCore
