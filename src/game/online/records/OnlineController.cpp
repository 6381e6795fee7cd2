/*
 * Passes reads, writes and listeners on to the database and turns their outcomes into plain
 * callbacks. Both kinds of write end in Finish, while a failed read is logged and hands over no
 * snapshot. Listeners gather in playListeners until DestroyPlayListeners stops them all. The
 * database must be set before listening starts: a listener requested without one is logged and not
 * started later.
 */
#include "game/online/records/OnlineController.hpp"

#include "engine/Log.hpp"

namespace game::online {
namespace {

// The outcome is only logged: callers continue the same way after success or failure.
services::DocumentDatabase::WriteCallback Finish(std::string what, std::function<void()> callBack) {
    // A status that holds a value is an error, an empty one means success. The callback may be
    // empty, as it is tested before the call.
    return [what = std::move(what), callBack = std::move(callBack)](services::Status status) {
        if (status) engine::LogError(what + " failed: " + status->message);
        if (callBack) callBack();
    };
}

const protocol::Error kNoDatabase{"unavailable", "no database"};

}  // namespace

void OnlineController::WriteData(const std::string& where, const protocol::Value& what,
                                 std::function<void()> CallBack) {
    // Without a database the callback runs before this method returns, so callers must have their
    // state ready before they call.
    if (!database) return Finish("WriteData", std::move(CallBack))(kNoDatabase);
    database->Merge(where, what, Finish("WriteData " + where, std::move(CallBack)));
}

void OnlineController::UpdateData(const std::string& where, const protocol::Value& what,
                                  std::function<void()> CallBack) {
    if (!database) return Finish("UpdateData", std::move(CallBack))(kNoDatabase);
    database->Update(where, what, Finish("UpdateData " + where, std::move(CallBack)));
}

void OnlineController::ReadData(
    const std::string& where,
    std::function<void(std::optional<services::DocumentSnapshot>)> CallBack) {
    // Unlike the write callbacks, this one is called untested and must not be empty.
    if (!database) return CallBack(std::nullopt);
    database->Get(where, [where, CallBack = std::move(CallBack)](
                             services::Result<services::DocumentSnapshot> result) {
        if (!result.Ok()) {
            engine::LogError("ReadData " + where + " failed: " + result.error->message);
            return CallBack(std::nullopt);
        }
        CallBack(std::move(result.value));
    });
}

void OnlineController::ListenForMatchDocument(
    const std::string& where, std::function<void(const protocol::Value*)> onFields) {
    if (!database) return engine::LogError("listening to " + where + " without a database");
    playListeners.push_back(database->ListenDocument(
        where, [onFields = std::move(onFields)](const services::DocumentSnapshot& snapshot) {
            // The pointer leads into the snapshot, so it may be used only during the call.
            onFields(snapshot.Exists() ? &snapshot.data : nullptr);
        }));
}

void OnlineController::DestroyPlayListeners() {
    for (const auto& listener : playListeners) listener.Stop();
    playListeners.clear();
}

protocol::Value OnlineController::GetCurrentTimestamp() {
    return protocol::ServerTimestamp();
}

}  // namespace game::online
