#pragma once
// The windows that explain the game: how to play, with small board pictures, and the dice
// statistics of this device. Each sits on its own backdrop and opens like the settings window.
namespace engine {
class Object;
}

namespace quartet {

/// The how-to-play window under a new hidden backdrop on `canvas`; returns the window.
engine::Object& BuildRulesWindow(engine::Object& canvas);
/// The dice-statistics window under a new hidden backdrop on `canvas`; returns the window.
engine::Object& BuildStatsWindow(engine::Object& canvas);

}  // namespace quartet
