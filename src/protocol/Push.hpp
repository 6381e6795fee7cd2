#pragma once
// Which writes send a push message, and its words; the service and the in-memory services
// must agree on both.
#include "protocol/Mutation.hpp"

namespace protocol {

/// Title of the message an invitation sends to the invited player.
inline constexpr const char* kChallengeTitle = "New challenge";
/// Body of that message.
inline constexpr const char* kChallengeBody = "A friend has invited you to a match";

/// True when a write is an invitation entry (users/{uid}/myRooms/{room} with Challenge true),
/// which sends the invited user a push message naming the room.
bool IsChallengeWrite(const Mutation& mutation);

}  // namespace protocol
