#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "memview/link/transfer/HttpClient.h"
#include "memview/link/transfer/WebAddress.h"
#include "memview/link/tests/transfer/LoopbackHttpServer.h"

using namespace zanto;
using namespace zanto::testkit;

namespace {

// Collects what the client hands on.
struct Collect : HttpSink {
    int64_t length = -2;
    std::string body;
    size_t largestPiece = 0;
    std::atomic<size_t> received{0};
    void OnResponse(int64_t contentLength) override { length = contentLength; }
    bool OnData(const uint8_t* data, size_t size) override {
        body.append(reinterpret_cast<const char*>(data), size);
        largestPiece = std::max(largestPiece, size);
        received += size;
        return true;
    }
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment's proxy must not reach the loopback server.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                              "all_proxy", "ALL_PROXY"})
            unsetenv(v);
    }
    static std::string Body(size_t n) {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 23);
        return s;
    }
};

TEST(WebAddressTest, SplitsHostPortObjectAndCredentials) {
    struct Case {
        const char* text;
        bool ok;
        bool secure;
        const char* host;
        uint16_t port;
        const char* object;
        const char* credentials;
    };
    const Case cases[] = {
        {"http://example.org/dir/song.mp3", true, false, "example.org", 80, "/dir/song.mp3", ""},
        {"example.org", true, false, "example.org", 80, "/", ""},
        {"https://example.org/a", true, true, "example.org", 443, "/a", ""},
        {"http://u:p@w@host:8080/x@y", true, false, "host", 8080, "/x@y", "u:p@w"},
        {"http://host:81:82/x", false, false, "", 0, "", ""},  // the port is "81:82"
        {"http://host:0/x", false, false, "", 0, "", ""},
        {"http://host:65536/x", false, false, "", 0, "", ""},
        {"http://host:/x", false, false, "", 0, "", ""},
        {"http:///x", false, false, "", 0, "", ""},
        {"http://user:pw@/x", false, false, "", 0, "", ""},
        {"http://ho st/x", false, false, "", 0, "", ""},
        {"HTTP://host/x", true, false, "host", 80, "/x", ""},
        {"Https://host", true, true, "host", 443, "/", ""},
    };
    for (const auto& c : cases) {
        auto a = ParseWebAddress(c.text);
        ASSERT_EQ(a.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(a->secure, c.secure) << c.text;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->object, c.object) << c.text;
        EXPECT_EQ(a->credentials, c.credentials) << c.text;
    }
}

TEST(WebAddressTest, Base64AndSchemeTests) {
    const std::pair<const char*, const char*> b64[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}, {"\xff\xfe", "//4="}};
    for (const auto& [in, out] : b64) EXPECT_EQ(Base64Encode(in), out) << in;

    EXPECT_TRUE(IsWebAddress("http://a/b"));
    EXPECT_TRUE(IsWebAddress("https://a/b"));
    EXPECT_FALSE(IsWebAddress("HTTPS://a/b"));
    EXPECT_FALSE(IsWebAddress("ftp://a/b"));
    EXPECT_FALSE(IsWebAddress("/home/http://x"));
    EXPECT_TRUE(IsWebAddressNoCase("HTTPS://a/b"));
    EXPECT_TRUE(IsWebAddressNoCase("Http://a/b"));
    EXPECT_FALSE(IsWebAddressNoCase("https:/a"));
}

TEST_F(HttpClientTest, RequestCarriesAgentAcceptNoCacheAndBasicAuthorization) {
    std::string body = Body(70000);
    LoopbackHttpServer server([&](const HttpRequestSeen&) { return HttpAnswer::Body(body); });
    ASSERT_TRUE(server.Running());
    Collect sink;
    HttpResult r = HttpGet("http://Aladdin:open sesame@" + server.HostPort() + "/music/a b.mp3",
                           sink, {});
    ASSERT_EQ(r.outcome, HttpOutcome::Ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(sink.length, 70000);
    EXPECT_EQ(sink.body, body);
    EXPECT_LE(sink.largestPiece, kHttpPieceBytes);

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/music/a%20b.mp3");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Simple Download");
    EXPECT_EQ(seen[0].Header("Accept"),
              "image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(seen[0].Header("Pragma"), "no-cache");
    EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen[0].Header("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(seen[0].Header("Host"), server.HostPort());
}

TEST_F(HttpClientTest, CredentialsWithoutColonSendNoAuthorization) {
    LoopbackHttpServer server([](const HttpRequestSeen&) { return HttpAnswer::Body("x"); });
    Collect sink;
    ASSERT_EQ(HttpGet("http://justuser@" + server.HostPort() + "/f", sink, {}).outcome,
              HttpOutcome::Ok);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].HasHeader("Authorization"));
}

