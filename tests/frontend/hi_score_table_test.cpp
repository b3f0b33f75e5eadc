/*
 * Checks CHiScoreTable's file format, its ordering rules and how Save replaces a file. The helpers
 * build the expected bytes independently of the class: Content lays out a count and records of 132
 * bytes, and Stored turns that into the form on disk. Parameterised cases feed Save, Load and
 * Insert, while the later fixtures put an old table and planted links, FIFOs or directories in
 * Save's way. Operations that might block or need a lowered limit run in a child process, whose
 * exit code carries the result.
 */
#include "frontend/hi_score_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kFile = "HiScores.dat";

// Writes the value low byte first: 900 (0x0384) becomes 84 03 00 00. The cast to unsigned comes
// before the shift, so a negative value gives its two's complement bytes, such as FF FF FF FF for
// -1.
void AppendInt(Bytes& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A record's 132 content bytes: the name (raw, any bytes), zero-filled to 128, then the score.
void AppendRecord(Bytes& out, const std::string& name, int32_t score) {
    Bytes field(128, 0);
    // A longer name is cut at 128 bytes, and one of exactly 128 leaves no zero byte at the end of
    // the field.
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 128));
    out.insert(out.end(), field.begin(), field.end());
    AppendInt(out, score);
}

struct Entry {
    std::string name;
    int32_t score;
};

// The count is given apart from the records so that a case can make the two disagree, as a damaged
// file would.
Bytes Content(int32_t count, const std::vector<Entry>& records) {
    Bytes out;
    AppendInt(out, count);
    for (const Entry& r : records) AppendRecord(out, r.name, r.score);
    return out;
}

// The stored form: every 0x0A written as 0x0D 0x0A.
Bytes Stored(const Bytes& content) {
    Bytes out;
    for (uint8_t b : content) {
        // A 0x0D already in the content gets no mark of its own: the content 0D 0A is stored as 0D
        // 0D 0A. A count of 10 takes five bytes, 0D 0A 00 00 00.
        if (b == 0x0A) out.push_back(0x0D);
        out.push_back(b);
    }
    return out;
}

const std::vector<Entry> kDefault = {{"VZQ", 20000}, {"VZQ", 15000}, {"VZQ", 10000}, {"VZQ", 5000}, {"VZQ", 1000}};
const std::vector<Entry> kEmpty(5, Entry{"", 0});

// The table gets as many rows as there are entries. Insert does the sorting, so the entries may
// come in any order, but a score must be above 0 to displace an empty row.
void Fill(CHiScoreTable& table, const std::vector<Entry>& entries) {
    table.Create(static_cast<int32_t>(entries.size()));
    for (const Entry& e : entries) table.Insert(e.name.c_str(), e.score);
}

void ExpectTable(const CHiScoreTable& table, const std::vector<Entry>& expected) {
    // Checked with ASSERT so that the loop does not ask for rows the table lacks.
    ASSERT_EQ(table.GetCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(table.GetName(static_cast<int32_t>(i))), expected[i].name) << "row " << i;
        EXPECT_EQ(table.GetScore(static_cast<int32_t>(i)), expected[i].score) << "row " << i;
    }
}

constexpr const char* kLock = "HiScores.dat.lock";

class HiScoreTableTest : public TempDirTest {
protected:
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so the table is destroyed here rather than at
        // the end of each test.
        m_table.Destroy();
        TempDirTest::TearDown();
    }
    // The folder's entries but the writers' lock, an empty file a save leaves beside the table.
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> names = TempDirTest::DirectoryEntries();
        // Only this exact name is dropped. The lock of another file, such as scores.real.lock,
        // still appears in the list.
        std::erase(names, std::string(kLock));
        return names;
    }
    CHiScoreTable m_table;
};

struct SaveCase {
    const char* name;
    std::vector<Entry> entries;  // inserted in this order into a table of five
    size_t fileSize;
};

class HiScoreTableSave : public HiScoreTableTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(HiScoreTableSave, WritesTheContentByteForByteAndReadsItBack) {
    const SaveCase& c = GetParam();
    Fill(m_table, c.entries);
    ASSERT_EQ(m_table.Save(kFile), 1);

