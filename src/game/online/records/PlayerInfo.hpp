#pragma once
// A seat's player record ("info" document, friend-search result, leader-board entry).
#include <optional>
#include <string>

#include "protocol/Value.hpp"

namespace game::online {

/// "Color", "Uid", "FacebookId", "Name"; each may be null.
struct PlayerInfo {
    std::optional<std::string> Color;
    std::optional<std::string> Uid;
    std::optional<std::string> FacebookId;
    std::optional<std::string> Name;

    /// The document fields of this record.
    protocol::Value ToDocument() const;
    /// The record held by a document's fields.
    static PlayerInfo FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == PlayerInfo{}; }
    friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
};

}  // namespace game::online
