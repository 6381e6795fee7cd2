/*
 * Builds the home screen under one 1080 by 1920 canvas and hands the objects that change at run
 * time to a HomeController on that canvas. The controller comes first, because the builders store
 * pointers in it and bind their buttons to it. Tap handlers hold a Ref to it and do nothing when
 * that tests empty. Objects made later are drawn over earlier ones, so the bar, title, carousel
 * and mode buttons precede the windows and the toast. The back key gets its window list once those
 * windows exist.
 */
#include "game/scenes/HomeScene.hpp"

#include <functional>
#include <string>

#include "engine/Runtime.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"
#include "game/StoreController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/BackKey.hpp"
#include "game/home/CardsScroller.hpp"
#include "game/home/HomeController.hpp"
#include "game/scenes/AdObjects.hpp"
#include "game/scenes/HomeSceneParts.hpp"
#include "game/scenes/InfoWindows.hpp"
#include "game/scenes/SettingsWindow.hpp"
#include "game/scenes/Spinner.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using ui::Palette;

// Adds a captionless round button with a line icon; `x` is measured from the bar's centre, so -290
// is left of the middle and 120 right of it.
void AddRoundIcon(engine::Object& bar, const char* name, const char* icon, float x,
                  std::function<void()> handler) {
    engine::Object& button = ui::AddButton(bar, name, "", {x, 0}, {130, 130}, "button-round");
    ui::AddImage(button, "Icon", icon, Palette::ink, {0, 0}, {72, 72});
    OnTap(button, std::move(handler));
}

void AddTopBar(engine::Object& canvas, HomeController& home) {
    engine::Object& bar = ui::AddNode(canvas, "TopBar", {0, 840}, {1080, 160});
    engine::Object& settings =
        ui::AddButton(bar, "SettingsBtn", "", {-430, 0}, {130, 130}, "button-round");
    ui::AddImage(settings, "Icon", "icon-settings", Palette::ink, {0, 0}, {72, 72});
    engine::Ref<HomeController> target = &home;
    OnTap(settings, [target] {
        if (target) target->OnSetting();
    });
    // The window pointers are still unset while the bar is being built. The handler looks them up
    // at tap time, so the bar can be made first, and a tap without a window does nothing.
    AddRoundIcon(bar, "RulesBtn", "icon-help", -290, [target] {
        if (target && target->rulesWindow) target->OnOptions(*target->rulesWindow);
    });
    AddRoundIcon(bar, "StatsBtn", "icon-stats", -150, [target] {
        if (target && target->statsWindow) target->OnOptions(*target->statsWindow);
    });

    AddRoundIcon(bar, "GetCoinsBtn", "icon-add", 120, [target] {
        if (target) target->OnGetCoins();
    });
    // Shown while somebody is signed in.
    engine::Object& signOut =
        ui::AddButton(bar, "SignOutBtn", Tr("Sign out"), {350, -115}, {260, 90});
    OnTap(signOut, [target] {
        if (target) target->SignOut();
    });
    home.signOutButton = &signOut;

    engine::Object& coins =
        ui::AddImage(bar, "Coins", "panel", Palette::surface, {350, 0}, {300, 110});
    ui::AddImage(coins, "CoinIcon", "coin", Palette::surface, {-100, 0}, {80, 80});
    engine::Object& amount =
        ui::AddLabel(coins, "CoinsText", "", 52, Palette::ink, {40, 0}, {190, 90}, true);
    coins.AddComponent<StoreController>().coinsTxt = amount.GetComponent<engine::Text>();
}

void AddTitle(engine::Object& canvas) {
    ui::AddLabel(canvas, "Title", "Quartet", 130, Palette::ink, {0, 650}, {1000, 170}, true);
    engine::Object& pawns = ui::AddNode(canvas, "TitlePawns", {0, 530});
    const char* colours[] = {"red", "green", "yellow", "blue"};
    // The offsets run -135, -45, 45 and 135, which centres the four pawns under the title.
    for (int i = 0; i < 4; ++i)
        ui::AddImage(pawns, colours[i], "pawn", ui::SideColor(colours[i]),
                     {-135.f + 90.f * float(i), 0}, {60, 78});
}

// The scroll view sits on the carousel and moves the content node, which is also the parent the
// controller receives for the match cards. The empty-list label is a child of the carousel itself,
// so it neither scrolls nor counts among the cards.
void AddCarousel(engine::Object& canvas, HomeController& home) {
    ui::AddLabel(canvas, "MatchesLabel", Tr("Saved matches"), 44, Palette::mutedInk, {0, 440},
                 {900, 60}, true);
    engine::Object& carousel = ui::AddNode(canvas, "Carousel", {0, 230}, {1080, 380});
    home.emptyListText = &ui::AddLabel(carousel, "NoMatches", Tr("Your saved matches appear here"),
                                       38, Palette::mutedInk, {0, 0}, {900, 60});
    engine::Object& viewport = ui::AddNode(carousel, "Viewport", {0, 0}, {1080, 380});
    engine::Object& content = ui::AddNode(viewport, "Content", {0, 0}, {1080, 380});
    auto& scroll = carousel.AddComponent<engine::ScrollView>();
    scroll.content = &content;
    carousel.AddComponent<CardsScroller>();
    home.activeGamesParent = &content;
}

