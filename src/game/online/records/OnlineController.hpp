#pragma once
// The online state that lives for the whole run of a world, and the generic database writes.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/online/records/PhotoCache.hpp"
#include "game/online/records/RoomData.hpp"
#include "services/DocumentDatabase.hpp"

namespace game::online {

/// One per world (in the game state); the room, sync, friend and chat operations build on it.
class OnlineController {
  public:
    /// The database every online operation uses; handed over at start-up (none offline).
    std::shared_ptr<services::DocumentDatabase> database;
    /// The match scene's listeners (play data, joined player, chat).
    std::vector<services::ListenerRegistration> playListeners;
    /// The home screen's listener on the user's room entries.
    std::vector<services::ListenerRegistration> roomListeners;
    /// The user's active rooms as read back.
    std::vector<RoomData> myPlayRooms;
    /// Ids of room entries that carry "Challenge".
    std::vector<std::string> challenges;
    /// Photo cache by social id, with the downloads it has started.
    PhotoCache playerPhotos;

    /// Sets with merge the document at `where` from a field map; `CallBack` runs either way.
    void WriteData(const std::string& where, const protocol::Value& what,
                   std::function<void()> CallBack);
    /// Sets with merge the document at `where` from a record's fields.
    template <typename T>
    void WriteData(const std::string& where, const T& what, std::function<void()> CallBack) {
        WriteData(where, what.ToDocument(), std::move(CallBack));
    }
    /// Updates the named fields of the existing document at `where`; `CallBack` runs either way.
    void UpdateData(const std::string& where, const protocol::Value& what,
                    std::function<void()> CallBack);
    /// Reads the document at `where`; `CallBack` gets the snapshot, or none when the read failed.
    void ReadData(const std::string& where,
                  std::function<void(std::optional<services::DocumentSnapshot>)> CallBack);
    /// Listens to the record at `where` for the match scene: each snapshot converted to `T`,
    /// the empty record while the document does not exist. Kept in `playListeners`.
    template <typename T>
    void ListenForMatchRecord(const std::string& where, std::function<void(T)> CallBack) {
        ListenForMatchDocument(where, [CallBack = std::move(CallBack)](const protocol::Value* fields) {
            CallBack(fields ? T::FromDocument(*fields) : T{});
        });
    }
    /// A remote seat's play document.
    void ListenForPlayUpdates(const std::string& where, std::function<void(PlayData)> CallBack) {
        ListenForMatchRecord<PlayData>(where, std::move(CallBack));
    }
    /// An open seat's player record.
    void ListenForUserInfoUpdates(const std::string& where,
                                  std::function<void(PlayerInfo)> CallBack) {
        ListenForMatchRecord<PlayerInfo>(where, std::move(CallBack));
    }
    /// A remote seat's chat document.
    template <typename T>
    void ListenForChatUpdates(const std::string& where, std::function<void(T)> CallBack) {
        ListenForMatchRecord<T>(where, std::move(CallBack));
    }
    /// Stops every listener of the match scene.
    void DestroyPlayListeners();
    /// The server-timestamp sentinel.
    static protocol::Value GetCurrentTimestamp();

  private:
    /// Starts a document listener kept in `playListeners`; `onFields` gets none while the
    /// document does not exist.
    void ListenForMatchDocument(const std::string& where,
                                std::function<void(const protocol::Value*)> onFields);
};

}  // namespace game::online
