// quartet-server and its token secret: a database whose sessions were signed with one
// secret does not start with that secret missing or replaced, unless told to take a new one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

class SecretFile : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::string db = "sqlite:" + (dir.Path() / "db").string();
    std::filesystem::path secret = dir.Path() / "secret";
    // A signed-in session of a server that has run once on `db`.
    std::string FirstRun() {
        testsupport::ServerProcess server(db, secret);
        testsupport::WsTestClient client(server.Port());
        auto answer = client.Call({{"op", "auth.anonymous"}});
        return answer.value("token", "");
    }
    // What the server said when it did not start, or "" when it started.
    std::string StartRefusal(std::vector<std::string> args = {}) {
        const auto said = dir.Path() / "stderr";
        try {
            testsupport::ServerProcess server(db, secret, 0, std::move(args), 0, said);
        } catch (const std::runtime_error&) {
            std::ifstream in(said);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        return "";
    }
};

TEST_F(SecretFile, AMissingOrReplacedSecretIsRefusedUnlessANewOneIsAskedFor) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](const auto& file) { std::filesystem::remove(file); }, " is missing"},
        {"replaced",
         [](const auto& file) { std::ofstream(file, std::ios::trunc) << std::string(64, 'a'); },
         " does not belong to this database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir.Path() / "db");
        std::filesystem::remove(secret);
        ASSERT_FALSE(FirstRun().empty());
        c.change(secret);
        const std::string refusal = StartRefusal();
        EXPECT_NE(refusal.find("secret file " + secret.string() + c.says), std::string::npos)
            << refusal;
        EXPECT_NE(refusal.find("--new-secret"), std::string::npos) << "says what to do";
        EXPECT_EQ(StartRefusal({"--new-secret"}), "");
        EXPECT_EQ(StartRefusal(), "") << "the new secret is the database's from then on";
    }
}

TEST_F(SecretFile, TheSameSecretKeepsItsSessions) {
    const std::string token = FirstRun();
    ASSERT_FALSE(token.empty());
    testsupport::ServerProcess server(db, secret);
    testsupport::WsTestClient client(server.Port());
    EXPECT_EQ(client.Call({{"op", "auth.resume"}, {"token", token}}).value("ok", false), true);
}

}  // namespace
