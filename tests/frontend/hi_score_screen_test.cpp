/*
 * Checks the high score screen against a real file in a temporary directory: what it shows, when
 * it writes, and what it leaves alone. A typical test lays down a file with WriteTable, runs Init,
 * Insert and Store or Release on a CHiScoreScreen, then reads the file back with FileRows or
 * ReadFile. Entries are merged at the store into the table as the file holds it at that moment, so
 * several tests run two screens, or forked processes, against the same file. Where nothing may be
 * written, the tests compare bytes or the inode. The last two tests cover the timing of the
 * showing and the drawn text.
 */
#include "frontend/hi_score_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "control/data_folder.h"
#include "control/replace_file.h"
#include "tests/frontend/font_display.h"
#include "tests/frontend/surface_compare.h"
#include "tests/support/temp_dir.h"

namespace {

// A relative name, and the one Init uses when it is given none: tests that call Init with two
// arguments find the table written here. The messages checked below spell the same name out.
constexpr const char* kFile = "HiScores.dat";

class HiScoreScreenTest : public FontDisplayTest {
protected:
    void SetUp() override {
        // The display and font come up before the temporary directory is made, and TearDown undoes
        // the two in reverse.
        FontDisplayTest::SetUp();
        m_dir = std::make_unique<ScopedTempDir>();
    }
    void TearDown() override {
        m_dir.reset();
        FontDisplayTest::TearDown();
    }

    // A file written by a table of its own.
    static void WriteTable(const std::vector<std::pair<const char*, int32_t>>& entries) {
        // Always five rows: with fewer entries the rest stay in the file with score 0, with more
        // the lowest would drop out.
        CHiScoreTable table;
        table.Create(5);
        for (const auto& [name, score] : entries) table.Insert(name, score);
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_EQ(table.Save(kFile), 1);
        table.Destroy();
    }

    // Destroyed with the fixture, which is after TearDown has released the font and the display.
    // Tests that call Init on it therefore call Release themselves, while both still exist.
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
    // A score must beat the lowest row, not equal it: 1000 ties with the last default and fails,
    // 1005 passes.
    EXPECT_EQ(m_screen.Qualifies(1000), 0);
    EXPECT_EQ(m_screen.Qualifies(1005), 1);
    EXPECT_TRUE(ReadFile(kFile).empty());  // nothing written before shutdown

