// Password guesses against the service's own accounts: charged before the hashing they
// cost, and a hashing queue that neither grows without bound nor holds up a shutdown.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "server/DocumentService.hpp"
#include "server/SqliteStore.hpp"
#include "support/ServerProcess.hpp"

namespace {

using nlohmann::json;

// Drives a DocumentService directly, without sockets, and reads the outcome from the error codes
// of its answers. A helper fires a burst of log-ins without waiting, and a second one blocks until
// each is answered and tallies the codes. Each test builds its own service with its own limits
// over the fixture's store and signer, so it is gone before they are. The directory is declared
// first because the database inside it must be closed before it is removed.
class GuessLimitsTest : public ::testing::Test {
  protected:
    // Sends every log-in at once and returns the futures of their answers' codes.
    std::vector<std::future<std::string>> LogInsAtOnce(server::DocumentService& service, int n,
                                                       const std::string& handle) {
        std::vector<std::future<std::string>> answers;
        for (int i = 0; i < n; ++i) {
            // The answer may come after this iteration has ended, so the callback shares ownership
            // of the promise. If the service dropped a callback unanswered, the future would throw
            // broken_promise instead of hanging.
            auto answered = std::make_shared<std::promise<std::string>>();
            answers.push_back(answered->get_future());
            json args{{"handle", handle}, {"password", "wrong guess " + std::to_string(i)}};
            service.SocialRequest("social.login", args, "192.0.2.7",
                                  [answered](const std::variant<json, protocol::Error>& result) {
                                      auto* error = std::get_if<protocol::Error>(&result);
                                      answered->set_value(error ? error->code : "ok");
                                  });
        }
        return answers;
    }
    static std::map<std::string, int> Count(std::vector<std::future<std::string>>& answers) {
        std::map<std::string, int> codes;
        // A future gives its value once, so a batch can be counted only once.
        for (auto& a : answers) ++codes[a.get()];
        return codes;
    }
    testsupport::TempDir dir;
    server::SqliteStore store{(dir.Path() / "db").string()};
    server::TokenSigner signer{std::string(32, 'k')};
};

TEST_F(GuessLimitsTest, GuessesSentAtOnceAreChargedBeforeTheyAreHashed) {
    server::ServiceConfig config{.scryptLogN = 10};
    // All 40 guesses share one address, so its limit is switched off with 0 and the account's
    // budget decides alone. A queue of 100 likewise has room for all 40.
    config.rates.logInsPerAddress = 0;
    config.rates.failedLogInsPerAccount = 5;
    config.maxQueuedHashes = 100;
    server::DocumentService service{store, signer, config};
    auto answers = LogInsAtOnce(service, 40, "victim");
    auto codes = Count(answers);
    EXPECT_EQ(codes["invalid_credentials"], 5) << "only the budget's guesses were hashed";
    EXPECT_EQ(codes["rate_limited"], 35);
}

TEST_F(GuessLimitsTest, AFullHashingQueueRefusesWithRateLimited) {
    server::ServiceConfig config{.scryptLogN = 14};
    // With every rate at zero no budget refuses, so a rate_limited here can only come from the
    // full queue.
    config.rates = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    config.maxQueuedHashes = 3;
    server::DocumentService service{store, signer, config};
    auto answers = LogInsAtOnce(service, 12, "someone");
    auto codes = Count(answers);
    // Of 12 log-ins, 3 may wait and 1 may be in the hasher, which leaves at least 8 refused. This
    // relies on the burst being sent before the first hash is done, hence the higher cost.
    EXPECT_LE(codes["invalid_credentials"], 4) << "the queue's three and the one being hashed";
    EXPECT_GE(codes["rate_limited"], 8);
}

TEST_F(GuessLimitsTest, AStopDoesNotHashWhatIsStillQueued) {
    server::ServiceConfig config{.scryptLogN = 14};
    config.rates = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    config.maxQueuedHashes = 100;
    std::optional<server::DocumentService> service{std::in_place, store, signer, config};
    auto answers = LogInsAtOnce(*service, 30, "someone");
    service->Stop();
    auto codes = Count(answers);
    // Up to 5 of the 30 may be hashed before the stop takes effect.
    EXPECT_GE(codes["unavailable"], 25) << "answered at once, not hashed first";
    EXPECT_EQ(codes["unavailable"] + codes["invalid_credentials"], 30) << "every one answered";
}

TEST_F(GuessLimitsTest, ALogInRehashesAPasswordMadeAtAnEarlierCost) {
    auto answer = [](server::DocumentService& service, const char* op, const json& args) {
        std::promise<std::string> answered;
        service.SocialRequest(op, args, "", [&](const std::variant<json, protocol::Error>& r) {
            auto* error = std::get_if<protocol::Error>(&r);
            answered.set_value(error ? error->code : "ok");
        });
        return answered.get_future().get();
    };
    json ann{{"handle", "ann"}, {"name", "Ann"}, {"password", "correct horse"}};
    // Both results are dereferenced unchecked, so call this only once the account exists.
    auto cost = [&] {
        return store.Get(*protocol::Path::Parse("_accounts/ann"))->fields["password"]["logN"];
    };
    {
        // The inner scope ends this service before the one with the higher cost opens the same
        // store.
        server::DocumentService cheap{store, signer, {.scryptLogN = 10}};
        ASSERT_EQ(answer(cheap, "social.signUp", ann), "ok");
    }
    ASSERT_EQ(cost(), 10);
    server::DocumentService raised{store, signer, {.scryptLogN = 12}};
    ASSERT_EQ(answer(raised, "social.login", ann), "ok");
    // The rehash is committed after the answer; wait for it a little.
    for (int i = 0; i < 100 && cost() != 12; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(cost(), 12) << "a known handle would otherwise answer faster than an unknown one";
    EXPECT_EQ(answer(raised, "social.login", ann), "ok") << "the new hash checks";
}

}  // namespace
