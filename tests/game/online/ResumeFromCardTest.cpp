// A device killed in the middle of an online match and started again on the same account
// and data directory resumes the match from its card on the home screen: it replays only
// what it has not applied, and every device ends with the same board. Each device is a world
// of its own on a real quartet-server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "harness/MatchRunner.hpp"
#include "harness/OnlineDevice.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/account/Authentication.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/HomeController.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/IntroScene.hpp"
#include "game/scenes/MatchButtons.hpp"
#include "game/online/OnlineSide.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/OnlineServices.hpp"
#include "support/ServerProcess.hpp"

namespace {

using quartet::GameSetting;
using Clock = std::chrono::steady_clock;

// One game process on its data directory: the three scenes, the computer playing its side
// through the player's taps, its sign-in remembered in the directory.
struct Phone {
    std::unique_ptr<engine::Runtime> rt;

    Phone(const std::filesystem::path& dir, unsigned short port)
        : rt(std::make_unique<engine::Runtime>(std::make_unique<engine::VirtualClock>(1.0 / 60),
                                               engine::SettingsStore(dir / "settings.json"))) {
        services::ConnectionOptions options;
        options.port = port;
        options.offlineGrace = std::chrono::seconds(10);
        options.maxBackoff = std::chrono::milliseconds(200);
        auto online = services::MakeRemoteServices(options, rt->mainThread(), rt->network(), dir);
        game::online::UseServices(game(), quartet::WorldServices::Online(
            "ws://127.0.0.1:" + std::to_string(port), online));
        game().storeController.coins = 100;
        rt->RegisterScene("Intro", quartet::BuildIntroScene);
        rt->RegisterScene("Home", [this](engine::Runtime& r) {
            ++homeScreens;
            quartet::BuildHomeScene(r);
        });
        quartet::GameSceneOptions scene;
        scene.afterBuild = [](engine::Runtime& r) {
            quartet::AddMatchButtons(r);
            r.CreateObject("Autoplayer").AddComponent<quartet::LocalPlayer>().gc =
                quartet::FindGameController(r);
        };
        EXPECT_TRUE(quartet::RegisterGameScene(*rt, scene));
        // The sign-in scene starts online once the service has answered.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!rt->network().Reachable() && Clock::now() < deadline)
            if (rt->mainThread().Drain() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rt->LoadSceneNow("Intro");
    }
    quartet::GameState& game() { return quartet::GameState::Of(*rt); }
    bool matchSeen = false;
    int homeScreens = 0;
    // Takes no frames: its main thread stands still while its writes go out.
    bool frozen = false;

    void Frame() {
        rt->Frame();
        matchSeen = matchSeen || Playing();
    }
    bool At(const std::string& scene) { return rt->sceneName() == scene; }
    bool Playing() { return At("GameScene") && game().gameController.onGame; }
    bool Ended() { return matchSeen && !Playing(); }
    std::string Mine() { return game().gameSetting.thisUserColor.value_or(""); }
    quartet::DiceController* Die(const std::string& colour) {
        quartet::GameController* gc = quartet::FindGameController(*rt);
        return gc ? gc->GetDice(colour) : nullptr;
    }
    // The online part of the side of `colour`: its record.
    quartet::OnlineSide* Record(const std::string& colour) {
        quartet::DiceController* die = Die(colour);
        return die ? quartet::OnlineSide::Of(*die) : nullptr;
    }
    bool SignInButtonReady() {
        engine::Object* canvas = rt->Find("Canvas");
        auto* auth = canvas ? canvas->GetComponent<quartet::Authentication>() : nullptr;
        return auth && auth->anonymousBtn && auth->anonymousBtn->interactable &&
               auth->anonymousBtn->object().activeInHierarchy();
    }
    static std::size_t Length(const auto& list) { return list ? list->size() : 0; }
    // The entries of `colour` this device was delivered: throws and moves.
    std::pair<std::size_t, std::size_t> Delivered(const std::string& colour) {
        quartet::OnlineSide* side = Record(colour);
        if (!side) return {0, 0};
        return {Length(side->currentPlayData.DiceVals), Length(side->currentPlayData.PieceVals)};
    }
    // On turn is `colour`, whose every delivered entry this board has applied.
    bool WaitsFor(const std::string& colour) {
        quartet::OnlineSide* side = Record(colour);
        if (!side || game().diceController.turn != colour || game().gameController.animating)
            return false;
        const auto& applied = side->AppliedPlayData();
        return Delivered(colour) == std::pair{Length(applied.DiceVals), Length(applied.PieceVals)};
    }
    // Where the match stands on this device: the turn and, per side, the held throw and the
    // entries recorded, applied and delivered.
    std::string State() {
        std::string out = "turn " + game().diceController.turn + ";";
        for (const char* colour : {"red", "yellow"}) {
            quartet::DiceController* die = Die(colour);
            if (!die) continue;
            quartet::OnlineSide& side = *quartet::OnlineSide::Of(*die);
            const auto& applied = side.AppliedPlayData();
            out += std::string(" ") + colour + ": held " + std::to_string(die->outcome) +
                   " recorded " + std::to_string(side.diceOutcomes.size()) + "/" +
                   std::to_string(side.pieceVals.size()) + " applied " +
                   std::to_string(Length(applied.DiceVals)) + "/" +
                   std::to_string(Length(applied.PieceVals)) + " delivered " +
                   std::to_string(Length(side.currentPlayData.DiceVals)) + "/" +
                   std::to_string(Length(side.currentPlayData.PieceVals)) + ";";
        }
        return out;
    }
    quartet::HomeController* Home() {
        engine::Object* canvas = rt->Find("Canvas");
        return canvas ? canvas->GetComponent<quartet::HomeController>() : nullptr;
    }
    quartet::ActiveGameCard* CardOf(const std::string& roomId) {
        engine::Object* content = rt->Find("Content");
        if (!content) return nullptr;
        for (auto& child : content->children())
            if (auto* card = child->GetComponent<quartet::ActiveGameCard>();
                card && card->roomId == roomId)
                return card;
        return nullptr;
    }
};

// What the killed device was doing when it was killed.
struct KillCase {
    const char* name;
    std::function<bool(Phone&, std::size_t throwsBefore, std::size_t movesBefore)> now;
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) {
    return out << c.name;
}

class ResumeFromCard : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        engine::Logger::SetStderrLevel(std::getenv("RESUME_LOG") ? engine::LogLevel::Log
                                                                  : engine::LogLevel::Off);
    }
    testsupport::TempDir serverDir, killedDir, otherDir;
    testsupport::ServerProcess server{"sqlite:" + (serverDir.Path() / "db").string(),
                                      serverDir.Path() / "secret", 0, {"--rate-log-ins", "0"}};
    std::unique_ptr<Phone> killed, other;

