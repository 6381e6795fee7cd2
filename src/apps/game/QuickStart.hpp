#pragma once
// Starting a match from the command line, the way the home screen would.
#include <string>

namespace engine {
class Runtime;
}

namespace quartet::app {

/// On the open home screen: chooses the mode, the player count and the colour as a tap
/// would, then presses Play. False (and logged) when the home screen lacks a choice.
bool StartFromHome(engine::Runtime& runtime, const std::string& mode, int players,
                   const std::string& colour);
/// Hands every side driven on this device to the computer player.
void HandOverToComputer();

}  // namespace quartet::app
