/*
 * Builds the sign-in screen as one 1080 by 1920 canvas and wires its components to each other by
 * pointer. Static art goes in first, then the two hidden sign-in buttons, the busy area and the
 * log-in window. Authentication is the hub: it receives the buttons, the spinner and the log-in
 * panel, while OfflineSignIn receives the status text and a button over the background. Later
 * children lie over earlier ones, so the order of creation is also the order of layers.
 */
#include "game/scenes/IntroScene.hpp"

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/account/Authentication.hpp"
#include "game/account/OfflineSignIn.hpp"
#include "game/account/SocialLoginPanel.hpp"
#include "game/account/VersionController.hpp"
#include "game/ads/AdsInitializer.hpp"
#include "game/home/LoadingController.hpp"
#include "game/scenes/Spinner.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using ui::Palette;

// The emblem: a cross of four coloured cells around the final cell, a pawn on each arm.
void AddEmblem(engine::Object& canvas) {
    // Cells are 170 wide and sit 180 from the centre, which leaves a gap of 10 between each arm
    // and the final cell. Clockwise from the left the arms run red, green, yellow, blue.
    engine::Object& emblem = ui::AddNode(canvas, "Emblem", {0, 380});
    ui::AddImage(emblem, "Final", "final", Palette::surface, {0, 0}, {170, 170});
    struct Arm {
        const char* colour;
        engine::Vec2 at;
    };
    for (const Arm& arm : {Arm{"red", {-180, 0}}, Arm{"green", {0, 180}}, Arm{"yellow", {180, 0}},
                           Arm{"blue", {0, -180}}}) {
        ui::AddImage(emblem, std::string(arm.colour) + "Cell", "cell", ui::SideColor(arm.colour),
                     arm.at, {170, 170});
        // Raised by 10, so the 124 high pawn covers -52 to 72 around the cell's centre, still
        // inside the cell's half height of 85. It is added after the cell to be drawn on top.
        ui::AddImage(emblem, std::string(arm.colour) + "Pawn", "pawn", ui::SideColor(arm.colour),
                     {arm.at.x, arm.at.y + 10}, {96, 124});
    }
}

// A hidden sign-in button; the sign-in shows it once input is enabled.
engine::Button& AddSignInButton(engine::Object& canvas, const char* name,
                                const std::string& caption, float y) {
    engine::Object& node = ui::AddButton(canvas, name, caption, {0, y}, {640, 140});
    node.SetActive(false);
    return *node.GetComponent<engine::Button>();
}

// The social network's log-in and sign-up screen, over the whole scene, hidden.
SocialLoginPanel& AddSocialLogin(engine::Object& canvas) {
    engine::Object& backdrop =
        ui::AddImage(canvas, "SocialLogin", "", Palette::backdrop, {0, 0}, {1080, 1920});
    // As large as the canvas and a tap target, the backdrop keeps taps away from the sign-in
    // buttons and the skip button below it while the window is open.
    backdrop.GetComponent<engine::Image>()->raycastTarget = true;
    engine::Object& window = ui::AddImage(backdrop, "SocialLoginWindow", "window", Palette::surface,
                                          {0, 0}, {900, 1100});
    auto& panel = backdrop.AddComponent<SocialLoginPanel>();
    // The captions set here describe log-in mode: title and submit button say "Log in", and the
    // switch button offers a new account. A change of the starting mode has to change all of them
    // together.
    panel.title =
        ui::AddLabel(window, "Title", Tr("Log in"), 68, Palette::ink, {0, 430}, {800, 100}, true)
            .GetComponent<engine::Text>();
    panel.handleField = &ui::AddInput(window, "HandleField", Tr("Handle"), {0, 270}, {760, 120});
    panel.passwordField =
        &ui::AddInput(window, "PasswordField", Tr("Password"), {0, 120}, {760, 120});
    panel.passwordField->masked = true;
    panel.nameField =
        &ui::AddInput(window, "NameField", Tr("Name others see"), {0, -30}, {760, 120});
    panel.message = ui::AddLabel(window, "Message", "", 36, Palette::mutedInk, {0, -150}, {800, 70})
                        .GetComponent<engine::Text>();
    engine::Object& submit =
        ui::AddButton(window, "SubmitBtn", Tr("Log in"), {0, -270}, {600, 130});
    panel.submitButton = submit.GetComponent<engine::Button>();
    panel.submitButton->Bind(panel, &SocialLoginPanel::Submit);
    engine::Object& other =
        ui::AddButton(window, "SwitchBtn", Tr("New account"), {-170, -430}, {380, 110});
    panel.switchButton = other.GetComponent<engine::Button>();
    panel.switchButton->Bind(panel, &SocialLoginPanel::SwitchMode);
    ui::AddButton(window, "CancelBtn", Tr("Cancel"), {230, -430}, {300, 110})
        .GetComponent<engine::Button>()
        ->Bind(panel, &SocialLoginPanel::Cancel);
    backdrop.SetActive(false);
    return panel;
}

}  // namespace

