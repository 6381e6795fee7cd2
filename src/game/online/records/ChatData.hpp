#pragma once
// A seat's chat document: the last message of that seat's player.
#include <optional>
#include <string>

#include "protocol/Value.hpp"

namespace game::online {

/// "Message" (string, may be null).
struct ChatData {
    std::optional<std::string> Message;

    /// The document fields of this record.
    protocol::Value ToDocument() const;
    /// The record held by a document's fields.
    static ChatData FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == ChatData{}; }
    friend bool operator==(const ChatData&, const ChatData&) = default;
};

}  // namespace game::online
