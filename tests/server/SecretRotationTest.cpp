// A new token secret keeps every account's user; during a rotation the previous secret's
// tokens still sign in.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>

#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::ResultCode;
using testsupport::WsTestClient;

class SecretRotation : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    std::filesystem::path oldSecret = dir.Path() / "old.secret",
                          newSecret = dir.Path() / "new.secret";
    std::filesystem::path db = dir.Path() / "db";

    void SetUp() override { std::ofstream(newSecret) << std::string(40, 'n') << "\n"; }
    // The server on `secret`, also accepting `previous` when given.
    std::unique_ptr<testsupport::ServerProcess> Start(
        const std::filesystem::path& secret,
        const std::optional<std::filesystem::path>& previous = std::nullopt) {
        return StartOn(db, secret, previous);
    }
    static std::unique_ptr<testsupport::ServerProcess> StartOn(
        const std::filesystem::path& file, const std::filesystem::path& secret,
        const std::optional<std::filesystem::path>& previous = std::nullopt) {
        // Without the previous secret the replacement is deliberate: the database knows the
        // secret that signed its sessions and refuses another one unless told.
        std::vector<std::string> args = {"--new-secret"};
        if (previous) args = {"--previous-secret-file", previous->string()};
        return std::make_unique<testsupport::ServerProcess>("sqlite:" + file.string(), secret, 0,
                                                            args);
    }
    static json UidAfterLogIn(const testsupport::ServerProcess& server) {
        auto after = Social(server.Port(), LogIn(server.Port()));
        EXPECT_EQ(ResultCode(after), "ok") << after;
        return after["uid"];
    }
    static json Call(unsigned short port, json request) {
        WsTestClient client(port);
        return client.Call(std::move(request));
    }
    static json LogIn(unsigned short port) {
        return Call(port,
                    {{"op", "social.login"}, {"handle", "ann"}, {"password", "correct horse"}});
    }
    static json Social(unsigned short port, const json& login) {
        return Call(port, {{"op", "auth.social"}, {"accessToken", login["accessToken"]}});
    }
    // Signs up "ann" on the old secret; answers the sign-up and Ann's signed-in session.
    std::pair<json, json> SignUpAnn() {
        auto server = Start(oldSecret);
        auto made = Call(server->Port(), {{"op", "social.signUp"},
                                          {"handle", "ann"},
                                          {"name", "Ann"},
                                          {"password", "correct horse"}});
        EXPECT_EQ(ResultCode(made), "ok") << made;
        auto session = Social(server->Port(), made);
        EXPECT_EQ(ResultCode(session), "ok") << session;
        return {made, session};
    }
    // Removes the stored user id of Ann's account, as accounts made before ids were stored.
    void ForgetStoredUid() {
        server::SqliteStore store(db.string());
        auto path = *protocol::Path::Parse("_accounts/ann");
        auto account = store.Get(path);
        ASSERT_TRUE(account);
        ASSERT_TRUE(account->fields.contains("uid"));
        account->fields.erase("uid");
        std::promise<void> done;
        store.Commit({protocol::Mutation{protocol::MutationKind::Set, path, account->fields,
                                         account->version}},
                     {}, [&](server::CommitResult) { done.set_value(); });
        done.get_future().wait();
        store.Close();
    }
};

TEST_F(SecretRotation, ANewSecretSignsTheSameAccountInAsTheSameUser) {
    auto [made, before] = SignUpAnn();
    auto server = Start(newSecret);
    auto login = LogIn(server->Port());
    ASSERT_EQ(ResultCode(login), "ok") << login;
    auto after = Social(server->Port(), login);
    ASSERT_EQ(ResultCode(after), "ok") << after;
    EXPECT_EQ(after["uid"], before["uid"]);
    // Without the previous secret its tokens are not valid any more.
    EXPECT_EQ(ResultCode(Call(server->Port(), {{"op", "auth.resume"}, {"token", before["token"]}})),
              "invalid_token");
}

TEST_F(SecretRotation, ThePreviousSecretsTokensStillSignInDuringARotation) {
    auto [made, before] = SignUpAnn();
    auto server = Start(newSecret, oldSecret);
    auto resumed = Call(server->Port(), {{"op", "auth.resume"}, {"token", before["token"]}});
    ASSERT_EQ(ResultCode(resumed), "ok") << resumed;
    EXPECT_EQ(resumed["uid"], before["uid"]);
    auto social = Social(server->Port(), made);
    ASSERT_EQ(ResultCode(social), "ok") << social;
    EXPECT_EQ(social["uid"], before["uid"]);
}

TEST_F(SecretRotation, AnAccountFromBeforeStoredIdsKeepsTheIdItHad) {
    SignUpAnn();
    ForgetStoredUid();
    auto copy = dir.Path() / "copy";
    std::filesystem::copy_file(db, copy);
    // Its id as the secret of its day gives it, then after the secret is replaced.
    json uid = UidAfterLogIn(*StartOn(copy, oldSecret));
    EXPECT_EQ(UidAfterLogIn(*StartOn(copy, newSecret)), uid);
    // The same when the upgrade and a rotation come at once.
    EXPECT_EQ(UidAfterLogIn(*Start(newSecret, oldSecret)), uid);
    EXPECT_EQ(UidAfterLogIn(*Start(newSecret)), uid);
}

}  // namespace
