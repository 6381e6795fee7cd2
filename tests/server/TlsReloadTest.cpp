// SIGHUP makes the server read its certificate files again: a renewed certificate is served
// without a restart, and a broken renewal leaves the one in use.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <signal.h>

#include <fstream>
#include <thread>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include "support/Certificate.hpp"
#include "support/ServerProcess.hpp"

namespace {

namespace net = boost::asio;
namespace fs = std::filesystem;

// Takes over the caller's reference to `cert` and frees it, so the pointer is dead after the call.
// With `der` null, i2d_X509 allocates the buffer itself; a negative length, its failure result,
// becomes an empty string.
std::string Der(X509* cert) {
    unsigned char* der = nullptr;
    int length = i2d_X509(cert, &der);
    std::string out(reinterpret_cast<char*>(der), std::size_t(std::max(length, 0)));
    OPENSSL_free(der);
    X509_free(cert);
    return out;
}

// The certificate the server at `port` presents.
std::string Presented(unsigned short port) {
    net::io_context io;
    net::ssl::context context(net::ssl::context::tls_client);
    // The certificate is self-signed and the test judges it by its bytes, so the handshake must
    // not depend on a trust chain.
    context.set_verify_mode(net::ssl::verify_none);
    net::ssl::stream<net::ip::tcp::socket> stream(io, context);
    stream.next_layer().connect({net::ip::make_address("127.0.0.1"), port});
    stream.handshake(net::ssl::stream_base::client);
    // The get1 form adds a reference, which Der() gives back.
    return Der(SSL_get1_peer_certificate(stream.native_handle()));
}

std::string InFile(const fs::path& pem) {
    std::FILE* file = std::fopen(pem.c_str(), "r");
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return Der(cert);
}

TEST(TlsReload, SighupServesTheRenewedCertificateAndKeepsTheOldOneWhenTheNewIsBroken) {
    testsupport::TempDir dir;
    const fs::path live = dir.Path() / "live", renewed = dir.Path() / "renewed";
    fs::create_directories(live);
    fs::create_directories(renewed);
    testsupport::MakeCertificate(live, "IP:127.0.0.1");
    testsupport::MakeCertificate(renewed, "IP:127.0.0.1,DNS:localhost");
    const std::string first = InFile(live / "cert.pem"), second = InFile(renewed / "cert.pem");
    // If both files held the same bytes, the comparisons below could not prove a reload.
    ASSERT_NE(first, second);
    testsupport::ServerProcess server(
        "sqlite:" + (dir.Path() / "db").string(), dir.Path() / "secret", 0,
        {"--tls-cert", (live / "cert.pem").string(), "--tls-key", (live / "key.pem").string()});
    EXPECT_EQ(Presented(server.Port()), first);
    // Sends one SIGHUP, then makes up to 100 new connections 50 ms apart, since the reload happens
    // some time after the signal. It returns the last certificate seen, so a timeout shows up as a
    // mismatch.
    auto hupUntil = [&](const std::string& wanted) {
        kill(server.Pid(), SIGHUP);
        std::string seen;
        for (int i = 0; i < 100 && (seen = Presented(server.Port())) != wanted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return seen;
    };
    // Certificate and key belong together, so both are in place before the signal.
    for (const char* name : {"cert.pem", "key.pem"})
        fs::copy_file(renewed / name, live / name, fs::copy_options::overwrite_existing);
    EXPECT_EQ(hupUntil(second), second);
    // The temporary stream closes at the end of this statement, so the broken text is in the file
    // before the signal.
    std::ofstream(live / "cert.pem") << "not a certificate\n";
    kill(server.Pid(), SIGHUP);
    // A refused reload changes nothing a client could wait for, hence a fixed pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(server.Running());
    EXPECT_EQ(Presented(server.Port()), second);
}

}  // namespace
