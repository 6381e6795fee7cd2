#pragma once
#include <filesystem>

namespace engine {

/// The user's data directory: $QUARTET_HOME, else $XDG_DATA_HOME/quartet, else
/// ~/.local/share/quartet. Not created here.
std::filesystem::path DataDirectory();

}  // namespace engine
