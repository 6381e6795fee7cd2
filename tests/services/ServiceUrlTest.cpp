// The service address the player gives: ws:// or wss://, a host, an optional port. The web
// addresses of ad servers: http:// or https://.
#include <gtest/gtest.h>

#include "services/HttpFetch.hpp"
#include "services/ServiceUrl.hpp"

namespace {

TEST(ServiceUrl, ReadsHostPortAndWhetherToSpeakTls) {
    struct Case {
        const char* url;
        const char* host;
        unsigned short port;
        bool tls;
    };
    for (const Case& c : {Case{"ws://127.0.0.1:8780", "127.0.0.1", 8780, false},
                          Case{"ws://example.org", "example.org", 80, false},
                          Case{"wss://example.org/", "example.org", 443, true},
                          Case{"wss://[::1]:9000", "::1", 9000, true}}) {
        std::string error;
        const auto options = services::ParseServiceUrl(c.url, error);
        // ASSERT rather than EXPECT: the lines below dereference `options`, which is empty when
        // parsing fails.
        ASSERT_TRUE(options) << c.url << ": " << error;
        EXPECT_EQ(options->host, c.host) << c.url;
        EXPECT_EQ(options->port, c.port) << c.url;
        EXPECT_EQ(options->tls, c.tls) << c.url;
    }
}

// Ports must lie within 1 to 65535 and be digits to the end, so 0, 70000 and "12ab" are refused. A
// real path is refused too, though a bare "/" passes.
TEST(ServiceUrl, RefusesAnythingElseWithAReason) {
    for (const char* url : {"http://host", "host:8780", "ws://", "ws://host:0", "ws://host:70000",
                            "ws://host:12ab", "ws://host/path", ""}) {
        std::string error;
        EXPECT_FALSE(services::ParseServiceUrl(url, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
}

TEST(WebUrl, SplitsHttpAndHttpsAddresses) {
    struct Case {
        const char* url;
        const char* host;
        unsigned short port;
        const char* target;
        bool tls;
    };
    for (const Case& c : {Case{"http://ads.example/vast?u=1", "ads.example", 80, "/vast?u=1", false},
                          Case{"https://ads.example", "ads.example", 443, "/", true},
                          Case{"https://127.0.0.1:8443/p/a.png", "127.0.0.1", 8443, "/p/a.png", true},
                          Case{"http://host:81/", "host", 81, "/", false},
                          Case{"https://host?u=2#top", "host", 443, "/?u=2", true},
                          Case{"http://host/a#b", "host", 80, "/a", false}}) {
        const auto url = services::ParseHttpUrl(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->target, c.target) << c.url;
        EXPECT_EQ(url->tls, c.tls) << c.url;
    }
    // An empty host is refused even when a port follows, and so is a user name before the host.
    for (const char* url : {"ftp://host/", "ws://host/", "https://", "https://:443/",
                            "https://user@host/", "http://host:0/", "http://host:99999/",
                            "httpss://host/", ""})
        EXPECT_FALSE(services::ParseHttpUrl(url)) << url;
}

}  // namespace
