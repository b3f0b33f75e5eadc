/*
 * Keeps two lists side by side: the table that is drawn, and the entries added this run that still
 * have to reach the file. Init fills the table and settles whether the file may be written; Insert
 * then adds to both lists. Store never writes the drawn table: it builds a second one from the
 * file's present content, merges the waiting entries and replaces the file with the result. Show,
 * Update and Draw only run the title's timing and paint the rows.
 */
#include "frontend/hi_score_screen.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/data_folder.h"
#include "control/replace_file.h"
#include "platform/win32.h"

namespace {

constexpr const char* kDefaultName = "VZQ";
// The order here does not matter, as Insert sorts: 20000 goes in last and ends in row 0. The five
// values fill kRecordCount rows exactly.
constexpr int32_t kDefaultScores[] = {1000, 5000, 10000, 15000, 20000};

constexpr int32_t kTitleWidth = 208;
constexpr float kTitleX = 210;
constexpr float kTitleY = 100;
constexpr float kBlinkPeriod = 300;
constexpr float kShowTime = 10000;

constexpr int32_t kNameX = 230;
constexpr int32_t kScoreX = 330;
constexpr int32_t kFirstRowY = 150;
constexpr int32_t kRowSpacing = 20;

// The folder of a file as the player knows it: absolute where it can be found.
std::string FolderOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    // "HiScores.dat" gives ".", "/a.dat" gives "/" and "saves/a.dat" gives "saves".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fileName.substr(0, slash);
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

}  // namespace

void CHiScoreScreen::FillDefault(CHiScoreTable& table) {
    // Without this, higher scores already in the table would keep their rows and push defaults
    // out.
    table.Clear();
    for (int32_t score : kDefaultScores) table.Insert(kDefaultName, score);
}

CHiScoreScreen::CHiScoreScreen() = default;

CHiScoreScreen::~CHiScoreScreen() = default;

int32_t CHiScoreScreen::Init(HDDIDEVICE device, CBitmapFont* font, const std::string& fileName, Shown shown) {
    m_font = font;
    m_fileName = fileName;
    m_showsFile = shown == Shown::kFile;

    m_title.Init(device);
    m_title.SetFont(font);
    m_title.Create(kTitleWidth, font->GetCellHeight());
    m_title.SetText("Top Defenders");
    m_title.SetPosition(kTitleX, kTitleY);

    // Must precede Load, which reads no more records than the table has rows.
    m_table.Create(kRecordCount);
    m_unstored.clear();
    m_fileExists = m_readFailed = m_writeReported = false;
    // Load gives 1 for any regular file it can open, even an empty one; rows the file does not
    // cover then stay at Create's zeros, not at the defaults.
    if (!m_fileName.empty() && m_table.Load(m_fileName.c_str()) == 1) {
        m_fileExists = true;
    } else {
        FillDefault(m_table);
        if (!m_fileName.empty() && m_table.LoadError() != 0) {
            // A table that is there but cannot be read is not written over.
            m_readFailed = true;
            control::ReportDataFolderFailure("cannot read " + m_fileName + " (" + std::strerror(m_table.LoadError()) +
                                             "); it is left as it is and this run's high scores are not saved");
        }
    }
    if (!m_showsFile) FillDefault(m_table);
    // This check only warns: m_readFailed stays false, so Store still tries to write.
    if (!m_fileName.empty() && !m_readFailed) {
        const std::string why = control::WhyNotReplaceable(m_fileName);
        if (!why.empty())
            control::ReportDataFolderFailure("the high scores cannot be saved in " + FolderOf(m_fileName) + " (" + why +
                                             ")");
    }
    ShowNotice();

    DDIDevice_GetBackBuffer(&m_backBuffer, device);
    m_initialised = 1;
    return 1;
}

int32_t CHiScoreScreen::Store() {
    if (m_initialised != 1 || m_fileName.empty() || m_readFailed) return 0;
    // Nothing new: nothing to store, but the default table where the file shown is missing.
    if (m_unstored.empty() && (m_fileExists || !m_showsFile)) return 1;
    std::string why;
    const bool written = control::ReplaceFile(
        m_fileName,
        [&](int fd) {
            CHiScoreTable current;
            current.Create(kRecordCount);
            if (current.Load(m_fileName.c_str()) == 0) {
                if (current.LoadError() != 0) {
                    // Restores the errno of the failed open, so that it is the cause in force when
                    // the callback returns false.
                    errno = current.LoadError();
                    return false;
                }
                FillDefault(current);
            }
            // With the default rows in the file, a new 5000 lands below the old 5000 and pushes
            // out 1000; a new 1000 finds no place and is dropped.
            for (const Entry& entry : m_unstored) current.Insert(entry.name.c_str(), entry.score);
            return current.Write(fd);
        },
        &why);
    if (written) {
        // Cleared only after a successful write. Entries too low for the file's table go too, as
        // they have been dealt with.
        m_unstored.clear();
        m_fileExists = true;
        return 1;
    }
    // A default table that could not be made is no loss; new scores are.
    if (!m_unstored.empty() && !m_writeReported) {
        m_writeReported = true;
        control::ReportDataFolderFailure("could not write " + m_fileName + " (" + why +
                                         "); this run's new high scores are not saved");
    }
    return 0;
}

void CHiScoreScreen::Insert(const char* name, int32_t score) {
    m_table.Insert(name, score);
    const size_t length = name != nullptr ? strnlen(name, HiScoreRecord::kNameSize - 1) : 0;
    // Queued even when the score found no row in the shown table, because Store measures it
    // against the file's rows. The name is a copy, cut to 127 characters as in the table.
    m_unstored.push_back({std::string(name != nullptr ? name : "", length), score});
}

void CHiScoreScreen::ShowNotice() {
    const std::string notice = control::TakeDataFolderNotice();
    if (notice.empty()) return;
    std::string text = notice + ".";
    // The cast matters because toupper is undefined for negative char values other than EOF.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

void CHiScoreScreen::Release() {
    // Has to run first: Store refuses once m_initialised is 0. Its result is ignored.
    Store();
    m_initialised = 0;
    m_table.Destroy();
    m_title.Release();
}

void CHiScoreScreen::Show() { m_title.Start(kBlinkPeriod, kShowTime); }

int32_t CHiScoreScreen::Update(float elapsedMs) { return m_title.Update(elapsedMs); }

void CHiScoreScreen::Draw() {
    m_title.Draw();
    if (m_font == nullptr) return;
    for (int32_t i = 0; i < m_table.GetCount(); ++i) {
        const int32_t y = kFirstRowY + kRowSpacing * i;
        // A stored name need not end within its field: draw at most its 128 bytes.
        char name[HiScoreRecord::kNameSize + 1] = {};
        const std::string_view stored = m_table.GetName(i);
        // The view carries no 0 byte of its own; the zeroed 129-byte buffer still ends a full
        // 128-byte name.
        std::memcpy(name, stored.data(), stored.size());
        m_font->SetPos(kNameX, y);
        m_font->SetTarget(m_backBuffer);
        m_font->DrawText(name);

        char score[32];
        std::snprintf(score, sizeof(score), "%d", m_table.GetScore(i));
        m_font->SetPos(kScoreX, y);
        m_font->SetTarget(m_backBuffer);
        m_font->DrawText(score);
    }
}
