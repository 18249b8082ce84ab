/*
 * Checks how the data and module folders follow from where the program lies, and in which order
 * folders are searched for a data file. The search tests use two temporary folders, one as the
 * working directory and one as the install prefix, so they do not depend on what is installed.
 */
#include "util/DataPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDirectory.h"

namespace ORVEX {
namespace {

using support::TempDirectory;

TEST(DataPaths, InstallLayoutFollowsFromTheProgramsFolder) {
    struct Case {
        std::string program, prefix, data, modules;
    };
    // The program's name and the bin folder are cut off: /usr/bin/OrvexSimulator gives /usr. A
    // path ending in a slash counts as a folder without a name after it, and the prefix "/" must
    // not lead to a double slash.
    const std::vector<Case> cases = {
        {"/usr/bin/OrvexSimulator", "/usr", "/usr/share/orvex/", "/usr/lib/orvex"},
        {"/tmp/root/usr/bin/", "/tmp/root/usr", "/tmp/root/usr/share/orvex/",
         "/tmp/root/usr/lib/orvex"},
        {"/bin/OrvexSimulator", "/", "/share/orvex/", "/lib/orvex"},
        {"bin/OrvexSimulator", "", "", ""},  // no folder above bin/
        {"OrvexSimulator", "", "", ""},
    };
    for (const Case& c : cases) {
        const std::string prefix = DataPaths::prefixOf(c.program);
        EXPECT_EQ(prefix, c.prefix) << c.program;
        // Built from the prefix just returned, so the last two cases also check that an empty
        // prefix gives empty folders.
        EXPECT_EQ(DataPaths::dataDirectory(prefix), c.data) << c.program;
        EXPECT_EQ(DataPaths::moduleDirectory(prefix), c.modules) << c.program;
    }
}

TEST(DataPaths, RunningProgramHasAPrefix) {
    // The test program lives in <build>/bin, so its prefix is the build folder.
    EXPECT_EQ(DataPaths::installPrefix(), std::string(ORVEX_BINARY_DIR));
}

TEST(DataPaths, WorkingDirectoryComesBeforeTheShippedData) {
    const std::string track = "Data/Track/track1.txt";
    TempDirectory work;
    TempDirectory prefix;
    // At first the file exists under the prefix alone; the copy written to `work` further down
    // must then win.
    prefix.write("share/orvex/" + track, "EOF\n");

    DataPaths::Found shipped = DataPaths::find(track, work.path(), prefix.path());
    EXPECT_TRUE(shipped.found);
    EXPECT_EQ(shipped.directory, prefix.path() + "/share/orvex/");

    work.write(track, "EOF\n");
    DataPaths::Found local = DataPaths::find(track, work.path(), prefix.path());
    EXPECT_TRUE(local.found);
    EXPECT_EQ(local.directory, work.path() + "/");
}

TEST(DataPaths, MissingFileNamesEveryFolderLookedIn) {
    TempDirectory work;
    TempDirectory prefix;
    DataPaths::Found none = DataPaths::find("Data/Track/track1.txt", work.path(), prefix.path());
    EXPECT_FALSE(none.found);
    // The order matters too: it is the order of the search, working directory first.
    EXPECT_EQ(none.lookedIn,
              (std::vector<std::string>{work.path() + "/", prefix.path() + "/share/orvex/"}));

    // Without a known prefix only the working directory is tried.
    EXPECT_EQ(DataPaths::find("Data/Track/track1.txt", work.path(), "").lookedIn.size(), 1u);
}

}  // namespace
}  // namespace ORVEX
