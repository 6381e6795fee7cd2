/*
 * Builds the settings popup from the UiKit builders and connects its controls to the Settings
 * component on the window. BuildSettingsWindow makes a backdrop and calls BuildSettingsPanel for
 * what goes on it, while a scene with its own popup object calls the panel builder directly. The
 * panel builder stores the controls in Settings as it makes them and binds both buttons to that
 * component.
 */
#include "game/scenes/SettingsWindow.hpp"

#include "game/home/Settings.hpp"
#include "game/scenes/ToggleLook.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using ui::Palette;

// Lays out one row around `y`. The icon spans x -370 to -290, the caption -270 to 170 and the
// switch 180 to 360, so a wider caption box would run under the switch.
engine::Toggle& AddSwitch(engine::Object& window, const char* name, const std::string& caption,
                          const char* icon, float y) {
    ui::AddImage(window, std::string(name) + "Icon", icon, Palette::ink, {-330, y}, {80, 80});
    ui::AddLabel(window, std::string(name) + "Label", caption, 48, Palette::ink, {-50, y},
                 {440, 80})
        .GetComponent<engine::Text>()
        ->align = engine::TextAlign::Left;
    // AddToggle gives the image the plain "button" sprite; the ToggleLook added here supplies the
    // on and off sprites instead.
    engine::Object& node = ui::AddToggle(window, name, {270, y}, {180, 90}, true);
    auto& look = node.AddComponent<ui::ToggleLook>();
    look.onSprite = "toggle-on";
    look.offSprite = "toggle-off";
    look.onColor = Palette::accent;
    look.offColor = Palette::mutedInk;
    return *node.GetComponent<engine::Toggle>();
}

// Both states keep ToggleLook's default "button" sprite, so only the card's colour shows which
// rule is chosen.
engine::Toggle& AddRuleChoice(engine::Object& group, const char* name, const std::string& caption,
                              float x) {
    engine::Object& node = ui::AddToggle(group, name, {x, 0}, {340, 120}, false);
    ui::AddLabel(node, "Label", caption, 42, Palette::ink, {0, 0}, {320, 100}, true);
    auto& look = node.AddComponent<ui::ToggleLook>();
    look.onColor = engine::Color{0.80f, 0.86f, 1.0f, 1};
    look.offColor = Palette::surface;
    auto& toggle = *node.GetComponent<engine::Toggle>();
    // `group` must already carry its ToggleGroup, which is why the panel adds that component
    // before the first choice.
    toggle.group = group.GetComponent<engine::ToggleGroup>();
    return toggle;
}

}  // namespace

engine::Object& BuildSettingsWindow(engine::Object& canvas) {
    engine::Object& backdrop =
        ui::AddImage(canvas, "SettingsBackdrop", "", Palette::backdrop, {0, 0}, {1080, 1920});
    // AddImage switches this off; the backdrop needs it on to catch pointer hits itself.
    backdrop.GetComponent<engine::Image>()->raycastTarget = true;
    engine::Object& window = BuildSettingsPanel(backdrop);
    // The window was made inactive too, so both objects must be activated before it shows.
    backdrop.SetActive(false);
    return window;
}

engine::Object& BuildSettingsPanel(engine::Object& backdrop) {
    engine::Object& window =
        ui::AddImage(backdrop, "SettingsWindow", "window", Palette::surface, {0, -60}, {900, 1400});
    ui::AddLabel(window, "Title", Tr("Settings"), 72, Palette::ink, {0, 590}, {800, 100}, true);

    auto& settings = window.AddComponent<Settings>();
    // The three rows sit 140 apart (300, 160, 20), which leaves 50 between switches 90 high.
    settings.soundToggle = &AddSwitch(window, "SoundToggle", Tr("Sound"), "icon-sound", 300);
    settings.roomChatToggle =
        &AddSwitch(window, "RoomChatToggle", Tr("Room chat"), "icon-chat", 160);
    settings.marksToggle = &AddSwitch(window, "MarksToggle", Tr("Shape marks"), "icon-marks", 20);

    ui::AddLabel(window, "RuleLabel", Tr("Rule"), 48, Palette::ink, {0, -110}, {800, 80}, true);
    engine::Object& group = ui::AddNode(window, "RuleGroup", {0, -220}, {760, 130});
    group.AddComponent<engine::ToggleGroup>();
    // Turned on only after AddRuleChoice has put it in the group. At x -190 and 190, cards 340
    // wide leave a gap of 40.
    AddRuleChoice(group, "ClassicRule", Tr("Classic"), -190).SetIsOn(true);
    AddRuleChoice(group, "PrisonRule", Tr("Prison rule"), 190);
    // Settings gets the group's object, not the two toggles, so the choices are reached through
    // it.
    settings.toggleGroup = &group;
    ui::AddLabel(window, "RuleHint", Tr("The prison rule applies to matches on this device"), 32,
                 Palette::mutedInk, {0, -320}, {820, 60});

    ui::AddLabel(window, "ServerLabel", Tr("Server"), 40, Palette::ink, {-330, -410}, {200, 70},
                 true);
    settings.serverField =
        &ui::AddInput(window, "ServerField", "ws://host:port", {90, -410}, {620, 100});
    settings.serverStatus =
        ui::AddLabel(window, "ServerStatus", "", 30, Palette::mutedInk, {90, -485}, {620, 50})
            .GetComponent<engine::Text>();
    ui::AddButton(window, "LogoutBtn", Tr("Sign out"), {-210, -590}, {380, 130})
        .GetComponent<engine::Button>()
        ->Bind(settings, &Settings::Logout);
    engine::Object& close =
        ui::AddButton(window, "SettingsCloseBtn", Tr("Close"), {210, -590}, {380, 130});
    close.GetComponent<engine::Button>()->Bind(settings, &Settings::OnClose);

    window.SetActive(false);
    return window;
}

}  // namespace quartet