    m_screen.Insert("NEW", 1005);
    m_screen.Release();
    // Read back through a separate table, so the check rests on the file and not on what the
    // screen holds in memory. NEW with 1005 has taken the last row and the default 1000 is gone.
    CHiScoreTable back;
    back.Create(5);
    ASSERT_EQ(back.Load(kFile), 1);
    EXPECT_EQ(back.GetName(4), "NEW");
    EXPECT_EQ(back.GetScore(4), 1005);
    EXPECT_EQ(back.GetScore(0), 20000);
    back.Destroy();
    // A 4-byte count and five records of a 128-byte name and a 4-byte score: 4 + 5 * 132 = 664.
    EXPECT_EQ(ReadFile(kFile).size(), 664u);
}

TEST_F(HiScoreScreenTest, ReadsAnExistingFileAsItIs) {
    WriteTable({{"ABC", 300}, {"DEF", 200}});
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    EXPECT_EQ(m_screen.GetTable().GetName(0), "ABC");
    EXPECT_EQ(m_screen.GetScore(0), 300);
    EXPECT_EQ(m_screen.GetScore(1), 200);
    // Rows the file left unused count as score 0, so any positive score qualifies and 0 itself,
    // being only equal, does not.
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

    // The same with no file there: Release must not create one holding the default table either.
    std::filesystem::remove(kFile);
    CHiScoreScreen other;
    other.Release();
    EXPECT_FALSE(std::filesystem::exists(kFile));
}

// SetEntry neither sorts nor checks: an empty name, a negative score and 90000 below 7 all stay in
// the rows they were given. The Insert before Release shows that even a new entry reaches no file
// when Init got no file name.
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
    // The file's table shown, or the default one (a run for a board): the same failure, said the
    // same way.
    for (const CHiScoreScreen::Shown shown : {CHiScoreScreen::Shown::kFile, CHiScoreScreen::Shown::kDefault}) {
        SCOPED_TRACE(shown == CHiScoreScreen::Shown::kFile ? "the file's table" : "the default table");
        control::ResetDataFolderReports();
        WriteTable({{"OLD", 777}});
        const std::vector<uint8_t> before = ReadFile(kFile);
        CHiScoreScreen screen;
        ASSERT_EQ(screen.Init(g_device, &g_font, kFile, shown), 1);
        screen.Insert("NEW", 99999);
        // Files may not grow beyond 200 bytes for a while: the table (664 bytes) cannot be written,
        // the line on stderr (captured in a file) can.
        rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit drops. The hard one stays, so the process may raise the soft limit
        // again without special rights.
        const rlimit small = {200, saved.rlim_max};
        // Growing a file past the limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored the write fails with an error instead, and that is the failure
        // Release has to report.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);

        ::testing::internal::CaptureStderr();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        screen.Release();
        // The limit holds for the whole process, so it is lifted before anything else writes a
        // file.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        const std::string message = ::testing::internal::GetCapturedStderr();
        // A find result of 0 means that the message starts with this text; together with the
        // newline count it pins the output to exactly one line.
        EXPECT_EQ(message.find("citadelskyguard: could not write HiScores.dat ("), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(control::TakeDataFolderNotice().find("could not write HiScores.dat"), 0u) << "no notice for the box";
        EXPECT_EQ(ReadFile(kFile), before);
    }
}

// ---- Several runs sharing the file -------------------------------------------------------------------

// The table in the file, as (name, score) rows.
std::vector<std::pair<std::string, int32_t>> FileRows() {
    // A file that cannot be loaded gives no rows at all, which differs from any five-row
    // expectation.
    CHiScoreTable table;
    table.Create(5);
    std::vector<std::pair<std::string, int32_t>> rows;
    if (table.Load(kFile) == 1)
        for (int32_t i = 0; i < 5; ++i) rows.emplace_back(std::string(table.GetName(i)), table.GetScore(i));
    table.Destroy();
    return rows;
}

using Rows = std::vector<std::pair<std::string, int32_t>>;

TEST_F(HiScoreScreenTest, RunsSharingTheFileKeepEachOthersEntries) {
    const Rows low = {{"E", 500}, {"D", 400}, {"C", 300}, {"B", 200}, {"A", 100}};
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> first, second;  // each run's entries
        Rows expected;
    };
    // In the idle case the first run still holds the table with A and without NEW; writing that
    // copy back at its end would lose the other run's entry.
    const Case cases[] = {
        {"an idle run ends after another stored",
         {},
         {{"NEW", 350}},
         {{"E", 500}, {"D", 400}, {"NEW", 350}, {"C", 300}, {"B", 200}}},
        {"both enter at once",
         {{"ONE", 450}},
         {{"TWO", 250}},
         {{"E", 500}, {"ONE", 450}, {"D", 400}, {"C", 300}, {"TWO", 250}}},
        {"an equal score goes below the one stored first",
         {{"ONE", 400}},
         {{"TWO", 400}},
         {{"E", 500}, {"D", 400}, {"TWO", 400}, {"ONE", 400}, {"C", 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTable({{"E", 500}, {"D", 400}, {"C", 300}, {"B", 200}, {"A", 100}});
        ASSERT_EQ(FileRows(), low);
        CHiScoreScreen first, second;
        ASSERT_EQ(first.Init(g_device, &g_font), 1);
        ASSERT_EQ(second.Init(g_device, &g_font), 1);
        for (const auto& [name, score] : c.first) first.Insert(name, score);
        for (const auto& [name, score] : c.second) second.Insert(name, score);
        // The second run stores first, and that order decides ties. In the last case TWO goes in
        // below D at 400, then ONE goes below TWO, which leaves E, D, TWO, ONE, C and pushes B and
        // A out.
        second.Release();
        first.Release();
        EXPECT_EQ(FileRows(), c.expected);
    }
}

TEST_F(HiScoreScreenTest, DefaultTableShownStillEntersIntoTheFileAsItIsThen) {
    WriteTable({{"E", 50000}, {"D", 40000}, {"C", 30000}, {"B", 20000}, {"A", 10000}});
    CHiScoreScreen board, other;
    ASSERT_EQ(board.Init(g_device, &g_font, kFile, CHiScoreScreen::Shown::kDefault), 1);
    ASSERT_EQ(other.Init(g_device, &g_font), 1);
    // None of the file's scores may show here: its lowest two rows, 20000 and 10000, equal
    // defaults, but in other places and under other names.
    const int32_t defaults[] = {20000, 15000, 10000, 5000, 1000};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(board.GetScore(i), defaults[i]);
        EXPECT_EQ(board.GetTable().GetName(i), "VZQ");
    }
    // Another run stores an entry; then this one enters the same score: below it, as the table
    // inserts, in the file as it is at the store. The table shown has the entry over the defaults.
    other.Insert("OTH", 35000);
    EXPECT_EQ(other.Store(), 1);
    ASSERT_EQ(board.Qualifies(35000), 1);
    board.Insert("NEW", 35000);
    EXPECT_EQ(board.GetTable().GetName(0), "NEW");
    EXPECT_EQ(board.GetScore(0), 35000);
    EXPECT_EQ(board.GetScore(1), 20000);
    EXPECT_EQ(board.Store(), 1);
    const Rows both = {{"E", 50000}, {"D", 40000}, {"OTH", 35000}, {"NEW", 35000}, {"C", 30000}};
    EXPECT_EQ(FileRows(), both);
    // Both entries are in the file by now, so Release must not enter them again: a second NEW at
    // 35000 would push C with 30000 off the end.
    board.Release();
    other.Release();
    EXPECT_EQ(FileRows(), both);

    // Without an entry such a run writes nothing: neither over a file nor where there is none.
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a file" : "no file");
        std::filesystem::remove(kFile);
        if (there) WriteTable({{"OLD", 777}});
        struct stat before {};
        // Also confirms the starting point: stat succeeds exactly when this pass has laid down a
        // file.
        ASSERT_EQ(::stat(kFile, &before) == 0, there);
        CHiScoreScreen idle;
        ASSERT_EQ(idle.Init(g_device, &g_font, kFile, CHiScoreScreen::Shown::kDefault), 1);
        EXPECT_EQ(idle.Store(), 1);
        idle.Release();
        struct stat after {};
        ASSERT_EQ(::stat(kFile, &after) == 0, there);
        if (there) {
            // Replacing puts a new file under the name, so the inode changes even when the bytes
            // would be the same, which comparing contents would miss.
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        }
    }
}

// The counterpart for a run that shows the file's own table: Store reports success with nothing to
// enter, and neither it nor Release touches the file.
TEST_F(HiScoreScreenTest, IdleRunWritesNothingOverAnExistingFile) {
    WriteTable({{"OLD", 777}});
    struct stat before;
    ASSERT_EQ(::stat(kFile, &before), 0);
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    EXPECT_EQ(m_screen.Store(), 1);
    m_screen.Release();
    struct stat after;
    ASSERT_EQ(::stat(kFile, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
}

TEST_F(HiScoreScreenTest, StoreWaitsForAWriterHeldAtItsWriteAndBuildsOnWhatItWrote) {
    WriteTable({{"E", 500}, {"D", 400}, {"C", 300}, {"B", 200}, {"A", 100}});
    // The table is loaded before the other process writes, so this screen has never seen HELD. The
    // entry can only survive if Store reads the file again once its turn comes.
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    m_screen.Insert("MINE", 350);
    // Another process replaces the file and is held in the middle of its write, past its temporary's
    // creation, until told to go on.
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Should the child hang, SIGALRM ends it after ten seconds, so the parent's waitpid
        // returns and the exit check fails instead of the test standing still.
        alarm(10);
        CHiScoreTable theirs;
        theirs.Create(5);
        theirs.Load(kFile);
        theirs.Insert("HELD", 450);
        const bool ok = control::ReplaceFile(kFile, [&](int fd) {
            char byte = 1;
            if (write(held[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) return false;
            return theirs.Write(fd);
        });
        // _exit skips the exit handlers and stream flushing inherited from the test process, which
        // would otherwise run a second time in the child.
        _exit(ok ? 0 : 1);
    }
    char byte = 0;
    // Blocks until the writer is inside its callback, so the store below surely starts in the
    // middle of a replacement.
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    // While it is held its temporary stays, and this store waits for it.
    const pid_t store = fork();
    ASSERT_GE(store, 0);
    if (store == 0) {
        alarm(10);
        _exit(m_screen.Store() == 1 ? 0 : 1);
    }
    // Gives the store time to finish if it does not wait. With WNOHANG, waitpid returns 0 for a
    // child still running, and the child's pid had it ended.
    usleep(200 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(store, &status, WNOHANG), 0) << "the store did not wait for the other writer";
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(store, &status, 0), store);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The writer leaves E, HELD, D, C, B; MINE with 350 then goes between D and C, and B drops
    // out. This is checked before Release below because Store ran on the child's copy of the
    // screen: the parent's still has MINE waiting to be entered.
    EXPECT_EQ(FileRows(), (Rows{{"E", 500}, {"HELD", 450}, {"D", 400}, {"MINE", 350}, {"C", 300}}));
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    for (int fd : {held[0], held[1], go[0], go[1]}) close(fd);
    m_screen.Release();
}

TEST_F(HiScoreScreenTest, TableThatCannotBeReadIsSaidAndLeftAsItIs) {
    WriteTable({{"OLD", 777}});
    const std::vector<uint8_t> before = ReadFile(kFile);
    // A file the run may not read (EACCES), in a child process: run as another user where the tests
    // run as root (who reads anything), else the file's permissions taken away.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);
        control::ResetDataFolderReports();
        // Opened before the rights are given up; the descriptor stays usable afterwards. As
        // descriptor 2 it receives what the screen writes to stderr.
        const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (said < 0 || dup2(said, 2) < 0) _exit(2);
        // True when giving up the rights failed. The group goes first, since after setuid the
        // process may no longer change it. The exit codes 2, 3 and 4 tell the parent which step
        // went wrong.
        if (::geteuid() == 0 ? setgid(65534) != 0 || setuid(65534) != 0 : chmod(kFile, 0) != 0) _exit(3);
        CHiScoreScreen screen;
        screen.Init(g_device, &g_font);
        if (screen.GetScore(0) != 20000) _exit(4);  // the default table is shown
        // An entry that would top the table gives Release a reason to write, yet a file that could
        // not be read must not be replaced by the defaults plus this entry.
        screen.Insert("NEW", 99999);
        screen.Release();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Where the child took the permissions away, the parent needs them back to read the file
    // itself.
    chmod(kFile, 0644);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(kFile), before);
    const std::vector<uint8_t> bytes = ReadFile("said.txt");
    const std::string said(bytes.begin(), bytes.end());
    EXPECT_EQ(said.find("citadelskyguard: cannot read HiScores.dat (Permission denied); it is left as it is"), 0u)
        << said;
}

TEST_F(HiScoreScreenTest, LinkOfAnotherUserAtTheFileIsNotRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    // Someone else's file holding a table, and a link to it planted by someone else.
    WriteTable({{"SECRET", 424242}});
    std::filesystem::rename(kFile, "theirs.dat");
    std::filesystem::create_symlink("theirs.dat", kFile);
    // lchown changes the owner of the link itself; chown would follow it and give away theirs.dat
    // instead.
    ASSERT_EQ(::lchown(kFile, 65534, 65534), 0);
    const std::vector<uint8_t> theirs = ReadFile("theirs.dat");
    control::ResetDataFolderReports();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_screen.GetScore(0), 20000) << "the other file's bytes were read";
    EXPECT_NE(said.find("cannot read HiScores.dat (Operation not permitted)"), std::string::npos) << said;
    m_screen.Insert("NEW", 99999);
    m_screen.Release();
    // Two ways of writing are ruled out: through the link, which would change the other file, and
    // over it, which would leave a regular file in the link's place.
    EXPECT_EQ(ReadFile("theirs.dat"), theirs);
    EXPECT_TRUE(std::filesystem::is_symlink(kFile));
}

TEST_F(HiScoreScreenTest, ShowLastsTenSecondsAndTheTitleBlinks) {
    ASSERT_EQ(m_screen.Init(g_device, &g_font), 1);
    m_screen.Show();
    EXPECT_EQ(m_screen.GetTitle().IsVisible(), 1);
    EXPECT_EQ(m_screen.Update(301), 1);
    EXPECT_EQ(m_screen.GetTitle().IsVisible(), 0);
    // The sum is now exactly 10000 ms and the showing still lasts; the next millisecond ends it.
    EXPECT_EQ(m_screen.Update(10000 - 301), 1);
    EXPECT_EQ(m_screen.Update(1), 0);

    // Show must start the time afresh: carried on from the 10001 ms before, the next Update would
    // return 0.
    m_screen.Show();  // a new showing
    EXPECT_EQ(m_screen.Update(16), 1);
    m_screen.Release();
}

TEST_F(HiScoreScreenTest, DrawsTitleNamesAndScoresAtTheirPlaces) {
    // Two records, the second with a negative score (no 0x0A byte in this content).
    std::vector<uint8_t> file = {2, 0, 0, 0};
    // Each record is built by hand: the name padded with zeros to 128 bytes, then the score with
    // its low byte first. 20000 becomes 20 4E 00 00 in hex, and -25 becomes E7 FF FF FF.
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

    // Widths are whole 16-pixel font cells: 13 for the title (208), 6 for names and scores (96).
    // Rows lie 20 pixels apart from 150 down, and the last cell is the score of a row the
    // two-record file does not fill. Texts shorter than their width are compared with the blank
    // space after them.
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
