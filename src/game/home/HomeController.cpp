#include "game/home/HomeController.hpp"

#include <charconv>
#include <vector>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/StoreController.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/ActiveGameCard.hpp"
#include "game/home/SceneController.hpp"
#include "game/home/Toast.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

constexpr const char* kNoInternet = "Please check your Internet connection!";
constexpr const char* kSettingsUnreadable =
    "Your settings could not be read.\nThe game starts from its defaults.";
// Cards stand this far apart in the carousel; the view is the canvas width.
constexpr float kCardSpacing = 600;
constexpr float kViewWidth = 1080;

void ShowToast(engine::Runtime& runtime, const std::string& message) {
    engine::Object* object = runtime.Find("Toast");
    if (auto* toast = object ? object->GetComponent<Toast>() : nullptr) toast->Show(message);
}

}  // namespace

void HomeController::Awake() {
    // Sign-in is not part of this build, so nobody is signed in: the online start-up (reset,
    // room list) and the online cards never apply. The finishing order of an earlier offline
    // match must not shut its colours out of the next one.
    GameSetting::rankingList.clear();
    for (const char* colour : {"red", "yellow", "green", "blue"})
        GameSetting::playingMap[colour] = false;
    for (const char* colour : {"red", "yellow", "green", "blue"})
        Side::modeMap[colour] = Side::LOCAL;
    LoadStoredSnapshot(GameSetting::COMPUTER, "There is a Computer gameData key!");
    LoadStoredSnapshot(GameSetting::LOCAL, "There is a Local gameData key!");
}

void HomeController::Start() {
    if (runtime().settings().TakeLoadProblem()) ShowToast(runtime(), kSettingsUnreadable);
}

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
        return;
    }
    if (data->md != mode) {
        engine::LogError("Saved match \"" + key + "\" is of mode " + std::to_string(data->md) +
                         "; not shown");
        return;
    }
    AddActiveCard(*data);
}

void HomeController::AddActiveCard(const GameData& gameData) {
    if (!activeGameCard || !activeGamesParent) return;
    engine::Object& copy = engine::Instantiate(*activeGameCard, activeGamesParent.get());
    copy.SetActive(true);
    if (auto* card = copy.GetComponent<ActiveGameCard>()) card->SetData(gameData);
    copy.SetLocalScale({1, 1, copy.localScale().z});
    LayOutCards(copy);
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
    const float span = kCardSpacing * float(cards.size() - 1);
    content.SetSize({span + kViewWidth, content.size().y});
    for (std::size_t i = 0; i < cards.size(); ++i)
        cards[i]->SetLocalPosition({-span / 2 + kCardSpacing * float(i), 0, 0});
}

void HomeController::SetMode(int mode) {
    if (mode == GameSetting::FRIENDS || mode == GameSetting::RANDOM) {
        if (!runtime().network().Reachable()) {
            ShowToast(runtime(), kNoInternet);
            return;
        }
        // Nobody can be signed in before the sign-in scene has its buttons.
        SceneController::MoveSceneScript(SceneController::INTRO);
        return;
    }
    GameSetting::mode = mode;
    if (colorToggles && colorToggles->parent()) {
        if (mode == GameSetting::COMPUTER) colorToggles->parent()->SetActive(true);
        if (mode == GameSetting::LOCAL) colorToggles->parent()->SetActive(false);
    }
    if (optionsWindow) OnOptions(*optionsWindow);
}

void HomeController::OnOptions(engine::Object& window) {
    const bool open = !(window.parent() && window.parent()->activeInHierarchy());
    StartSequence(GameController::PopWindow(&window, open));
}

void HomeController::OnSetting() {
    if (settingsWindow) OnOptions(*settingsWindow);
}

void HomeController::Play(bool newGame) {
    GameSetting::newGame = newGame;
    if (!newGame) {
        if (GameSetting::currentGameData) SetPredefParams(*GameSetting::currentGameData);
        SceneController::MoveSceneScript(SceneController::GAME_SCENE);
        return;
    }
    if (GameSetting::IsOnline()) return;  // online rooms arrive with the online build
    engine::Log("Playing new game");
    SetParams();
    SceneController::MoveSceneScript(SceneController::GAME_SCENE);
}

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
    GameSetting::currentGameData.reset();
    const int players = ChosenPlayers();
    switch (GameSetting::mode) {
        case GameSetting::COMPUTER:
            if (!colorToggles) return;
            for (auto& child : colorToggles->children()) {
                auto* toggle = child->GetComponent<engine::Toggle>();
                if (toggle && toggle->isOn()) {
                    Side::modeMap[child->tag()] = Side::LOCAL;
                    SetPlayingColors(players, child->tag(), Side::AUTO);
                } else {
                    Side::modeMap[child->tag()] = Side::AUTO;
                }
            }
            return;
        case GameSetting::LOCAL:
            SetPlayingColors(players, std::nullopt, Side::LOCAL);
            return;
        case GameSetting::RANDOM:
            SetPlayingColors(players, std::nullopt, Side::ONLINE);
            return;
        default:
            return;
    }
}

void HomeController::SetPlayingColors(int numOfPlayers, std::optional<std::string> setColor,
                                      int defaultSideMode) {
    const std::string colour = setColor.value_or("yellow");
    if (defaultSideMode == Side::AUTO || defaultSideMode == Side::LOCAL)
        GameSetting::thisUserColor = colour;
    DiceController::turn = colour;
    GameSetting::playingMap[colour] = true;
    for (const std::string& partner : GameSetting::OfflinePartners(colour, numOfPlayers))
        GameSetting::playingMap[partner] = true;
    if (GameSetting::mode == GameSetting::COMPUTER) return;
    for (const std::string& c : GameSetting::colors) {
        if (!GameSetting::playingMap[c]) continue;
        Side::modeMap[c] = c == GameSetting::thisUserColor ? Side::LOCAL : defaultSideMode;
    }
}

void HomeController::SetPredefParams(const GameData& gameData) {
    GameSetting::mode = gameData.md;
    DiceController::turn = gameData.t.value_or("yellow");
    DiceController::nextTurn = gameData.nT.value_or("");
    for (const std::string& c : GameSetting::colors) SetColorMode(c, gameData.dM.Find(c));
    GameSetting::rankingList = gameData.rL;
}

void HomeController::SetColorMode(const std::string& colour, const DiceData* side) {
    if (!side || !side->iP) return;
    GameSetting::playingMap[colour] = true;
    if (GameSetting::IsOnline())
        Side::modeMap[colour] = colour == GameSetting::thisUserColor ? Side::LOCAL : Side::ONLINE;
    else
        Side::modeMap[colour] = side->md;
}

}  // namespace quartet
