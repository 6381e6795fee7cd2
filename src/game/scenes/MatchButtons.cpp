/*
 * Finds the match's GameController and lays a second canvas over the board with the button strip,
 * the chat row, the windows and two hints. MatchBar is the meeting point: the round buttons call
 * its methods, and it holds pointers to the controller, the windows, the add button and the badge.
 * The search comes first, so a scene without a controller is left as it was. The match scene must
 * be built already, since the controller, the keyboard focus and the ranking window are looked up
 * in it.
 */
#include "game/scenes/MatchButtons.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/GameController.hpp"
#include "game/home/FirstThrowHint.hpp"
#include "game/home/MatchBar.hpp"
#include "game/home/MoveHint.hpp"
#include "game/home/Settings.hpp"
#include "game/online/ChatController.hpp"
#include "game/scenes/InfoWindows.hpp"
#include "game/scenes/SettingsWindow.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"
#include "protocol/Limits.hpp"

namespace quartet {
namespace {

// A round button with an icon in the strip above the top panels.
engine::Object& AddRoundButton(engine::Object& bar, const char* name, const char* icon, float x,
                               MatchBar& target, void (MatchBar::*handler)()) {
    engine::Object& button = ui::AddButton(bar, name, "", {x, 0}, {104, 104}, "button-round");
    ui::AddImage(button, "Icon", icon, ui::Palette::ink, {0, 0}, {56, 56});
    button.GetComponent<engine::Button>()->Bind(target, handler);
    return button;
}

// The chat input at the foot of the screen: the text field (Enter sends) and a send button.
void AddChatInput(engine::Object& canvas) {
    engine::Object& row = ui::AddNode(canvas, "ChatInput", {0, -880}, {1000, 100});
    auto& chat = row.AddComponent<ChatController>();
    engine::Object& field =
        ui::AddImage(row, "MessageField", "button", ui::Palette::surface, {-110, 0}, {760, 90});
    ui::AddLabel(field, "Text", "", 32, ui::Palette::ink, {0, 0}, {720, 80});
    auto& input = field.AddComponent<engine::InputField>();
    input.placeholder = Tr("Say something");
    input.characterLimit = int(protocol::kMaxChatMessage);
    chat.input = &input;
    // The listener keeps a Ref and tests it before the call, so when the edit ends and the Ref is
    // empty, nothing is sent.
    engine::Ref<ChatController> sender = &chat;
    input.onEndEdit.AddListener([sender](const std::string&) {
        if (sender) sender->SendMessage();
    });
    engine::Object& send = ui::AddButton(row, "SendBtn", Tr("Send"), {400, 0}, {180, 90});
    send.GetComponent<engine::Button>()->Bind(chat, &ChatController::SendMessage);
    // Comes last: by now the input field is set and both ways of sending are connected.
    chat.Activate();
}

}  // namespace

bool AddMatchButtons(engine::Runtime& runtime) {
    GameController* gc = nullptr;
    for (engine::Object* root : runtime.Roots())
        if (!gc) gc = root->GetComponentInChildren<GameController>();
    if (!gc) {
        engine::LogError("match buttons: the match scene has no match controller");
        return false;
    }
    // A root of its own, built last, so it is drawn and tapped over the board.
    engine::Object& canvas = runtime.CreateObject("MatchCanvas");
    engine::Object& bar = ui::AddNode(canvas, "MatchBar", {0, 888}, {1080, 120});
    auto& matchBar = bar.AddComponent<MatchBar>();
    matchBar.gameController = gc;
    if (engine::Object* focus = runtime.Find(ui::kKeyboardFocus))
        matchBar.keyboardFocus = focus->GetComponent<engine::FocusNavigator>();
    AddRoundButton(bar, "HomeBtn", "icon-home", -464, matchBar, &MatchBar::OnHome);
    matchBar.addSideButton =
        &AddRoundButton(bar, "AddSideBtn", "icon-add", 336, matchBar, &MatchBar::OnAddSide);
    AddRoundButton(bar, "MatchRulesBtn", "icon-help", -336, matchBar, &MatchBar::OnRules);
    AddRoundButton(bar, "MatchStatsBtn", "icon-stats", -208, matchBar, &MatchBar::OnStats);
    AddRoundButton(bar, "MatchSettingsBtn", "icon-settings", 464, matchBar, &MatchBar::OnSetting);
    // Centred at 64, midway between the stats button at -208 and the add button at 336. At 300
    // wide it covers -86 to 214, leaving 70 free on either side of it.
    engine::Object& badge =
        ui::AddImage(bar, "RuleBadge", "button", ui::Palette::surface, {64, 0}, {300, 80});
    ui::AddLabel(badge, "Text", Tr("Prison rule"), 34, ui::Palette::accent, {0, 0}, {280, 70},
                 true);
    matchBar.ruleBadge = &badge;
    AddChatInput(canvas);
    matchBar.settingsWindow = &BuildSettingsWindow(canvas);
    matchBar.rulesWindow = &BuildRulesWindow(canvas);
    matchBar.statsWindow = &BuildStatsWindow(canvas);
    // AddChatInput returns nothing, so the chat row is found again by its name. Renaming ChatInput
    // in one place only would leave the settings window without its chat controller, with no
    // message.
    if (auto* settings = matchBar.settingsWindow->GetComponent<Settings>())
        if (engine::Object* chat = canvas.Find("ChatInput"))
            settings->chatController = chat->GetComponent<ChatController>();
    engine::Object& hint =
        ui::AddImage(canvas, "ThrowHint", "button", ui::Palette::surface, {0, 0}, {620, 96});
    ui::AddLabel(hint, "Text", Tr("Your turn: tap your die"), 38, ui::Palette::accent, {0, 0},
                 {600, 80}, true);
    hint.SetActive(false);
    // The component sits on the canvas and not on the plate it is given, so hiding the plate does
    // not deactivate the component too.
    auto& firstThrow = canvas.AddComponent<FirstThrowHint>();
    firstThrow.gameController = gc;
    firstThrow.hint = &hint;
    // Same size and centre as the throw hint, but a separate object with its own component, so
    // each can be shown without the other.
    engine::Object& moveHint =
        ui::AddImage(canvas, "MoveHint", "button", ui::Palette::surface, {0, 0}, {620, 96});
    ui::AddLabel(moveHint, "Text", Tr("Tap a glowing piece"), 38, ui::Palette::accent, {0, 0},
                 {600, 80}, true);
    moveHint.SetActive(false);
    auto& choice = canvas.AddComponent<MoveHint>();
    choice.gameController = gc;
    choice.hint = &moveHint;
    // Above the chat row: what the match has to tell the player (a move that was refused).
    ui::AddToast(canvas).SetLocalPosition({0, -740, 0});
    // The ranking window is hidden until the end: reach it through its root.
    for (engine::Object* root : runtime.Roots())
        if (root->name() == "RankingPopup")
            if (engine::Object* button = root->Find("RankingWindow/PlayAgain"))
                button->GetComponent<engine::Button>()->Bind(matchBar, &MatchBar::OnPlayAgain);
    // A missing keyboard focus, chat row or ranking window only skips its own wiring; the result
    // is false only when there is no GameController.
    return true;
}

}  // namespace quartet
