#pragma once
// A headless runtime with the sign-in and home scenes and a marker match scene, the match
// statics reset, and the error lines of the log captured.
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "support/ErrorLog.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/IntroScene.hpp"

namespace hometest {

using ErrorLog = testsupport::ErrorLog;

/// Puts every static of the match settings back to its start-up value.
inline void ResetMatchStatics() {
    using quartet::GameSetting;
    GameSetting::SideSetting::modeMap.clear();
    GameSetting::playingMap.clear();
    GameSetting::rankingList.clear();
    GameSetting::currentGameData.reset();
    GameSetting::thisUserColor.reset();
    GameSetting::mode = GameSetting::COMPUTER;
    GameSetting::gameRule = GameSetting::CLASSIC_RULE;
    GameSetting::newGame = false;
    quartet::DiceController::turn = {};
    quartet::DiceController::nextTurn = {};
}

struct HomeRuntime {
    engine::Runtime rt;
    int matchScenesBuilt = 0;

    HomeRuntime() {
        ResetMatchStatics();
        rt.RegisterScene("Intro", quartet::BuildIntroScene);
        rt.RegisterScene("Home", quartet::BuildHomeScene);
        rt.RegisterScene("GameScene", [this](engine::Runtime& r) {
            ++matchScenesBuilt;
            r.CreateObject("GameComponents");
        });
    }
    ~HomeRuntime() { ResetMatchStatics(); }

    /// Opens the home screen and runs its first frame.
    void OpenHome() {
        rt.LoadSceneNow("Home");
        rt.Frame();
    }
    /// Taps the named object and lets a window pop finish.
    void TapAndSettle(std::string_view name) {
        rt.Tap(name);
        rt.Advance(0.3);
    }
    engine::Object& Get(std::string_view name) {
        engine::Object* object = rt.Find(name);
        if (!object) throw std::runtime_error("no active object " + std::string(name));
        return *object;
    }
};

}  // namespace hometest
