#pragma once
// A seat's play document: the throws and the moved pieces.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Value.hpp"

namespace game::online {

/// "DiceVals" (32-bit ints) and "PieceVals" (strings); each list may be null.
struct PlayData {
    std::optional<std::vector<std::int32_t>> DiceVals;
    std::optional<std::vector<std::string>> PieceVals;

    /// The document fields of this record.
    protocol::Value ToDocument() const;
    /// The record held by a document's fields.
    static PlayData FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == PlayData{}; }
    friend bool operator==(const PlayData&, const PlayData&) = default;
};

}  // namespace game::online
