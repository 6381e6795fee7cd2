#pragma once
// The online state that lives for the whole run, and the generic database writes.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/RoomData.hpp"
#include "services/DocumentDatabase.hpp"

namespace game::online {

/// Static members only; the room, sync, friend and chat operations build on these.
class OnlineController {
  public:
    OnlineController() = delete;

    /// The database every online operation uses; set once at start-up.
    static std::shared_ptr<services::DocumentDatabase> database;
    /// The match scene's listeners (play data, joined player, chat).
    static std::vector<services::ListenerRegistration> playListeners;
    /// The home screen's listener on the user's room entries.
    static std::vector<services::ListenerRegistration> roomListeners;
    /// The user's active rooms as read back.
    static std::vector<RoomData> myPlayRooms;
    /// Ids of room entries that carry "Challenge".
    static std::vector<std::string> challenges;
    /// Photo cache by social id: PNG bytes, or none while the download is under way.
    static std::map<std::string, std::optional<std::string>> playerPhotos;

    /// Sets with merge the document at `where` from a field map; `CallBack` runs either way.
    static void WriteData(const std::string& where, const protocol::Value& what,
                          std::function<void()> CallBack);
    /// Sets with merge the document at `where` from a record's fields.
    template <typename T>
    static void WriteData(const std::string& where, const T& what, std::function<void()> CallBack) {
        WriteData(where, what.ToDocument(), std::move(CallBack));
    }
    /// Updates the named fields of the existing document at `where`; `CallBack` runs either way.
    static void UpdateData(const std::string& where, const protocol::Value& what,
                           std::function<void()> CallBack);
    /// The server-timestamp sentinel.
    static protocol::Value GetCurrentTimestamp();
};

}  // namespace game::online
