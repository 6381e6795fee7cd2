#include "game/scenes/IntroScene.hpp"

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/account/OfflineSignIn.hpp"
#include "game/ads/AdsInitializer.hpp"
#include "game/home/LoadingController.hpp"
#include "game/scenes/Spinner.hpp"
#include "game/scenes/UiKit.hpp"

namespace quartet {
namespace {

// The emblem: a cross of four coloured cells around the final cell, a pawn on each arm.
void AddEmblem(engine::Object& canvas) {
    engine::Object& emblem = ui::AddNode(canvas, "Emblem", {0, 380});
    ui::AddImage(emblem, "Final", "final", ui::Palette::surface, {0, 0}, {170, 170});
    struct Arm {
        const char* colour;
        engine::Vec2 at;
    };
    for (const Arm& arm : {Arm{"red", {-180, 0}}, Arm{"green", {0, 180}}, Arm{"yellow", {180, 0}},
                           Arm{"blue", {0, -180}}}) {
        ui::AddImage(emblem, std::string(arm.colour) + "Cell", "cell", ui::SideColor(arm.colour),
                     arm.at, {170, 170});
        ui::AddImage(emblem, std::string(arm.colour) + "Pawn", "pawn", ui::SideColor(arm.colour),
                     {arm.at.x, arm.at.y + 10}, {96, 124});
    }
}

}  // namespace

void BuildIntroScene(engine::Runtime& runtime) {
    engine::Object& canvas = runtime.CreateObject("Canvas");
    canvas.SetSize({1080, 1920});
    engine::Object& background =
        ui::AddImage(canvas, "Background", "", ui::Palette::background, {0, 0}, {1080, 1920});
    AddEmblem(canvas);
    ui::AddLabel(canvas, "Title", "Quartet", 140, ui::Palette::ink, {0, -140}, {900, 180}, true);
    ui::AddLabel(canvas, "Subtitle", "Race your four pieces home", 48, ui::Palette::mutedInk,
                 {0, -260}, {900, 70});

    engine::Object& loading = ui::AddNode(canvas, "Loading", {0, -560}, {600, 200});
    loading.AddComponent<LoadingController>();
    loading.AddComponent<AdsInitializer>().advertising =
        GameState::Of(runtime).services.advertising;
    ui::AddImage(loading, "Spinner", "dice-5", ui::Palette::surface, {0, 40}, {120, 120})
        .AddComponent<ui::Spinner>();
    engine::Object& status = ui::AddLabel(loading, "Status", "Getting the board ready...", 40,
                                          ui::Palette::mutedInk, {0, -70}, {700, 60});

    auto& offline = canvas.AddComponent<OfflineSignIn>();
    offline.status = status.GetComponent<engine::Text>();
    // The whole background takes the tap that skips the wait.
    offline.skipButton = &background.AddComponent<engine::Button>();
    offline.skipButton->interactable = false;
    offline.skipButton->Bind(offline, &OfflineSignIn::Skip);
}

}  // namespace quartet
