/*
 * Checks DefaultProgramFolder's search order over a temporary tree that plays XDG_DATA_HOME, HOME
 * and installed binaries; a folder counts only when it holds Trovik.ini. The user's folder comes
 * first: trovik under an absolute XDG_DATA_HOME, or else .local/share/trovik under HOME, with HOME
 * not tried while XDG_DATA_HOME is set. Then comes lib/trovik beside the binary's bin folder, then
 * the binary's own folder.
 */
#include "leveltool/program_folder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace trovik {
namespace {

using leveltool::DefaultProgramFolder;

TEST(DefaultProgramFolder, TakesTheFirstFolderThatHoldsAConfiguration) {
    test::TempFolder root;
    const auto make = [&](const std::string& folder, bool configured) {
        std::filesystem::create_directories(root.file(folder));
        // Only the file's presence matters, so "x" is enough; unconfigured folders exist but hold
        // no Trovik.ini.
        if (configured) root.write(folder + "/Trovik.ini", "x");
    };
    make("xdg/trovik", true);
    make("empty-xdg", false);
    make("home/.local/share/trovik", true);
    make("bare-home", false);
    make("usr/bin", false);
    make("usr/lib/trovik", true);
    make("opt/bin", false);
    const std::string xdg = root.file("xdg");
    const std::string home = root.file("home");
    // The binaries themselves are never created; only the folders they would sit in exist.
    const std::string usrTool = root.file("usr/bin/trovik-level");
    const std::string optTool = root.file("opt/bin/trovik-level");
    const std::string emptyXdg = root.file("empty-xdg");
    const std::string bareHome = root.file("bare-home");

    const struct {
        const char* name;
        const char* xdgDataHome;
        const char* home;
        std::string tool;
        std::string folder;
    } cases[] = {
        {"the user's folder under XDG_DATA_HOME", xdg.c_str(), home.c_str(), usrTool,
         root.file("xdg/trovik")},
        {"the user's folder under HOME", nullptr, home.c_str(), usrTool,
         root.file("home/.local/share/trovik")},
        {"a relative XDG_DATA_HOME counts as unset", "xdg", home.c_str(), usrTool,
         root.file("home/.local/share/trovik")},
        {"an XDG folder without Trovik.ini: the installed folder, not HOME's", emptyXdg.c_str(),
         home.c_str(), usrTool, root.file("usr/bin/../lib/trovik")},
        {"no user's folder: the installed one", nullptr, bareHome.c_str(), usrTool,
         root.file("usr/bin/../lib/trovik")},
        {"no HOME at all", nullptr, nullptr, usrTool, root.file("usr/bin/../lib/trovik")},
        {"no installed folder: the binary's own", nullptr, bareHome.c_str(), optTool,
         root.file("opt/bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are normalised because the installed folder is reached through bin/.., which
        // lexically_normal folds away.
        EXPECT_EQ(std::filesystem::path(DefaultProgramFolder({c.xdgDataHome, c.home, c.tool}))
                      .lexically_normal(),
                  std::filesystem::path(c.folder).lexically_normal());
    }
}

} // namespace
} // namespace trovik
