#pragma once
// Collection queries: one filter (greater-or-equal, or a string prefix), ordering by fields,
// a limit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Path.hpp"
#include "protocol/Value.hpp"

namespace protocol {

/// A stored document as read: id, fields and the version it was written at.
struct DocumentEntry {
    std::string id;
    Value fields;
    std::int64_t version = 0;
    friend bool operator==(const DocumentEntry&, const DocumentEntry&) = default;
};

/// One ordering key.
struct OrderBy {
    std::string field;
    bool descending = false;
};

/// How the filter compares a field with `whereValue`.
enum class Where {
    AtLeast,     ///< the field is of the value's kind and >= it
    StartsWith,  ///< the field is a string that begins with the (string) value
};

/// A query on one collection.
struct Query {
    Path collection;
    std::optional<std::string> whereField;  ///< field filtered by `where` and whereValue
    Value whereValue;
    std::vector<OrderBy> orderBy;
    std::optional<int> limit;
    Where where = Where::AtLeast;
};

/// Orders values: null < bool < number < timestamp < string < array < map.
int CompareValues(const Value& a, const Value& b);
/// Runs `query` over the documents of its collection (in id order), returning the matches.
std::vector<DocumentEntry> RunQuery(std::vector<DocumentEntry> docs, const Query& query);

}  // namespace protocol
