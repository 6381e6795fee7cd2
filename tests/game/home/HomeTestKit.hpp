#pragma once
// A headless runtime with the sign-in and home scenes and a marker match scene, the match
// world's own game state, and the error lines of the log captured.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/IntroScene.hpp"
#include "game/scenes/MatchButtons.hpp"
#include "support/ErrorLog.hpp"

namespace hometest {

using ErrorLog = testsupport::ErrorLog;

struct HomeRuntime {
    engine::Runtime rt;
    int matchScenesBuilt = 0;

    HomeRuntime() {
        rt.RegisterScene("Intro", quartet::BuildIntroScene);
        rt.RegisterScene("Home", quartet::BuildHomeScene);
        rt.RegisterScene("GameScene", [this](engine::Runtime& r) {
            ++matchScenesBuilt;
            r.CreateObject("GameComponents");
        });
    }
    quartet::GameState& game() { return quartet::GameState::Of(rt); }

    /// Puts the real match scene on the shipped board in place of the marker one, with the
    /// match screen's buttons when `buttons`; the reason when the board is refused.
    std::optional<std::string> UseRealMatchScene(bool buttons) {
        std::string error;
        auto board = quartet::LoadCheckedBoard(quartet::BoardData::DefaultPath(), error);
        if (!board) return error;
        rt.RegisterScene("GameScene", [board = std::make_shared<quartet::BoardData>(*board),
                                       buttons](engine::Runtime& r) {
            quartet::BuildGameScene(r, *board, {});
            if (buttons) quartet::AddMatchButtons(r);
        });
        return std::nullopt;
    }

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
