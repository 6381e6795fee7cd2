// Sign-ins and social account requests carry the user's revocation generation as the service
// reads it, so each waits until every sign-out sent before it has been answered. A stand-in
// service holds the sign-out answers back and lets them go one with each ping; requests of
// one connection reach it in the order they were sent.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <utility>

#include "Worlds.hpp"
#include "support/StubService.hpp"

namespace {

using nlohmann::json;

struct GatedCase {
    const char* name;
    const char* op;
    // Sends the gated request on `d`; `answered` runs with its completion.
    std::function<void(testworld::Device& d, std::function<void()> answered)> send;
};

std::ostream& operator<<(std::ostream& out, const GatedCase& c) {
    return out << c.name;
}

class SignOutGateTest : public ::testing::TestWithParam<GatedCase> {
  protected:
    std::mutex mutex;
    std::vector<std::string> seen;  // the ops that matter here, in arrival order
    std::vector<json> held;         // sign-out answers not yet sent
    testsupport::StubService stub{[this](int, const json& request) -> std::optional<json> {
        const std::string op = request.value("op", "");
        const json answer = {{"id", request.value("id", 0)}, {"ok", true}};
        std::lock_guard lock(mutex);
        if (op == "hello" || op == "push.register") return answer;
        seen.push_back(op);
        if (op == "auth.signOut") {
            held.push_back(answer);
            return json::array();
        }
        if (op != "ping" || held.empty()) return answer;
        json released = json::array({held.front(), answer});
        held.erase(held.begin());
        return released;
    }};
    testworld::Device d;

    SignOutGateTest() {
        services::ConnectionOptions options;
        options.port = stub.Port();
        d.Use(services::MakeRemoteServices(options, d.queue, d.network, {}));
    }
    // Pings the stand-in and waits for the answer: one held sign-out answer goes first.
    void Ping() {
        bool answered = false;
        d.auth->CheckDependencies([&](bool) { answered = true; });
        ASSERT_TRUE(d.RunUntil([&] { return answered; }));
    }
    std::vector<std::string> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

TEST_P(SignOutGateTest, WaitsUntilEverySignOutSentIsAnswered) {
    d.auth->SignOut();
    d.auth->SignOut();
    bool answered = false;
    GetParam().send(d, [&] { answered = true; });
    ASSERT_NO_FATAL_FAILURE(Ping());
    EXPECT_FALSE(answered);
    ASSERT_NO_FATAL_FAILURE(Ping());
    ASSERT_TRUE(d.RunUntil([&] { return answered; })) << "sent once both are answered";
    const std::vector<std::string> order{"auth.signOut", "auth.signOut", "ping", "ping",
                                         GetParam().op};
    EXPECT_EQ(Seen(), order);
}

TEST_P(SignOutGateTest, GoesAtOnceWhenNoSignOutIsUnanswered) {
    bool answered = false;
    GetParam().send(d, [&] { answered = true; });
    ASSERT_TRUE(d.RunUntil([&] { return answered; }));
    EXPECT_EQ(Seen(), std::vector<std::string>{GetParam().op});
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SignOutGateTest,
    ::testing::Values(
        GatedCase{"AnonymousSignIn", "auth.anonymous",
                  [](testworld::Device& d, std::function<void()> answered) {
                      d.auth->SignInAnonymously([answered](auto) { answered(); });
                  }},
        GatedCase{"SocialSignIn", "auth.social",
                  [](testworld::Device& d, std::function<void()> answered) {
                      d.auth->SignInWithSocialToken("token", [answered](auto) { answered(); });
                  }},
        GatedCase{"LogIn", "social.login",
                  [](testworld::Device& d, std::function<void()> answered) {
                      d.social->LogIn("ann", "password1", {}, [answered](auto) { answered(); });
                  }},
        GatedCase{"SignUp", "social.signUp",
                  [](testworld::Device& d, std::function<void()> answered) {
                      d.social->SignUp("ann", "Ann", "password1",
                                       [answered](auto) { answered(); });
                  }},
        GatedCase{"ChangePassword", "social.changePassword",
                  [](testworld::Device& d, std::function<void()> answered) {
                      d.social->ChangePassword("ann", "password1", "password2",
                                               [answered](auto) { answered(); });
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
