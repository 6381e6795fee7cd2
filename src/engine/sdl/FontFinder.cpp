/*
 * Looks for the regular or bold font file in a fixed order of folders and returns the first path
 * that is a regular file.
 */
#include "engine/sdl/FontFinder.hpp"

#include <cstdlib>
#include <vector>

namespace engine::sdl {

std::optional<std::filesystem::path> FindFont(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::filesystem::path> dirs;
    if (const char* dir = std::getenv("QUARTET_FONT_DIR"); dir && *dir) dirs.emplace_back(dir);
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                            "/usr/share/fonts/dejavu", "/usr/local/share/fonts"})
        dirs.emplace_back(dir);
    for (const auto& dir : dirs) {
        // The error_code overload makes an unreadable folder count as no match instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir / file, ec)) return dir / file;
    }
    return std::nullopt;
}

}  // namespace engine::sdl
