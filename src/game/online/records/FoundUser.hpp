#pragma once
// One user found by the friend search.
#include <optional>
#include <string>

#include "game/online/records/PlayerInfo.hpp"

namespace game::online {

/// The player record of a found user and its account's handle, which tells two users of one
/// name apart (none for a record without an account).
struct FoundUser {
    PlayerInfo info;
    std::optional<std::string> handle;
    friend bool operator==(const FoundUser&, const FoundUser&) = default;
};

}  // namespace game::online
