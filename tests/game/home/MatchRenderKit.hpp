#pragma once
// A four-side pass-and-play match on the shipped board, drawn into memory at the canvas's
// own size (one canvas unit is one pixel).
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "HomeTestKit.hpp"
#include "engine/Graphics.hpp"
#include "engine/sdl/FrontEnd.hpp"
#include "game/art/GameArt.hpp"
#include "game/board/SquareController.hpp"

namespace hometest {

struct MatchRender : ::testing::Test {
    hometest::HomeRuntime home;
    std::optional<engine::sdl::FrontEnd> front;

    void SetUp() override {
        const auto refused = home.UseRealMatchScene(false);
        ASSERT_FALSE(refused) << *refused;
        front.emplace(
            home.rt,
            engine::sdl::FrontEndOptions{
                .width = 1080,
                .height = 1920,
                .headless = true,
                .audio = false,
                .software = true,
                .art = quartet::art::GameArt()});
        home.OpenHome();
        home.TapAndSettle("LocalBtn");
        home.rt.Tap("4");
        home.rt.Tap("PlayBtn");
        home.rt.Advance(0.5);
        ASSERT_EQ(home.rt.sceneName(), "GameScene");
    }
    void TearDown() override { home.game().gameController.onGame = false; }

    // A cell of `colour`'s home column (no piece stands there at the start).
    engine::Object& HomeCell(const std::string& colour) {
        for (engine::Object* o : home.rt.FindAllWithTag(colour))
            if (o->GetComponent<quartet::SquareController>() && o->parent() &&
                o->parent()->name() == "grid")
                return *o;
        throw std::runtime_error("no home cell of " + colour);
    }
    engine::Color At(engine::Vec2 canvas) {
        const engine::Vec2 p = front->mapping().ToWindow(canvas);
        return front->PixelAt(int(p.x), int(p.y));
    }
};

}  // namespace hometest
