/*
 * Turns room sizes and user data into seats and their records, with the creator's colour as the
 * fixed point from which the others are counted. A taken seat and an open one differ only by the
 * user id, which IsOpenSeat tests.
 */
#include "game/online/Seats.hpp"

#include "game/GameState.hpp"
#include "game/board/GameSetting.hpp"

namespace game::online {

std::vector<std::string> OpponentSeats(int numOfPlayers) {
    return quartet::GameSetting::GetOpponents(kCreatorColour, numOfPlayers);
}

std::optional<std::string> JoinerSeat(int numOfPlayers, int userCount) {
    const auto seats = OpponentSeats(numOfPlayers);
    // The creator is user 1, so with two opponent seats the counts 1 and 2 give the first and
    // second, while 3 gives none.
    if (userCount < 1 || userCount > int(seats.size())) return std::nullopt;
    return seats[std::size_t(userCount - 1)];
}

std::string FirstWord(const std::string& name) {
    // Without a space `find` gives npos and the whole name is kept; a leading space gives an empty
    // word.
    return name.substr(0, name.find(' '));
}

std::optional<PlayerInfo> OwnSeatRecord(const quartet::GameState& game, const std::string& colour) {
    const auto& user = game.authentication.user;
    if (!user) return std::nullopt;
    PlayerInfo own;
    own.Color = colour;
    own.Uid = user->uid;
    own.FacebookId = user->facebookId ? user->facebookId : game.authentication.FacebookId;
    own.Name = FirstWord(user->displayName);
    // For example, "ab12cd" gives "Guest-ab12"; a shorter id is used whole.
    if (own.Name->empty()) own.Name = "Guest-" + user->uid.substr(0, 4);
    return own;
}

PlayerInfo FriendSeatRecord(const PlayerInfo& friendInfo, const std::string& colour) {
    PlayerInfo seat = friendInfo;
    seat.Color = colour;
    seat.Name = FirstWord(friendInfo.Name.value_or(""));
    return seat;
}

PlayerInfo OpenSeatRecord(const std::string& colour) {
    return PlayerInfo{colour, "", "", ""};
}

bool IsOpenSeat(const PlayerInfo& seat) {
    // An unset id does not count as open.
    return seat.Uid && seat.Uid->empty();
}

}  // namespace game::online