    // Where both devices stand; a run that changes none of it for long is stuck.
    std::string Progress() {
        std::string out;
        for (Phone* phone : {killed.get(), other.get()})
            if (phone) out += phone->rt->sceneName() + " " + phone->State() + "|";
        return out;
    }
    // True once `seen` has stood still for a minute; otherwise it takes the latest state.
    bool Stuck(std::string& seen, Clock::time_point& movedAt) {
        if (std::string now = Progress(); now != seen) {
            seen = std::move(now);
            movedAt = Clock::now();
        }
        return Clock::now() - movedAt > std::chrono::minutes(1);
    }
    // Runs both phones a frame at a time until `done`. A loaded machine only slows this
    // down: it gives up once neither device has moved on for a minute of wall time.
    bool RunUntil(const std::function<bool()>& done) {
        std::string seen = Progress();
        auto movedAt = Clock::now();
        for (unsigned frame = 1; !done(); ++frame) {
            if (frame % 256 == 0 && Stuck(seen, movedAt)) return false;
            // A device whose match has ended is left alone, as the simulated devices are.
            for (Phone* phone : {killed.get(), other.get()})
                if (phone && !phone->frozen && !phone->Ended()) phone->Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    bool SignIn(Phone& phone, bool tap) {
        if (tap && !RunUntil([&] { return phone.SignInButtonReady(); })) return false;
        if (tap) phone.rt->Tap("AnonymousBtn");
        return RunUntil([&] { return phone.At("Home") && phone.Home(); });
    }
    bool StartRandom(Phone& phone) {
        phone.Home()->SetMode(GameSetting::RANDOM);
        phone.Home()->Play(true);
        return RunUntil([&] { return phone.Playing(); });
    }
};

TEST_P(ResumeFromCard, TheRestartedDeviceEndsWithTheSameBoard) {
    killed = std::make_unique<Phone>(killedDir.Path(), server.Port());
    other = std::make_unique<Phone>(otherDir.Path(), server.Port());
    ASSERT_TRUE(SignIn(*killed, true));
    ASSERT_TRUE(SignIn(*other, true));
    const std::string uid = killed->game().authentication.user->uid;
    ASSERT_TRUE(StartRandom(*killed));
    ASSERT_TRUE(StartRandom(*other));
    const std::string roomId = *killed->game().currentRoomData.roomId;
    ASSERT_EQ(other->game().currentRoomData.roomId, roomId);
    const std::string mine = killed->Mine();

    // A few turns of history, then the kill at the moment the case names.
    std::size_t throws = 0, moves = 0;
    ASSERT_TRUE(RunUntil([&] {
        quartet::OnlineSide* die = killed->Record(mine);
        if (!die || !killed->Playing()) return false;
        const bool now = die->diceOutcomes.size() >= 4 && GetParam().now(*killed, throws, moves);
        throws = die->diceOutcomes.size();
        moves = die->pieceVals.size();
        return now;
    })) << "the moment to kill never came";
    // Whatever the killed device recorded reaches the service before it dies, so every run
    // restarts from the same record, however slow the machine.
    const std::pair recorded{killed->Record(mine)->diceOutcomes.size(),
                             killed->Record(mine)->pieceVals.size()};
    killed->frozen = true;
    ASSERT_TRUE(RunUntil([&] { return other->Delivered(mine) == recorded; }))
        << "the other device sees every entry of the killed one";
    killed.reset();
    ASSERT_TRUE(RunUntil([&] { return other->WaitsFor(mine) || !other->Playing(); }))
        << "the other device goes on alone until it waits for the killed one";

    killed = std::make_unique<Phone>(killedDir.Path(), server.Port());
    ASSERT_TRUE(SignIn(*killed, false)) << "the sign-in is remembered";
    EXPECT_EQ(killed->game().authentication.user->uid, uid);
    // The player taps the card as soon as it shows; the sign-in's later writes (the push
    // token among them) leave that home screen and the tap alone.
    quartet::ActiveGameCard* card = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        card = killed->CardOf(roomId);
        return card && card->listening;
    })) << "the room's card shows";
    ASSERT_EQ(killed->rt->TapObject(card->object()), &card->object()) << "the player taps it";
    ASSERT_TRUE(RunUntil([&] { return killed->Playing(); })) << "the one tap opens the match";
    EXPECT_EQ(killed->homeScreens, 1);
    EXPECT_EQ(killed->Mine(), mine);

    ASSERT_TRUE(RunUntil([&] { return !killed->Playing() && !other->Playing(); }))
        << "both devices play to the end. Restarted: " << killed->State()
        << " Other: " << other->State();
    EXPECT_EQ(quartet::FinalBoard(*killed->rt), quartet::FinalBoard(*other->rt));
    EXPECT_EQ(killed->game().gameSetting.rankingList.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ResumeFromCard,
    ::testing::Values(
        KillCase{"WhileTheOpponentIsOnTurn",
                 [](Phone& p, std::size_t, std::size_t) {
                     return p.game().diceController.turn != p.Mine();
                 }},
        KillCase{"RightAfterItsOwnThrow",
                 [](Phone& p, std::size_t throws, std::size_t) {
                     return p.Record(p.Mine())->diceOutcomes.size() > throws;
                 }},
        KillCase{"AsItsOwnPieceStartsWalking",
                 [](Phone& p, std::size_t, std::size_t moves) {
                     return p.Record(p.Mine())->pieceVals.size() > moves;
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