void AddModeButton(engine::Object& canvas, HomeController& home, const char* name,
                   const std::string& caption, const char* icon, engine::Vec2 at, int mode) {
    engine::Object& button = ui::AddButton(canvas, name, "", at, {470, 270});
    // The avatars carry their own colours; the line icons take the ink.
    const bool avatar = std::string(icon).starts_with("avatar");
    ui::AddImage(button, "Icon", icon, avatar ? engine::Color{1, 1, 1, 1} : Palette::ink, {0, 45},
                 {120, 120});
    ui::AddLabel(button, "Label", caption, 46, Palette::ink, {0, -75}, {440, 70}, true);
    engine::Ref<HomeController> target = &home;
    // The mode is copied into the handler, so one function serves the four buttons and each tap
    // reports its own mode.
    OnTap(button, [target, mode] {
        if (target) target->SetMode(mode);
    });
}

// The buttons form two columns at x -250 and 250 and two rows at y -250 and -550; at 470 by 270
// they leave gaps of 30 both ways.
void AddModes(engine::Object& canvas, HomeController& home) {
    ui::AddLabel(canvas, "ModesLabel", Tr("New match"), 44, Palette::mutedInk, {0, -70}, {900, 60},
                 true);
    AddModeButton(canvas, home, "ComputerBtn", Tr("vs Computer"), "avatar-computer", {-250, -250},
                  GameSetting::COMPUTER);
    AddModeButton(canvas, home, "LocalBtn", Tr("Pass & Play"), "avatar-person", {250, -250},
                  GameSetting::LOCAL);
    AddModeButton(canvas, home, "FriendsBtn", Tr("Friends"), "icon-chat", {-250, -550},
                  GameSetting::FRIENDS);
    AddModeButton(canvas, home, "RandomBtn", Tr("Random"), "icon-play", {250, -550},
                  GameSetting::RANDOM);
    ui::AddLabel(canvas, "OnlineHint", Tr("Online modes cost 50 coins"), 34, Palette::mutedInk,
                 {0, -730}, {900, 50});
}

// The ad placer and the reminders, when the world has those services.
void AddSceneServices(engine::Runtime& runtime) {
    // Both services are optional: a missing one means its object is not created at all.
    const WorldServices& services = GameState::Of(runtime).services;
    if (services.advertising) AddAdDisplayer(runtime, services.advertising);
    if (services.notifications)
        runtime.CreateObject("Notifications").AddComponent<AppNotificationManager>().manager =
            services.notifications;
}

}  // namespace

// An object without a button is skipped silently and the handler dropped. Handlers are added to
// the button's listeners rather than replacing them, so a second call for the same object makes
// one tap run both.
void OnTap(engine::Object& object, std::function<void()> handler) {
    if (auto* button = object.GetComponent<engine::Button>())
        button->onClick.AddListener(std::move(handler));
}

void BuildHomeScene(engine::Runtime& runtime) {
    engine::Object& canvas = runtime.CreateObject("Canvas");
    canvas.SetSize({1080, 1920});
    ui::AddImage(canvas, "Background", "", Palette::background, {0, 0}, {1080, 1920});
    auto& home = canvas.AddComponent<HomeController>();
    AddTopBar(canvas, home);
    AddTitle(canvas);
    AddCarousel(canvas, home);
    AddModes(canvas, home);
    home.activeGameCard = &BuildCardTemplate(canvas);
    engine::Object& indicator =
        ui::AddImage(canvas, "ActivityIndicator", "dice-5", Palette::surface, {0, 0}, {140, 140});
    indicator.AddComponent<ui::Spinner>();
    indicator.SetActive(false);
    home.activityIndicator = &indicator;
    home.optionsWindow = &BuildOptionsWindow(canvas, home);
    home.friendsOptionsWindow = &BuildFriendsWindow(canvas, home);
    home.settingsWindow = &BuildSettingsWindow(canvas);
    home.rulesWindow = &BuildRulesWindow(canvas);
    home.statsWindow = &BuildStatsWindow(canvas);
    auto& back = canvas.AddComponent<BackKey>();
    back.home = &home;
    // This takes the pointers as they are now, so it must follow the five assignments above; a
    // further window also has to be listed here for the back key to know it.
    back.windows = {home.optionsWindow, home.friendsOptionsWindow, home.settingsWindow,
                    home.rulesWindow, home.statsWindow};
    ui::AddToast(canvas);
    AddSceneServices(runtime);
    ui::AddKeyboardFocus(runtime);
}

}  // namespace quartet
