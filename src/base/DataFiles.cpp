#include "base/DataFiles.hpp"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace base {
namespace {

// `inner` lies under `outer`, both taken as written.
bool IsUnder(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    if (outer.empty()) return false;
    auto rel = inner.lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::vector<std::filesystem::path> DataFolders(const DataSearch& search) {
    std::vector<std::filesystem::path> folders;
    if (!search.executable.empty())
        folders.push_back(
            (search.executable.parent_path() / ".." / QUARTET_INSTALL_DATADIR / "quartet")
                .lexically_normal());
    if (IsUnder(search.executable, search.buildTree)) folders.push_back(search.sourceData);
    std::stringstream dirs(search.xdgDataDirs.empty() ? "/usr/local/share:/usr/share"
                                                      : search.xdgDataDirs);
    // Relative entries are invalid in the XDG lists and skipped.
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (std::filesystem::path(dir).is_absolute())
            folders.push_back(std::filesystem::path(dir) / "quartet");
    return folders;
}

DataSearch ThisProgramsDataSearch() {
    std::error_code ec;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    return DataSearch{ec ? std::filesystem::path() : executable, xdg ? xdg : "", QUARTET_BUILD_TREE,
                      QUARTET_SOURCE_DATA};
}

std::optional<std::filesystem::path> FindData(std::string_view relative, const DataSearch& search) {
    for (const auto& folder : DataFolders(search)) {
        std::error_code ec;
        if (std::filesystem::exists(folder / relative, ec)) return folder / relative;
    }
    return std::nullopt;
}

std::filesystem::path DataPath(std::string_view relative) {
    auto search = ThisProgramsDataSearch();
    if (auto found = FindData(relative, search)) return *found;
    auto folders = DataFolders(search);
    return folders.empty() ? std::filesystem::path(relative) : folders.front() / relative;
}

}  // namespace base
