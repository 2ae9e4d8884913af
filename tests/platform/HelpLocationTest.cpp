/*
 * Tests how the user guide's folder is found. FindHelpFolder takes the executable's folder and a
 * list of data folders, and returns the canonical path of the first usable candidate, or an empty
 * string when none is usable. Candidates are tried in this order: help beside the executable, then
 * share/…/help next to the executable's folder, then …/help under each data folder in list order.
 * Each test builds its layout inside a TempDir, so only the folders it makes exist. The last test
 * checks the real HelpFolder and HelpTopicPath against the pages in the source tree.
 */
#include "platform/ui/HelpLocation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Makes folder/html01/index.htm, the file that marks a help folder as usable.
void MakeHelpFolder(const fs::path& folder)
{
    // create_directories makes every missing level at once, so callers can pass deep layouts
    // without creating the parents first.
    fs::create_directories(folder / "html01");
    // The temporary stream is closed at the end of the statement, so the page is on disk before
    // any lookup runs.
    std::ofstream(folder / "html01" / "index.htm") << "<html><title>x</title></html>";
}

// FindHelpFolder is expected to return canonical paths, so the expected values go through the same
// call; canonical also throws if the folder was never made.
std::string Canonical(const fs::path& path)
{
    return fs::canonical(path).string();
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps line endings as they are, so the copy in the build must match the source
    // byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(HelpLocation, PrefersThePagesBesideTheExecutable)
{
    TempDir root;
    const fs::path prefix = root.Path();
    MakeHelpFolder(prefix / "bin" / "help");
    MakeHelpFolder(prefix / "share" / "flipvane" / "help");
    MakeHelpFolder(prefix / "data" / "flipvane" / "help");

    // All three candidates are usable here, so the folder beside the executable must win over the
    // share and data ones.
    EXPECT_EQ(FindHelpFolder((prefix / "bin").string(), {(prefix / "data").string()}),
              Canonical(prefix / "bin" / "help"));
}

TEST(HelpLocation, FindsAnInstallUnderAnyPrefix)
{
    // bin/flipvane with share/flipvane/help next to bin/, the layout the install rules produce.
    TempDir root;
    const fs::path prefix = root.Path();
    // bin exists but has no help folder, so the lookup has to move on to share under the parent.
    fs::create_directories(prefix / "bin");
    MakeHelpFolder(prefix / "share" / "flipvane" / "help");
    MakeHelpFolder(prefix / "data" / "flipvane" / "help");

    EXPECT_EQ(FindHelpFolder((prefix / "bin").string(), {(prefix / "data").string()}),
              Canonical(prefix / "share" / "flipvane" / "help"));
}

TEST(HelpLocation, FallsBackToTheDataFoldersInTheirOrder)
{
    TempDir root;
    const fs::path prefix = root.Path();
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "first");
    MakeHelpFolder(prefix / "second" / "flipvane" / "help");
    MakeHelpFolder(prefix / "third" / "flipvane" / "help");

    // first has no guide and the empty entry matches nothing; third is usable too but comes later,
    // so list order decides.
    EXPECT_EQ(FindHelpFolder((prefix / "bin").string(),
                             {(prefix / "first").string(), "", (prefix / "second").string(),
                              (prefix / "third").string()}),
              Canonical(prefix / "second" / "flipvane" / "help"));
}

TEST(HelpLocation, SkipsAFolderWithoutTheContentsPage)
{
    // A help/ folder left half-copied (or holding only a stylesheet) must not hide the installed guide.
    TempDir root;
    const fs::path prefix = root.Path();
    // The folder holds only a stylesheet and no index.htm, so it does not count as a guide.
    fs::create_directories(prefix / "bin" / "help" / "html01");
    std::ofstream(prefix / "bin" / "help" / "html01" / "help.css") << "body {}";
    MakeHelpFolder(prefix / "share" / "flipvane" / "help");

    // An empty data list still leaves the share candidate to try.
    EXPECT_EQ(FindHelpFolder((prefix / "bin").string(), {}), Canonical(prefix / "share" / "flipvane" / "help"));
}

TEST(HelpLocation, IsEmptyWhenNoGuideIsFound)
{
    TempDir root;
    fs::create_directories(fs::path(root.Path()) / "bin");
    EXPECT_EQ(FindHelpFolder(root.File("bin"), {root.Path()}), "");
    // An empty executable folder with no data folders gives an empty result.
    EXPECT_EQ(FindHelpFolder("", {}), "");
}

// The build copies the guide beside the executables; this test program sits there too, so the
// real lookup must find that copy, and the copy must be the current pages.
TEST(HelpLocation, TheBuildCopiesTheGuideBesideTheExecutables)
{
    // The real lookup starts from the running program's own location, which /proc/self/exe gives
    // on Linux.
    const std::string folder = HelpFolder();
    ASSERT_FALSE(folder.empty()) << "no help folder beside " << fs::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(folder, Canonical(fs::canonical("/proc/self/exe").parent_path() / "help"));

    const fs::path source = fs::path(FLIPVANE_SOURCE_DIR) / "resources" / "help";
    for (const char* topic : {"html01/index.htm", "html01/Optimization_window.htm", "html01/Preferences_window.htm"}) {
        // HelpTopicPath gives the full path of a topic inside the found folder, and an empty
        // string for a page that is not there.
        const std::string path = HelpTopicPath(topic);
        ASSERT_FALSE(path.empty()) << topic;
        EXPECT_EQ(ReadFile(path), ReadFile(source / topic)) << topic << " in the build is out of date";
    }
    EXPECT_EQ(HelpTopicPath("html01/No_such_page.htm"), "");
}
