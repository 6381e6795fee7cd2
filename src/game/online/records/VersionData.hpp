#pragma once
// The version document: a version name and number.
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Value.hpp"

namespace game::online {

/// "Name" (string, may be null) and "Code" (32-bit int).
struct VersionData {
    std::optional<std::string> Name;
    std::int32_t Code = 0;

    /// The document fields of this record.
    protocol::Value ToDocument() const;
    /// The record held by a document's fields.
    static VersionData FromDocument(const protocol::Value& doc);
    /// True for the record with every member unset.
    bool IsEmpty() const { return *this == VersionData{}; }
    friend bool operator==(const VersionData&, const VersionData&) = default;
};

}  // namespace game::online
