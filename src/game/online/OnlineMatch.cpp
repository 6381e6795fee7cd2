/*
 * Ties the events of an online match to the room's state, the coin balance and the turn notices.
 * Opening a match may charge the fee, passed turns mark the room as ongoing, and snapshots are
 * sent to the room as they are made. The end of the match sets the state to OVER, which later
 * turns cannot undo and which makes a resumed room show its ranking instead of being played.
 */
#include "game/online/OnlineMatch.hpp"

#include "engine/Log.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/GameState.hpp"
#include "game/StoreController.hpp"
#include "game/board/GameController.hpp"
#include "game/online/RoomEnd.hpp"
#include "game/online/RoomTurns.hpp"

namespace quartet {

using game::online::RoomData;

void OnlineMatch::OnMatchOpened(GameController& gc) {
    // Only the match this device has just made or joined is new: opening an invitation or
    // a card resumes a room, however far its creator has played.
    const GameSetting& setting = gc.gameSetting();
    if (setting.newGame && setting.IsOnline())
        StoreController::AddCoins(gc.runtime(), -StoreController::ONLINE_MATCH_COINS);
}

bool OnlineMatch::ClosesResumedMatch(GameController& gc) {
    GameState& game = GameState::Of(gc.runtime());
    const bool noRoom = game.currentRoomData.IsEmpty();
    const bool over = game.currentRoomData.State == RoomData::OVER;
    // Both conditions are needed: without a room there is nothing to rank or close. The log line
    // below prints them in the order no room, over, so a match still in progress gives "False
    // False".
    if (!noRoom && over) {
        engine::Log("Showing ranking");
        gc.ShowRanking();
        game::online::CloseFinishedRoom(game);
        return true;
    }
    engine::Log(std::string("Could not show ranking because: ") + (noRoom ? "True" : "False") +
                " " + (over ? "True" : "False"));
    return false;
}

void OnlineMatch::OnOnlineMatchOver(GameController& gc, const std::string& winner) {
    GameState& game = GameState::Of(gc.runtime());
    // OVER is set before the snapshot is saved and the room finished, so whatever reads the room's
    // state during those two calls sees a finished match.
    game.currentRoomData.State = RoomData::OVER;
    gc.SaveGameSnapshot(winner);
    game::online::FinishOnlineMatch(game);
}

void OnlineMatch::OnTurnPassed(GameController& gc) {
    RoomData& room = GameState::Of(gc.runtime()).currentRoomData;
    if (room.State != RoomData::OVER) room.State = RoomData::ONGOING;
}

void OnlineMatch::OnTurnChanged(GameController& gc, const std::string& before) {
    GameState& game = GameState::Of(gc.runtime());
    // A turn counts as new only when it comes from another colour; when the same player goes
    // again, before equals *me and no notice is sent. A match without a colour for this user stops
    // here too.
    const auto& me = game.gameSetting.thisUserColor;
    if (!game.gameSetting.IsOnline() || !me || game.diceController.turn != *me || before == *me)
        return;
    // Told by the notice or seen on the screen: a check after the game closes stays quiet.
    const auto& record = game.services.noticeRecord;
    const auto& room = game.currentRoomData.roomId;
    // The fingerprint needs a record, a room and a snapshot. If one is missing only this memory is
    // skipped, and the notification below is still sent.
    if (record && room)
        if (auto snapshot = gc.MakeSnapshot())
            record->TurnTold(*room, game::online::TurnFingerprint(std::move(*snapshot)));
    if (const auto& notifications = game.services.notifications)
        AppNotificationManager::NotifyTurn(gc.runtime(), *notifications);
}

void OnlineMatch::OnOnlineSnapshot(GameController& gc, const std::string& text) {
    GameState& game = GameState::Of(gc.runtime());
    engine::Log("Current game State: " + std::to_string(game.currentRoomData.State));
    game::online::UpdateRoomGameData(game, text);
}

}  // namespace quartet
