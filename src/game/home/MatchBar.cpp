#include "game/home/MatchBar.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/FocusNavigator.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/SceneController.hpp"
#include "game/StoreController.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/home/RoomParams.hpp"
#include "game/online/RoomEnd.hpp"
#include "game/online/Rooms.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

void MatchBar::Awake() {
    if (addSideButton) addSideButton->SetActive(gameSetting().mode == GameSetting::LOCAL);
    if (ruleBadge) ruleBadge->SetActive(gameSetting().PlaysPrisonRule());
}

void MatchBar::Update() {
    const auto& input = runtime().input();
    // Enter taps what the keyboard's focus rests on, if anything; else it throws too.
    if (input.GetKeyDown(engine::Key::Space) ||
        (input.GetKeyDown(engine::Key::Enter) && !(keyboardFocus && keyboardFocus->focused())))
        ThrowDieOnTurn();
    if (!input.GetKeyDown(engine::Key::Escape) && !input.GetKeyDown(engine::Key::Back)) return;
    if (engine::Object* open = OpenWindow()) {
        Toggle(open);
        return;
    }
    OnHome();
}

engine::Object* MatchBar::OpenWindow() const {
    for (const auto& window : {settingsWindow, rulesWindow, statsWindow})
        if (window && window->activeInHierarchy()) return window.get();
    return nullptr;
}

void MatchBar::OnHome() {
    if (gameController) gameController->Return();
}

void MatchBar::OnAddSide() {
    if (gameController) gameController->AddPlayer();
}

void MatchBar::OnSetting() {
    Toggle(settingsWindow.get());
}

void MatchBar::OnRules() {
    Toggle(rulesWindow.get());
}

void MatchBar::OnStats() {
    Toggle(statsWindow.get());
}

void MatchBar::Toggle(engine::Object* window) {
    if (!window) return;
    engine::Object* backdrop = window->parent();
    // The parent's state decides. A window that OpenWindow returned is active in the hierarchy, so
    // its parent is too and the call closes it.
    const bool open = !(backdrop && backdrop->activeInHierarchy());
    StartSequence(GameController::PopWindow(window, open));
}

}  // namespace quartet

namespace quartet {

void MatchBar::ThrowDieOnTurn() {
    if (!gameController) return;
    // A key acts only where a tap on the die could: no window over the board.
    const engine::Object* popup = gameController->popupWindow.get();
    if ((popup && popup->activeInHierarchy()) || OpenWindow()) return;
    DiceController* dice = gameController->GetDice(game().diceController.turn);
    if (!dice || !dice->object().activeInHierarchy()) return;
    auto* button = dice->object().GetComponent<engine::Button>();
    // The click goes through the button, so a key does nothing while the button is not
    // interactable.
    if (button && button->interactable) button->Click();
}

void MatchBar::OnPlayAgain() {
    // The room of an online match is over (and gone): the same players meet in a new one.
    if (gameSetting().IsOnline()) return Rematch();
    // Every side of the ended match is in its ranking; the drivers stay as they were.
    const std::vector<std::string> sides = std::move(gameSetting().rankingList);
    gameSetting().rankingList.clear();
    for (const std::string& colour : GameSetting::colors)
        gameSetting().playingMap[colour] =
            std::find(sides.begin(), sides.end(), colour) != sides.end();
    gameSetting().currentGameData.reset();
    gameSetting().newGame = true;
    game().gameController.animating = false;
    // The first throw goes where the home screen would put it.
    std::string first = gameSetting().mode == GameSetting::COMPUTER
                            ? gameSetting().thisUserColor.value_or("yellow")
                            : "yellow";
    if (!gameSetting().IsPlaying(first))
        for (const std::string& colour : GameSetting::colors)
            if (gameSetting().IsPlaying(colour)) {
                first = colour;
                break;
            }
    game().diceController.turn = first;
    game().diceController.nextTurn = "";
    SceneController::MoveSceneScript(runtime(), SceneController::GAME_SCENE);
}

void MatchBar::Rematch() {
    if (rematching_) return;
    if (!StoreController::PaysOnlineMatch(game())) {
        // Told once however often it is tapped before the toast shows.
        auto& pending = game().pendingToasts;
        const std::string told = Tr(StoreController::NOT_ENOUGH_COINS);
        if (std::find(pending.begin(), pending.end(), told) == pending.end())
            pending.push_back(told);
        return;
    }
    std::deque<game::online::PlayerInfo> friends = game::online::RematchFriends(game());
    if (friends.empty()) return OnHome();
    rematching_ = true;
    const int players = int(friends.size()) + 1;
    engine::Ref<MatchBar> self = this;
    game::online::CreateRoom(game(), players, std::move(friends), [self](bool ready) {
        if (!self) return;
        self->rematching_ = false;
        if (!ready) return self->OnHome();
        // Nothing of the ended match carries over: its ranking and sides start afresh.
        GameState& game = self->game();
        game::online::RoomData room = std::move(game.currentRoomData);
        game.ResetData();
        SetRoomParams(game, std::move(room), GameSetting::FRIENDS, true);
        SceneController::MoveSceneScript(self->runtime(), SceneController::GAME_SCENE);
    });
}

}  // namespace quartet
