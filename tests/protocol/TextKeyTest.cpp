// Names as searches compare them, and the characters a name may not hold.
#include "protocol/TextKey.hpp"

#include <gtest/gtest.h>

#include "protocol/Account.hpp"
#include "protocol/UserRecord.hpp"
#include "support/HiddenCharacters.hpp"

namespace {

using testsupport::kByteOrderMark;
using testsupport::kFirstStrongIsolate;
using testsupport::kLineSeparator;
using testsupport::kRightToLeftOverride;
using testsupport::kSoftHyphen;
using testsupport::kWordJoiner;
using testsupport::kZeroWidthJoiner;
using testsupport::kZeroWidthSpace;

// Two names match in a search when their keys are equal, so each row pins one kind of folding. A
// key can be longer than its name, as "Straße" becomes "strasse". "İlker" must not keep the
// combining dot that plain Unicode lower-casing leaves after the i. Ł has no decomposition into L
// and an accent, so it is lower-cased and keeps its stroke.
TEST(SearchKeys, IgnoreCaseAccentsWidthAndSpacing) {
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"bob", "bob"},
        {"Bob", "bob"},
        {"BOB", "bob"},
        {"Émile Zola", "emile zola"},
        {"émile", "emile"},
        {"Ångström", "angstrom"},
        {"Straße", "strasse"},
        {"İlker", "ilker"},
        {"Zoë", "zoe"},
        {"Ｂｏｂ", "bob"},  // full-width letters
        {"ﬁona", "fiona"},  // a ligature
        {"  Anna   Maria ", "anna maria"},
        {"Σοφία", "σοφια"},
        {"Łukasz", "łukasz"},  // a letter of its own, not one with an accent
        {"", ""},
    };
    // The last row fixes the edge case: an empty name has an empty key and is not an error.
    for (const auto& c : cases) EXPECT_EQ(protocol::SearchKey(c.name), c.key) << c.name;
}

// Hidden characters would let two different names look alike or reorder the text around them, so
// they are refused wherever they stand in the name. Accents, other scripts and emoji stay allowed,
// so the rule is not a limit to ASCII.
TEST(DisplayNames, RefuseControlZeroWidthAndDirectionCharacters) {
    const struct {
        const char* what;
        // A std::string, because some rows are joined from the hidden-character constants at run
        // time.
        std::string name;
        bool accepted;
    } cases[] = {
        {"plain", "Bob", true},
        {"accented", "Émile", true},
        {"another script", "Σοφία", true},
        {"an emoji", "Bob \xF0\x9F\x8E\xB2", true},
        {"a new line", "Bo\nb", false},
        {"an escape", "Bob\x1b[31m", false},
        {"a delete", "Bob\x7f", false},
        {"a C1 control", "Bob\xC2\x85", false},
        {"a zero-width space", "Bo" + kZeroWidthSpace + "b", false},
        {"a zero-width joiner", "Bo" + kZeroWidthJoiner + "b", false},
        {"a zero-width no-break space", kByteOrderMark + "Bob", false},
        {"a word joiner", "Bo" + kWordJoiner + "b", false},
        {"a right-to-left override", kRightToLeftOverride + "boB", false},
        {"a left-to-right mark", "Bob\xE2\x80\x8E", false},
        {"a first-strong isolate", kFirstStrongIsolate + "Bob", false},
        {"an Arabic letter mark", "Bob\xD8\x9C", false},
        {"a line separator", "Bo" + kLineSeparator + "b", false},
        {"a soft hyphen", "Bo" + kSoftHyphen + "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(protocol::CleanDisplayName(c.name).has_value(), c.accepted);
        if (c.accepted) continue;
        // The check itself gives just an empty optional; the reason is worked out separately from
        // the same name.
        const auto refusal = protocol::BadDisplayName(c.name);
        EXPECT_EQ(refusal.code, "invalid_argument");
        EXPECT_EQ(refusal.message,
                  "a name may not hold control, zero-width or text-direction characters");
    }
    // All 65 characters are printable, so the length is the one rule broken, and the message
    // differs from the one for hidden characters.
    EXPECT_EQ(protocol::BadDisplayName(std::string(65, 'n')).message,
              "a name of 1 to 64 printable characters");
}

// The name key and the handle live in the user's record but are written by the server's side
// alone. A write is first checked as the user sent it, and the kept fields are added afterwards.
TEST(UserRecordWrites, KeepTheNameKeyAndHandleAndRefuseEitherFromTheUser) {
    using protocol::Mutation;
    using protocol::MutationKind;
    const auto path = *protocol::Path::Parse("users/u1");
    Mutation m{MutationKind::Merge, path, {{"Name", "Émile"}, {"LastActive", 1}}, std::nullopt};
    // An empty result means that the write is allowed.
    EXPECT_FALSE(protocol::CheckUserRecordWrite(m));
    // Has to come after the check: it adds the very fields that the check refuses from a user. The
    // key is derived from the new name, "Émile" giving "emile", so the two change together.
    protocol::AddKeptUserFields(m, "emile.z");
    EXPECT_EQ(
        m.fields,
        (protocol::Value{
            {"Name", "Émile"}, {"LastActive", 1}, {"NameKey", "emile"}, {"Handle", "emile.z"}}));
    // Each field is tried alone, so one refusal cannot hide a gap in the other.
    for (const char* kept : {"NameKey", "Handle"}) {
        Mutation posing{MutationKind::Merge, path, {{kept, "bob"}}, std::nullopt};
        auto refused = protocol::CheckUserRecordWrite(posing);
        ASSERT_TRUE(refused) << kept;
        EXPECT_EQ(refused->code, "permission_denied");
    }
    // Name is a field the user may write, so here the value is at fault and the code is
    // invalid_argument, not permission_denied.
    Mutation hidden{
        MutationKind::Set, path, {{"Name", "Bo" + kZeroWidthSpace + "b"}}, std::nullopt};
    ASSERT_TRUE(protocol::CheckUserRecordWrite(hidden));
    EXPECT_EQ(protocol::CheckUserRecordWrite(hidden)->code, "invalid_argument");
    // The path lies below the user record, and Handle has no special meaning there, so the same
    // field name passes.
    Mutation entry{MutationKind::Set,
                   *protocol::Path::Parse("users/u1/myRooms/r1"),
                   {{"Handle", "x"}},
                   std::nullopt};
    EXPECT_FALSE(protocol::CheckUserRecordWrite(entry)) << "room entries are the user's own";
}

}  // namespace
