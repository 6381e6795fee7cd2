#include "game/scenes/IntroScene.hpp"

#include "engine/Runtime.hpp"
#include "game/account/OfflineSignIn.hpp"
#include "game/home/LoadingController.hpp"
#include "game/scenes/UiKit.hpp"

namespace quartet {
namespace {

void AddPawnRow(engine::Object& canvas) {
    engine::Object& row = ui::AddNode(canvas, "Pawns", {0, 180});
    const char* colours[] = {"red", "green", "yellow", "blue"};
    for (int i = 0; i < 4; ++i)
        ui::AddImage(row, colours[i], "pawn", ui::SideColor(colours[i]),
                     {-270.f + 180.f * float(i), 0}, {120, 150});
}

}  // namespace

void BuildIntroScene(engine::Runtime& runtime) {
    engine::Object& canvas = runtime.CreateObject("Canvas");
    canvas.SetSize({1080, 1920});
    ui::AddImage(canvas, "Background", "", ui::Palette::background, {0, 0}, {1080, 1920});
    ui::AddImage(canvas, "Board", "board", ui::Palette::surface, {0, 380}, {620, 620});
    AddPawnRow(canvas);
    ui::AddLabel(canvas, "Title", "Quartet", 140, ui::Palette::ink, {0, -140}, {900, 180}, true);
    ui::AddLabel(canvas, "Subtitle", "Race your four pieces home", 48, ui::Palette::mutedInk,
                 {0, -260}, {900, 70});

    engine::Object& loading = ui::AddNode(canvas, "Loading", {0, -560}, {600, 200});
    loading.AddComponent<LoadingController>();
    ui::AddImage(loading, "Spinner", "dice-5", ui::Palette::surface, {0, 40}, {120, 120});
    ui::AddLabel(loading, "Status", "Getting the board ready...", 40, ui::Palette::mutedInk,
                 {0, -70}, {700, 60});

    canvas.AddComponent<OfflineSignIn>();
}

}  // namespace quartet
