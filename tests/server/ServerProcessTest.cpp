// The real quartet-server over loopback: HTTP endpoints, the WebSocket protocol, bad input,
// limits and a clean stop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cctype>
#include <fstream>
#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "protocol/Limits.hpp"
#include "support/Certificate.hpp"
#include "support/RawHttp.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using testsupport::HttpGet;

namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

// Reads four bytes, most significant first, so 00 00 00 C8 gives 200. The cast through uint8_t
// keeps a byte above 0x7F from being sign-extended into the higher bits where char is signed.
// Nothing checks the range: the caller must make sure at + 3 lies inside the string.
std::uint32_t Be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) |
           (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Runs a real server process for each test. GoogleTest builds a new fixture per test, so no test
// sees another's accounts or documents.
class ServerProcessTest : public ::testing::Test {
  protected:
    // Must be declared before the server: the server's arguments are built from this path, and
    // members are destroyed in reverse, so the server object goes before the directory does.
    testsupport::TempDir dir;
    testsupport::ServerProcess server{"sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret"};
};

TEST_F(ServerProcessTest, HealthAnswersWithTheProtocolVersion) {
    auto res = HttpGet(server.Port(), "/health");
    EXPECT_EQ(res.result_int(), 200);
    EXPECT_EQ(json::parse(res.body())["version"], protocol::kProtocolVersion);
    EXPECT_EQ(HttpGet(server.Port(), "/nothing/here").result_int(), 404);
    // Ends like a picture request, but what stands before the suffix is no id, so neither an image
    // nor a file may come back.
    EXPECT_EQ(HttpGet(server.Port(), "/../etc/passwd/picture").result_int(), 404);
}

TEST_F(ServerProcessTest, TheSecretFileIsCreatedPrivate) {
    struct stat st {};
    ASSERT_EQ(stat((dir.Path() / "secret").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare exactly.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GE(st.st_size, 32);
}

TEST_F(ServerProcessTest, TheDatabaseAndItsWalAreCreatedPrivate) {
    testsupport::WsTestClient client(server.Port());
    client.SignInAnonymously();
    ASSERT_EQ(client.Call({{"op", "social.signUp"},
                           {"handle", "private"},
                           {"name", "P"},
                           {"password", "12345678"}})["ok"],
              true);
    // Checked while the server still runs, because SQLite normally removes the -wal and -shm files
    // when the last connection closes.
    for (const char* name : {"db", "db-wal", "db-shm"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir.Path() / name).c_str(), &st), 0) << name;
        // Tests the group and other bits alone; the owner's bits are left open.
        EXPECT_EQ(st.st_mode & 077, 0u) << name << " holds password hashes";
    }
}

TEST_F(ServerProcessTest, ThePictureEndpointServesAValidPngPerId) {
    auto res = HttpGet(server.Port(), "/1234567/picture?type=large");
    ASSERT_EQ(res.result_int(), 200);
    EXPECT_EQ(res[http::field::content_type], "image/png");
    const std::string& png = res.body();
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // After the 8-byte signature comes the first chunk: length at 8, type at 12, data from 16.
    // IHDR data starts with the width and then the height, hence offsets 16 and 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    std::uint32_t width = Be32(png, 16), height = Be32(png, 20);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 200u);
    // Walk the chunks, check every CRC and inflate the pixels with zlib.
    std::string idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so each step is 12 +
    // length. With 13 bytes of data, the IHDR at 8 leads to the next chunk at 33.
    for (std::size_t at = 8; at < png.size();) {
        std::uint32_t length = Be32(png, at);
        // Type and data are taken together because the CRC covers both, but not the length field.
        std::string typeAndData = png.substr(at + 4, 4 + length);
        EXPECT_EQ(
            Be32(png, at + 8 + length),
            crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), uInt(typeAndData.size())));
        // One zlib stream may be split over several IDAT chunks, so their data is joined before
        // inflating.
        if (typeAndData.substr(0, 4) == "IDAT") idat += typeAndData.substr(4);
        at += 12 + length;
    }
    // Each row is one filter byte and three bytes per pixel: 200 * (200 * 3 + 1) = 120200 bytes.
    std::vector<Bytef> pixels(height * (width * 3 + 1));
    // Goes in as the buffer's capacity and comes out as the bytes written. Too many pixels make
    // uncompress fail, and too few show in the comparison after it.
    uLongf size = pixels.size();
    ASSERT_EQ(uncompress(pixels.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                         uLong(idat.size())),
              Z_OK);
    EXPECT_EQ(size, pixels.size());
    EXPECT_EQ(HttpGet(server.Port(), "/1234567/picture?type=large").body(), png)
        << "same id, same picture";
    EXPECT_NE(HttpGet(server.Port(), "/7654321/picture?type=large").body(), png);
}

