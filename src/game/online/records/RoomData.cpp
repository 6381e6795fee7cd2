/*
 * Converts the shared part of a room to and from its document. roomId, playerInfos and playerDatas
 * are not written, so whoever reads a room back must fill them separately.
 */
#include "game/online/records/RoomData.hpp"

#include "game/online/records/DocumentFields.hpp"
#include "game/online/records/GameOverData.hpp"

namespace game::online {

Value RoomData::ToDocument() const {
    return Value{{"LeaderBoard", PlayerListValue(LeaderBoard)},
                 {"GameData", StringValue(GameData)},
                 {"NumOfPlayers", NumOfPlayers},
                 {"UserCount", UserCount},
                 {"Timestamp", Timestamp},
                 {"State", State},
                 {"TargetOpponentUid", StringValue(TargetOpponentUid)}};
}

RoomData RoomData::FromDocument(const Value& doc) {
    RoomData room;
    room.LeaderBoard = ReadPlayerList(doc, "LeaderBoard");
    room.GameData = ReadString(doc, "GameData");
    room.NumOfPlayers = ReadInt(doc, "NumOfPlayers");
    room.UserCount = ReadInt(doc, "UserCount");
    room.Timestamp = ReadTimestamp(doc, "Timestamp");
    // A document without a numeric "State" reads as 0, which equals CREATED.
    room.State = ReadInt(doc, "State");
    room.TargetOpponentUid = ReadString(doc, "TargetOpponentUid");
    return room;
}

}  // namespace game::online
