// Path parsing: canonical forms, refusals and the document/collection distinction.
#include "protocol/Path.hpp"

#include <gtest/gtest.h>

#include "protocol/Limits.hpp"

namespace {

using protocol::Path;

struct PathCase {
    std::string text;
    std::optional<std::string> canonical;  ///< none: refused
    bool document = false;
};

// Lets GoogleTest name a failing row by its path text instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << '"' << c.text << '"';
}

class PathParsing : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathParsing, GivesTheCanonicalPathOrRefuses) {
    const auto& c = GetParam();
    std::string why;
    auto path = Path::Parse(c.text, &why);
    // An ASSERT, because the lines below dereference both optionals and need them to agree on
    // whether there is a path.
    ASSERT_EQ(path.has_value(), c.canonical.has_value()) << why;
    if (!path) {
        // A refusal must also fill in the reason, not just return nothing.
        EXPECT_FALSE(why.empty());
        return;
    }
    EXPECT_EQ(path->String(), *c.canonical);
    EXPECT_EQ(path->IsDocument(), c.document);
}

// An even number of segments names a document, an odd number a collection. Extra slashes are
// dropped before counting, so "/users//u1///" has two segments. Sixteen segments (a to p) pass and
// seventeen do not. "." and ".." are refused only as whole segments, which is why "..x" passes.
// The row with a zero byte gives its length, 9, because the literal would otherwise end at that
// byte.
INSTANTIATE_TEST_SUITE_P(
    Table, PathParsing,
    ::testing::Values(
        PathCase{"users", "users", false}, PathCase{"users/u1", "users/u1", true},
        PathCase{"users/u1/", "users/u1", true}, PathCase{"/users//u1///", "users/u1", true},
        PathCase{"allPlayRooms/r/red/playData/", "allPlayRooms/r/red/playData", true},
        PathCase{"users/u1/myRooms", "users/u1/myRooms", false}, PathCase{"", std::nullopt},
        PathCase{"///", std::nullopt}, PathCase{"users/..", std::nullopt},
        PathCase{"./users", std::nullopt}, PathCase{"users/a\\b", std::nullopt},
        PathCase{std::string("users/a\nb"), std::nullopt},
        PathCase{std::string("users/a\0b", 9), std::nullopt},
        PathCase{"users/" + std::string(300, 'x'), std::nullopt},
        PathCase{"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p", true},
        PathCase{"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", std::nullopt},
        PathCase{std::string(protocol::kMaxPathBytes + 1, 'a'), std::nullopt},
        PathCase{"users/..x", "users/..x", true}));

// Each `Parent()` drops one segment, so the kind alternates: the document of four segments lies in
// a collection of three, which lies under a document of two.
TEST(Path, ParentChildAndIdWalkTheTree) {
    auto doc = *Path::Parse("users/u1/myRooms/r1");
    EXPECT_EQ(doc.Id(), "r1");
    EXPECT_EQ(doc.Parent().String(), "users/u1/myRooms");
    EXPECT_EQ(doc.Parent().Parent().String(), "users/u1");
    EXPECT_EQ(doc.Parent().Child("r2").String(), "users/u1/myRooms/r2");
    // Equality is that of the canonical form, so a trailing slash makes no difference.
    EXPECT_EQ(*Path::Parse("users/u1/"), *Path::Parse("users/u1"));
}

}  // namespace
