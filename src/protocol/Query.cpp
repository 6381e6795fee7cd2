/*
 * Filters, sorts and cuts a collection's documents in memory. RunQuery drops the documents that
 * fail the filter or lack an ordering field, sorts what is left and only then applies the limit.
 * Both the at-least filter and the sort use CompareValues, which orders different kinds by
 * TypeRank and values of one kind by content.
 */
#include "protocol/Query.hpp"

#include <algorithm>

namespace protocol {
namespace {

// The ranks are also the case labels in CompareValues, so both change together. IsTimestamp is
// asked before the final return because a timestamp is itself a map and would otherwise rank as 6.
int TypeRank(const Value& v) {
    if (v.is_null()) return 0;
    if (v.is_boolean()) return 1;
    if (v.is_number()) return 2;
    if (IsTimestamp(v)) return 3;
    if (v.is_string()) return 4;
    if (v.is_array()) return 5;
    return 6;
}

template <typename T>
int Three(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int CompareValues(const Value& a, const Value& b) {
    int ra = TypeRank(a), rb = TypeRank(b);
    if (ra != rb) return Three(ra, rb);
    switch (ra) {
        case 0:
            return 0;
        case 1:
            return Three(a.get<bool>(), b.get<bool>());
        case 2:
            // Integers stay integers because a double cannot tell 9007199254740993 from
            // 9007199254740992; a mixed pair such as 2 and 2.5 goes through double.
            if (a.is_number_integer() && b.is_number_integer())
                return Three(a.get<std::int64_t>(), b.get<std::int64_t>());
            return Three(a.get<double>(), b.get<double>());
        case 3:
            return Three(*TimestampMicros(a), *TimestampMicros(b));
        case 4:
            return Three(a.get_ref<const std::string&>(), b.get_ref<const std::string&>());
        case 5: {
            // The first unequal element decides, so [1,3] follows [1,2,0]; if there is none, the
            // shorter array comes first.
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                if (int c = CompareValues(a[i], b[i])) return c;
            }
            return Three(a.size(), b.size());
        }
        default:
            return Three(a.dump(), b.dump());
    }
}

std::vector<DocumentEntry> RunQuery(std::vector<DocumentEntry> docs, const Query& query) {
    auto has = [](const DocumentEntry& d, const std::string& f) { return d.fields.contains(f); };
    std::erase_if(docs, [&](const DocumentEntry& d) {
        if (query.whereField) {
            if (!has(d, *query.whereField)) return true;
            const Value& v = d.fields.at(*query.whereField);
            if (query.where == Where::StartsWith)
                return !v.is_string() || !v.get_ref<const std::string&>().starts_with(
                                             query.whereValue.get_ref<const std::string&>());
            // Like a typed index: >= only matches values of the same kind.
            if (TypeRank(v) != TypeRank(query.whereValue)) return true;
            if (CompareValues(v, query.whereValue) < 0) return true;
        }
        // The sort reads these fields with at(), which throws on a missing key, so such documents
        // must be gone by then.
        for (const auto& order : query.orderBy) {
            if (!has(d, order.field)) return true;
        }
        return false;
    });
    std::stable_sort(docs.begin(), docs.end(), [&](const DocumentEntry& a, const DocumentEntry& b) {
        for (const auto& order : query.orderBy) {
            int c = CompareValues(a.fields.at(order.field), b.fields.at(order.field));
            // Descending flips this key only; full ties still fall to the ascending id.
            if (c != 0) return order.descending ? c > 0 : c < 0;
        }
        return a.id < b.id;
    });
    if (query.limit && docs.size() > std::size_t(*query.limit)) docs.resize(*query.limit);
    return docs;
}

}  // namespace protocol