TEST_F(HttpClientTest, ThroughProxyTheWholeAddressIsTheObject) {
    LoopbackHttpServer proxy([](const HttpRequestSeen&) { return HttpAnswer::Body("via proxy"); });
    struct Case {
        std::string proxySetting;
        std::string source;
        std::string target;
        std::string authorization;
        std::string proxyAuthorization;
    };
    const Case cases[] = {
        {proxy.HostPort(), "http://music.example/dir/x.mp3", "http://music.example/dir/x.mp3", "",
         ""},
        // Credentials of the address go to the server; the proxy's own stay with the proxy.
        {"pu:pp@" + proxy.HostPort(), "http://au:ap@music.example:8080/y.mp3",
         "http://music.example:8080/y.mp3", "Basic " + Base64Encode("au:ap"),
         "Basic " + Base64Encode("pu:pp")},
    };
    size_t n = 0;
    for (const auto& c : cases) {
        Collect sink;
        HttpGetOptions options;
        options.proxy = c.proxySetting;
        HttpResult r = HttpGet(c.source, sink, options);
        ASSERT_EQ(r.outcome, HttpOutcome::Ok) << r.error;
        EXPECT_EQ(sink.body, "via proxy");
        auto seen = proxy.Requests();
        ASSERT_EQ(seen.size(), ++n);
        EXPECT_EQ(seen.back().target, c.target);
        EXPECT_EQ(seen.back().Header("Authorization"), c.authorization);
        EXPECT_EQ(seen.back().Header("Proxy-Authorization"), c.proxyAuthorization);
        EXPECT_EQ(seen.back().Header("User-Agent"), "Simple Download");
    }
    // Without the setting the system's configuration (the environment) decides.
    setenv("http_proxy", ("http://" + proxy.HostPort()).c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    {
        Collect sink;
        ASSERT_EQ(HttpGet("http://env.example/e.mp3", sink, {}).outcome, HttpOutcome::Ok);
        EXPECT_EQ(proxy.Requests().back().target, "http://env.example/e.mp3");
    }
    unsetenv("http_proxy");
    // A setting without ":" names no proxy: the address is fetched directly.
    LoopbackHttpServer direct([](const HttpRequestSeen&) { return HttpAnswer::Body("direct"); });
    Collect sink;
    HttpGetOptions options;
    options.proxy = "proxyhost";
    ASSERT_EQ(HttpGet("http://" + direct.HostPort() + "/z", sink, options).outcome, HttpOutcome::Ok);
    EXPECT_EQ(sink.body, "direct");
    EXPECT_EQ(direct.Requests().at(0).target, "/z");
}

TEST_F(HttpClientTest, StatusAndLengthHandling) {
    struct Case {
        const char* name;
        HttpAnswer answer;
        HttpOutcome outcome;
        int64_t length;
        std::string body;
    };
    const Case cases[] = {
        {"404 hands on nothing", HttpAnswer::Body("missing").Status(404, "Not Found"),
         HttpOutcome::Status, -2, ""},
        {"500", HttpAnswer::Body("").Status(500, "Oops"), HttpOutcome::Status, -2, ""},
        {"no Content-Length", HttpAnswer::Body(Body(40000)).NoLength(), HttpOutcome::Ok, -1,
         Body(40000)},
        {"empty 200", HttpAnswer::Body(""), HttpOutcome::Ok, 0, ""},
        {"dropped mid-way",
         HttpAnswer::Body(Body(50000)).Drop(10000),
         HttpOutcome::Failed, 50000, Body(10000)},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server([&](const HttpRequestSeen&) { return c.answer; });
        Collect sink;
        HttpResult r = HttpGet("http://" + server.HostPort() + "/f", sink, {});
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.error;
        EXPECT_EQ(sink.length, c.length) << c.name;
        EXPECT_EQ(sink.body, c.body) << c.name;
    }
}

TEST_F(HttpClientTest, FollowsRedirectsToTheFinalAnswer) {
    LoopbackHttpServer server([](const HttpRequestSeen& req) {
        if (req.target == "/old")
            return HttpAnswer::Body("moved").Status(301, "Moved").Header("Location", "/new");
        return HttpAnswer::Body("final");
    });
    Collect sink;
    ASSERT_EQ(HttpGet("http://" + server.HostPort() + "/old", sink, {}).outcome, HttpOutcome::Ok);
    EXPECT_EQ(sink.body, "final");
}

TEST_F(HttpClientTest, UnreachableOrUnusableAddressFails) {
    // A port nobody listens on: take one from a server and stop it.
    uint16_t port;
    {
        LoopbackHttpServer gone([](const HttpRequestSeen&) { return HttpAnswer{}; });
        port = gone.Port();
    }
    for (const std::string& source :
         {"http://127.0.0.1:" + std::to_string(port) + "/x", std::string("http:///x"),
          std::string("http://host:99999/x")}) {
        Collect sink;
        HttpResult r = HttpGet(source, sink, {});
        EXPECT_EQ(r.outcome, HttpOutcome::Failed) << source;
        EXPECT_EQ(sink.length, -2) << source;
    }
}

// A stalled server: the injected clock decides when it is given up, and cancel ends it at once.
TEST_F(HttpClientTest, StallEndsAsFailedAfterTheLimitOrAtCancel) {
    for (bool byCancel : {false, true}) {
        LoopbackHttpServer server([](const HttpRequestSeen&) {
            return HttpAnswer::Body(std::string(30000, 'q')).Stall(1000);
        });
        FakeClock clock;
        std::atomic<bool> cancel{false};
        Collect sink;
        HttpGetOptions options;
        options.clock = &clock;
        options.stallLimit = std::chrono::seconds(30);
        options.cancelled = [&] { return cancel.load(); };
        HttpResult r;
        std::atomic<bool> fetchEnded{false};
        std::thread fetch([&] {
            r = HttpGet("http://" + server.HostPort() + "/slow", sink, options);
            fetchEnded = true;
        });
        ASSERT_TRUE(server.WaitForRequests(1));
        while (sink.received.load() < 1000) std::this_thread::yield();
        if (byCancel) {
            cancel = true;
        } else {
            // Moves the clock on until the client has seen the time pass without data.
            std::atomic<bool> done{false};
            std::thread advance([&] {
                while (!done) {
                    clock.Advance(std::chrono::seconds(31));
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            while (!fetchEnded)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done = true;
            advance.join();
        }
        fetch.join();
        EXPECT_EQ(r.outcome, byCancel ? HttpOutcome::Cancelled : HttpOutcome::Failed);
        EXPECT_EQ(sink.body.size(), 1000u);
    }
}

// A clock that moves only when slept on (the virtual clock of scripted runs) still sees a
// silent server's time pass: the request ends as failed instead of waiting for ever.
TEST_F(HttpClientTest, StallEndsOnAClockThatNobodyAdvances) {
    LoopbackHttpServer server([](const HttpRequestSeen&) {
        return HttpAnswer::Body(std::string(30000, 'q')).Stall(1000);
    });
    FakeClock clock;
    Collect sink;
    HttpGetOptions options;
    options.clock = &clock;
    options.stallLimit = std::chrono::seconds(30);
    const HttpResult r = HttpGet("http://" + server.HostPort() + "/slow", sink, options);
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_EQ(r.error, "the server sent nothing for too long");
    EXPECT_EQ(sink.body.size(), 1000u);
    EXPECT_GE(clock.Now(), std::chrono::seconds(30));
    server.ReleaseStall();
}

TEST_F(HttpClientTest, SinkRefusalStopsTheRequest) {
    LoopbackHttpServer server([](const HttpRequestSeen&) { return HttpAnswer::Body(Body(200000)); });
    struct Refuse : HttpSink {
        size_t pieces = 0;
        void OnResponse(int64_t) override {}
        bool OnData(const uint8_t*, size_t) override { return ++pieces < 3; }
    } sink;
    EXPECT_EQ(HttpGet("http://" + server.HostPort() + "/f", sink, {}).outcome,
              HttpOutcome::Cancelled);
    EXPECT_EQ(sink.pieces, 3u);
}

}  // namespace
