/*
 * Searches users by name or handle, accepts invitations and waits for profile pictures.
 * HandleSearched decides for both the service query and the local filter whether a text means a
 * handle, so the two agree on the kind of search. Database results come back through callbacks
 * that use the GameState by reference, so it has to outlive a running request.
 */
#include "game/online/Friends.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/online/records/DocumentFields.hpp"
#include "game/online/records/OnlineController.hpp"
#include "protocol/TextKey.hpp"
#include "protocol/UserRecord.hpp"

namespace game::online {
namespace {

constexpr int kSearchLimit = 20;
constexpr char kHandleMark = '@';
// How often a waiting picture is looked for in the cache (a lookup, not a download).
constexpr double kPhotoPollSeconds = 1;

// Both searches are prefix searches ordered by the field they match; only the field and the form
// of the search text differ.
protocol::Query UserSearch(const std::string& searchWord) {
    protocol::Query query;
    query.collection = *protocol::Path::Parse("users");
    query.where = protocol::Where::StartsWith;
    if (auto handle = HandleSearched(searchWord)) {
        query.whereField = protocol::kHandleField;
        query.whereValue = *handle;
        query.orderBy = {{protocol::kHandleField, false}};
    } else {
        query.whereField = protocol::kNameKeyField;
        // The typed word goes through the same SearchKey that MatchesSearch applies to names, so
        // the service is asked for the folded form and not the text as typed.
        query.whereValue = protocol::SearchKey(searchWord);
        // The second key puts users with equal names in a fixed order.
        query.orderBy = {{protocol::kNameKeyField, false}, {"FacebookId", false}};
    }
    query.limit = kSearchLimit;
    return query;
}

}  // namespace

std::optional<std::string> HandleSearched(const std::string& searchWord) {
    // Spaces around the text are ignored: in "  @Anna " the mark is found at 2, the rest is "Anna
    // ", and the result is "anna". A lone "@" gives an empty handle, not none, so it still counts
    // as a handle search.
    const auto start = searchWord.find_first_not_of(' ');
    if (start == std::string::npos || searchWord[start] != kHandleMark) return std::nullopt;
    std::string handle = searchWord.substr(start + 1);
    handle.erase(handle.find_last_not_of(' ') + 1);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(handle.begin(), handle.end(), handle.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return handle;
}

bool MatchesSearch(const FoundUser& user, const std::string& keyword) {
    if (auto handle = HandleSearched(keyword))
        return user.handle && user.handle->starts_with(*handle);
    // The keyword may stand anywhere in the name here, while the service query matches only its
    // beginning.
    return protocol::SearchKey(user.info.Name.value_or("")).find(protocol::SearchKey(keyword)) !=
           std::string::npos;
}

void GetFacebookUsers(quartet::GameState& game, const std::string& searchWord,
                      std::function<void(FoundUsers)> CallBack) {
    auto& database = game.onlineController.database;
    if (!database) {
        engine::LogError("Facebook users received: not connected");
        return CallBack(std::nullopt);
    }
    database->RunQuery(UserSearch(searchWord), [&game, CallBack = std::move(CallBack)](
                                                   services::Result<services::QuerySnapshot> r) {
        engine::Log("Facebook users received: " + (r.Ok() ? std::string() : r.error->message));
        // None means the search failed; a search without hits passes an empty list instead.
        if (!r.Ok()) return CallBack(std::nullopt);
        engine::Log("Facebook users received: " + std::to_string(r.value.documents.size()));
        const auto& me = game.authentication.user;
        std::vector<FoundUser> users;
        for (const auto& doc : r.value.documents) {
            // The player is removed after the limit has been applied, so a full answer of 20 can
            // leave 19 users.
            if (!doc.Exists() || (me && doc.id == me->uid)) continue;
            users.push_back(
                FoundUser{PlayerInfo{std::nullopt, doc.id, ReadString(doc.data, "FacebookId"),
                                     ReadString(doc.data, "Name")},
                          ReadString(doc.data, protocol::kHandleField)});
        }
        CallBack(std::move(users));
    });
}

void GetUserByHandle(quartet::GameState& game, const std::string& handle,
                     std::function<void(std::optional<FoundUser>)> CallBack) {
    // Without the mark the text would be searched as a name. The exact handle sorts before longer
    // ones that begin with it, "ann" before "anna", so the limit cannot cut it off.
    const std::string search = handle.starts_with(kHandleMark) ? handle : kHandleMark + handle;
    GetFacebookUsers(
        game, search,
        [wanted = HandleSearched(search), CallBack = std::move(CallBack)](FoundUsers users) {
            // The search gives every handle that begins so; ours sorts first.
            if (users)
                for (auto& user : *users)
                    if (user.handle == wanted) return CallBack(std::move(user));
            // Reached both when the search failed and when no handle is equal; the caller cannot
            // tell them apart.
            CallBack(std::nullopt);
        });
}

void SetChallengeAccepted(quartet::GameState& game, const std::string& roomId) {
    auto& online = game.onlineController;
    const auto& user = game.authentication.user;
    if (!online.database || !user) return;
    online.database->Set(
        "users/" + user->uid + "/myRooms/" + roomId,
        {{"Timestamp", OnlineController::GetCurrentTimestamp()}},
        [&online, roomId](services::Status status) {
            if (status) engine::LogError("SetChallengeAccepted failed: " + status->message);
            auto& list = online.challenges;
            if (auto it = std::find(list.begin(), list.end(), roomId); it != list.end())
                list.erase(it);
        });
}

// The id and the callback are taken by value because the sequence outlives the call that starts
// it; the runtime is held by reference and must last as long as the sequence.
engine::Sequence AwaitPhoto(engine::Runtime& runtime, std::string id,
                            std::function<void(PhotoCache::Picture)> show) {
    if (id.empty()) co_return;
    auto& game = quartet::GameState::Of(runtime);
    auto& photos = game.onlineController.playerPhotos;
    const engine::Time& time = runtime.time();
    while (true) {
        // Asking comes before waiting, so a picture already in the cache is shown without the
        // one-second delay.
        if (auto picture = photos.Get(game.services.social.get(), id, time)) {
            show(std::move(picture));
            co_return;
        }
        co_await engine::Seconds{kPhotoPollSeconds};
    }
}

}  // namespace game::online
