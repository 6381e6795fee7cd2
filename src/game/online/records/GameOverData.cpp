/*
 * Converts the final ranking to and from document fields, with player-list helpers that the room
 * record uses as well. An unset list and an empty one stay distinct: the first is null, the second
 * an empty array.
 */
#include "game/online/records/GameOverData.hpp"

#include "game/online/records/DocumentFields.hpp"

namespace game::online {

Value PlayerListValue(const std::optional<std::vector<PlayerInfo>>& list) {
    if (!list) return nullptr;
    Value out = Value::array();
    for (const auto& p : *list) out.push_back(p.ToDocument());
    return out;
}

std::optional<std::vector<PlayerInfo>> ReadPlayerList(const Value& doc, const char* field) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find(field);
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    std::vector<PlayerInfo> out;
    // An entry that is not a map is kept as a record with every member unset, so the entries after
    // it hold their positions in the ranking.
    for (const auto& item : *it) out.push_back(PlayerInfo::FromDocument(item));
    return out;
}

Value GameOverData::ToDocument() const {
    return Value{{"LeaderBoard", PlayerListValue(LeaderBoard)}, {"Timestamp", Timestamp}};
}

GameOverData GameOverData::FromDocument(const Value& doc) {
    return GameOverData{ReadPlayerList(doc, "LeaderBoard"), ReadTimestamp(doc, "Timestamp")};
}

}  // namespace game::online
