// The client refuses a service that speaks another protocol version.
#include <gtest/gtest.h>

#include "Worlds.hpp"
#include "services/WsDocumentDatabase.hpp"
#include "support/StubService.hpp"

namespace {

// A stand-in service from a future release: it answers every request with version_mismatch.
std::optional<nlohmann::json> FromTheFuture(int, const nlohmann::json& request) {
    // The request's id is echoed so that the client can match the refusal to what it sent.
    return nlohmann::json{{"id", request.value("id", 0)},
                          {"ok", false},
                          {"error", {{"code", "version_mismatch"}, {"message", "protocol 2"}}}};
}

// The refusal must be final: one connection is made, then none, and later reads fail instead of
// waiting for a service that will not suit.
TEST(VersionCheck, TheClientHangsUpOnAnotherProtocolVersionAndDoesNotComeBack) {
    testsupport::StubService future(FromTheFuture);
    testworld::Device d;
    services::ConnectionOptions options;
    options.port = future.Port();
    options.offlineGrace = std::chrono::milliseconds(200);
    options.maxBackoff = std::chrono::milliseconds(50);
    d.connection = std::make_shared<services::ServiceConnection>(options, d.queue, &d.network);
    services::WsDocumentDatabase db(d.connection);
    ASSERT_TRUE(d.RunUntil([&] { return future.Connections() == 1; }));
    // Half a second is ten times the longest backoff, so a client that still retried would show up
    // as a second connection.
    d.RunFor(std::chrono::milliseconds(500));
    EXPECT_EQ(future.Connections(), 1) << "no reconnect to an incompatible service";
    EXPECT_FALSE(d.network.Reachable());
    // This read starts after the hang-up and must still complete, with an error; otherwise Await
    // would throw at its timeout.
    auto read = d.Await<services::Result<services::DocumentSnapshot>>(
        [&](auto done) { db.Get("app/version", done); });
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.error->code, "unavailable");
}

}  // namespace
