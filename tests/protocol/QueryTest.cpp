// Query evaluation: typed >= filter, multi-key ordering, limit, and missing fields.
#include "protocol/Query.hpp"

#include <gtest/gtest.h>

namespace {

using protocol::DocumentEntry;
using protocol::Value;

// Entry 4 has no Name and entry 5 has a number there, so filters and orderings meet both a missing
// field and one of another type. Entries 1 and 3 share an Age to force a tie.
std::vector<DocumentEntry> People() {
    return {{"1", {{"Name", "Cat"}, {"Age", 30}}, 1},
            {"2", {{"Name", "Abe"}, {"Age", 25}}, 1},
            {"3", {{"Name", "Bob"}, {"Age", 30}}, 1},
            {"4", {{"Age", 40}}, 1},
            {"5", {{"Name", 7}, {"Age", 1}}, 1}};
}

std::vector<std::string> Ids(const std::vector<DocumentEntry>& docs) {
    std::vector<std::string> ids;
    for (const auto& d : docs) ids.push_back(d.id);
    return ids;
}

struct QueryCase {
    const char* name;
    protocol::Query query;
    std::vector<std::string> ids;
};

std::ostream& operator<<(std::ostream& out, const QueryCase& c) {
    return out << c.name;
}

class Queries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(Queries, SelectAndOrderAsDocumented) {
    // The id lists are compared in sequence, so a right selection in the wrong order fails too.
    EXPECT_EQ(Ids(protocol::RunQuery(People(), GetParam().query)), GetParam().ids);
}

const protocol::Path kUsers = *protocol::Path::Parse("users");

// The flag beside an order key means descending. With Age descending and then Name, entry 4 drops
// out for want of a Name, Bob (3) precedes Cat (1) at age 30, and 2 and 5 follow. With Age at
// least 26 and a limit of 2, entries 1, 3 and 4 match; the tie at 30 keeps id order, and the cut
// leaves 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, Queries,
    ::testing::Values(
        QueryCase{"no filter keeps id order",
                  {kUsers, std::nullopt, nullptr, {}, std::nullopt},
                  {"1", "2", "3", "4", "5"}},
        QueryCase{"a string filter skips other types and missing fields",
                  {kUsers, "Name", "B", {}, std::nullopt},
                  {"1", "3"}},
        QueryCase{"ordering drops documents without the key",
                  {kUsers, std::nullopt, nullptr, {{"Name", false}}, std::nullopt},
                  {"5", "2", "3", "1"}},
        QueryCase{"two keys, the second breaks ties",
                  {kUsers, std::nullopt, nullptr, {{"Age", true}, {"Name", false}}, std::nullopt},
                  {"3", "1", "2", "5"}},
        QueryCase{
            "limit cuts after ordering", {kUsers, "Age", 26, {{"Age", false}}, 2}, {"1", "3"}},
        QueryCase{"numbers compare across int and double",
                  {kUsers, "Age", 29.5, {}, std::nullopt},
                  {"1", "3", "4"}}));

// The type decides before the value: null, then booleans, then numbers, then timestamps, and
// strings before arrays. That is why 5 sorts below a timestamp of 1.
TEST(CompareValues, OrdersTypesThenValues) {
    EXPECT_LT(protocol::CompareValues(nullptr, false), 0);
    EXPECT_LT(protocol::CompareValues(true, 0), 0);
    EXPECT_LT(protocol::CompareValues(5, protocol::MakeTimestamp(1)), 0);
    EXPECT_LT(protocol::CompareValues(protocol::MakeTimestamp(1), protocol::MakeTimestamp(2)), 0);
    EXPECT_LT(protocol::CompareValues("a", Value::array()), 0);
    EXPECT_EQ(protocol::CompareValues(Value{1, 2}, Value{1, 2}), 0);
    // Arrays compare element by element, so 3 against 2 settles it before the greater length of
    // the second one counts.
    EXPECT_GT(protocol::CompareValues(Value{1, 3}, Value{1, 2, 9}), 0);
}

}  // namespace
