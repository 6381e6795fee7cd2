#include "game/online/Friends.hpp"

#include <algorithm>
#include <memory>

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/online/records/DocumentFields.hpp"
#include "game/online/records/OnlineController.hpp"

namespace game::online {
namespace {

constexpr int kSearchLimit = 20;

protocol::Query UserSearch(const std::string& searchWord) {
    protocol::Query query;
    query.collection = *protocol::Path::Parse("users");
    query.whereField = "Name";
    query.whereValue = searchWord;
    query.orderBy = {{"Name", false}, {"FacebookId", false}};
    query.limit = kSearchLimit;
    return query;
}

}  // namespace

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
        if (!r.Ok()) return CallBack(std::nullopt);
        engine::Log("Facebook users received: " + std::to_string(r.value.documents.size()));
        const auto& me = game.authentication.user;
        std::vector<PlayerInfo> users;
        for (const auto& doc : r.value.documents) {
            if (!doc.Exists() || (me && doc.id == me->uid)) continue;
            users.push_back(PlayerInfo{std::nullopt, doc.id, ReadString(doc.data, "FacebookId"),
                                       ReadString(doc.data, "Name")});
        }
        CallBack(std::move(users));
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

bool LooksLikePicture(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff");
}

engine::Sequence GetPhoto(quartet::GameState& game, std::string id,
                          std::function<void(std::string)> CallBack) {
    const auto& social = game.services.social;
    if (id.empty() || !social) co_return;
    auto arrived = std::make_shared<std::optional<services::Result<std::string>>>();
    social->DownloadPicture(
        id, [arrived](services::Result<std::string> r) { *arrived = std::move(r); });
    while (!*arrived) co_await engine::NextFrame{};
    const auto& result = **arrived;
    if (!result.Ok()) {
        engine::LogError("Photo of " + id + " failed: " + result.error->message);
        CallBack("");
        co_return;
    }
    if (!LooksLikePicture(result.value)) {
        engine::LogError("Photo of " + id + " is not a picture; not shown");
        CallBack("");
        co_return;
    }
    CallBack(result.value);
}

}  // namespace game::online
