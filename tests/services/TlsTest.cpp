// wss:// and https:// between the client and a quartet-server with a self-signed certificate
// made by the test: trusted through the CA file, refused without it or for another name.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <boost/asio/ip/tcp.hpp>

#include "Worlds.hpp"
#include "services/WsDocumentDatabase.hpp"
#include "support/Certificate.hpp"
#include "support/ErrorLog.hpp"
#include "support/ServerProcess.hpp"

namespace {

struct TlsCase {
    std::string what;
    std::string names;      // what the certificate is valid for
    bool trustCertificate;  // the client is given it as its CA file
    bool tls;               // the client speaks TLS
    bool connects;
    engine::Unreachable why;  // what the player is told when it does not
};

class TlsTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(TlsTest, TheClientConnectsOnlyToAServerItCanVerify) {
    const auto& c = GetParam();
    testsupport::TempDir dir;
    testsupport::MakeCertificate(dir.Path(), c.names);
    testsupport::ServerProcess server("sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret", 0,
                                      {"--tls-cert", (dir.Path() / "cert.pem").string(),
                                       "--tls-key", (dir.Path() / "key.pem").string()});
    testworld::Device d;
    services::ConnectionOptions options;
    options.port = server.Port();
    options.tls = c.tls;
    if (c.trustCertificate) options.caFile = (dir.Path() / "cert.pem").string();
    options.offlineGrace = std::chrono::milliseconds(300);
    d.connection = std::make_shared<services::ServiceConnection>(options, d.queue, &d.network);
    services::WsDocumentDatabase db(d.connection);
    auto read = d.Await<services::Result<services::DocumentSnapshot>>(
        [&](auto done) { db.Get("app/version", done); });
    EXPECT_EQ(read.Ok(), c.connects) << c.what;
    if (c.connects) {
        EXPECT_TRUE(read.value.exists);
        std::promise<int> status;
        d.connection->HttpGet("/health", [&](int s, std::string) { status.set_value(s); });
        EXPECT_EQ(status.get_future().get(), 200) << "https from the same settings";
    } else {
        EXPECT_EQ(read.error->code, "unavailable") << c.what;
        EXPECT_FALSE(d.network.Reachable());
        EXPECT_EQ(d.network.Why(), c.why) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTest,
    ::testing::Values(TlsCase{"trusted through the CA file", "IP:127.0.0.1", true, true, true,
                              engine::Unreachable::Unknown},
                      TlsCase{"unknown to the system store", "IP:127.0.0.1", false, true, false,
                              engine::Unreachable::CertificateRefused},
                      TlsCase{"valid for another name", "DNS:quartet.example", true, true, false,
                              engine::Unreachable::CertificateRefused},
                      TlsCase{"a plain client to a TLS port", "IP:127.0.0.1", true, false, false,
                              engine::Unreachable::NotTheService}),
    [](const auto& info) {
        std::string name;
        for (char ch : info.param.what) name += std::isalnum((unsigned char)ch) ? ch : '_';
        return name;
    });

// Nothing listens on the port: the player is told the connection was refused, and the log
// says so once however often the connection tries again.
TEST(Unreachable, AClosedPortIsARefusedConnectionLoggedOnce) {
    unsigned short port = 0;
    {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        port = probe.local_endpoint().port();
    }
    testsupport::ErrorLog log;
    testworld::Device d;
    services::ConnectionOptions options;
    options.port = port;
    options.offlineGrace = std::chrono::milliseconds(300);
    d.connection = std::make_shared<services::ServiceConnection>(options, d.queue, &d.network);
    {
        services::WsDocumentDatabase db(d.connection);
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto read = d.Await<services::Result<services::DocumentSnapshot>>(
                [&](auto done) { db.Get("app/version", done); });
            EXPECT_FALSE(read.Ok());
        }
    }
    EXPECT_EQ(d.network.Why(), engine::Unreachable::ConnectionRefused);
    d.connection.reset();  // its thread has stopped writing to the log
    const auto said = std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
        return l.starts_with("service not reachable");
    });
    EXPECT_EQ(said, 1) << ::testing::PrintToString(log.lines);
}

}  // namespace
