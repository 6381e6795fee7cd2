#pragma once
// Small helpers shared by the online and snapshot code.
#include <map>
#include <string>

namespace game::online {

/// Static helpers only.
class Utils {
  public:
    Utils() = delete;
    /// Sets `value` under `key` (replacing or adding) and returns the same dictionary.
    template <typename T>
    static std::map<std::string, T>& AddToDict(std::map<std::string, T>& dictionary,
                                               const std::string& key, T value) {
        dictionary.insert_or_assign(key, std::move(value));
        return dictionary;
    }
    /// The path of a seat document ("info", "playData", "chatData") of a room's colour.
    static std::string SeatPath(const std::string& roomId, const std::string& colour,
                                const std::string& document) {
        return "allPlayRooms/" + roomId + "/" + colour + "/" + document;
    }
};

}  // namespace game::online
