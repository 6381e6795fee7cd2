#pragma once
// Who created each room, from the rooms' records. A record is written when its room is created
// and never loses or changes its creator, so a creator once seen stays true for good: writes to
// a room find whom to charge without reading storage.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Store.hpp"

namespace server {

/// The creator named by a room record, none without a record or a creator in it.
std::optional<std::string> RecordCreator(const std::optional<protocol::DocumentEntry>& record);

/// Room id -> creator, learnt from the records read and committed; thread-safe.
class RoomCreators {
  public:
    /// Reads the record of a room (none: no record).
    using RecordReader = std::function<std::optional<protocol::DocumentEntry>(const std::string&)>;
    /// Remembers up to `capacity` rooms, reading records with `read` for the others.
    RoomCreators(RecordReader read, std::size_t capacity = 65536);
    /// The creator of `roomId`; reads its record only while no creator is known.
    std::optional<std::string> Find(const std::string& roomId);
    /// Learns the creators of the room records among `changes`.
    void Learn(const std::vector<Change>& changes);

  private:
    void Remember(const std::string& roomId, const std::string& creator);

    RecordReader read_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> creators_;
};

}  // namespace server
