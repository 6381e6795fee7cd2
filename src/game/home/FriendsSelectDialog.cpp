/*
 * Searches for users and shows the result as rows that can be ticked. Awake asks for the
 * unfiltered list; after that FixedUpdate watches the search field and calls GetFriends once
 * typing has paused. The answer is stored in the game-wide dialog state, from which SetFriendBars
 * rebuilds the rows and LayOutRows stacks them. Answers may come after the window is gone, so the
 * callbacks hold a Ref and test it first.
 */
#include "game/home/FriendsSelectDialog.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/home/FriendBar.hpp"
#include "game/online/Friends.hpp"

namespace quartet {
namespace {

constexpr std::int64_t kTypingDelayMs = 1000;
// Rows stand one under the other from the top of the list.
constexpr float kFirstRowY = 250;
constexpr float kRowHeight = 110;

}  // namespace

std::string FriendsSelectDialog::FirstCharToUpper(const std::string& value) {
    std::istringstream words(value);
    std::string word, out;
    while (words >> word) {
        // The cast matters: toupper is undefined for negative char values, which bytes outside
        // ASCII can be. Only the first byte changes; the rest of the word stays as typed.
        word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

void FriendsSelectDialog::Awake() {
    engine::Ref<FriendsSelectDialog> self = this;
    GetFriends("", [self] {
        if (self) self->SetFriendBars("");
    });
}

void FriendsSelectDialog::FixedUpdate() {
    auto& dialog = game().friendsSelectDialog;
    if (namesText) {
        std::string names;
        for (const auto& [id, info] : dialog.checkedUsers)
            names += (names.empty() ? "" : ", ") + info.Name.value_or("");
        namesText->text = names;
    }
    const std::string text = searchInput ? searchInput->text() : std::string();
    const std::int64_t now = runtime().time().TickCount();
    // An unset searchWord differs even from an empty text, so the very first step arms the timer
    // too.
    if (searchWord != text) {
        // At least 1, because 0 means that no search is due.
        typingTimer = std::max<std::int64_t>(now, 1);
        searchWord = text;
    }
    if (typingTimer == 0 || now - typingTimer <= kTypingDelayMs) return;
    typingTimer = 0;
    engine::Ref<FriendsSelectDialog> self = this;
    GetFriends(*searchWord, [self] {
        // Filters by the text as it stands when the answer arrives, which may be newer than the
        // word that was sent.
        if (self) self->SetFriendBars(self->searchWord.value_or(""));
    });
}

void FriendsSelectDialog::GetFriends(const std::string& word, std::function<void()> CallBack) {
    engine::Ref<FriendsSelectDialog> self = this;
    game::online::GetFacebookUsers(
        game(), FirstCharToUpper(word),
        [self, CallBack = std::move(CallBack)](game::online::FoundUsers users) {
            if (!self) return;
            // Hidden before the result is checked, so a failed search does not leave it showing.
            if (self->loading) self->loading->SetActive(false);
            // A failed search keeps the rows of the last one (the reason is logged).
            if (!users) return;
            self->game().friendsSelectDialog.friends = std::move(*users);
            if (CallBack) CallBack();
        });
}

void FriendsSelectDialog::SetFriendBars(const std::string& keyword) {
    if (!friendsParent || !friendBar) return;
    const auto& checked = game().friendsSelectDialog.checkedUsers;
    for (auto& row : friendsParent->children()) {
        auto* bar = row->GetComponent<FriendBar>();
        const bool selected = bar && checked.Contains(bar->playerInfo.FacebookId.value_or(""));
        // Selected rows are only hidden, which keeps their tick and picture. The loop below shows
        // them again if the new result holds their user; otherwise they stay hidden but selected.
        if (selected)
            row->SetActive(false);
        else
            row->Destroy();
    }
    for (const auto& user : game().friendsSelectDialog.friends) {
        if (!game::online::MatchesSearch(user, keyword)) continue;
        const std::string id = user.info.FacebookId.value_or("");
        if (checked.Contains(id)) {
            // Finds the kept row by its name, which was set to the user's id when the row was
            // made.
            for (auto& row : friendsParent->children())
                if (row->name() == id) row->SetActive(true);
            continue;
        }
        engine::Object& row = engine::Instantiate(*friendBar, friendsParent.get());
        row.SetActive(true);
        row.SetName(id);
        row.SetLocalScale({1, 1, 0});
        if (auto* bar = row.GetComponent<FriendBar>()) bar->SetData(user);
    }
    LayOutRows();
}

void FriendsSelectDialog::LayOutRows() {
    float y = kFirstRowY;
    for (auto& row : friendsParent->children()) {
        // Destroyed rows can still be among the children here and would leave gaps. The visible
        // ones land at y 250, 140, 30 and so on.
        if (row->destroyPending() || !row->activeSelf()) continue;
        row->SetLocalPosition({0, y, 0});
        y -= kRowHeight;
    }
}

}  // namespace quartet
