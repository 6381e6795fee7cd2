#pragma once
// Starting a match from the command line, the way the home screen would.
#include <string>
#include <vector>

#include "game/online/records/PlayerInfo.hpp"

namespace engine {
class Runtime;
}

namespace quartet::app {

/// On the open home screen: chooses the mode ("computer", "local", "random", "friends"),
/// the player count, the colour and the friends to invite as taps would, then presses Play.
/// False (and logged) when the home screen lacks a choice or refuses the mode.
bool StartFromHome(engine::Runtime& runtime, const std::string& mode, int players,
                   const std::string& colour,
                   const std::vector<game::online::PlayerInfo>& invited = {});
/// Adds to the match scene being built a player that taps for this device's sides, with the
/// computer player's choices; the sides stay this device's, so saved matches resume as such.
void AddAutoplayer(engine::Runtime& runtime);
/// Taps the button that opens `window` ("add-side", "rules", "statistics", "settings") on the
/// screen shown, once the scene being loaded is up. False (and logged) when there is none.
bool OpenWindow(engine::Runtime& runtime, const std::string& window);

}  // namespace quartet::app
