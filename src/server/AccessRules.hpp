#pragma once
// Who may read and write which document; docs/protocol.md states the same rules in words.
#include <functional>
#include <optional>
#include <string>

#include "protocol/Error.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"

namespace server {

/// The signed-in user behind a request, none when nobody has signed in.
struct Caller {
    std::optional<std::string> uid;
};

/// Access decisions over the document tree.
class AccessRules {
  public:
    /// Reads a stored document (the rules look at seats and room owners).
    using Reader = std::function<std::optional<protocol::DocumentEntry>(const protocol::Path&)>;

    /// `versionPath` names the one document that may be read before sign-in.
    AccessRules(Reader read, std::string versionPath);

    /// None when `caller` may read the document or collection at `path`, else the refusal.
    std::optional<protocol::Error> CheckRead(const Caller& caller,
                                             const protocol::Path& path) const;
    /// None when `caller` may apply `mutation`, else the refusal. `createsRoom`, when given,
    /// is set when the write is allowed as the creation of a room that has no owner yet.
    std::optional<protocol::Error> CheckWrite(const Caller& caller,
                                              const protocol::Mutation& mutation,
                                              bool* createsRoom = nullptr) const;
    /// The fields of the document at `path` as `caller` may see them.
    protocol::Value Project(const Caller& caller, const protocol::Path& path,
                            protocol::Value fields) const;
    /// The path of the record that remembers who created a room.
    static protocol::Path RoomOwnerPath(const std::string& roomId);

  private:
    std::optional<protocol::Error> CheckRoomWrite(const std::string& uid,
                                                  const protocol::Mutation& m,
                                                  bool* createsRoom) const;
    std::optional<protocol::Error> CheckSeatWrite(const std::string& uid,
                                                  const protocol::Mutation& m) const;
    std::optional<protocol::Error> CheckEntryWrite(const std::string& uid,
                                                   const protocol::Mutation& m) const;
    std::optional<std::string> RoomOwner(const std::string& roomId) const;
    std::optional<std::string> SeatUser(const std::string& roomId, const std::string& colour) const;
    bool IsSeated(const std::string& roomId, const std::string& uid) const;

    Reader read_;
    std::string versionPath_;
};

}  // namespace server
