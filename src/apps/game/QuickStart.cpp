/*
 * Drives the game's own screens in place of a person. StartFromHome makes the choices on the home
 * screen in order (mode, invited friends, number of players, colour) and then presses play,
 * stopping with a logged error at the first one that fails. AddAutoplayer puts a computer player
 * into a match scene together with a helper that closes ads, and OpenWindow taps the button
 * belonging to a window.
 */
#include "QuickStart.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/ads/AdScreen.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/LocalPlayer.hpp"
#include "game/home/HomeController.hpp"

namespace quartet::app {
namespace {

// Switches on the child whose name or tag is `key`; the groups switch the others off.
bool Choose(engine::Object& parent, const std::string& key, bool byTag) {
    for (auto& child : parent.children()) {
        // A matching child without a Toggle is passed over and the search goes on, so true means
        // that a toggle was really switched on.
        if ((byTag ? child->tag() : child->name()) != key) continue;
        if (auto* toggle = child->GetComponent<engine::Toggle>()) {
            toggle->SetIsOn(true);
            return true;
        }
    }
    return false;
}

// A person closes a full-screen ad once it lets them; an unattended match must too, or it
// waits behind the ad for ever.
class AdCloser : public engine::Behaviour<AdCloser> {
  public:
    engine::Ref<AdScreen> screen;

    void Update() override {
        // The button must be active in the hierarchy as well as present, so the tap waits for the
        // ad to offer its closing.
        if (screen && screen->Showing() && screen->closeButton &&
            screen->closeButton->activeInHierarchy())
            runtime().TapObject(*screen->closeButton);
    }
};

}  // namespace

bool StartFromHome(engine::Runtime& runtime, const std::string& mode, int players,
                   const std::string& colour,
                   const std::vector<game::online::PlayerInfo>& invited) {
    engine::Object* canvas = runtime.Find("Canvas");
    auto* home = canvas ? canvas->GetComponent<HomeController>() : nullptr;
    // Both toggle groups are required up front because Choose takes them by reference.
    if (!home || !home->playersToggles || !home->colorToggles) {
        engine::LogError("quick start: the home screen is not open");
        return false;
    }
    // Any mode other than the three named here counts as a match against the computer.
    const int chosen = mode == "local"     ? GameSetting::LOCAL
                       : mode == "random"  ? GameSetting::RANDOM
                       : mode == "friends" ? GameSetting::FRIENDS
                                           : GameSetting::COMPUTER;
    // SetMode reports nothing back, so the mode is read again from the game settings to learn
    // whether it was accepted.
    home->SetMode(chosen);
    // A mode the home screen refused (online without the coins, say) plays nothing else.
    if (home->game().gameSetting.mode != chosen) {
        engine::LogError("quick start: the home screen refused the mode " + mode);
        return false;
    }
    for (const auto& friendInfo : invited)
        home->game().friendsSelectDialog.checkedUsers[friendInfo.FacebookId.value_or("")] =
            friendInfo;
    // Player counts are found by the toggle's name ("3" for three sides), colours by its tag. An
    // empty colour leaves the current selection alone, which is how online matches call this.
    if (!Choose(*home->playersToggles, std::to_string(players), false) ||
        (!colour.empty() && !Choose(*home->colorToggles, colour, true))) {
        engine::LogError("quick start: no such choice on the home screen");
        return false;
    }
    home->Play(true);
    return true;
}

void AddAutoplayer(engine::Runtime& runtime) {
    GameController* gc = nullptr;
    // Keeps the first match controller met among the scene's roots; later roots are skipped.
    for (engine::Object* root : runtime.Roots())
        if (!gc) gc = root->GetComponentInChildren<GameController>();
    if (!gc) {
        engine::LogError("autoplay: the match scene has no match controller");
        return;
    }
    engine::Object& autoplayer = runtime.CreateObject("Autoplayer");
    autoplayer.AddComponent<LocalPlayer>().gc = gc;
    // A scene without an ad display gets no AdCloser, and the autoplayer works without it.
    if (engine::Object* ads = runtime.Find("AdDisplayer"))
        autoplayer.AddComponent<AdCloser>().screen = ads->GetComponent<AdScreen>();
}

bool OpenWindow(engine::Runtime& runtime, const std::string& window) {
    // The match screen and the home screen name their buttons apart.
    const bool match = runtime.sceneName() == "GameScene";
    // The button depends on the scene: "rules" taps MatchRulesBtn in GameScene and RulesBtn
    // elsewhere, while AddSideBtn has the same name in both. Any other word means settings, so
    // callers must check the word first, as the --open option does.
    const std::string button = window == "add-side" ? "AddSideBtn"
                               : window == "rules"  ? (match ? "MatchRulesBtn" : "RulesBtn")
                               : window == "statistics"
                                   ? (match ? "MatchStatsBtn" : "StatsBtn")
                                   : (match ? "MatchSettingsBtn" : "SettingsBtn");
    if (!runtime.Tap(button)) {
        engine::LogError("open: no button " + button + " on this screen");
        return false;
    }
    return true;
}

}  // namespace quartet::app
