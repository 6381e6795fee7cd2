// Accounts of the local social network, revocable sessions and user-bound push tokens, as
// a stranger meets them: on SQLite and on two PostgreSQL instances.
#include <gtest/gtest.h>

#include <thread>

#include "support/Instances.hpp"
#include "support/WsTestClient.hpp"

namespace {

using nlohmann::json;
using testsupport::ResultCode;
using testsupport::WsTestClient;

// The parameter is the store's name, handed to `servers`. GoogleTest builds a new fixture, and
// with it a new `servers`, for each test. The helpers are static and return the server's whole
// answer, so a test can check a refusal as easily as a success.
class Accounts : public ::testing::TestWithParam<std::string> {
  protected:
    // `servers` is a member, so it has been built by the time this runs and can be asked whether
    // its store is there. A skip in SetUp also keeps the test body from running.
    void SetUp() override {
        if (!servers.Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
    }
    // The default password is the one that later log-ins and password changes in these tests spell
    // out as "correct horse"; changing it here breaks them.
    static json SignUp(WsTestClient& c, const std::string& handle, const std::string& name,
                       const std::string& password = "correct horse") {
        return c.Call(
            {{"op", "social.signUp"}, {"handle", handle}, {"name", name}, {"password", password}});
    }
    // Checks nothing itself, since several tests expect a refusal. The `accessToken` in a
    // successful answer is what Social exchanges for a session.
    static json LogIn(WsTestClient& c, const std::string& handle, const std::string& password) {
        return c.Call({{"op", "social.login"}, {"handle", handle}, {"password", password}});
    }
    // A room of `creator` with an invitation of `invited` (which sends a push message).
    static void InviteFrom(WsTestClient& creator, const std::string& invited) {
        // The conversion to std::string throws if the answer has no `docId`, so a refused add ends
        // the test here instead of leading to a path with an empty room id.
        std::string room = creator.Call(
            {{"op", "add"},
             {"path", "allPlayRooms"},
             {"data", {{"NumOfPlayers", 2}, {"UserCount", 1}, {"State", 0}}}})["docId"];
        // The write goes under the invited user's document but over the creator's connection, so
        // the creator must be signed in as someone first; both tests that call this do so.
        auto r =
            creator.Call({{"op", "set"},
                          {"path", "users/" + invited + "/myRooms/" + room},
                          {"data", {{"Timestamp", {{"$serverTime", true}}}, {"Challenge", true}}}});
        // A failed ASSERT returns from this helper only, which is also why the helper returns
        // void; the calling test carries on and is marked as failed.
        ASSERT_EQ(ResultCode(r), "ok") << r;
    }
    // Turns the `accessToken` of a sign-up, log-in or password change into a session on connection
    // `c`; the answer carries `uid` and `token`. `login` is const, so the key must exist: pass a
    // successful answer, because nlohmann's const operator[] does not allow a missing key.
    static json Social(WsTestClient& c, const json& login) {
        return c.Call({{"op", "auth.social"}, {"accessToken", login["accessToken"]}});
    }
    // Registering again and again is what some of these tests do; its rate limit has its own.
    testsupport::Instances servers{
        GetParam(), "quartet_accounts", {"--rate-push-registrations", "0"}};
};

TEST_P(Accounts, AnAccountIsOneUserOnEveryInstanceAndDevice) {
    // The two clients use different ports, so what the phone creates has to be visible through the
    // tablet's server as well.
    WsTestClient phone(servers.PortA()), tablet(servers.PortB());
    auto made = SignUp(phone, "Ann.Lee", "  Ann Lee ");
    ASSERT_EQ(ResultCode(made), "ok") << made;
    // The handle is stored in lower case and the name loses only its outer blanks: "Ann.Lee"
    // becomes "ann.lee", and "  Ann Lee " becomes "Ann Lee" with its inner space kept.
    EXPECT_EQ(made["handle"], "ann.lee");
    EXPECT_EQ(made["name"], "Ann Lee");
    // The log-in folds case too, so a third spelling of the handle reaches the same account.
    auto again = LogIn(tablet, "ANN.LEE", "correct horse");
    ASSERT_EQ(ResultCode(again), "ok") << again;
    EXPECT_EQ(again["socialId"], made["socialId"]);
    auto a = Social(phone, made), b = Social(tablet, again);
    EXPECT_EQ(a["uid"], b["uid"]);
    // The account's `socialId` comes back as the session's `facebookId`, so the two must match
    // although their keys differ.
    EXPECT_EQ(a["facebookId"], made["socialId"]);
    EXPECT_EQ(b["name"], "Ann Lee");
    // Uniqueness belongs to the handle: a different display name and a different port do not make
    // a taken handle free.
    EXPECT_EQ(ResultCode(SignUp(tablet, "ann.lee", "Someone Else")), "already_exists");
}

TEST_P(Accounts, KnowingAPlayersNameSignsNobodyInAsThem) {
    WsTestClient ann(servers.PortA()), stranger(servers.PortB());
    auto real = SignUp(ann, "ann", "Ann Lee");
    auto uid = Social(ann, real)["uid"];
    // The name was all it took: now it is not an argument of the log-in at all.
    EXPECT_EQ(ResultCode(stranger.Call({{"op", "social.login"}, {"name", "Ann Lee"}})),
              "invalid_argument");
    // The display name is tried as the password, once for a handle that exists and once for one
    // that does not, so the two refusals can be compared.
    auto wrong = LogIn(stranger, "ann", "Ann Lee");
    auto unknown = LogIn(stranger, "nobody-here", "Ann Lee");
    EXPECT_EQ(ResultCode(wrong), "invalid_credentials");
    // A wrong password and an unknown handle read the same.
    EXPECT_EQ(wrong["error"], unknown["error"]);
    // Display names may repeat. The twin gets an account of its own, and the different uid below
    // shows that an equal name does not join two users.
    auto twin = SignUp(stranger, "ann2", "Ann Lee");
    ASSERT_EQ(ResultCode(twin), "ok");
    EXPECT_NE(Social(stranger, twin)["uid"], uid);
}

// One refused sign-up. `request` leaves out `op`, which the loop adds, and `name` only labels a
// failure.
struct BadSignUp {
    const char* name;
    json request;
};

TEST_P(Accounts, BadSignUpsAreRefusedAndCreateNothing) {
    WsTestClient c(servers.PortA());
    // Each case spoils one field and keeps the others plain, so a case that is let through points
    // at one rule. The lengths sit just past a limit: 33 characters of handle, 65 of name, 7 of
    // password against the 8 used elsewhere. "Admin" and "quartet_" show that capitals and
    // separators do not get round the reserved names.
    const BadSignUp cases[] = {
        {"short handle", {{"handle", "ab"}, {"name", "A"}, {"password", "12345678"}}},
        {"handle with a slash", {{"handle", "a/b/c"}, {"name", "A"}, {"password", "12345678"}}},
        {"long handle",
         {{"handle", std::string(33, 'a')}, {"name", "A"}, {"password", "12345678"}}},
        {"blank name", {{"handle", "abc"}, {"name", "   "}, {"password", "12345678"}}},
        {"control in name", {{"handle", "abc"}, {"name", "a\x01"}, {"password", "12345678"}}},
        {"long name",
         {{"handle", "abc"}, {"name", std::string(65, 'n')}, {"password", "12345678"}}},
        {"short password", {{"handle", "abc"}, {"name", "A"}, {"password", "1234567"}}},
        {"no password", {{"handle", "abc"}, {"name", "A"}}},
        {"number as handle", {{"handle", 5}, {"name", "A"}, {"password", "12345678"}}},
        {"reserved handle", {{"handle", "Admin"}, {"name", "A"}, {"password", "12345678"}}},
        {"reserved handle with separators",
         {{"handle", "quartet_"}, {"name", "A"}, {"password", "12345678"}}},
        {"reserved staff handle", {{"handle", "moderator"}, {"name", "A"}, {"password", "12345678"}}},
    };
    for (const auto& bad : cases) {
        // A copy, because the cases are const and the operation still has to be added.
        json request = bad.request;
        request["op"] = "social.signUp";
        EXPECT_EQ(ResultCode(c.Call(request)), "invalid_argument") << bad.name;
    }
    // Three of the cases (blank, control and long name) pair the handle "abc" with exactly this
    // password. Had one of them left an account behind in spite of its refusal, this log-in would
    // succeed.
    EXPECT_EQ(ResultCode(LogIn(c, "abc", "12345678")), "invalid_credentials");
}

TEST_P(Accounts, SignOutRevokesTheAccountsEarlierTokens) {
    // `later` is opened before the sign-out but is not signed in yet, so it stays connected and
    // can report how the old tokens are answered.
    WsTestClient phone(servers.PortA()), tablet(servers.PortB()), later(servers.PortB());
    auto login = SignUp(phone, "bob", "Bob");
    auto session = Social(phone, login);
    // Proves that the token works on the other port beforehand; without this, the refusal after
    // the sign-out could have some other cause.
    ASSERT_EQ(ResultCode(tablet.Call({{"op", "auth.resume"}, {"token", session["token"]}})), "ok");
    ASSERT_EQ(ResultCode(phone.Call({{"op", "auth.signOut"}})), "ok");
    EXPECT_EQ(ResultCode(later.Call({{"op", "auth.resume"}, {"token", session["token"]}})),
              "invalid_token");
    // The sign-out reaches back past the session token: the `accessToken` from the sign-up, which
    // was good for opening a session before, is refused as well.
    EXPECT_EQ(ResultCode(Social(later, login)), "invalid_token");
    // A fresh log-in works again; the anonymous kind is revoked the same way.
    auto fresh = Social(later, LogIn(later, "bob", "correct horse"));
    // Revocation ends tokens, not the account, so the new session has the old uid.
    EXPECT_EQ(fresh["uid"], session["uid"]);
    // The phone's connection outlives its sign-out and can sign in again as somebody else.
    auto guest = phone.Call({{"op", "auth.anonymous"}});
    phone.Call({{"op", "auth.signOut"}});
    EXPECT_EQ(ResultCode(later.Call({{"op", "auth.resume"}, {"token", guest["token"]}})),
              "invalid_token");
}

TEST_P(Accounts, APasswordChangeRevokesEarlierTokensAndTheOldPassword) {
    WsTestClient phone(servers.PortA()), tablet(servers.PortB());
    auto login = SignUp(phone, "cleo", "Cleo");
    auto session = Social(phone, login);
    // The tablet has not signed in: the operation is authorised by the handle and the current
    // password in the request, not by a session.
    auto changed = tablet.Call({{"op", "social.changePassword"},
                                {"handle", "cleo"},
                                {"password", "correct horse"},
                                {"newPassword", "battery staple"}});
    ASSERT_EQ(ResultCode(changed), "ok") << changed;
    // The phone's connection was ended with its session; it comes back on a new one.
    WsTestClient later(servers.PortA());
    EXPECT_EQ(ResultCode(later.Call({{"op", "auth.resume"}, {"token", session["token"]}})),
              "invalid_token");
    EXPECT_EQ(ResultCode(Social(later, login)), "invalid_token");
    EXPECT_EQ(ResultCode(LogIn(later, "cleo", "correct horse")), "invalid_credentials");
    // The answer to the change carries a new `accessToken`, which must outlive the revocation that
    // the same change causes and lead to the same user.
    EXPECT_EQ(Social(later, changed)["uid"], session["uid"]);
    EXPECT_EQ(ResultCode(LogIn(later, "cleo", "battery staple")), "ok");
    // The replaced password cannot authorise another change either, even on the connection that
    // made the first one.
    EXPECT_EQ(ResultCode(tablet.Call({{"op", "social.changePassword"},
                                      {"handle", "cleo"},
                                      {"password", "correct horse"},
                                      {"newPassword", "another one"}})),
              "invalid_credentials");
}

// True once `c` has been closed by the server, within five seconds.
bool ClosedSoon(const WsTestClient& c) {
    // 250 rounds of 20 ms make the five seconds; a connection that closes earlier ends the loop at
    // once.
    for (int i = 0; i < 250 && c.Open(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked once more after the loop, so a close during the last sleep still counts.
    return !c.Open();
}

TEST_P(Accounts, SignOutAndAPasswordChangeEndEveryLiveConnectionOfTheUser) {
    // `thief` is on the other port, so the close has to reach beyond the server that took the
    // sign-out. `bystander` shares that port as a different user and shows that only one user's
    // connections are ended.
    WsTestClient phone(servers.PortA()), thief(servers.PortB()), bystander(servers.PortB());
    auto session = Social(phone, SignUp(phone, "dora", "Dora"));
    ASSERT_EQ(ResultCode(thief.Call({{"op", "auth.resume"}, {"token", session["token"]}})), "ok");
    bystander.SignInAnonymously();
    ASSERT_EQ(ResultCode(phone.Call({{"op", "auth.signOut"}})), "ok");
    EXPECT_TRUE(ClosedSoon(thief)) << "a session resumed earlier with a stolen token";
    EXPECT_TRUE(phone.Open()) << "the connection that signed out stays, signed out";
    EXPECT_TRUE(bystander.Open());
    // The second round needs new connections, since `thief` is closed and `phone` is signed out.
    // `settings` asks for the password change without ever signing in.
    WsTestClient tablet(servers.PortA()), thief2(servers.PortB()), settings(servers.PortB());
    auto again = Social(tablet, LogIn(tablet, "dora", "correct horse"));
    ASSERT_EQ(ResultCode(thief2.Call({{"op", "auth.resume"}, {"token", again["token"]}})), "ok");
    ASSERT_EQ(ResultCode(settings.Call({{"op", "social.changePassword"},
                                        {"handle", "dora"},
                                        {"password", "correct horse"},
                                        {"newPassword", "battery staple"}})),
              "ok");
    EXPECT_TRUE(ClosedSoon(thief2)) << "a password change ends the stolen session too";
    // Unlike the sign-out, the change was not asked for on any of the user's signed-in
    // connections, so the tablet is closed along with `thief2`.
    EXPECT_TRUE(ClosedSoon(tablet));
    EXPECT_TRUE(bystander.Open());
}

TEST_P(Accounts, ATokenHasOneSpelling) {
    // The base64url characters in order of value, so a character's index is the six bits it stands
    // for.
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    WsTestClient c(servers.PortA()), other(servers.PortB());
    std::string token = c.Call({{"op", "auth.anonymous"}})["token"];
    // The unchanged token must be accepted first, or the refusals below would prove nothing. The
    // same connection then makes all six refused attempts, so a refusal must not close it.
    ASSERT_EQ(ResultCode(other.Call({{"op", "auth.resume"}, {"token", token}})), "ok");
    // The last character of each part carries unused bits; every other spelling is refused.
    for (std::size_t at : {token.find('.') - 1, token.size() - 1}) {
        // The positions are the last character before the first '.' and the last one of the whole
        // token.
        auto index = alphabet.find(token[at]);
        for (std::size_t flip : {1u, 2u, 3u}) {
            std::string variant = token;
            // XOR with 1, 2 or 3 changes only the two lowest bits and stays inside the 64
            // characters: 'A' (0) becomes 'B', 'C' and 'D'; '9' (61) becomes '8', '_' and '-'.
            variant[at] = alphabet[index ^ flip];
            EXPECT_EQ(ResultCode(other.Call({{"op", "auth.resume"}, {"token", variant}})),
                      "invalid_token")
                << "at " << at << ": " << variant;
        }
    }
}

TEST_P(Accounts, PushTokensAreIssuedToTheSignedInUserOnly) {
    WsTestClient victim(servers.PortA()), thief(servers.PortB()), tablet(servers.PortB());
    // This has to come before the thief signs in below, since it checks the answer to a connection
    // without a user.
    EXPECT_EQ(ResultCode(thief.Call({{"op", "push.register"}})), "unauthenticated");
    auto session = victim.Call({{"op", "auth.anonymous"}});
    std::string victimUid = session["uid"];
    thief.SignInAnonymously();
    std::string token = victim.Call({{"op", "push.register"}})["token"];
    // Passing a `token` asks to hold an existing one. It belongs to the user it was issued to, so
    // knowing its text is not enough for another user.
    EXPECT_EQ(ResultCode(thief.Call({{"op", "push.register"}, {"token", token}})),
              "permission_denied");
    // The same user on another device and instance may hold it.
    tablet.Call({{"op", "auth.resume"}, {"token", session["token"]}});
    EXPECT_EQ(ResultCode(tablet.Call({{"op", "push.register"}, {"token", token}})), "ok");
    // An invitation is pushed to the token in the invited user's `NotificationToken` field, so
    // nothing would arrive without this write.
    victim.Call({{"op", "merge"},
                 {"path", "users/" + victimUid},
                 {"data", {{"NotificationToken", token}}}});
    // The thief itself causes the push, and still only the two connections that hold the token may
    // receive it.
    InviteFrom(thief, victimUid);
    EXPECT_TRUE(victim.NextPush());
    EXPECT_TRUE(tablet.NextPush());
    // That nothing comes can only be shown by waiting, so the wait is given a short limit.
    EXPECT_FALSE(thief.NextPush(std::chrono::milliseconds(300)));
}

TEST_P(Accounts, AConnectionHoldsOnePushTokenHoweverOftenItRegisters) {
    WsTestClient c(servers.PortA()), inviter(servers.PortB());
    std::string uid = c.SignInAnonymously();
    inviter.SignInAnonymously();
    std::string first = c.Call({{"op", "push.register"}})["token"];
    std::string token;
    // Only the last token is kept. With the one above this makes 101 registrations on one
    // connection, which is why the fixture switches off their rate limit.
    for (int i = 0; i < 100; ++i) token = c.Call({{"op", "push.register"}})["token"];
    EXPECT_NE(token, first);
    // The user's document is pointed at the replaced token on purpose, so the invitation has a
    // target that must no longer deliver.
    c.Call({{"op", "merge"}, {"path", "users/" + uid}, {"data", {{"NotificationToken", first}}}});
    InviteFrom(inviter, uid);
    EXPECT_FALSE(c.NextPush(std::chrono::milliseconds(300))) << "a replaced token still delivers";
    // The same steps with the current token must deliver; this shows that the silence before came
    // from the old token and not from a broken invitation.
    c.Call({{"op", "merge"}, {"path", "users/" + uid}, {"data", {{"NotificationToken", token}}}});
    InviteFrom(inviter, uid);
    EXPECT_TRUE(c.NextPush());
}

// Runs every test of the suite once per store. The parameter doubles as the test name's suffix,
// where GoogleTest accepts only letters, digits and underscores, so a new value must keep to
// those.
INSTANTIATE_TEST_SUITE_P(Stores, Accounts, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