    // The expected bytes come from the records in memory, with all 128 bytes of each name, so
    // whatever lies after a name's end must reach the file too.
    Bytes content;
    AppendInt(content, 5);
    for (int32_t i = 0; i < 5; ++i) {
        const HiScoreRecord& r = m_table.GetRecord(i);
        content.insert(content.end(), r.name, r.name + 128);
        AppendInt(content, r.score);
    }
    const Bytes file = ReadFile(kFile);
    EXPECT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file, Stored(content));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{kFile});  // no temporary file left

    CHiScoreTable back;
    back.Create(5);
    ASSERT_EQ(back.Load(kFile), 1);
    // Compares the whole record, 128 bytes of name and 4 of score, and not just the text up to the
    // first zero byte.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(std::memcmp(&back.GetRecord(i), &m_table.GetRecord(i), 132), 0) << i;
    back.Destroy();
}

// The plain size is 4 + 5 * 132 = 664, plus one for each 0x0A in the content. A score of 10 has
// one, giving 665. The last case has five: one in "A\nB", two in 0x0A0A, one in "\r\n" and one in
// 0x0D0A0D, giving 669. Its 0x0D bytes add nothing.
const SaveCase kSaveCases[] = {
    {"DefaultTableIs664BytesWithoutLineFeed",
     {{"VZQ", 1000}, {"VZQ", 5000}, {"VZQ", 10000}, {"VZQ", 15000}, {"VZQ", 20000}},
     664},
    {"ScoreOfTenIsOneByteLonger", {{"VZQ", 20000}, {"VZQ", 15000}, {"VZQ", 10000}, {"VZQ", 5000}, {"TEN", 10}}, 665},
    {"LineFeedsAndReturnsInNamesAndScores", {{"A\nB", 0x0A0A}, {"\r\n", 0x0D0A0D}, {"\r", 3}, {"C", 2}, {"D", 1}}, 669},
};

INSTANTIATE_TEST_SUITE_P(Cases, HiScoreTableSave, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoadCase {
    const char* name;
    Bytes file;
    std::vector<Entry> expected;
};

// Makes records P0, P1 and so on with scores falling from 900. The name has a single digit, so
// stored may be at most 10. None of the scores holds a 0x0A, so only the count can lengthen the
// file.
Bytes Records(int32_t count, int32_t stored) {
    std::vector<Entry> records;
    for (int32_t i = 0; i < stored; ++i) records.push_back({std::string("P") + static_cast<char>('0' + i), 900 - i});
    return Stored(Content(count, records));
}

Bytes CutAfter(Bytes bytes, size_t size) {
    // Works on its own copy. The size must not exceed the length, or resize would add zero bytes
    // instead of cutting.
    bytes.resize(size);
    return bytes;
}

// Offsets for the cuts are counted in stored bytes, which match the content here because none of
// the cut files holds a 0x0A. A cut at 4 + 1 leaves the count and the letter P, so row 0 is "P"
// with score 0. In the last case "\r\n\r" is stored as 0D 0D 0A 0D: reading drops just the 0D
// directly before the 0A and keeps the others, including the score 13.
const LoadCase kLoadCases[] = {
    {"EmptyFileGivesEmptyRows", {}, kEmpty},
    {"ShorterThanTheCountGivesNoRecords", {0x05, 0x00, 0x00}, kEmpty},
    {"CountSevenGivesTheFirstFive", Records(7, 7), {{"P0", 900}, {"P1", 899}, {"P2", 898}, {"P3", 897}, {"P4", 896}}},
    {"CountThreeLeavesTwoEmptyRows", Records(3, 3), {{"P0", 900}, {"P1", 899}, {"P2", 898}, {"", 0}, {"", 0}}},
    {"NegativeCountGivesNoRecords", Records(-1, 5), kEmpty},
    {"CountAboveTheRecordsStopsAtTheEnd", Records(5, 2), {{"P0", 900}, {"P1", 899}, {"", 0}, {"", 0}, {"", 0}}},
    // The file ends two bytes into the second record's score: only its low bytes 0x78 0x56 are read.
    {"EndWithinAScoreFillsItsLowBytes",
     CutAfter(Stored(Content(5, {{"P0", 900}, {"P1", 0x12345678}})), 4 + 132 + 130),
     {{"P0", 900}, {"P1", 0x5678}, {"", 0}, {"", 0}, {"", 0}}},
    {"EndWithinANameKeepsWhatWasRead", CutAfter(Records(5, 1), 4 + 1), {{"P", 0}, {"", 0}, {"", 0}, {"", 0}, {"", 0}}},
    {"CountOfTenStoredAsReturnLineFeed",
     Records(10, 10),
     {{"P0", 900}, {"P1", 899}, {"P2", 898}, {"P3", 897}, {"P4", 896}}},
    {"LoneReturnIsKept", Stored(Content(1, {{"X\rY", 2}})), {{"X\rY", 2}, {"", 0}, {"", 0}, {"", 0}, {"", 0}}},
    {"ReturnBeforeAPairGivesReturnAndLineFeed",
     Stored(Content(1, {{"\r\n\r", 13}})),
     {{"\r\n\r", 13}, {"", 0}, {"", 0}, {"", 0}, {"", 0}}},
};

class HiScoreTableLoad : public HiScoreTableTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(HiScoreTableLoad, ReadsWhatTheFileCovers) {
    const LoadCase& c = GetParam();
    WriteFile(kFile, c.file);
    m_table.Create(5);
    // Load returns 1 even for an empty or truncated file; 0 is for a file that cannot be read at
    // all.
    ASSERT_EQ(m_table.Load(kFile), 1);
    ExpectTable(m_table, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HiScoreTableLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiScoreTableTest, FileThatCannotBeReadLeavesTheTableUntouched) {
    const struct {
        const char* name;
        bool directory;  // a directory in the file's place, else nothing there
    } cases[] = {{"missing", false}, {"directory", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.directory) std::filesystem::create_directory(kFile);
        Fill(m_table, kDefault);
        EXPECT_EQ(m_table.Load(kFile), 0);
        ExpectTable(m_table, kDefault);
        // Clears the directory for the next case. When nothing is there, remove returns false and
        // does not throw.
        std::filesystem::remove(kFile);
    }
}

TEST_F(HiScoreTableTest, NameWithoutZeroByteKeepsAll128BytesAndIsWrittenBackUnchanged) {
    const std::string full(128, 'N');
    const Bytes file = Stored(Content(5, {{full, 7}, {"B", 6}, {"C", 5}, {"D", 4}, {"E", 3}}));
    WriteFile(kFile, file);
    m_table.Create(5);
    ASSERT_EQ(m_table.Load(kFile), 1);
    // The field holds no terminating zero here, so GetName has to stop at 128 bytes by itself
    // instead of running on into the score.
    EXPECT_EQ(m_table.GetName(0), full);
    EXPECT_EQ(m_table.GetName(1), "B");

    // With the loaded file gone, the bytes compared below can only come from Save.
    std::filesystem::remove(kFile);
    ASSERT_EQ(m_table.Save(kFile), 1);
    EXPECT_EQ(ReadFile(kFile), file);
}

TEST_F(HiScoreTableTest, LinkedFileIsReplacedAndTheLinkKept) {
    WriteFile("scores.real", {1, 2, 3});
    std::filesystem::create_symlink("scores.real", kFile);
    Fill(m_table, kDefault);
    ASSERT_EQ(m_table.Save(kFile), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(kFile));
    EXPECT_EQ(ReadFile("scores.real"), Stored(Content(5, kDefault)));
    // No temporary left; the writers' lock is the real file's, shared by every link to it.
    std::vector<std::string> entries = DirectoryEntries();
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{kFile, "scores.real", "scores.real.lock"}));
}