void BuildIntroScene(engine::Runtime& runtime) {
    engine::Object& canvas = runtime.CreateObject("Canvas");
    canvas.SetSize({1080, 1920});
    engine::Object& background =
        ui::AddImage(canvas, "Background", "", Palette::background, {0, 0}, {1080, 1920});
    AddEmblem(canvas);
    ui::AddLabel(canvas, "Title", "Quartet", 140, Palette::ink, {0, -140}, {900, 180}, true);
    ui::AddLabel(canvas, "Subtitle", Tr("Race your four pieces home"), 48, Palette::mutedInk,
                 {0, -260}, {900, 70});

    // Created before the buttons because their click handlers bind to it.
    auto& auth = canvas.AddComponent<Authentication>();
    canvas.AddComponent<VersionController>();
    auth.facebookBtn = &AddSignInButton(canvas, "FacebookBtn", Tr("Log in or sign up"), -440);
    auth.facebookBtn->Bind(auth, &Authentication::OnFacebookSignIn);
    auth.anonymousBtn = &AddSignInButton(canvas, "AnonymousBtn", Tr("Play as a guest"), -610);
    auth.anonymousBtn->Bind(auth, &Authentication::OnSigninAnonymous);

    engine::Object& loading = ui::AddNode(canvas, "Loading", {0, -780}, {600, 200});
    loading.AddComponent<LoadingController>();
    loading.AddComponent<AdsInitializer>().advertising =
        GameState::Of(runtime).services.advertising;
    engine::Object& spinner =
        ui::AddImage(loading, "Spinner", "dice-5", Palette::surface, {0, 40}, {120, 120});
    spinner.AddComponent<ui::Spinner>();
    // Only the spinner is handed over, not its parent Loading: switching it off leaves the status
    // line and the two components on Loading untouched.
    auth.loadingObject = &spinner;
    engine::Object& status = ui::AddLabel(loading, "Status", Tr("Getting the board ready..."), 40,
                                          Palette::mutedInk, {0, -70}, {700, 60});

    auto& offline = canvas.AddComponent<OfflineSignIn>();
    offline.status = status.GetComponent<engine::Text>();
    // The whole background takes the tap that skips the wait.
    offline.skipButton = &background.AddComponent<engine::Button>();
    // The button covers the entire screen, so until this flag is turned on a tap on the background
    // does nothing.
    offline.skipButton->interactable = false;
    // A tap anywhere skips; the keyboard has the buttons.
    offline.skipButton->focusable = false;
    offline.skipButton->Bind(offline, &OfflineSignIn::Skip);
    // Added after the rest of the canvas so that it opens above the buttons and the busy area.
    auth.socialLogin = &AddSocialLogin(canvas);
    ui::AddKeyboardFocus(runtime);
}

}  // namespace quartet
