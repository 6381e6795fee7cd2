#pragma once
// A finished room entry: the final ranking and when it was written.
#include <optional>
#include <vector>

#include "game/online/records/PlayerInfo.hpp"

namespace game::online {

/// "LeaderBoard" (list of PlayerInfo maps, may be null) and "Timestamp" (null until filled).
struct GameOverData {
    std::optional<std::vector<PlayerInfo>> LeaderBoard;
    protocol::Value Timestamp;

    /// The document fields of this record.
    protocol::Value ToDocument() const;
    /// The record held by a document's fields.
    static GameOverData FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == GameOverData{}; }
    friend bool operator==(const GameOverData&, const GameOverData&) = default;
};

/// A list of PlayerInfo as a document array (null for none).
protocol::Value PlayerListValue(const std::optional<std::vector<PlayerInfo>>& list);
/// A document array field as a list of PlayerInfo (null when missing or not a list).
std::optional<std::vector<PlayerInfo>> ReadPlayerList(const protocol::Value& doc,
                                                      const char* field);

}  // namespace game::online
