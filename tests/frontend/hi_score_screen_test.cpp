#include "frontend/hi_score_screen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "tests/frontend/font_display.h"
#include "tests/frontend/surface_compare.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kFile = "HiScores.dat";

class HiScoreScreenTest : public FontDisplayTest {
protected:
    void SetUp() override {
        FontDisplayTest::SetUp();
        m_dir = std::make_unique<ScopedTempDir>();
    }
    void TearDown() override {
        m_dir.reset();
        FontDisplayTest::TearDown();
    }

    // A file written by a table of its own.
    static void WriteTable(const std::vector<std::pair<const char*, int32_t>>& entries) {
        CHiScoreTable table;
        table.Create(5);
        for (const auto& [name, score] : entries) table.Insert(name, score);
        ASSERT_EQ(table.Save(kFile), 1);
        table.Destroy();
    }

    CHiScoreScreen m_screen;
    std::unique_ptr<ScopedTempDir> m_dir;
};

TEST_F(HiScoreScreenTest, WithoutFileShowsTheDefaultTableAndWritesItAtRelease) {
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    const int32_t expected[] = {20000, 15000, 10000, 5000, 1000};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_screen.GetScore(i), expected[i]);
        EXPECT_EQ(m_screen.GetTable().GetName(i), "VZQ");
    }
    EXPECT_EQ(m_screen.Qualifies(1000), 0);
    EXPECT_EQ(m_screen.Qualifies(1005), 1);
    EXPECT_TRUE(ReadFile(kFile).empty());  // nothing written before shutdown

    m_screen.Insert("NEW", 1005);
    m_screen.Release();
    CHiScoreTable back;
    back.Create(5);
    ASSERT_EQ(back.Load(kFile), 1);
    EXPECT_EQ(back.GetName(4), "NEW");
    EXPECT_EQ(back.GetScore(4), 1005);
    EXPECT_EQ(back.GetScore(0), 20000);
    back.Destroy();
    EXPECT_EQ(ReadFile(kFile).size(), 664u);
}

TEST_F(HiScoreScreenTest, ReadsAnExistingFileAsItIs) {
    WriteTable({{"ABC", 300}, {"DEF", 200}});
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    EXPECT_EQ(m_screen.GetTable().GetName(0), "ABC");
    EXPECT_EQ(m_screen.GetScore(0), 300);
    EXPECT_EQ(m_screen.GetScore(1), 200);
    EXPECT_EQ(m_screen.GetScore(2), 0);
    EXPECT_EQ(m_screen.Qualifies(0), 0);
    EXPECT_EQ(m_screen.Qualifies(1), 1);
    m_screen.Release();
}

TEST_F(HiScoreScreenTest, ReleaseWithoutInitLeavesTheFileAlone) {
    WriteTable({{"KEEP", 12345}});
    const std::vector<uint8_t> before = ReadFile(kFile);
    m_screen.Release();  // the game's start-up failed before the screen was set up
    EXPECT_EQ(ReadFile(kFile), before);

    std::filesystem::remove(kFile);
    CHiScoreScreen other;
    other.Release();
    EXPECT_FALSE(std::filesystem::exists(kFile));
}

TEST_F(HiScoreScreenTest, WithoutAFileNameNothingIsReadOrWrittenAndEntriesAreSetAsGiven) {
    WriteTable({{"KEEP", 12345}});
    const std::vector<uint8_t> before = ReadFile(kFile);
    ASSERT_EQ(m_screen.Init(g_device, &g_font, ""), 1);
    EXPECT_EQ(m_screen.GetScore(0), 20000) << "the default table, not the file";
    const struct {
        const char* name;
        int32_t score;
    } entries[] = {{"", 0}, {"ZED", -5}, {"A B", 7}, {"TOP", 90000}, {"LOW", 0}};
    for (int32_t i = 0; i < 5; ++i) m_screen.SetEntry(i, entries[i].name, entries[i].score);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_screen.GetTable().GetName(i), entries[i].name);
        EXPECT_EQ(m_screen.GetScore(i), entries[i].score);
    }
    m_screen.SetEntry(5, "OUT", 1);  // outside the table: nothing
    m_screen.Insert("NEW", 99999);
    m_screen.Release();
    EXPECT_EQ(ReadFile(kFile), before);
}

TEST_F(HiScoreScreenTest, FailedWriteAtReleaseSaysSoAndKeepsTheOldFile) {
    WriteTable({{"OLD", 777}});
    const std::vector<uint8_t> before = ReadFile(kFile);
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    m_screen.Insert("NEW", 999);
    // Files may not grow beyond 200 bytes for a while: the table (664 bytes) cannot be written, the
    // line on stderr (captured in a file) can.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small = {200, saved.rlim_max};
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);

    ::testing::internal::CaptureStderr();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    m_screen.Release();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("HiScores.dat"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(ReadFile(kFile), before);
}

TEST_F(HiScoreScreenTest, ShowLastsTenSecondsAndTheTitleBlinks) {
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    m_screen.Show();
    EXPECT_EQ(m_screen.GetTitle().IsVisible(), 1);
    EXPECT_EQ(m_screen.Update(301), 1);
    EXPECT_EQ(m_screen.GetTitle().IsVisible(), 0);
    EXPECT_EQ(m_screen.Update(10000 - 301), 1);
    EXPECT_EQ(m_screen.Update(1), 0);

    m_screen.Show();  // a new showing
    EXPECT_EQ(m_screen.Update(16), 1);
    m_screen.Release();
}

TEST_F(HiScoreScreenTest, DrawsTitleNamesAndScoresAtTheirPlaces) {
    // Two records, the second with a negative score (no 0x0A byte in this content).
    std::vector<uint8_t> file = {2, 0, 0, 0};
    for (const auto& [name, score] : {std::pair<std::string, int32_t>{"ABC", 20000}, {"XY", -25}}) {
        std::vector<uint8_t> field(128, 0);
        std::copy(name.begin(), name.end(), field.begin());
        file.insert(file.end(), field.begin(), field.end());
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(score) >> (8 * i)));
    }
    WriteFile(kFile, file);
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    DDISurface_ColourBlit(0, nullptr, g_backBuffer);
    m_screen.Draw();

    const struct {
        int32_t x, y, width;
        const char* text;
    } cells[] = {{210, 100, 208, "Top Defenders"},
                 {230, 150, 96, "ABC"},
                 {330, 150, 96, "20000"},
                 {230, 170, 96, "XY"},
                 {330, 170, 96, "-25"},
                 {330, 190, 96, "0"}};
    for (const auto& c : cells) {
        ReferenceText expected(g_device, &g_font, c.width, c.text);
        EXPECT_TRUE(RegionEquals(g_backBuffer, c.x, c.y, expected.Surface())) << c.text;
    }
    m_screen.Release();
}

}  // namespace
