// Values, the server-time sentinel and how each write kind turns one document into the next.
#include <gtest/gtest.h>

#include "protocol/Message.hpp"
#include "protocol/Mutation.hpp"

namespace {

using protocol::MutationKind;
using protocol::Value;

// Both functions change the value in place and descend into lists and maps. A real timestamp, such
// as `kept`, must come through filling untouched.
TEST(Value, SentinelsAreFilledOrNulledEverywhereInsideADocument) {
    Value doc{{"a", protocol::ServerTimestamp()},
              {"list", {1, protocol::ServerTimestamp()}},
              {"map", {{"t", protocol::ServerTimestamp()}}},
              {"kept", protocol::MakeTimestamp(5)}};
    Value filled = doc;
    protocol::FillServerTimestamps(filled, 42);
    EXPECT_EQ(filled["a"], protocol::MakeTimestamp(42));
    EXPECT_EQ(filled["list"][1], protocol::MakeTimestamp(42));
    EXPECT_EQ(filled["map"]["t"], protocol::MakeTimestamp(42));
    EXPECT_EQ(filled["kept"], protocol::MakeTimestamp(5));
    // Starts again from `doc`, since `filled` has no sentinels left to null.
    Value nulled = doc;
    protocol::NullServerTimestamps(nulled);
    EXPECT_TRUE(nulled["a"].is_null());
    EXPECT_TRUE(nulled["map"]["t"].is_null());
    EXPECT_EQ(protocol::TimestampMicros(doc["kept"]), 5);
    // A bare number is not a timestamp, even though a timestamp carries one.
    EXPECT_FALSE(protocol::TimestampMicros(Value(5)));
}

// The result is the complaint, so false means the fields may be stored. Only the first value here
// is acceptable.
TEST(Value, ValidationRefusesWhatCannotBeStored) {
    EXPECT_FALSE(protocol::ValidateFields(Value{{"a", 1}, {"b", {{"c", {1, 2.5, "x", nullptr}}}}}));
    // The top level must be an object: neither a number nor an array can be a document.
    EXPECT_TRUE(protocol::ValidateFields(Value(1)));
    EXPECT_TRUE(protocol::ValidateFields(Value::array()));
    EXPECT_TRUE(protocol::ValidateFields(Value{{"", 1}}));
    // The `$time` key marks a timestamp, so an object that has it beside another field is neither
    // a timestamp nor an ordinary map.
    EXPECT_TRUE(protocol::ValidateFields(Value{{"$time", 1}, {"x", 2}}));
    // Twenty-five arrays inside one another, to exceed the permitted nesting depth.
    EXPECT_TRUE(protocol::ValidateFields(
        Value{{"a", Value::parse(std::string(25, '[') + std::string(25, ']'))}}));
    // Integers must fit in 64 signed bits, and this one is about twice too large.
    EXPECT_TRUE(protocol::ValidateFields(Value{{"big", std::uint64_t(UINT64_MAX)}}));
}

struct MutationCase {
    const char* name;
    // None stands for a document that does not exist yet.
    std::optional<Value> current;
    MutationKind kind;
    Value fields;
    // None writes unconditionally. A number must match the current version, and 0 demands that
    // there is no document.
    std::optional<std::int64_t> ifVersion;
    std::optional<Value> next;  ///< the document after the write (none: deleted)
    std::string error = "";     ///< or the error code that refused it
};

std::ostream& operator<<(std::ostream& out, const MutationCase& c) {
    return out << c.name;
}

class Mutations : public ::testing::TestWithParam<MutationCase> {};

TEST_P(Mutations, TurnTheDocumentIntoTheNextOne) {
    const auto& c = GetParam();
    protocol::Mutation m{c.kind, *protocol::Path::Parse("users/u"), c.fields, c.ifVersion};
    // Each row runs against a document at version 7 with a server time of 99, the numbers that the
    // version and timestamp rows of the table rely on.
    auto outcome = protocol::ApplyMutation(c.current, 7, m, 99);
    if (!c.error.empty()) {
        ASSERT_TRUE(std::holds_alternative<protocol::Error>(outcome));
        EXPECT_EQ(std::get<protocol::Error>(outcome).code, c.error);
    } else {
        // The message is only evaluated when the assertion fails, and then the outcome holds an
        // Error, so this `get` does not throw.
        ASSERT_TRUE(std::holds_alternative<std::optional<Value>>(outcome))
            << std::get<protocol::Error>(outcome).message;
        // Success carries an optional: a value is the new document, and none means it was deleted.
        // Deletion is therefore not an error outcome.
        EXPECT_EQ(std::get<std::optional<Value>>(outcome), c.next);
    }
}

const Value kDoc{{"a", 1}, {"b", 2}};

// Merge and update both keep fields they don't mention, but update refuses a missing document
// where merge creates one. Writing null stores a null and does not remove the field. Against
// version 7, an `ifVersion` of 7 writes while 6 and 0 conflict. In the last row the string alone
// has 1,048,576 bytes, so with its key and the kept fields the document must pass 1 MiB.
INSTANTIATE_TEST_SUITE_P(
    Table, Mutations,
    ::testing::Values(
        MutationCase{"set replaces every field",
                     kDoc,
                     MutationKind::Set,
                     {{"c", 3}},
                     std::nullopt,
                     Value{{"c", 3}}},
        MutationCase{"set creates",
                     std::nullopt,
                     MutationKind::Set,
                     {{"c", 3}},
                     std::nullopt,
                     Value{{"c", 3}}},
        MutationCase{"merge keeps the others",
                     kDoc,
                     MutationKind::Merge,
                     {{"b", 5}},
                     std::nullopt,
                     Value{{"a", 1}, {"b", 5}}},
        MutationCase{"merge creates",
                     std::nullopt,
                     MutationKind::Merge,
                     {{"b", 5}},
                     std::nullopt,
                     Value{{"b", 5}}},
        MutationCase{"update writes fields",
                     kDoc,
                     MutationKind::Update,
                     {{"a", nullptr}},
                     std::nullopt,
                     Value{{"a", nullptr}, {"b", 2}}},
        MutationCase{"update fails on a missing document",
                     std::nullopt,
                     MutationKind::Update,
                     {{"a", 1}},
                     std::nullopt,
                     std::nullopt,
                     "not_found"},
        MutationCase{"delete removes", kDoc, MutationKind::Delete, Value::object(), std::nullopt,
                     std::nullopt, ""},
        MutationCase{"delete of nothing is fine", std::nullopt, MutationKind::Delete,
                     Value::object(), std::nullopt, std::nullopt, ""},
        MutationCase{"server time is filled",
                     kDoc,
                     MutationKind::Merge,
                     {{"t", protocol::ServerTimestamp()}},
                     std::nullopt,
                     Value{{"a", 1}, {"b", 2}, {"t", protocol::MakeTimestamp(99)}}},
        MutationCase{"a matching version writes",
                     kDoc,
                     MutationKind::Merge,
                     {{"a", 2}},
                     7,
                     Value{{"a", 2}, {"b", 2}}},
        MutationCase{"a stale version conflicts",
                     kDoc,
                     MutationKind::Merge,
                     {{"a", 2}},
                     6,
                     std::nullopt,
                     "conflict"},
        MutationCase{"version 0 means must not exist",
                     kDoc,
                     MutationKind::Set,
                     {{"a", 2}},
                     0,
                     std::nullopt,
                     "conflict"},
        MutationCase{
            "version 0 creates", std::nullopt, MutationKind::Set, {{"a", 2}}, 0, Value{{"a", 2}}},
        MutationCase{"growing past 1 MiB is refused",
                     kDoc,
                     MutationKind::Merge,
                     {{"x", std::string(1 << 20, 'x')}},
                     std::nullopt,
                     std::nullopt,
                     "too_large"}));

TEST(Messages, RequestsParseOrExplainWhy) {
    auto ok = protocol::ParseRequest(R"({"id":3,"op":"get","path":"users/u"})");
    ASSERT_TRUE(std::holds_alternative<protocol::Request>(ok));
    EXPECT_EQ(std::get<protocol::Request>(ok).op, "get");
    std::int64_t id = -1;
    // The id is handed out although the request is refused, so a caller can still tell which
    // request the error belongs to. The start value of -1 shows that it was really written.
    auto noOp = protocol::ParseRequest(R"({"id":4})", &id);
    EXPECT_EQ(std::get<protocol::Error>(noOp).code, "bad_request");
    EXPECT_EQ(id, 4);
    // Broken JSON and a fractional id give the same code as a missing op.
    EXPECT_EQ(std::get<protocol::Error>(protocol::ParseRequest("{")).code, "bad_request");
    EXPECT_EQ(std::get<protocol::Error>(protocol::ParseRequest(R"({"id":1.5,"op":"x"})")).code,
              "bad_request");
}

// Converts to JSON and back. The `std::get` calls throw if the way back yields an Error, which
// fails the test without a separate check.
TEST(Messages, MutationsAndQueriesSurviveTheirWireForm) {
    protocol::Mutation m{MutationKind::Merge, *protocol::Path::Parse("users/u"), {{"a", 1}}, 5};
    auto back =
        std::get<protocol::Mutation>(protocol::MutationFromJson(protocol::MutationToJson(m)));
    EXPECT_EQ(back.path, m.path);
    EXPECT_EQ(back.fields, m.fields);
    EXPECT_EQ(back.ifVersion, 5);
    protocol::Query q{*protocol::Path::Parse("users"), "Name", "A", {{"Name", true}}, 10};
    auto qb = std::get<protocol::Query>(protocol::QueryFromJson(protocol::QueryToJson(q)));
    EXPECT_EQ(qb.whereField, "Name");
    EXPECT_EQ(qb.orderBy[0].descending, true);
    EXPECT_EQ(qb.limit, 10);
    // The path is valid, so the unknown op is the only thing left to refuse.
    EXPECT_EQ(
        std::get<protocol::Error>(protocol::MutationFromJson({{"op", "zap"}, {"path", "users/u"}}))
            .code,
        "invalid_argument");
    // Two segments name a document, and a query needs a collection.
    EXPECT_EQ(std::get<protocol::Error>(protocol::QueryFromJson({{"path", "users/u"}})).code,
              "invalid_path");
}

}  // namespace

