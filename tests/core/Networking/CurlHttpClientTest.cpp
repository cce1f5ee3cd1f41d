#include "BrevantCore/Networking/CurlHttpClient.h"
#include "BrevantCore/Networking/HttpClientError.h"
#include "BrevantCore/Networking/TargetResolver.h"
#include "BrevantCore/Networking/TargetResolverError.h"
#include "support/LoopbackHttpServer.h"
#include "support/SelfSignedTlsServer.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

using namespace BrevantCore;
using namespace std::chrono_literals;
using BrevantTest::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

namespace {

const std::string kRedirect = "HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:3260/\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n";

// A listener on 127.0.0.1 whose accept queue is full: further connects hang in the TCP
// handshake, as they would towards a host that drops packets.
class FullBacklogListener {
public:
    FullBacklogListener()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::system_error(errno, std::generic_category(), "listen");
        }
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~FullBacklogListener()
    {
        for (int filler : fillers_) {
            close(filler);
        }
        close(listener_);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[4] = {-1, -1, -1, -1};
    std::uint16_t port_ = 0;
};

class CurlResolution : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Proxies from the environment are honoured in production; the tests talk to loopback only.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
    }

    Url url(const std::string& text) { return *Url::parse(text); }
    TargetEndpoint resolve() { return resolver.resolve(url(server.url())); }

    // The HttpClientError a lookup of `text` ends with.
    HttpClientError clientErrorOf(const std::string& text)
    {
        try {
            resolver.resolve(url(text));
        } catch (const HttpClientError& error) {
            return error;
        }
        throw std::logic_error("expected an HttpClientError");
    }

    std::string resolverErrorOf(const std::string& text)
    {
        try {
            resolver.resolve(url(text));
        } catch (const TargetResolverError& error) {
            return error.description();
        }
        return "no TargetResolverError";
    }

    LoopbackHttpServer server;
    std::shared_ptr<CurlHttpClient> client = std::make_shared<CurlHttpClient>();
    TargetResolver resolver{client, 3s};
};

