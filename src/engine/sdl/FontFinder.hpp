#pragma once
// Where the DejaVu Sans font files live on this machine.
#include <filesystem>
#include <optional>

namespace engine::sdl {

/// DejaVu Sans (or its bold face): $QUARTET_FONT_DIR first, then the usual system folders.
std::optional<std::filesystem::path> FindFont(bool bold);

}  // namespace engine::sdl
