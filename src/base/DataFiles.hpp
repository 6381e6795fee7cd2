#pragma once
// Where the read-only data the programs ship with (boards, house ads, translations) is found.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

/// What decides where the data is.
struct DataSearch {
    /// The running program.
    std::filesystem::path executable;
    /// $XDG_DATA_DIRS (empty: unset).
    std::string xdgDataDirs;
    /// The build tree and the source tree's data folder; a program inside the build tree
    /// reads the data of its source tree.
    std::filesystem::path buildTree, sourceData;
};

/// The folders to look in, first first: `share/quartet` beside the program's folder, the
/// source tree's data for a program of the build tree, then `quartet` in each folder of
/// $XDG_DATA_DIRS (by default /usr/local/share and /usr/share).
std::vector<std::filesystem::path> DataFolders(const DataSearch& search);

/// The search of this process.
DataSearch ThisProgramsDataSearch();

/// The first existing `relative` (a file or a folder) in the folders of `search`.
std::optional<std::filesystem::path> FindData(std::string_view relative, const DataSearch& search);

/// `relative` in this program's data; when it is nowhere, the place it was looked for first
/// (so that the error that follows names a real place).
std::filesystem::path DataPath(std::string_view relative);

/// The folder of the translation catalogues (`LANG/LC_MESSAGES/quartet.mo`), looked for as
/// the data is: `share/locale` beside the program's folder, the build tree's `locale` for a
/// program of the build tree, then `locale` in each folder of $XDG_DATA_DIRS; the first that
/// holds a catalogue of the game.
std::optional<std::filesystem::path> LocaleFolder(const DataSearch& search);

}  // namespace base
