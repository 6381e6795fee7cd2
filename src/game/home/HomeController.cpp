/*
 * Runs the home screen: it offers saved matches as cards, lets the player choose a mode and its
 * options, and hands over to the game scene. Awake resets the shared match state and loads the
 * saved matches, noting those it cannot use; Start then gathers all pending notices into one
 * toast. For a new match SetMode stores the mode and opens a window, and Play checks again, fills
 * in the sides through SetParams and changes scene. The choices travel in gameSetting() and
 * game(), not in this object.
 */
#include "game/home/HomeController.hpp"

#include <charconv>
#include <vector>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/SceneController.hpp"
#include "game/StoreController.hpp"
#include "game/account/Authentication.hpp"
#include "game/account/VersionController.hpp"
#include "game/ads/AdDisplayer.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/RoomParams.hpp"
#include "game/home/Toast.hpp"
#include "game/text/Translation.hpp"
#include "rules/Snapshot.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

// TrNoop leaves the text as it is; Tr is applied where the message is shown.
constexpr const char* kNoInternet = TrNoop("Please check your Internet connection!");
constexpr const char* kNotEnoughCoins = StoreController::NOT_ENOUGH_COINS;
constexpr const char* kSettingsUnreadable =
    TrNoop("Your settings could not be read.\nThe game starts from its defaults.");
constexpr const char* kSettingsUnsaved = TrNoop(
    "Your progress cannot be saved on this device.\nIt is saved again as soon as it can be.");
constexpr const char* kSignInRefused =
    TrNoop("The server no longer accepts your saved sign-in.\nYou play as a new player now.");
constexpr const char* kMatchUnreadable =
    TrNoop("A saved match could not be read and is not shown.");
// Cards stand this far apart in the carousel; the view is the canvas width.
constexpr float kCardSpacing = 600;
constexpr float kViewWidth = 1080;

// Without an object named "Toast" that carries the component, the message is dropped.
void ShowToast(engine::Runtime& runtime, const std::string& message) {
    engine::Object* object = runtime.Find("Toast");
    if (auto* toast = object ? object->GetComponent<Toast>() : nullptr) toast->Show(message);
}

}  // namespace

void HomeController::Awake() {
    // The match state is reset on every visit, signed in or not: the finishing order of an
    // earlier offline match must not shut its colours out of the next one.
    game().ResetData();
    if (signOutButton) signOutButton->SetActive(game().authentication.user.has_value());
    // SetPlayingColors only ever sets these flags to true, so without this reset the colours of an
    // earlier match would join the next one.
    for (const char* colour : {"red", "yellow", "green", "blue"})
        gameSetting().playingMap[colour] = false;
    for (const char* colour : {"red", "yellow", "green", "blue"})
        gameSetting().sideSetting.modeMap[colour] = Side::LOCAL;
    StartRoomList();
    SetActiveCards();
    LoadStoredSnapshot(GameSetting::COMPUTER, "There is a Computer gameData key!");
    LoadStoredSnapshot(GameSetting::LOCAL, "There is a Local gameData key!");
}

void HomeController::Start() {
    // Told once: the settings when they were read, a damaged saved match once per run.
    std::string message;
    // Each notice is appended on a line of its own, since they share a single toast. The
    // saved-match part relies on Awake having filled unreadableMatches_ before.
    if (runtime().settings().TakeLoadProblem()) message = Tr(kSettingsUnreadable);
    if (auto& auth = game().services.auth; auth && auth->TakeRefusedSignIn())
        message += (message.empty() ? "" : "\n") + Tr(kSignInRefused);
    if (runtime().settings().TakeSaveProblem())
        message += (message.empty() ? "" : "\n") + Tr(kSettingsUnsaved);
    for (const std::string& key : unreadableMatches_)
        if (game().toldUnreadable.insert(key).second) {
            message += (message.empty() ? "" : "\n") + Tr(kMatchUnreadable);
            break;
        }
    // A newer version is told once per run, without holding anything up.
    if (const std::string newer = VersionController::NewerVersionMessage(game()); !newer.empty())
        message += (message.empty() ? "" : "\n") + newer;
    if (!message.empty()) ShowToast(runtime(), message);
    if (AdDisplayer* ads = AdDisplayer::Find(runtime())) ads->LoadBannerAd();
}

void HomeController::SignOut() {
    Authentication::SignOut(runtime());
}

