// Where the shipped data is looked for: beside the installed program, in the source tree
// for a program of the build tree, then along $XDG_DATA_DIRS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "base/DataFiles.hpp"

namespace {

using base::DataFolders;
using base::DataSearch;
using Paths = std::vector<std::filesystem::path>;

// The folders are worked out from the paths alone and need not exist. The whole list is compared,
// so order counts as well as content.
TEST(DataFiles, FoldersAreSearchedBesideTheProgramThenAlongXdgDataDirs) {
    struct Case {
        const char* what;
        DataSearch search;
        Paths expected;
    };
    // The program's folder is swapped for a share/quartet next to it: /opt/q/bin/quartet gives
    // /opt/q/share/quartet. The relative entry "rel" is dropped, and the asset folder comes second
    // only when the program lies under the build folder. /src/build-other begins with the same
    // characters as /src/build, so comparing plain text would wrongly take it for the build tree.
    const Case cases[] = {
        {"installed, no XDG_DATA_DIRS",
         {"/opt/q/bin/quartet", "", "/src/build", "/src/assets"},
         {"/opt/q/share/quartet", "/usr/local/share/quartet", "/usr/share/quartet"}},
        {"installed, XDG_DATA_DIRS set with a relative entry",
         {"/usr/bin/quartet", "/a:rel:/b/", "/src/build", "/src/assets"},
         {"/usr/share/quartet", "/a/quartet", "/b/quartet"}},
        {"run from the build tree",
         {"/src/build/src/apps/game/quartet", "/x", "/src/build", "/src/assets"},
         {"/src/build/src/apps/share/quartet", "/src/assets", "/x/quartet"}},
        {"a build tree's sibling is not inside it",
         {"/src/build-other/quartet", "/x", "/src/build", "/src/assets"},
         {"/src/share/quartet", "/x/quartet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DataFolders(c.search), c.expected);
    }
}

TEST(DataFiles, TheFirstFolderHoldingTheFileWins) {
    auto root =
        std::filesystem::temp_directory_path() / ("quartet-data-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "one/quartet");
    std::filesystem::create_directories(root / "two/quartet/boards");
    std::filesystem::create_directories(root / "three/quartet/boards");
    // The fields are the program path, the XDG_DATA_DIRS list, the build folder and the asset
    // folder, in that order.
    DataSearch search{
        "",
        (root / "one").string() + ":" + (root / "two").string() + ":" + (root / "three").string(),
        "", ""};
    // The first entry has a quartet folder but no boards in it, so it is passed over; the third
    // also has boards but comes too late.
    EXPECT_EQ(base::FindData("boards", search), root / "two/quartet/boards");
    EXPECT_EQ(base::FindData("ads", search), std::nullopt);
    std::filesystem::remove_all(root);
}

// The catalogues are found like the data: beside an installed program, in the build tree for
// a program built there, then along $XDG_DATA_DIRS; a folder without the game's catalogue
// (every system has a /usr/share/locale) is passed over.
TEST(DataFiles, TheTranslationsAreTheFirstLocaleFolderHoldingTheGamesCatalogue) {
    const auto root =
        std::filesystem::temp_directory_path() / ("quartet-locale-" + std::to_string(getpid()));
    // The content is no real catalogue, so these cases rest on the file being there under its
    // name.
    const auto catalogue = [&](const std::string& folder) {
        std::filesystem::create_directories(root / folder / "de/LC_MESSAGES");
        std::ofstream(root / folder / "de/LC_MESSAGES/quartet.mo") << "mo";
    };
    catalogue("prefix/share/locale");
    catalogue("build/locale");
    catalogue("xdg/locale");
    // A locale folder with a language in it but no quartet.mo; it is listed ahead of the good one
    // so that the search has to go past it.
    std::filesystem::create_directories(root / "empty/locale/fr/LC_MESSAGES");
    const std::string xdg = (root / "empty").string() + ":" + (root / "xdg").string();
    struct Case {
        const char* what;
        DataSearch search;
        std::optional<std::filesystem::path> expected;
    };
    // The first two rows could also be met by xdg/locale, so they show that the nearer folder
    // wins. In the last two, build/locale exists but is not used, because the program lies outside
    // the build folder.
    const Case cases[] = {
        {"installed",
         {root / "prefix/bin/quartet", xdg, root / "build", ""},
         root / "prefix/share/locale"},
        {"run from the build tree",
         {root / "build/src/apps/game/quartet", xdg, root / "build", ""},
         root / "build/locale"},
        {"elsewhere", {root / "other/bin/quartet", xdg, root / "build", ""}, root / "xdg/locale"},
        {"nowhere",
         {root / "other/bin/quartet", (root / "empty").string(), root / "build", ""},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base::LocaleFolder(c.search), c.expected);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
