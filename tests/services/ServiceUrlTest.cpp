// The service address the player gives: ws:// or wss://, a host, an optional port.
#include <gtest/gtest.h>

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
        ASSERT_TRUE(options) << c.url << ": " << error;
        EXPECT_EQ(options->host, c.host) << c.url;
        EXPECT_EQ(options->port, c.port) << c.url;
        EXPECT_EQ(options->tls, c.tls) << c.url;
    }
}

TEST(ServiceUrl, RefusesAnythingElseWithAReason) {
    for (const char* url : {"http://host", "host:8780", "ws://", "ws://host:0", "ws://host:70000",
                            "ws://host:12ab", "ws://host/path", ""}) {
        std::string error;
        EXPECT_FALSE(services::ParseServiceUrl(url, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
}

}  // namespace
