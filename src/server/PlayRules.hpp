#pragma once
// What a seat's play and chat documents may hold: the play lists only grow, throws are die
// values and moves name the seat's own pieces; a chat message is short.
#include <initializer_list>
#include <optional>
#include <string>

#include "protocol/Error.hpp"
#include "protocol/Limits.hpp"
#include "protocol/Mutation.hpp"

namespace server {

/// Whether every field of `fields` is one of `allowed`.
bool OnlyFields(const protocol::Value& fields, std::initializer_list<const char*> allowed);
/// None when `m`, a write of the "playData" of `colour` whose stored fields are `stored`
/// (none when missing), keeps every stored entry in place and adds only valid ones.
std::optional<protocol::Error> CheckPlayDataWrite(const std::string& colour,
                                                  const std::optional<protocol::Value>& stored,
                                                  const protocol::Mutation& m);
/// None when `m`, a write of a "chatData", holds only a message of at most the longest length.
std::optional<protocol::Error> CheckChatDataWrite(const protocol::Mutation& m);

}  // namespace server
