/*
 * Builds the match set-up windows and the templates for friend rows and match cards. The windows
 * share one frame, a hidden window on a hidden full-screen backdrop, and their close and play
 * buttons call back into HomeController. The player and colour rows are handed to the controller,
 * while friend selection is kept in a dialog component on its own window. Templates are assembled
 * with their component fields already pointing at their own children and are then switched off.
 */
#include <string>

#include "engine/Runtime.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/FriendBar.hpp"
#include "game/home/FriendsSelectDialog.hpp"
#include "game/home/HomeController.hpp"
#include "game/home/NeumorphText.hpp"
#include "game/scenes/HomeSceneParts.hpp"
#include "game/scenes/Spinner.hpp"
#include "game/scenes/ToggleLook.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using ui::Palette;

// Returns the window, not its backdrop. Both start inactive, so whoever opens the window must
// switch on its parent as well; activating the window alone would leave it hidden under an
// inactive parent. The backdrop takes taps so that they do not reach the home screen behind it.
engine::Object& AddWindow(engine::Object& canvas, const std::string& name, engine::Vec2 size) {
    engine::Object& backdrop =
        ui::AddImage(canvas, name + "Backdrop", "", Palette::backdrop, {0, 0}, {1080, 1920});
    backdrop.GetComponent<engine::Image>()->raycastTarget = true;
    engine::Object& window = ui::AddImage(backdrop, name, "window", Palette::surface, {0, 0}, size);
    window.SetActive(false);
    backdrop.SetActive(false);
    return window;
}

// Closing goes through OnOptions, the same call the home bar uses to open a window, so showing and
// hiding stay in one place. The handler tests both the controller and the window before using
// them.
void AddCloseButton(engine::Object& window, const std::string& name, engine::Vec2 at,
                    HomeController& home) {
    engine::Object& close = ui::AddButton(window, name, "X", at, {110, 110}, "button-round");
    engine::Ref<HomeController> target = &home;
    engine::Ref<engine::Object> self = &window;
    OnTap(close, [target, self] {
        if (target && self) target->OnOptions(*self);
    });
}

// "PlayBtn": starts the match chosen in the window.
void AddPlayButton(engine::Object& window, HomeController& home, float y) {
    engine::Object& play = ui::AddButton(window, "PlayBtn", Tr("Play"), {0, y}, {520, 150});
    play.GetComponent<engine::Image>()->color = Palette::accent;
    play.Find("Label")->GetComponent<engine::Text>()->color = Palette::surface;
    engine::Ref<HomeController> target = &home;
    // Both set-up windows use this same handler. It passes no mode or choices, so the controller
    // must already know them or read them from the objects it was given.
    OnTap(play, [target] {
        if (target) target->Play(true);
    });
}

// Offers 2, 3 or 4 players at x -200, 0 and 200, with 2 chosen at first. Each toggle is named
// after its number, and the shared group keeps one choice at a time.
void AddPlayerToggles(engine::Object& window, HomeController& home) {
    ui::AddLabel(window, "PlayersLabel", Tr("Players"), 48, Palette::ink, {0, 330}, {800, 70},
                 true);
    engine::Object& row = ui::AddNode(window, "PlayersToggles", {0, 200}, {600, 170});
    auto& group = row.AddComponent<engine::ToggleGroup>();
    for (int players = 2; players <= 4; ++players) {
        const std::string name = std::to_string(players);
        engine::Object& node = ui::AddToggle(row, name, {-200.f + 200.f * float(players - 2), 0},
                                             {160, 160}, players == 2);
        node.GetComponent<engine::Image>()->sprite = "button-round";
        node.GetComponent<engine::Toggle>()->group = &group;
        ui::AddLabel(node, "Count", name, 64, Palette::ink, {0, 0}, {150, 150}, true);
        auto& look = node.AddComponent<ui::ToggleLook>();
        look.onSprite = look.offSprite = "button-round";
        look.onColor = engine::Color{0.80f, 0.86f, 1.0f, 1};
        look.offColor = Palette::surface;
    }
    home.playersToggles = &row;
}