namespace {

struct Utf8Case {
    std::string text;
    bool valid;
};

TEST(Utf8Test, WellFormedUtf8IsToldFromEverythingElse) {
    // The valid multi-byte row holds characters of two, three and four bytes. The invalid ones
    // cover a byte that never occurs in UTF-8, a lead byte without its continuation, overlong
    // forms of two and three bytes, a surrogate, a code point above U+10FFFF, a lone continuation
    // byte and a character cut off at the end of the text.
    const Utf8Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2", true},
        {"\xff", false},
        {"\xc3", false},
        {"\xc0\x80", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\x80", false},
        {"a\xe2\x82", false},
    };
    for (const auto& c : cases) EXPECT_EQ(protocol::IsValidUtf8(c.text), c.valid) << c.text;
}

// The limit counts bytes, not characters: two letters and a three-byte sign make 5. Limits of 3
// and 4 fall inside the sign, so the cut moves back to 2. A limit beyond the end returns the whole
// text.
TEST(Utf8Test, APrefixIsCutBeforeACharacterNeverInsideOne) {
    std::string text = "ab\xe2\x82\xac";  // "ab€"
    EXPECT_EQ(protocol::Utf8Prefix(text, 10), text);
    EXPECT_EQ(protocol::Utf8Prefix(text, 5), text);
    EXPECT_EQ(protocol::Utf8Prefix(text, 4), "ab");
    EXPECT_EQ(protocol::Utf8Prefix(text, 3), "ab");
    EXPECT_EQ(protocol::Utf8Prefix(text, 2), "ab");
    EXPECT_EQ(protocol::Utf8Prefix(text, 0), "");
}

// The first number is 2^64 - 1, which parses as an unsigned integer but has no signed 64-bit form.
TEST(TimestampTest, ATimeBeyondSixtyFourSignedBitsIsNoTimestamp) {
    auto huge = protocol::Value::parse(R"({"t": {"$time": 18446744073709551615}})");
    EXPECT_FALSE(protocol::IsTimestamp(huge["t"]));
    // Not being a timestamp, the object is left with a reserved key and cannot be stored either.
    EXPECT_TRUE(protocol::ValidateFields(huge).has_value());
    // 2^63 - 1 is the last value that fits, so it is read back exactly and may be stored.
    auto largest = protocol::Value::parse(R"({"t": {"$time": 9223372036854775807}})");
    EXPECT_EQ(protocol::TimestampMicros(largest["t"]), INT64_MAX);
    EXPECT_FALSE(protocol::ValidateFields(largest).has_value());
}

}  // namespace
