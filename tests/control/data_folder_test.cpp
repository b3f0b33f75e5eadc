/*
 * Checks how the folder for the game's files is chosen, joined to a file name and created. The
 * choice is tested twice: as a plain function of two given values, then through the process
 * environment, which a scoped helper changes and restores. Creating folders is tested on the real
 * file system, inside a temporary folder that each test gets for itself.
 */
#include "control/data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// An unset, empty or relative XDG_DATA_HOME falls back to HOME, and when that isn't absolute
// either the result is empty. A trailing slash must not be doubled in the result.
TEST(UserDataFolder, FollowsTheXdgRules) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/citadelskyguard"},
        {"/x/data/", "/home/u", "/x/data/citadelskyguard"},
        {nullptr, "/home/u", "/home/u/.local/share/citadelskyguard"},
        {"", "/home/u", "/home/u/.local/share/citadelskyguard"},
        {"relative/data", "/home/u/", "/home/u/.local/share/citadelskyguard"},  // relative: ignored
        {"/x/data", nullptr, "/x/data/citadelskyguard"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "home/u", ""},
    };
    for (const Case& c : cases) {
        // A null pointer can't be made into a std::string, so unset values are spelled out.
        SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(control::UserDataFolder(c.xdgDataHome, c.home), c.expected);
    }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
    // keeps "was unset" apart from "was empty", so the destructor restores the right one.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

TEST(DataFolder, ExplicitFolderFirstThenUserDataThenTheCurrentDirectory) {
    ScopedEnv home("HOME", "/h");
    ScopedEnv xdg("XDG_DATA_HOME", "/x/data");
    // Starts non-empty to show that the call clears it.
    std::string warning = "stale";
    EXPECT_EQ(control::DataFolder(false, "", warning), "");
    EXPECT_EQ(warning, "");
    EXPECT_EQ(control::DataFolder(false, "mine", warning), "mine");
    EXPECT_EQ(control::DataFolder(true, "", warning), "/x/data/citadelskyguard");
    EXPECT_EQ(warning, "");
    // Shadows the earlier XDG_DATA_HOME setting. Destructors run in reverse order, so this one
    // puts "/x/data" back first and xdg then restores the value from before the test.
    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(control::DataFolder(true, "", warning), "/h/.local/share/citadelskyguard");
}

TEST(InFolder, EmptyFolderIsTheCurrentDirectory) {
    EXPECT_EQ(control::InFolder("", "HiScores.dat"), "HiScores.dat");
    EXPECT_EQ(control::InFolder("d", "HiScores.dat"), "d/HiScores.dat");
    EXPECT_EQ(control::InFolder("/d/", "HiScores.dat"), "/d/HiScores.dat");
}

class MakeFoldersTest : public ::testing::Test {
protected:
    // Must stay declared before m_dir, which is initialised from it.
    ScopedTempDir m_temp{"csg_folders", false};
    const fs::path m_dir = m_temp.Path();
};

TEST_F(MakeFoldersTest, CreatesEveryMissingPartForTheUserOnly) {
    const fs::path path = m_dir / "a" / "b" / "c";
    ASSERT_TRUE(control::MakeFolders(path.string()));
    // The parents are checked as well as the last folder: mode 0700 must hold for each part that
    // was created.
    for (const fs::path& p : {m_dir / "a", m_dir / "a" / "b", path}) {
        struct stat info;
        ASSERT_EQ(stat(p.c_str(), &info), 0) << p;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << p;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << p;
    }
    EXPECT_TRUE(control::MakeFolders(path.string())) << "an existing folder";
    EXPECT_TRUE(control::MakeFolders(path.string() + "/")) << "a trailing slash";
}

// A file fails both as the last part and as a parent, and must not be replaced by a folder.
TEST_F(MakeFoldersTest, FileInThePathFailsAndStays) {
    std::ofstream(m_dir / "file") << "x";
    EXPECT_FALSE(control::MakeFolders((m_dir / "file").string()));
    EXPECT_FALSE(control::MakeFolders((m_dir / "file" / "sub").string()));
    EXPECT_TRUE(fs::is_regular_file(m_dir / "file"));
    EXPECT_FALSE(control::MakeFolders(""));
}

}  // namespace
