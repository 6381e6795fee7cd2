#include "game/home/RoomParams.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/board/GameSetting.hpp"
#include "game/online/Friends.hpp"
#include "game/online/Rooms.hpp"

namespace quartet {
namespace {

using Side = GameSetting::SideSetting;

// A new match of the room's seats: this user's side is played here, the others replayed.
void StartFromSeats(GameState& game, const game::online::RoomData& room, int mode) {
    auto& setting = game.gameSetting;
    setting.currentGameData.reset();
    setting.mode = mode;
    game.diceController.turn = "yellow";
    // Only the room's seats play, whatever the home screen's toggles had marked.
    setting.playingMap = {};
    if (!room.playerInfos) return;
    for (const auto& [colour, info] : *room.playerInfos) {
        setting.playingMap[colour] = true;
        setting.sideSetting.modeMap[colour] =
            colour == setting.thisUserColor ? Side::LOCAL : Side::ONLINE;
    }
}

void SetColorMode(GameSetting& setting, const std::string& colour, const DiceData* side) {
    if (!side || !side->isPlaying) return;
    setting.playingMap[colour] = true;
    if (setting.IsOnline()) {
        setting.sideSetting.modeMap[colour] =
            colour == setting.thisUserColor ? Side::LOCAL : Side::ONLINE;
    } else if (side->driver == Side::ONLINE) {
        // No other device records an offline match's throws: that side would wait for ever.
        engine::LogError("side " + colour + " of a saved offline match is marked online; " +
                         "a person plays it here");
        setting.sideSetting.modeMap[colour] = Side::LOCAL;
    } else {
        setting.sideSetting.modeMap[colour] = side->driver;
    }
}

}  // namespace

void ReadRoomToPlay(GameState& game, const game::online::RoomData& listed,
                    std::function<void(game::online::RoomData room, int mode)> read) {
    const auto& user = game.authentication.user;
    if (user && listed.playerInfos)
        for (const auto& [colour, info] : *listed.playerInfos)
            if (info.Uid == user->uid) game.gameSetting.thisUserColor = colour;
    const std::string roomId = listed.roomId.value_or("");
    const auto& challenges = game.onlineController.challenges;
    const bool challenge =
        std::find(challenges.begin(), challenges.end(), roomId) != challenges.end();
    game::online::SetChallengeAccepted(game, roomId);
    game::online::GetRoomData(
        game, roomId, true, [challenge, read = std::move(read)](game::online::RoomData room) {
            read(std::move(room), challenge ? GameSetting::FRIENDS : GameSetting::RANDOM);
        });
}

void SetRoomParams(GameState& game, game::online::RoomData room, int mode, bool newGame) {
    auto& setting = game.gameSetting;
    setting.newGame = newGame;
    const std::string snapshot = room.GameData.value_or("{}");
    // A device that has just joined starts from the first entry even when the room's
    // creator has played: it replays every entry recorded so far.
    if (newGame || snapshot == "{}") {
        StartFromSeats(game, room, mode);
    } else {
        std::string error;
        setting.currentGameData = GameData::FromJson(snapshot, error).value_or(GameData{});
        SetPredefParams(game, *setting.currentGameData);
    }
    game.currentRoomData = std::move(room);
}

void SetPredefParams(GameState& game, const GameData& gameData) {
    auto& setting = game.gameSetting;
    setting.mode = gameData.mode;
    game.diceController.turn = gameData.turn.value_or("yellow");
    game.diceController.nextTurn = gameData.nextTurn.value_or("");
    for (const std::string& c : GameSetting::colors) SetColorMode(setting, c, gameData.sides.Find(c));
    setting.rankingList = gameData.ranking;
    // A match of this device keeps its player's colour (and so its turned board) across a
    // restart; online, the seat of the signed-in user says it.
    if (!setting.IsOnline() && gameData.thisUserColor) setting.thisUserColor = gameData.thisUserColor;
}

}  // namespace quartet