// A stored match must pass three checks to get a card: its text parses, the board accepts it, and
// its mode fits the key it was stored under. A failure is logged and noted for Start, and the
// stored text is left untouched.
void HomeController::LoadStoredSnapshot(int mode, const char* what) {
    const std::string key = GameSetting::SnapshotKey(mode);
    auto& store = runtime().settings();
    if (!store.HasKey(key)) return;
    engine::Log(what);
    std::string error;
    const auto data = GameData::FromJson(store.GetString(key), error);
    // A damaged snapshot shows no card; its stored text stays as it is.
    if (!data) {
        engine::LogError("Saved match \"" + key + "\" cannot be read: " + error);
        unreadableMatches_.push_back(key);
        return;
    }
    // A snapshot that reads but names what the board does not have is damaged too.
    if (const auto& board = game().rulesBoard;
        board && !rules::FromSnapshot(*data, *board, rules::Rule::Classic, error)) {
        engine::LogError("Saved match \"" + key + "\" cannot be resumed: " + error);
        unreadableMatches_.push_back(key);
        return;
    }
    if (data->mode != mode) {
        engine::LogError("Saved match \"" + key + "\" is of mode " + std::to_string(data->mode) +
                         "; not shown");
        unreadableMatches_.push_back(key);
        return;
    }
    AddActiveCard(*data);
}

void HomeController::AddActiveCard(const GameData& gameData) {
    if (ActiveGameCard* card = AddCardObject()) card->SetData(gameData);
}

ActiveGameCard* HomeController::AddCardObject() {
    // Without a template or a container there is no card, and the null result makes AddActiveCard
    // skip SetData.
    if (!activeGameCard || !activeGamesParent) return nullptr;
    engine::Object& copy = engine::Instantiate(*activeGameCard, activeGamesParent.get());
    copy.SetActive(true);
    copy.SetLocalScale({1, 1, copy.localScale().z});
    LayOutCards(copy);
    return copy.GetComponent<ActiveGameCard>();
}

void HomeController::Tell(const std::string& message) {
    ShowToast(runtime(), message);
}

void HomeController::Update() {
    SetActiveCards();
    OpenChosenRoom();
    if (emptyListText && activeGamesParent)
        emptyListText->SetActive(activeGamesParent->childCount() == 0);
}

void HomeController::LayOutCards(engine::Object& added) {
    // Cards lie left to right in the order they were added, whatever their drawing order.
    engine::Object& content = *activeGamesParent;
    std::vector<engine::Object*> cards;
    for (auto& child : content.children())
        if (child.get() != &added) cards.push_back(child.get());
    std::stable_sort(cards.begin(), cards.end(),
                     [](auto* a, auto* b) { return a->localPosition().x < b->localPosition().x; });
    cards.push_back(&added);
    // Three cards give a span of 1200, a content width of 2280 and x positions -600, 0 and 600. At
    // least the added card is in the list, so size() - 1 cannot wrap around.
    const float span = kCardSpacing * float(cards.size() - 1);
    // One view width beyond the span lets the first and the last card each reach the middle. With
    // equal spacing, card i is centred at i / (n - 1) of the scroll range, the stops CardsScroller
    // snaps to.
    content.SetSize({span + kViewWidth, content.size().y});
    for (std::size_t i = 0; i < cards.size(); ++i)
        cards[i]->SetLocalPosition({-span / 2 + kCardSpacing * float(i), 0, 0});
}

// The online modes must pass three gates in order: network, signed-in user, enough coins. Each
// refusal returns before the mode is stored, so the earlier choice stands and no window opens.
void HomeController::SetMode(int mode) {
    if (mode == GameSetting::FRIENDS || mode == GameSetting::RANDOM) {
        if (!runtime().network().Reachable()) {
            ShowToast(runtime(), Tr(kNoInternet));
            return;
        }
        if (!game().authentication.user) {
            SceneController::MoveSceneScript(runtime(), SceneController::INTRO);
            return;
        }
        if (!StoreController::PaysOnlineMatch(game())) {
            ShowToast(runtime(), Tr(kNotEnoughCoins));
            return;
        }
    }
    gameSetting().mode = mode;
    if (ruleNote)
        ruleNote->text = gameSetting().PlaysPrisonRule()
                             ? Tr("Prison rule: a yard opens only on a five")
                             : "";
    // Only a match against the computer asks for a colour. FRIENDS leaves the toggles as they are,
    // as it opens a window of its own.
    if (colorToggles && colorToggles->parent()) {
        if (mode == GameSetting::COMPUTER) colorToggles->parent()->SetActive(true);
        if (mode == GameSetting::LOCAL || mode == GameSetting::RANDOM)
            colorToggles->parent()->SetActive(false);
    }
    engine::Object* window =
        mode == GameSetting::FRIENDS ? friendsOptionsWindow.get() : optionsWindow.get();
    if (window) OnOptions(*window);
}

// Acts as a toggle: a window whose parent is active in the scene is closed, otherwise it is
// opened. Either way the selected friends are cleared, also when it is called for the settings
// window.
void HomeController::OnOptions(engine::Object& window) {
    game().friendsSelectDialog.checkedUsers.clear();
    // The parent's state decides, not the window's own; a window without a parent counts as
    // closed.
    const bool open = !(window.parent() && window.parent()->activeInHierarchy());
    StartSequence(GameController::PopWindow(&window, open));
}

void HomeController::OnSetting() {
    if (settingsWindow) OnOptions(*settingsWindow);
}

