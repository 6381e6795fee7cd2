// The friend search against real quartet-servers (SQLite, and two instances on one
// PostgreSQL): names found whatever their case and accents, more than a page of them, each
// with its handle; invitations by handle; and the names the service refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "OnlineDevices.hpp"
#include "engine/Log.hpp"
#include "game/online/Friends.hpp"
#include "protocol/TextKey.hpp"
#include "support/HiddenCharacters.hpp"

namespace {

using testsupport::kByteOrderMark;
using testsupport::kRightToLeftOverride;
using testsupport::kZeroWidthSpace;

using game::online::FoundUser;
using game::online::FoundUsers;
using onlinetest::Device;
using onlinetest::Service;

// Accounts are registered through one device and searched for through another, which talks to the
// service's second port, so with two instances a name written through one must be found through
// the other. The suite runs once per store and starts a service for each test. Register, Search
// and Handles turn callback answers into plain values by running the device until they arrive. The
// last test needs no service: it checks the filter that decides which rows stay for a keyword.
constexpr const char* kPassword = "correct horse";

class FriendSearch : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        engine::Logger::SetStderrLevel(engine::LogLevel::Off);
        // The limits are passed as 0 because the first test alone signs up 28 accounts in a row,
        // which a rate limit could refuse.
        service = std::make_unique<Service>(
            GetParam(), "quartet_friend_search",
            std::vector<std::string>{"--rate-sign-ups", "0", "--rate-sign-ups-hourly", "0",
                                     "--rate-log-ins", "0", "--rate-reads", "0",
                                     "--rate-reads-per-address", "0"});
        // This comes before the devices are made, since they need the ports of a service that is
        // really there.
        if (!service->Available()) GTEST_SKIP() << "QUARTET_TEST_PG_URL is not set";
        registrar = std::make_unique<Device>(service->instances.PortA());
        searcher = std::make_unique<Device>(service->instances.PortB());
        // Only the searcher signs in here. The registrar gets its account from Register.
        searcher->SignIn();
    }

    // Signs `device` up as `handle` named `name`, signs in with the account and writes the
    // user record as the sign-in scene does; the account's uid.
    static std::string Register(Device& device, const std::string& handle,
                                const std::string& name) {
        // The sign-up yields a token, the token is exchanged for a user, and only then can the
        // record be written under the user's uid. Failures throw because gtest's fatal assertions
        // cannot be used in a function that returns a value.
        std::optional<services::Result<services::AccessToken>> token;
        device.game().services.social->SignUp(handle, name, kPassword, [&](auto r) { token = r; });
        if (!device.RunUntil([&] { return token.has_value(); }) || !token->Ok())
            throw std::runtime_error("sign-up of " + handle + " failed");
        std::optional<services::Result<services::AuthUser>> user;
        device.game().services.auth->SignInWithSocialToken(token->value.tokenString,
                                                           [&](auto r) { user = r; });
        if (!device.RunUntil([&] { return user.has_value(); }) || !user->Ok())
            throw std::runtime_error("sign-in of " + handle + " failed");
        // A later call replaces this user, so a device acts as the account it registered last.
        device.game().authentication.user = user->value;
        const auto now = protocol::ServerTimestamp();
        // No handle or search key is written here: the service adds both to the record itself, and
        // refuses them from a client.
        device.Merge("users/" + user->value.uid, {{"CreatedOn", now},
                                                  {"LastActive", now},
                                                  {"FacebookId", token->value.userId},
                                                  {"Name", name}});
        return user->value.uid;
    }

    FoundUsers Search(const std::string& word) {
        // The outer optional says that an answer came. FoundUsers can be empty in its own right,
        // so callers check it before they read the list.
        std::optional<FoundUsers> found;
        game::online::GetFacebookUsers(searcher->game(), word, [&](FoundUsers u) { found = u; });
        if (!searcher->RunUntil([&] { return found.has_value(); }))
            throw std::runtime_error("no answer to the search for " + word);
        return *found;
    }

    static std::vector<std::string> Handles(const std::vector<FoundUser>& users) {
        std::vector<std::string> handles;
        for (const auto& user : users) handles.push_back(user.handle.value_or("(none)"));
        return handles;
    }

    std::unique_ptr<Service> service;
    std::unique_ptr<Device> registrar, searcher;
};

