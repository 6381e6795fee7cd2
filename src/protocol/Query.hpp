#pragma once
// Collection queries: one greater-or-equal filter, ordering by fields, a limit.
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

/// A query on one collection.
struct Query {
    Path collection;
    std::optional<std::string> whereField;  ///< field filtered with >= whereValue
    Value whereValue;
    std::vector<OrderBy> orderBy;
    std::optional<int> limit;
};

/// Orders values: null < bool < number < timestamp < string < array < map.
int CompareValues(const Value& a, const Value& b);
/// Runs `query` over the documents of its collection (in id order), returning the matches.
std::vector<DocumentEntry> RunQuery(std::vector<DocumentEntry> docs, const Query& query);

}  // namespace protocol