TEST_F(ServerProcessTest, TheBrowserSignsUpAndLogsInWithFormPosts) {
    auto post = [&](const char* target, const char* form) {
        return testsupport::HttpPostForm(server.Port(), target, form);
    };
    // In form encoding + stands for a space and %C3%BC for the two UTF-8 bytes of ü, so both the
    // name and the password depend on correct decoding.
    auto made = post("/social/signup", "handle=ann&name=Ann+Lee&password=s%C3%BCper+secret");
    ASSERT_EQ(made.result_int(), 200) << made.body();
    // The handle is sent in capitals this time and must still find the account made as "ann".
    auto login = post("/social/login", "handle=ANN&password=s%C3%BCper+secret");
    ASSERT_EQ(login.result_int(), 200) << login.body();
    auto a = json::parse(made.body()), b = json::parse(login.body());
    EXPECT_EQ(a["socialId"], b["socialId"]);
    EXPECT_EQ(b["name"], "Ann Lee");
    testsupport::WsTestClient client(server.Port());
    // The token obtained over HTTP is spent on the WebSocket side, which shows that both lead to
    // the same account.
    auto signIn = client.Call({{"op", "auth.social"}, {"accessToken", b["accessToken"]}});
    EXPECT_EQ(signIn["facebookId"], a["socialId"]);
    EXPECT_EQ(post("/social/login", "handle=ann&password=wrong+one").result_int(), 401);
    EXPECT_EQ(post("/social/signup", "handle=ann&name=Ann&password=12345678").result_int(), 409);
    // The bytes FF and FE cannot occur in UTF-8, so the decoded fields are invalid text although
    // the escapes are well formed.
    EXPECT_EQ(post("/social/signup", "handle=%ff%fe&name=%ff&password=12345678").result_int(), 400);
    EXPECT_EQ(HttpGet(server.Port(), "/social/login?name=Ann+Lee").result_int(), 405);
    EXPECT_EQ(HttpGet(server.Port(), "/login").result_int(), 200);
}

TEST_F(ServerProcessTest, BadInputOverTheWireGetsAnErrorAndTheServerKeepsServing) {
    testsupport::WsTestClient client(server.Port());
    std::string uid = client.SignInAnonymously();
    // In turn: no JSON, no fields, not an object, an id and op of the wrong types, a path of the
    // wrong type, and a path with a ".." segment. All go over one connection, which has to survive
    // them.
    for (const char* text : {"not json", "{}", "[]", "{\"id\":\"x\",\"op\":1}",
                             "{\"id\":1,\"op\":\"get\",\"path\":{}}",
                             "{\"id\":1,\"op\":\"set\",\"path\":\"users/a/../b\",\"data\":{}}"}) {
        auto r = client.CallRaw(text);
        EXPECT_EQ(r["ok"], false) << text;
    }
    // This is well-formed JSON sent to the user's own document, so the refusal is about the value
    // itself: thirty arrays nested in one another.
    auto r = client.Call(
        {{"op", "set"},
         {"path", "users/" + uid},
         {"data", {{"deep", json::parse(std::string(30, '[') + std::string(30, ']'))}}}});
    EXPECT_EQ(r["error"]["code"], "invalid_argument");
    EXPECT_EQ(client.Call({{"op", "ping"}})["ok"], true);
    // An oversize message ends that connection only, without an answer.
    testsupport::WsTestClient big(server.Port());
    auto closed =
        big.CallRaw(std::string(protocol::kMaxMessageBytes + 10, 'x'), std::chrono::seconds(3));
    EXPECT_TRUE(closed.contains("closed")) << closed;
    // A fresh connection shows that the process outlived the oversize message, not just the older
    // connections.
    testsupport::WsTestClient after(server.Port());
    EXPECT_EQ(after.Call({{"op", "ping"}})["ok"], true);
}

TEST_F(ServerProcessTest, AListenerOnOneConnectionSeesWritesFromAnother) {
    testsupport::WsTestClient reader(server.Port()), writer(server.Port());
    reader.SignInAnonymously();
    writer.SignInAnonymously();
    auto room =
        writer.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"Round", 1}}}})["docId"]
            .get<std::string>();
    ASSERT_EQ(reader.Call({{"op", "listen"}, {"path", "allPlayRooms/" + room}})["ok"], true);
    // The first push after a listen is the current state. It has to be taken here, or the NextPush
    // after the update would return Round 1.
    EXPECT_EQ((*reader.NextPush())["data"]["Round"], 1);
    writer.Call({{"op", "update"}, {"path", "allPlayRooms/" + room}, {"data", {{"Round", 2}}}});
    auto push = reader.NextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ((*push)["data"]["Round"], 2);
}