TEST_P(FriendSearch, NamesAreFoundByTheirBeginningWhateverTheirCaseAndAccents) {
    for (const auto& [handle, name] :
         std::vector<std::pair<std::string, std::string>>{{"bob", "bob"},
                                                          {"bob.smith", "Bob"},
                                                          {"bobby.b", "Bob"},
                                                          {"emile", "Émile Zola"},
                                                          {"zoe.k", "ZOË"},
                                                          {"carla", "Carla"}})
        Register(*registrar, handle, name);
    // More names after "Bob" than one answer holds: the lower-case "bob" must not vanish.
    for (int i = 0; i < 22; ++i) {
        // Numbers 10 to 31 all have two digits, so their text order is their number order and
        // filler10 comes first.
        std::string n = std::to_string(10 + i);
        Register(*registrar, "filler" + n, "Bob " + n);
    }
    // A plain word must match the beginning of the name once case, accents and spare spaces are
    // set aside: "EMILE z" finds "Émile Zola", but "zola" finds nobody. A leading @ searches the
    // beginnings of handles instead.
    const struct {
        const char* word;
        std::vector<std::string> firstHandles;  // in order; "*" for any
        // One answer holds at most 20 users. "bob" fits 25 names, the three plain ones and 22
        // fillers, and is cut to 20; "@fill" fits 22 handles and is cut as well.
        std::size_t count;
    } cases[] = {
        {"bob", {"*", "*", "*", "filler10"}, 20},
        {"BOB", {"*", "*", "*", "filler10"}, 20},
        {"émile", {"emile"}, 1},
        {"EMILE z", {"emile"}, 1},
        {"emile  zola ", {"emile"}, 1},
        {"zola", {}, 0},
        {"zoe", {"zoe.k"}, 1},
        {"Zoë", {"zoe.k"}, 1},
        {"car", {"carla"}, 1},
        {"xavier", {}, 0},
        {"@bob", {"bob", "bob.smith", "bobby.b"}, 3},
        {"@BOB.S", {"bob.smith"}, 1},
        {"@fill", {"filler10"}, 20},
        {"@nobody", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const FoundUsers found = Search(c.word);
        ASSERT_TRUE(found);
        const auto handles = Handles(*found);
        // Fatal, because the loop below indexes the handles by position; no expected list is
        // longer than its count.
        ASSERT_EQ(found->size(), c.count) << testing::PrintToString(handles);
        for (std::size_t i = 0; i < c.firstHandles.size(); ++i)
            if (c.firstHandles[i] != "*") {
                EXPECT_EQ(handles[i], c.firstHandles[i]) << i;
            }
    }
    // The three named bob come first, each told apart by its handle.
    const FoundUsers bobs = Search("Bob");
    ASSERT_TRUE(bobs && bobs->size() >= 3);
    const auto bobHandles = Handles(*bobs);
    std::vector<std::string> first(bobHandles.begin(), bobHandles.begin() + 3);
    // The three share one search key and their order among themselves is not fixed, so they are
    // sorted before the comparison.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"bob", "bob.smith", "bobby.b"}));
    // A filler's key would be longer, such as "bob 10", so equality shows that none slipped in
    // among the first three.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(protocol::SearchKey(*(*bobs)[i].info.Name), "bob");
}

TEST_P(FriendSearch, AnInvitationByHandleFindsThatAccountAndNoOtherOfTheSameName) {
    const std::string bob = Register(*registrar, "bob", "Bob");
    const std::string smith = Register(*registrar, "bob.smith", "Bob");
    // A third account of the same name makes sure that a lookup by name could not pass for a
    // lookup by handle.
    Register(*registrar, "bobby", "Bob");
    // A guest may call itself Bob too, but has no handle to be invited by.
    auto guest = std::make_unique<Device>(service->instances.PortA());
    const std::string guestUid = guest->SignIn();
    // The guest writes its record without a sign-up, which is why no handle belongs to it.
    guest->Merge("users/" + guestUid, {{"Name", "Bob"}, {"FacebookId", "1"}});
    // The handle must match as a whole, apart from case and a leading @. "bob.s" and "bo" only
    // begin a handle, so they find nobody here, although the search would accept such beginnings.
    const struct {
        const char* handle;
        std::optional<std::string> uid;
    } cases[] = {
        {"bob", bob},  {"BOB", bob}, {"@bob", bob},  {"bob.smith", smith},
        {"bob.s", {}}, {"bo", {}},   {"nobody", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        // The outer optional marks that the answer has come, the inner one whether an account was
        // found.
        std::optional<std::optional<FoundUser>> found;
        game::online::GetUserByHandle(searcher->game(), c.handle,
                                      [&](std::optional<FoundUser> u) { found = u; });
        ASSERT_TRUE(searcher->RunUntil([&] { return found.has_value(); }));
        ASSERT_EQ(found->has_value(), c.uid.has_value());
        if (c.uid) {
            EXPECT_EQ((*found)->info.Uid, c.uid);
        }
    }
    const FoundUsers named = Search("bob");
    ASSERT_TRUE(named);
    // Three registered accounts and the guest share the name.
    EXPECT_EQ(named->size(), 4u);
    const auto namedHandles = Handles(*named);
    EXPECT_EQ(std::count(namedHandles.begin(), namedHandles.end(), "(none)"), 1)
        << "the guest shows without a handle";
}

TEST_P(FriendSearch, TheServiceRefusesHiddenCharactersInNamesAndKeepsTheSearchFields) {
    const std::string uid = Register(*registrar, "ann", "Ann");
    const std::string hidden =
        "a name may not hold control, zero-width or text-direction characters";
    // The cases write to one record in turn. Only the last is accepted, so the record must
    // afterwards hold that name and nothing from the refused writes.
    const struct {
        const char* what;
        protocol::Value fields;
        // No code means that the write must succeed; no message means that only the code is
        // compared. Bad values give invalid_argument, and fields the service keeps for itself give
        // permission_denied.
        std::optional<std::string> code, message;
    } cases[] = {
        {"a zero-width space",
         {{"Name", "Bo" + kZeroWidthSpace + "b"}},
         "invalid_argument",
         hidden},
        {"a right-to-left override",
         {{"Name", kRightToLeftOverride + "boB"}},
         "invalid_argument",
         hidden},
        {"a direction mark", {{"Name", "Bob\xE2\x80\x8F"}}, "invalid_argument", hidden},
        {"a control character", {{"Name", "Bob\x1b[0m"}}, "invalid_argument", hidden},
        {"a byte-order mark", {{"Name", kByteOrderMark + "Bob"}}, "invalid_argument", hidden},
        {"padding", {{"Name", " Bob"}}, "invalid_argument", {}},
        {"a name too long",
         {{"Name", std::string(65, 'n')}},
         "invalid_argument",
         "a name of 1 to 64 printable characters"},
        {"a number", {{"Name", 7}}, "invalid_argument", "\"Name\" must be a string"},
        {"a search key of its own", {{"NameKey", "bob"}}, "permission_denied", {}},
        {"a handle of its own", {{"Handle", "bob"}}, "permission_denied", {}},
        {"a clean new name", {{"Name", "Änne"}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A Status is empty on success, so the outer optional is needed to tell "no answer yet"
        // from "written".
        std::optional<services::Status> written;
        registrar->db().Merge("users/" + uid, c.fields, [&](auto s) { written = s; });
        ASSERT_TRUE(registrar->RunUntil([&] { return written.has_value(); }));
        ASSERT_EQ(written->has_value(), c.code.has_value());
        // An accepted write carries no error to look into.
        if (!c.code) continue;
        EXPECT_EQ((*written)->code, *c.code);
        if (c.message) {
            EXPECT_EQ((*written)->message, *c.message);
        }
    }
    const auto record = registrar->Read("users/" + uid);
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["Name"], "Änne");
    // The client sent only the name. The service derived this key from it, with the case and the
    // accent folded away.
    EXPECT_EQ((*record)["NameKey"], "anne");
    EXPECT_EQ((*record)["Handle"], "ann");
    // A whole new record keeps the handle, and a sign-up gets the same refusal.
    std::optional<services::Status> set;
    // Set replaces the record, yet the handle must survive although these fields leave it out.
    registrar->db().Set("users/" + uid, {{"Name", "Ann B"}}, [&](auto s) { set = s; });
    ASSERT_TRUE(registrar->RunUntil([&] { return set.has_value(); }));
    ASSERT_FALSE(*set);
    EXPECT_EQ((*registrar->Read("users/" + uid))["Handle"], "ann");
    std::optional<services::Result<services::AccessToken>> refused;
    registrar->game().services.social->SignUp("posing", kRightToLeftOverride + "boB", kPassword,
                                              [&](auto r) { refused = r; });
    ASSERT_TRUE(registrar->RunUntil([&] { return refused.has_value(); }));
    ASSERT_FALSE(refused->Ok());
    EXPECT_EQ(refused->error->message, hidden);
}

// Unlike the service's search, this filter accepts the keyword anywhere in the name, so "ZOLA"
// keeps "Émile Zola". After an @ the handle must begin with the rest: "@obby" does not fit
// "bobby.b". Accents are folded for names but not for handles, so "zoë" would fit the name while
// "@zoë" misses "zoe.k". An empty keyword keeps the row.
TEST(FriendRows, StayWhenTheNameHoldsTheKeywordOrTheHandleBeginsWithIt) {
    const auto user = [](const char* name, std::optional<std::string> handle) {
        return FoundUser{{std::nullopt, "u", "1", name}, std::move(handle)};
    };
    const struct {
        FoundUser user;
        const char* keyword;
        bool stays;
    } cases[] = {
        {user("Émile Zola", "emile"), "emile", true}, {user("Émile Zola", "emile"), "ZOLA", true},
        {user("Émile Zola", "emile"), "zolo", false}, {user("Émile Zola", "emile"), "", true},
        {user("Bob", "bobby.b"), "@bob", true},       {user("Bob", "bobby.b"), "@BOBBY.", true},
        {user("Bob", "bobby.b"), "@obby", false},     {user("Bob", std::nullopt), "@bob", false},
        {user("Zoë", "zoe.k"), "zoe", true},          {user("Zoë", "zoe.k"), "@zoë", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(*c.user.info.Name) + " / " + c.keyword);
        EXPECT_EQ(game::online::MatchesSearch(c.user, c.keyword), c.stays);
    }
}

// The value selects the store and also ends the test's name, where gtest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stores, FriendSearch, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
