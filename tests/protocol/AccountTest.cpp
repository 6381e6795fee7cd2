// The account rules a sign-up form and the service share.
#include "protocol/Account.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AccountRules, HandlesAreLowerCasedAndNamesTrimmed) {
    EXPECT_EQ(protocol::CleanHandle("Ann.Lee_2-x"), "ann.lee_2-x");
    // One handle for each kind of refusal: too short, spaces, a slash, dots alone, a percent sign
    // and a letter outside ASCII.
    for (const char* bad : {"ab", "a b c", "ann/lee", "..", "ann%", "zoë"})
        EXPECT_FALSE(protocol::CleanHandle(bad)) << bad;
    EXPECT_FALSE(protocol::CleanHandle(std::string(33, 'a')));
    EXPECT_EQ(protocol::CleanDisplayName("\t Ann Lee  "), "Ann Lee");
    for (const char* bad : {"", "   ", "a\nb", "\xff"})
        EXPECT_FALSE(protocol::CleanDisplayName(bad));
    // The limit is inclusive: 64 bytes pass and 65 do not.
    EXPECT_TRUE(protocol::CleanDisplayName(std::string(64, 'n')));
    EXPECT_FALSE(protocol::CleanDisplayName(std::string(65, 'n')));
    // The sense is reversed here: a result means refusal. So 7 and 129 characters give one, and 8
    // gives none.
    EXPECT_TRUE(protocol::CheckPassword("1234567"));
    EXPECT_FALSE(protocol::CheckPassword("12345678"));
    EXPECT_TRUE(protocol::CheckPassword(std::string(129, 'p')));
}

}  // namespace
