/*
 * Holds the online state shared by the whole run and passes document writes on to the database.
 * WriteData merges and UpdateData updates, and both wrap the caller's callback in Finish, so a
 * failed write adds a log line and then continues like a successful one. While no database is set,
 * both take that failure path at once.
 */
#include "game/online/OnlineController.hpp"

#include "engine/Log.hpp"

namespace game::online {

std::shared_ptr<services::DocumentDatabase> OnlineController::database;
std::vector<services::ListenerRegistration> OnlineController::playListeners;
std::vector<services::ListenerRegistration> OnlineController::roomListeners;
std::vector<RoomData> OnlineController::myPlayRooms;
std::vector<std::string> OnlineController::challenges;
std::map<std::string, std::optional<std::string>> OnlineController::playerPhotos;

namespace {

// The outcome is only logged: callers continue the same way after success or failure.
services::DocumentDatabase::WriteCallback Finish(std::string what, std::function<void()> callBack) {
    // The returned function owns its text and callback, since the database may answer after the
    // caller has returned. An empty status means success, and an empty callback is skipped.
    return [what = std::move(what), callBack = std::move(callBack)](services::Status status) {
        if (status) engine::LogError(what + " failed: " + status->message);
        if (callBack) callBack();
    };
}

}  // namespace

void OnlineController::WriteData(const std::string& where, const protocol::Value& what,
                                 std::function<void()> CallBack) {
    // Without a database the callback runs before WriteData returns, after the log line "WriteData
    // failed: no database".
    if (!database)
        return Finish("WriteData",
                      std::move(CallBack))(protocol::Error{"unavailable", "no database"});
    database->Merge(where, what, Finish("WriteData " + where, std::move(CallBack)));
}

void OnlineController::UpdateData(const std::string& where, const protocol::Value& what,
                                  std::function<void()> CallBack) {
    if (!database)
        return Finish("UpdateData",
                      std::move(CallBack))(protocol::Error{"unavailable", "no database"});
    database->Update(where, what, Finish("UpdateData " + where, std::move(CallBack)));
}

protocol::Value OnlineController::GetCurrentTimestamp() {
    return protocol::ServerTimestamp();
}

}  // namespace game::online