void HomeController::OnGetCoins() {
    AdDisplayer* ads = AdDisplayer::Find(runtime());
    if (!ads) return;
    // The reward may come after this screen is gone, so the callback tests the Ref before it
    // starts the count-up on it.
    engine::Ref<HomeController> self = this;
    ads->ShowRewardedAd([self] {
        if (self)
            self->StartSequence(StoreController::AddCoinsCountUp(
                self->runtime(), StoreController::REWARDED_AD_COINS));
    });
}

// With newGame false the saved match in currentGameData supplies the parameters, and neither coins
// nor toggles are looked at. A new match is checked first and SetParams runs only then, because it
// drops the saved match and marks the playing colours.
void HomeController::Play(bool newGame) {
    gameSetting().newGame = newGame;
    if (!newGame) {
        if (gameSetting().currentGameData) SetPredefParams(game(), *gameSetting().currentGameData);
        SceneController::MoveSceneScript(runtime(), SceneController::GAME_SCENE);
        return;
    }
    const int mode = gameSetting().mode;
    // Without a selected friend there is no opponent, so the call does nothing.
    if (mode == GameSetting::FRIENDS && game().friendsSelectDialog.checkedUsers.empty()) return;
    // The balance may have fallen since the mode was chosen.
    if (gameSetting().IsOnline() && !StoreController::PaysOnlineMatch(game())) {
        ShowToast(runtime(), Tr(kNotEnoughCoins));
        return;
    }
    engine::Log("Playing new game");
    // Has to come before all three ways on, which start from the sides it sets.
    SetParams();
    if (mode == GameSetting::RANDOM) return PlayRandom();
    if (mode == GameSetting::FRIENDS) return PlayFriends();
    SceneController::MoveSceneScript(runtime(), SceneController::GAME_SCENE);
}

// The first ticked toggle decides, and its object name carries the number: "3" gives 3. A name
// that does not start with a number leaves 0, the same result as no tick at all.
int HomeController::ChosenPlayers() const {
    if (!playersToggles) return 0;
    for (auto& child : playersToggles->children()) {
        auto* toggle = child->GetComponent<engine::Toggle>();
        if (!toggle || !toggle->isOn()) continue;
        int players = 0;
        const std::string& name = child->name();
        std::from_chars(name.data(), name.data() + name.size(), players);
        return players;
    }
    return 0;
}

void HomeController::SetParams() {
    // Drops the match picked for resuming, so that it does not carry over into the new one.
    gameSetting().currentGameData.reset();
    const int players = ChosenPlayers();
    switch (gameSetting().mode) {
        case GameSetting::COMPUTER:
            if (!colorToggles) return;
            // The tag of each toggle is its colour. The ticked colour becomes LOCAL and brings its
            // partners into play; the others become AUTO, whether they take part or not.
            for (auto& child : colorToggles->children()) {
                auto* toggle = child->GetComponent<engine::Toggle>();
                if (toggle && toggle->isOn()) {
                    gameSetting().sideSetting.modeMap[child->tag()] = Side::LOCAL;
                    SetPlayingColors(players, child->tag(), Side::AUTO);
                } else {
                    gameSetting().sideSetting.modeMap[child->tag()] = Side::AUTO;
                }
            }
            return;
        case GameSetting::LOCAL:
            SetPlayingColors(players, std::nullopt, Side::LOCAL);
            return;
        case GameSetting::FRIENDS:
            // One more than the selected friends, for the player of this device: two friends make
            // a match of three.
            SetPlayingColors(int(game().friendsSelectDialog.checkedUsers.size()) + 1, std::nullopt,
                             Side::ONLINE);
            return;
        case GameSetting::RANDOM:
            SetPlayingColors(players, std::nullopt, Side::ONLINE);
            return;
        default:
            return;
    }
}

// Marks the chosen colour, or yellow when none is given, and its partners as playing, and gives
// the chosen colour the first turn. With LOCAL and 3 players, yellow starts and every playing
// colour ends up LOCAL.
void HomeController::SetPlayingColors(int numOfPlayers, std::optional<std::string> setColor,
                                      int defaultSideMode) {
    const std::string colour = setColor.value_or("yellow");
    // In an online match thisUserColor is left as it was; the loop below reads it to decide which
    // side is LOCAL.
    if (defaultSideMode == Side::AUTO || defaultSideMode == Side::LOCAL)
        gameSetting().thisUserColor = colour;
    game().diceController.turn = colour;
    gameSetting().playingMap[colour] = true;
    for (const std::string& partner : GameSetting::OfflinePartners(colour, numOfPlayers))
        gameSetting().playingMap[partner] = true;
    // Against the computer the loop in SetParams has charge of the side modes, so they are not
    // written here.
    if (gameSetting().mode == GameSetting::COMPUTER) return;
    for (const std::string& c : GameSetting::colors) {
        if (!gameSetting().playingMap[c]) continue;
        gameSetting().sideSetting.modeMap[c] =
            c == gameSetting().thisUserColor ? Side::LOCAL : defaultSideMode;
    }
}

}  // namespace quartet