struct InsertCase {
    const char* name;
    std::vector<Entry> inserts;  // into the default table
    std::vector<Entry> expected;
};

// A new score must be higher than a row to go above it. NEW with 10000 goes under the existing
// 10000, and the last row, 1000, drops out. In the last case 30000 pushes out 1000, then 16000
// goes between 20000 and 15000 and pushes out 5000.
const InsertCase kInsertCases[] = {
    {"LowerThanAllChangesNothing", {{"LOW", 999}}, kDefault},
    {"EqualToTheLastChangesNothing", {{"EQ", 1000}}, kDefault},
    {"JustAboveTheLastReplacesIt",
     {{"NEW", 1005}},
     {{"VZQ", 20000}, {"VZQ", 15000}, {"VZQ", 10000}, {"VZQ", 5000}, {"NEW", 1005}}},
    {"EqualScoreGoesBelow",
     {{"NEW", 10000}},
     {{"VZQ", 20000}, {"VZQ", 15000}, {"VZQ", 10000}, {"NEW", 10000}, {"VZQ", 5000}}},
    {"BestGoesOnTop",
     {{"TOP", 30000}, {"AB", 16000}},
     {{"TOP", 30000}, {"VZQ", 20000}, {"AB", 16000}, {"VZQ", 15000}, {"VZQ", 10000}}},
};

