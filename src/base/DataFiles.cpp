/*
 * Finds read-only program data and translations by walking an ordered list of folders. The folders
 * installed beside the executable come first, then those of the source or build tree when the
 * program runs from its build tree, then the XDG ones. ThisProgramsDataSearch gathers the inputs
 * from the running process, and the other functions work from the DataSearch they are given, so
 * the order of push_back calls decides which copy wins.
 */
#include "base/DataFiles.hpp"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace base {
namespace {

// `inner` lies under `outer`, both taken as written.
bool IsUnder(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Without a build tree nothing counts as under it.
    if (outer.empty()) return false;
    auto rel = inner.lexically_relative(outer);
    // "/b/bin/x" against "/b" gives "bin/x", which is under it; "/c/x" gives "../c/x", which is
    // not.
    return !rel.empty() && *rel.begin() != "..";
}

// The XDG data folders, the default ones when the list is unset.
std::vector<std::filesystem::path> XdgDataFolders(const std::string& list) {
    std::vector<std::filesystem::path> folders;
    std::stringstream dirs(list.empty() ? "/usr/local/share:/usr/share" : list);
    // Relative entries are invalid in the XDG lists and skipped.
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (std::filesystem::path(dir).is_absolute()) folders.emplace_back(dir);
    return folders;
}

bool HoldsCatalogue(const std::filesystem::path& folder) {
    std::error_code ec;
    // With `ec` passed, a folder that cannot be opened gives no entries instead of throwing. One
    // language's catalogue is enough.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (std::filesystem::is_regular_file(entry.path() / "LC_MESSAGES" / "quartet.mo", ec))
            return true;
    return false;
}

}  // namespace

std::vector<std::filesystem::path> DataFolders(const DataSearch& search) {
    std::vector<std::filesystem::path> folders;
    // "/opt/bin/game" leads to the data folder below "/opt": the ".." steps out of "bin" and is
    // then folded away as text, without following links.
    if (!search.executable.empty())
        folders.push_back(
            (search.executable.parent_path() / ".." / QUARTET_INSTALL_DATADIR / "quartet")
                .lexically_normal());
    if (IsUnder(search.executable, search.buildTree)) folders.push_back(search.sourceData);
    for (const auto& dir : XdgDataFolders(search.xdgDataDirs)) folders.push_back(dir / "quartet");
    return folders;
}

std::optional<std::filesystem::path> LocaleFolder(const DataSearch& search) {
    std::vector<std::filesystem::path> folders;
    if (!search.executable.empty())
        folders.push_back(
            (search.executable.parent_path() / ".." / QUARTET_INSTALL_DATADIR / "locale")
                .lexically_normal());
    if (IsUnder(search.executable, search.buildTree))
        folders.push_back(search.buildTree / "locale");
    for (const auto& dir : XdgDataFolders(search.xdgDataDirs)) folders.push_back(dir / "locale");
    // The first folder with a catalogue is taken whole; languages found only in later folders are
    // not merged in.
    for (const auto& folder : folders)
        if (HoldsCatalogue(folder)) return folder;
    return std::nullopt;
}

DataSearch ThisProgramsDataSearch() {
    std::error_code ec;
    // If the link cannot be read the path stays empty, which drops both the installed and the
    // build-tree folders from the search.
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
    // When nothing is found the caller still gets a path, so it has to handle a file that does not
    // exist. The list is empty when the executable is unknown and XDG_DATA_DIRS holds only
    // relative entries; then `relative` is resolved against the working directory.
    return folders.empty() ? std::filesystem::path(relative) : folders.front() / relative;
}

}  // namespace base