TEST_F(CurlResolution, ReadsTheRedirectWithoutFollowingIt)
{
    // The redirect points back at the server itself: following it would show as a second request.
    server.setDefaultReply(Reply::raw("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                                      std::to_string(server.port()) + "/next\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(resolver.resolve(url(server.url("/discover?site=a"))),
              TargetEndpoint("127.0.0.1", server.port()));

    ASSERT_EQ(server.requestCount(), 1u);
    const std::string request = server.requests().front();
    EXPECT_TRUE(request.starts_with("GET /discover?site=a HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
    for (const char* absent : {"Content-Length", "Transfer-Encoding", "Cookie", "Expect"}) {
        EXPECT_EQ(request.find(absent), std::string::npos) << absent << " in " << request;
    }
}

TEST_F(CurlResolution, AnyStatusWithLocationIsAcceptedAndNamesAreCaseBlind)
{
    server.setDefaultReply(Reply::raw("HTTP/1.1 200 OK\r\nlOcAtIoN:   http://192.0.2.10:3260/  \r\n"
                                      "Content-Length: 5\r\nConnection: close\r\n\r\nhello"));
    EXPECT_EQ(resolve(), TargetEndpoint("192.0.2.10", 3260));

    server.setDefaultReply(Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(resolverErrorOf(server.url()), "missingLocation");
}

TEST_F(CurlResolution, InterimAnswerIsSkippedForTheFinalOne)
{
    server.setDefaultReply(
        Reply::raw("HTTP/1.1 100 Continue\r\nLocation: http://198.51.100.1:1/\r\n\r\n" + kRedirect));
    EXPECT_EQ(resolve(), TargetEndpoint("192.0.2.10", 3260));
}

TEST_F(CurlResolution, EndlessBodyEndsAsSoonAsTheHeadersAreIn)
{
    // With a 30 s limit, a client that read the body would time out (or never return) instead
    // of answering.
    TargetResolver patient(client, 30s);
    server.setDefaultReply(
        Reply::endlessBody("HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:3260/\r\n\r\n"));
    auto lookup = std::async(std::launch::async, [&] { return patient.resolve(url(server.url())); });
    ASSERT_EQ(lookup.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lookup.get(), TargetEndpoint("192.0.2.10", 3260));
}

TEST_F(CurlResolution, AnswerWithoutLengthNeedsNoBodyAtAll)
{
    // No Content-Length, no close: the body would only end when the server gave up.
    TargetResolver patient(client, 30s);
    server.setDefaultReply(Reply::silence("HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:3260/\r\n\r\n"));
    auto lookup = std::async(std::launch::async, [&] { return patient.resolve(url(server.url())); });
    ASSERT_EQ(lookup.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(lookup.get(), TargetEndpoint("192.0.2.10", 3260));
}

TEST_F(CurlResolution, HeadersWithoutEndAreHeldToTheirLimit)
{
    server.setDefaultReply(Reply::endlessBody("HTTP/1.1 302 Found\r\nX-Filler: "));
    EXPECT_NE(clientErrorOf(server.url()).code(), CURLE_OK);

    std::string many = "HTTP/1.1 302 Found\r\n";
    while (many.size() <= CurlHttpClient::maxHeaderBytes) {
        many += "X-Filler: " + std::string(1000, 'y') + "\r\n";
    }
    server.setDefaultReply(
        Reply::raw(many + "Location: http://192.0.2.10:3260/\r\nConnection: close\r\n\r\n"));
    const auto error = clientErrorOf(server.url());
    EXPECT_EQ(error.code(), CURLE_FILESIZE_EXCEEDED) << error.what();
}

TEST_F(CurlResolution, SilentServerTimesOut)
{
    TargetResolver hasty(client, 200ms);
    server.setDefaultReply(Reply::silence());
    try {
        hasty.resolve(url(server.url()));
        FAIL() << "expected a time-out";
    } catch (const HttpClientError& error) {
        EXPECT_EQ(error.code(), CURLE_OPERATION_TIMEDOUT) << error.what();
        EXPECT_NE(std::string(error.what()).find("timed out"), std::string::npos) << error.what();
    }
}

TEST_F(CurlResolution, AnswerThatIsNotHttp)
{
    server.setDefaultReply(Reply::raw("SSH-2.0-OpenSSH_9.2\r\nLocation: http://192.0.2.10:3260/\r\n\r\n"));
    EXPECT_EQ(resolverErrorOf(server.url()), "invalidHTTPResponse");
}

TEST_F(CurlResolution, BrokenConnectionsAreTheClientsErrors)
{
    server.setDefaultReply(Reply::close());
    EXPECT_EQ(clientErrorOf(server.url()).code(), CURLE_GOT_NOTHING);

    server.setDefaultReply(Reply::reset());
    const auto reset = clientErrorOf(server.url());
    EXPECT_TRUE(reset.code() == CURLE_RECV_ERROR || reset.code() == CURLE_GOT_NOTHING) << reset.what();

    std::uint16_t closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    EXPECT_EQ(clientErrorOf("http://127.0.0.1:" + std::to_string(closedPort) + "/").code(),
              CURLE_COULDNT_CONNECT);
}

// A connection that closes inside the header block has given no answer: its last line may
// be cut short, and a later header may have said otherwise.
TEST_F(CurlResolution, AnAnswerCutOffInsideItsHeadersIsNoAnswer)
{
    for (const std::string cut : {"HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:356",
                                  "HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:356\r\n",
                                  "HTTP/1.0 302 Found\r\nLocation: http://192.0.2.10:356\r\n",
                                  "HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:356\n"}) {
        SCOPED_TRACE(cut);
        server.setDefaultReply(Reply::raw(cut));
        const auto error = clientErrorOf(server.url());
        EXPECT_EQ(error.code(), CURLE_PARTIAL_FILE) << error.what();
    }
    // The same answer with its block ended is one.
    server.setDefaultReply(Reply::raw("HTTP/1.1 302 Found\r\nLocation: http://192.0.2.10:356\r\n\r\n"));
    EXPECT_EQ(resolve(), TargetEndpoint("192.0.2.10", 356));
}

TEST_F(CurlResolution, CredentialsStayOutOfErrorTexts)
{
    server.setDefaultReply(Reply::close());
    const auto port = std::to_string(server.port());
    // Every spelling libcurl accepts, the odd slashes included, and a short user name whose
    // letters must not be cut out of the words of the message.
    for (const std::string& text : {"http://admin:hunter2-secret@127.0.0.1:" + port + "/",
                                    "http:/admin:hunter2-secret@127.0.0.1:" + port + "/x",
                                    "http:///admin:hunter2-secret@127.0.0.1:" + port + "/x",
                                    "http://o:hunter2-secret@127.0.0.1:" + port + "/"}) {
        const auto error = clientErrorOf(text);
        EXPECT_EQ(std::string(error.what()).find("hunter2-secret"), std::string::npos) << error.what();
        EXPECT_EQ(std::string(error.what()).find("***"), std::string::npos) << error.what();
    }
}

TEST_F(CurlResolution, OnlyHttpAndHttpsAreSpoken)
{
    for (const std::string& text :
         {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", std::string("file:///etc/passwd")}) {
        EXPECT_EQ(clientErrorOf(text).code(), CURLE_UNSUPPORTED_PROTOCOL) << text;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CurlResolution, NothingIsKeptBetweenLookups)
{
    server.setDefaultReply(Reply::raw("HTTP/1.1 302 Found\r\nSet-Cookie: session=abc; Path=/\r\n"
                                      "Location: http://192.0.2.10:3260/\r\nContent-Length: 0\r\n\r\n"));
    resolve();
    resolve();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].find("Cookie"), std::string::npos) << requests[1];
}

TEST_F(CurlResolution, CancelEndsAHungLookupAndSparesTheNext)
{
    TargetResolver patient(client, 30s);
    server.enqueueReply(Reply::silence());
    server.setDefaultReply(Reply::raw(kRedirect));
    auto lookup = std::async(std::launch::async, [&] { return patient.resolve(url(server.url())); });
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    patient.cancelCurrentLookup();
    // Only a guard against hanging; a cancel normally ends the lookup at once.
    ASSERT_EQ(lookup.wait_for(2s), std::future_status::ready);
    try {
        lookup.get();
        FAIL() << "expected the lookup to fail";
    } catch (const BrevantCore::LookupCancelled& error) {
        // Called off, not failed: the caller must not take it for a lookup failure.
        EXPECT_EQ(std::string(error.what()), "Request cancelled");
    }
    EXPECT_EQ(patient.resolve(url(server.url())), TargetEndpoint("192.0.2.10", 3260));
}

TEST_F(CurlResolution, CancelReachesALookupStillConnecting)
{
    FullBacklogListener listener;
    TargetResolver patient(client, 30s);
    auto lookup = std::async(std::launch::async, [&] {
        return patient.resolve(url("http://127.0.0.1:" + std::to_string(listener.port()) + "/"));
    });
    // Cancels until the lookup ends, since one sent before it started would be a no-op; the
    // deadline only guards against hanging.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (lookup.wait_for(50ms) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        patient.cancelCurrentLookup();
    }
    ASSERT_EQ(lookup.wait_for(0s), std::future_status::ready);
    try {
        lookup.get();
        FAIL() << "expected the lookup to fail";
    } catch (const BrevantCore::LookupCancelled& error) {
        // Called off, not failed: the caller must not take it for a lookup failure.
        EXPECT_EQ(std::string(error.what()), "Request cancelled");
    }
}

TEST_F(CurlResolution, SelfSignedCertificateIsRefused)
{
    BrevantTest::SelfSignedTlsServer tls;
    const auto error = clientErrorOf(tls.url());
    EXPECT_EQ(error.code(), CURLE_PEER_FAILED_VERIFICATION) << error.what();
}

TEST(DefaultTargetResolver, MakesItsOwnClient)
{
    setenv("no_proxy", "*", 1);
    LoopbackHttpServer server(Reply::raw(kRedirect));
    TargetResolver resolver;
    EXPECT_EQ(resolver.resolve(*Url::parse(server.url())), TargetEndpoint("192.0.2.10", 3260));
}

} // namespace
