/*
 * Picks the data directory from the first environment variable that is set, falling back to a
 * folder under the current directory.
 */
#include "engine/DataDirectory.hpp"

#include <cstdlib>

namespace engine {

std::filesystem::path DataDirectory() {
    // An empty value counts as unset, so it cannot produce a relative path.
    auto env = [](const char* name) -> const char* {
        const char* value = std::getenv(name);
        return value && *value ? value : nullptr;
    };
    if (const char* home = env("QUARTET_HOME")) return home;
    if (const char* xdg = env("XDG_DATA_HOME")) return std::filesystem::path(xdg) / "quartet";
    if (const char* home = env("HOME")) return std::filesystem::path(home) / ".local/share/quartet";
    return std::filesystem::current_path() / ".quartet";
}

}  // namespace engine
