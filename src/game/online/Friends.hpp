#pragma once
// Friends and photos: the user search over the display names of social accounts, the
// acceptance of an invitation, and the wait for a profile picture.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Sequence.hpp"
#include "game/online/records/FoundUser.hpp"
#include "game/online/records/PhotoCache.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace engine {
class Runtime;
}
namespace quartet {
class GameState;
}

namespace game::online {

/// The users found by a search, or none when the search failed (logged).
using FoundUsers = std::optional<std::vector<FoundUser>>;

/// Up to 20 other users whose name begins with `searchWord`, ignoring case and accents, by
/// name; or, for "@" and a handle's beginning, whose handle begins so, by handle.
void GetFacebookUsers(quartet::GameState& game, const std::string& searchWord,
                      std::function<void(FoundUsers)> CallBack);
/// The other user whose handle is `handle` (any case, with or without "@"), or none when
/// nobody has it or the search failed (logged).
void GetUserByHandle(quartet::GameState& game, const std::string& handle,
                     std::function<void(std::optional<FoundUser>)> CallBack);
/// Whether `user` stays in a list narrowed to `keyword`: its name holds the keyword,
/// ignoring case and accents, or its handle begins with a keyword "@handle".
bool MatchesSearch(const FoundUser& user, const std::string& keyword);
/// The handle of a "@handle" search text, lower-cased; none for a name search.
std::optional<std::string> HandleSearched(const std::string& searchWord);
/// Replaces the user's entry of `roomId` with "Timestamp" alone (no more "Challenge"), then
/// removes one occurrence of `roomId` from `challenges`.
void SetChallengeAccepted(quartet::GameState& game, const std::string& roomId);
/// A sequence for the caller to run: calls `show` once with the picture of the social id
/// `id`, as soon as the photo cache has it (asking it now and then once a second, which
/// starts or retries the cache's download); nothing for no id.
engine::Sequence AwaitPhoto(engine::Runtime& runtime, std::string id,
                            std::function<void(PhotoCache::Picture)> show);

}  // namespace game::online