class HiScoreTableInsert : public HiScoreTableTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(HiScoreTableInsert, PlacesInDescendingOrder) {
    Fill(m_table, kDefault);
    for (const Entry& e : GetParam().inserts) m_table.Insert(e.name.c_str(), e.score);
    ExpectTable(m_table, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HiScoreTableInsert, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiScoreTableTest, QualifiesComparesWithTheLastRowOnly) {
    Fill(m_table, kDefault);
    const struct {
        int32_t score;
        int32_t qualifies;
    } cases[] = {{1000, 0}, {1001, 1}, {999, 0}, {-5, 0}, {50000, 1}};
    for (const auto& c : cases) EXPECT_EQ(m_table.Qualifies(c.score), c.qualifies) << c.score;
    // After Clear the last row is 0, so a score has to be above 0 to qualify.
    m_table.Clear();
    EXPECT_EQ(m_table.Qualifies(0), 0);
    EXPECT_EQ(m_table.Qualifies(-1), 0);
    EXPECT_EQ(m_table.Qualifies(1), 1);
}

// Puts a valid old table in the file and a different one in m_table, so a test can tell from the
// bytes whether Save replaced the file or left it alone.
class HiScoreTableSaveFailure : public HiScoreTableTest {
protected:
    void SetUp() override {
        HiScoreTableTest::SetUp();
        m_old = Stored(Content(5, {{"OLD", 500}, {"OLD", 400}, {"OLD", 300}, {"OLD", 200}, {"OLD", 100}}));
        WriteFile(kFile, m_old);
        Fill(m_table, kDefault);
    }
    Bytes m_old;
};

TEST_F(HiScoreTableSaveFailure, WriteInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    // A child process whose files may not grow beyond 100 bytes: the write fails half-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring the signal lets the write return an error. Otherwise the child would be killed
        // and Save could not clean up and return 0.
        signal(SIGXFSZ, SIG_IGN);
        // The hard limit is lowered too, which does no lasting harm because it ends with the
        // child.
        const rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is 0 when Save fails, as it should here, and 1 when it claims success.
        _exit(m_table.Save(kFile) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "Save reported success";
    EXPECT_EQ(ReadFile(kFile), m_old);
    // The half-written temporary must be gone as well.
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{kFile});
}

TEST_F(HiScoreTableSaveFailure, DirectoryAtTheTemporaryNameIsLeftAndTheSaveGoesAnotherWay) {
    std::filesystem::create_directory("HiScores.dat.tmp");
    ASSERT_EQ(m_table.Save(kFile), 1);
    EXPECT_EQ(ReadFile(kFile), Stored(Content(5, kDefault)));
    EXPECT_TRUE(std::filesystem::is_directory("HiScores.dat.tmp"));
    // The table and the directory: the temporary that was used instead has been removed.
    EXPECT_EQ(DirectoryEntries().size(), 2u);
}

TEST_F(HiScoreTableSaveFailure, NewFileKeepsTheOldOnesPermissions) {
    std::filesystem::permissions(kFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(m_table.Save(kFile), 1);
    struct stat info;
    ASSERT_EQ(::stat(kFile, &info), 0);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Runs body in a child process and gives its exit code; a child still running after a few seconds
// (blocked on a FIFO, say) is killed and gives -1.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);
        // Only the low 8 bits of the result survive as an exit code, enough for the 0 or 1 that
        // Load and Save return.
        _exit(body());
    }
    int status = 0;
    // -2 means that the child could not be started or waited for, which no exit code can be
    // mistaken for.
    if (child < 0 || waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Owner of a planted file: someone else than the user running the tests.
constexpr uid_t kOtherUser = 65534;

// Files planted in the table's folder by someone who may write there.
class HiScoreTablePlanted : public HiScoreTableSaveFailure {
protected:
    // The content that must stay unchanged when a planted link points at victim.txt. The file also
    // counts as one entry wherever a test counts the folder's entries.
    const Bytes m_victim = {'m', 'i', 'n', 'e', '\n'};
    void SetUp() override {
        HiScoreTableSaveFailure::SetUp();
        WriteFile("victim.txt", m_victim);
    }
    // Needs root: gives a link (not what it names) to another user.
    void GiveLinkAway(const char* link) {
        // GTEST_SKIP returns from this helper only, so the caller has to check IsSkipped() and
        // return.
        if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
        ASSERT_EQ(::lchown(link, kOtherUser, kOtherUser), 0);
    }
};

TEST_F(HiScoreTablePlanted, LinkAtTheTemporaryNameIsRemovedNotFollowed) {
    std::filesystem::create_symlink("victim.txt", "HiScores.dat.tmp");
    ASSERT_EQ(m_table.Save(kFile), 1);
    EXPECT_EQ(ReadFile("victim.txt"), m_victim);
    // If the temporary had been opened through the link and then renamed, the table's name would
    // now be a link to victim.txt.
    EXPECT_FALSE(std::filesystem::is_symlink(kFile));
    EXPECT_EQ(ReadFile(kFile), Stored(Content(5, kDefault)));
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("HiScores.dat.tmp")));
}

TEST_F(HiScoreTablePlanted, FifoAtTheTemporaryNameNeitherBlocksNorStays) {
    ASSERT_EQ(::mkfifo("HiScores.dat.tmp", 0666), 0);
    // Opening a FIFO for writing can block until someone reads from it, so Save runs in a child
    // that is killed after a few seconds.
    EXPECT_EQ(InChild([&] { return m_table.Save(kFile); }), 1);
    EXPECT_EQ(ReadFile(kFile), Stored(Content(5, kDefault)));
    EXPECT_EQ(DirectoryEntries().size(), 2u) << "only the table and victim.txt";
}

TEST_F(HiScoreTablePlanted, LinkOfAnotherUserAtTheFileIsNeitherFollowedNorReplaced) {
    std::filesystem::remove(kFile);
    std::filesystem::create_symlink("victim.txt", kFile);
    GiveLinkAway(kFile);
    // Without this the rest would run with a link that still belongs to the current user, which
    // Save treats differently.
    if (IsSkipped()) return;
    EXPECT_EQ(m_table.Save(kFile), 0);
    EXPECT_EQ(ReadFile("victim.txt"), m_victim);
    EXPECT_TRUE(std::filesystem::is_symlink(kFile));
    EXPECT_EQ(DirectoryEntries().size(), 2u);
}

TEST_F(HiScoreTablePlanted, OwnLinkToAnotherUsersFileIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    // Here the link belongs to the user running the test and its target does not, so the target's
    // owner has to be checked as well.
    ASSERT_EQ(::chown("victim.txt", kOtherUser, kOtherUser), 0);
    std::filesystem::remove(kFile);
    std::filesystem::create_symlink("victim.txt", kFile);
    EXPECT_EQ(m_table.Save(kFile), 0);
    EXPECT_EQ(ReadFile("victim.txt"), m_victim);
    EXPECT_TRUE(std::filesystem::is_symlink(kFile));
}

TEST_F(HiScoreTablePlanted, OwnLinkToAnythingButARegularFileIsRefused) {
    ASSERT_EQ(::mkfifo("table.fifo", 0666), 0);
    // A device, a FIFO, a name that leads nowhere and a directory: the link is the user's own, so
    // the refusal must come from what it leads to.
    for (const char* end : {"/dev/null", "table.fifo", "no-such-file", "."}) {
        SCOPED_TRACE(end);
        // remove takes away the link and not its target, so table.fifo is still there for the
        // count at the end.
        std::filesystem::remove(kFile);
        std::filesystem::create_symlink(end, kFile);
        EXPECT_EQ(InChild([&] { return m_table.Save(kFile); }), 0);
        // The link must still name the same target, so it was neither replaced nor pointed
        // elsewhere.
        EXPECT_EQ(std::filesystem::read_symlink(kFile), end);
    }
    EXPECT_EQ(DirectoryEntries().size(), 3u) << "the link, victim.txt and the FIFO";
}

TEST_F(HiScoreTablePlanted, FifoAtTheFileReadsAsNoFileAndIsNotReplaced) {
    std::filesystem::remove(kFile);
    ASSERT_EQ(::mkfifo(kFile, 0666), 0);
    // Opening a FIFO for reading can block until a writer appears, so Load needs the child as much
    // as Save does.
    EXPECT_EQ(InChild([&] { return m_table.Load(kFile); }), 0);
    EXPECT_EQ(InChild([&] { return m_table.Save(kFile); }), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(kFile));
}

TEST_F(HiScoreTableSaveFailure, StaleTemporaryFileFromACrashIsReplaced) {
    // Three bytes that are no table: they must neither stop the save nor end up in the new file.
    WriteFile("HiScores.dat.tmp", {1, 2, 3});
    ASSERT_EQ(m_table.Save(kFile), 1);
    EXPECT_EQ(ReadFile(kFile), Stored(Content(5, kDefault)));
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{kFile});
}

TEST_F(HiScoreTableSaveFailure, MissingDirectoryFails) {
    // Save does not create the missing folder, and the table in the current folder stays as it
    // was.
    EXPECT_EQ(m_table.Save("no-such-directory/HiScores.dat"), 0);
    EXPECT_EQ(ReadFile(kFile), m_old);
}

}  // namespace