// Each toggle carries its colour as a tag, so a choice can be read without relying on its position
// or object name. Index 2, yellow, starts chosen, and the toggles stand at x -285, -95, 95 and
// 285.
void AddColourChoice(engine::Object& window, HomeController& home) {
    engine::Object& panel = ui::AddNode(window, "ColorChoice", {0, -60}, {820, 300});
    ui::AddLabel(panel, "ColorLabel", Tr("Your colour"), 48, Palette::ink, {0, 110}, {800, 70},
                 true);
    engine::Object& row = ui::AddNode(panel, "ColorToggles", {0, -40}, {800, 190});
    auto& group = row.AddComponent<engine::ToggleGroup>();
    const char* colours[] = {"red", "green", "yellow", "blue"};
    const char* names[] = {"RedToggle", "GreenToggle", "YellowToggle", "BlueToggle"};
    for (int i = 0; i < 4; ++i) {
        engine::Object& node =
            ui::AddToggle(row, names[i], {-285.f + 190.f * float(i), 0}, {170, 170}, i == 2);
        node.SetTag(colours[i]);
        node.GetComponent<engine::Toggle>()->group = &group;
        engine::Object& ring = ui::AddImage(node, "Ring", "button-round", ui::SideColor(colours[i]),
                                            {0, 0}, {176, 176});
        ui::AddImage(node, "Pawn", "pawn", ui::SideColor(colours[i]), {0, 4}, {90, 120});
        auto& look = node.AddComponent<ui::ToggleLook>();
        look.onSprite = look.offSprite = "button-round";
        look.onColor = look.offColor = Palette::surface;
        // Sprite and tint are the same in both states here, so the ring is what marks the chosen
        // colour. At 176 it reaches 3 units past the 170 toggle on every side.
        look.marker = &ring;
        // Moves the ring beneath the toggle's other children, so that the pawn is drawn on top of
        // it.
        ring.SetAsFirstSibling();
    }
    home.colorToggles = &row;
}

}  // namespace

engine::Object& BuildOptionsWindow(engine::Object& canvas, HomeController& home) {
    engine::Object& window = AddWindow(canvas, "OptionsWindow", {900, 1040});
    ui::AddLabel(window, "Title", Tr("New match"), 72, Palette::ink, {0, 440}, {700, 100}, true);
    AddCloseButton(window, "OptionsCloseBtn", {370, 440}, home);
    AddPlayerToggles(window, home);
    AddColourChoice(window, home);
    home.ruleNote = ui::AddLabel(window, "RuleNote", "", 34, Palette::accent, {0, -270},
                                 {800, 60}, true)
                        .GetComponent<engine::Text>();
    AddPlayButton(window, home, -380);
    return window;
}

engine::Object& BuildFriendsWindow(engine::Object& canvas, HomeController& home) {
    engine::Object& window = AddWindow(canvas, "FriendsOptionsWindow", {900, 1240});
    ui::AddLabel(window, "Title", Tr("Play with friends"), 64, Palette::ink, {0, 540}, {700, 100},
                 true);
    AddCloseButton(window, "FriendsCloseBtn", {370, 540}, home);
    auto& dialog = window.AddComponent<FriendsSelectDialog>();
    dialog.searchInput =
        &ui::AddInput(window, "SearchInput", Tr("Search by name or @handle"), {0, 410}, {760, 110});
    dialog.namesText =
        ui::AddLabel(window, "NamesText", "", 36, Palette::mutedInk, {0, 300}, {800, 60})
            .GetComponent<engine::Text>();
    engine::Object& list = ui::AddNode(window, "FriendList", {0, -40}, {820, 600});
    dialog.friendsParent = &list;
    engine::Object& loading =
        ui::AddImage(window, "Loading", "dice-5", Palette::surface, {0, -40}, {120, 120});
    loading.AddComponent<ui::Spinner>();
    dialog.loading = &loading;
    // The row template belongs to the window rather than to the list, so the list starts with no
    // rows in it.
    dialog.friendBar = &BuildFriendBar(window);
    AddPlayButton(window, home, -480);
    return window;
}