TEST_F(ServerProcessTest, SnapshotsOfEverySizeArriveWholeAndInOrder) {
    testsupport::WsTestClient reader(server.Port()), writer(server.Port());
    reader.SignInAnonymously();
    writer.SignInAnonymously();
    auto room =
        "allPlayRooms/" +
        writer.Call({{"op", "add"}, {"path", "allPlayRooms"}, {"data", {{"n", 0}}}})["docId"]
            .get<std::string>();
    ASSERT_EQ(reader.Call({{"op", "listen"}, {"path", room}})["ok"], true);
    // Discards the initial snapshot with n = 0, so that push i of the loop below carries n = i +
    // 1.
    ASSERT_TRUE(reader.NextPush());
    // Frame lengths on both sides of the 7-bit, 16-bit and 64-bit length forms, and one
    // larger than the socket takes in one write.
    const std::vector<std::size_t> sizes{0, 20, 125, 126, 65400, 65535, 65536, 70000, 900000};
    // All writes are made before the reader takes a single push, so snapshots can pile up behind
    // one another. The sizes are those of the pad; the JSON around it makes each frame larger, so
    // a pad of 65535 already needs the 64-bit length.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        writer.Call({{"op", "set"},
                     {"path", room},
                     {"data", {{"n", i + 1}, {"pad", std::string(sizes[i], 'p')}}}});
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto push = reader.NextPush();
        ASSERT_TRUE(push) << "snapshot " << i + 1;
        // The counter reveals a lost, repeated or reordered snapshot, and the pad's size a
        // truncated one.
        EXPECT_EQ((*push)["data"]["n"], i + 1);
        EXPECT_EQ((*push)["data"]["pad"].get<std::string>().size(), sizes[i]);
    }
    // A frame with a wrong length would leave the stream out of step, and this answer could not be
    // read.
    EXPECT_EQ(reader.Call({{"op", "ping"}})["ok"], true);
}

TEST_F(ServerProcessTest, StopsCleanlyOnSigtermAndResumesSessionsAfterARestart) {
    testsupport::WsTestClient client(server.Port());
    // Called directly because the token in the answer is needed after the restart.
    auto signIn = client.Call({{"op", "auth.anonymous"}});
    std::string uid = signIn["uid"];
    ASSERT_EQ(
        client.Call({{"op", "set"}, {"path", "users/" + uid}, {"data", {{"kept", true}}}})["ok"],
        true);
    // This is a wait status, not an exit code: it has to be a normal exit, not death by the
    // signal, before the code can be read from it.
    int status = server.Stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Uses the same database and secret files as the stopped server; the old token and the stored
    // document are then tried against them.
    testsupport::ServerProcess again{"sqlite:" + (dir.Path() / "db").string(),
                                     dir.Path() / "secret"};
    testsupport::WsTestClient next(again.Port());
    EXPECT_EQ(next.Call({{"op", "auth.resume"}, {"token", signIn["token"]}})["uid"], uid);
    EXPECT_EQ(next.Call({{"op", "get"}, {"path", "users/" + uid}})["data"], (json{{"kept", true}}));
}

// One way to start the server. The description appears in failure messages and, with other
// characters replaced, as the test's name.
struct StartCase {
    std::string what;
    std::string listen;
    bool tls;
    bool warns;
};

class StartWarning : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartWarning, WarnsOnlyWhenServingBeyondLoopbackInClearText) {
    const auto& c = GetParam();
    testsupport::TempDir dir;
    std::vector<std::string> args{"--listen", c.listen};
    if (c.tls) {
        // The files must exist before the server starts, since their paths are on its command
        // line.
        testsupport::MakeCertificate(dir.Path(), "IP:127.0.0.1");
        args.insert(args.end(), {"--tls-cert", (dir.Path() / "cert.pem").string(), "--tls-key",
                                 (dir.Path() / "key.pem").string()});
    }
    auto log = dir.Path() / "stderr";
    testsupport::ServerProcess server("sqlite:" + (dir.Path() / "db").string(),
                                      dir.Path() / "secret", 0, args, 0, log);
    // Written before the server handles any signal, so it is there however soon it stops.
    ASSERT_EQ(server.Stop(), 0);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares presence with expectation, so an unwanted warning fails as surely as a missing one.
    EXPECT_EQ(text.find("warning: serving beyond loopback without TLS") != std::string::npos,
              c.warns)
        << c.what << ": " << text;
}

// Port 0 lets the system pick a free port. In "::1:0" the last colon separates the port from the
// address ::1.
INSTANTIATE_TEST_SUITE_P(
    Listen, StartWarning,
    ::testing::Values(StartCase{"every address in clear text", "0.0.0.0:0", false, true},
                      StartCase{"every address over TLS", "0.0.0.0:0", true, false},
                      StartCase{"loopback in clear text", "127.0.0.1:0", false, false},
                      StartCase{"IPv6 loopback in clear text", "::1:0", false, false}),
    [](const auto& info) {
        // Test names may not contain spaces, so "loopback in clear text" becomes
        // "loopback_in_clear_text". The cast is needed because isalnum is undefined for negative
        // char values.
        std::string name;
        for (char ch : info.param.what)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

}  // namespace
