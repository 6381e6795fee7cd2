#pragma once
// The room document of an online match, with the seats read back beside it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/online/records/PlayData.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace game::online {

/// A room: the mapped fields of "allPlayRooms/<roomId>" plus local read-back members.
struct RoomData {
    static constexpr std::int32_t CREATED = 0;  ///< no turn has passed yet
    static constexpr std::int32_t ONGOING = 1;  ///< a turn has passed
    static constexpr std::int32_t OVER = 2;     ///< the match has ended

    std::optional<std::string> roomId;  ///< local: the document id
    std::optional<std::vector<PlayerInfo>> LeaderBoard;
    std::optional<std::string> GameData;
    std::int32_t NumOfPlayers = 0;
    std::int32_t UserCount = 0;
    protocol::Value Timestamp;
    std::int32_t State = 0;
    std::optional<std::string> TargetOpponentUid;
    std::optional<std::map<std::string, PlayerInfo>> playerInfos;  ///< local: seats' "info"
    std::optional<std::map<std::string, PlayData>> playerDatas;    ///< local: seats' "playData"

    /// The document fields of the mapped members (unset ones as null).
    protocol::Value ToDocument() const;
    /// The record held by a document's fields; local members stay unset.
    static RoomData FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == RoomData{}; }
    friend bool operator==(const RoomData&, const RoomData&) = default;
};

}  // namespace game::online