engine::Object& BuildFriendBar(engine::Object& window) {
    engine::Object& row = ui::AddNode(window, "FriendBar", {0, 0}, {800, 100});
    auto& bar = row.AddComponent<FriendBar>();
    bar.image = ui::AddImage(row, "Photo", "avatar-person", {1, 1, 1, 1}, {-340, 0}, {90, 90})
                    .GetComponent<engine::Image>();
    bar.nameText = ui::AddLabel(row, "Name", "", 40, Palette::ink, {-20, 18}, {520, 56})
                       .GetComponent<engine::Text>();
    bar.handleText = ui::AddLabel(row, "Handle", "", 28, Palette::mutedInk, {-20, -26}, {520, 40})
                         .GetComponent<engine::Text>();
    // The tick is given no toggle group here, unlike the player and colour toggles, so several
    // friends can be ticked together.
    engine::Object& tick = ui::AddToggle(row, "Tick", {330, 0}, {90, 90}, false);
    auto& look = tick.AddComponent<ui::ToggleLook>();
    look.onSprite = look.offSprite = "button-round";
    look.onColor = Palette::accent;
    look.offColor = Palette::surface;
    bar.toggle = tick.GetComponent<engine::Toggle>();
    row.SetActive(false);
    return row;
}

engine::Object& BuildCardTemplate(engine::Object& canvas) {
    // 280 high, so the enlarged middle card (x1.3) still fits the carousel's 380.
    engine::Object& node =
        ui::AddImage(canvas, "ActiveGameCard", "card", Palette::surface, {0, 0}, {560, 280});
    node.AddComponent<engine::Button>();
    auto& card = node.AddComponent<ActiveGameCard>();
    card.card = node.GetComponent<engine::Image>();
    card.avatarImg =
        ui::AddImage(node, "Avatar", "avatar-computer", {1, 1, 1, 1}, {-170, 20}, {150, 150})
            .GetComponent<engine::Image>();
    card.modeText = ui::AddLabel(node, "ModeText", "", 42, Palette::ink, {90, 60}, {330, 60}, true)
                        .GetComponent<engine::Text>();
    // Three labels with small offsets give the turn text its raised look. Child offsets add to the
    // parent's: the face lands at (90, -10), in line with the mode text, the highlight at (88, -8)
    // and the dark base at (93, -13). A later label is drawn on top, so the face must come last.
    engine::Object& turn =
        ui::AddLabel(node, "TurnText", "", 50, engine::Color{0.1f, 0.12f, 0.2f, 0.25f}, {93, -13},
                     {330, 70}, true);
    ui::AddLabel(turn, "Highlight", "", 50, engine::Color{1, 1, 1, 0.9f}, {-5, 5}, {330, 70}, true);
    ui::AddLabel(turn, "Face", "", 50, Palette::accent, {-3, 3}, {330, 70}, true);
    card.turnText = &turn.AddComponent<NeumorphText>();
    card.turnSignal =
        ui::AddImage(node, "TurnSignal", "signal", Palette::mutedInk, {-170, -95}, {46, 46})
            .GetComponent<engine::Image>();
    ui::AddImage(node, "PlayIcon", "icon-play", Palette::accent, {215, -90}, {60, 60});
    // The sides of the match, the one on turn raised on a ring.
    engine::Ref<engine::Object> ring =
        &ui::AddImage(node, "TurnRing", "signal", Palette::accent, {0, -95}, {62, 62});
    // The ring is made before the pawns so that it lies behind them. Its x of 0 matches none of
    // the pawns, which stand at -40, 16, 72 and 128, so it has to be moved to the side on turn.
    card.turnRing = ring;
    const char* colours[] = {"red", "green", "yellow", "blue"};
    for (std::size_t i = 0; i < 4; ++i)
        card.sidePawns[i] =
            ui::AddImage(node, std::string(colours[i]) + "Side", std::string("pawn-") + colours[i],
                         {1, 1, 1, 1}, {-40.f + 56.f * float(i), -95}, {38, 50})
                .GetComponent<engine::Image>();
    node.SetActive(false);
    return node;
}

}  // namespace quartet
