// The high-score screen: the blinking title "Top Defenders" over the five rows of the table. It owns
// the table: reads its file ("HiScores.dat" unless told otherwise) at Init (the default table when
// there is none) and keeps the entries this run adds in it; it is the game's one writer of the file.
// Several runs may share the file: a store puts this run's new entries into what the file holds at
// that moment, under the writers' lock, and writes nothing when the run added nothing to a file that
// exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/hi_score_table.h"
#include "sprite/bitmap_font.h"
#include "sprite/message_sprite.h"

class CHiScoreScreen {
public:
    static constexpr int32_t kRecordCount = 5;

    // What the screen shows from Init on: the file's table, or the default table while this run's
    // entries still go into the file (a run for a high-score board: its demo names no local names).
    enum class Shown { kFile, kDefault };

    CHiScoreScreen();
    virtual ~CHiScoreScreen();

    // The title, the table of five read from the file at fileName (without a file: "VZQ" with 20000,
    // 15000, 10000, 5000 and 1000), the back buffer. Returns 1. An empty fileName means no file at
    // all: the default table, never written (a replay sets its own with SetEntry). With
    // Shown::kDefault the file is read only to learn whether it can be, and is written only when
    // this run added entries.
    int32_t Init(HDDIDEVICE device, CBitmapFont* font, const std::string& fileName = "HiScores.dat",
                 Shown shown = Shown::kFile);
    // Brings the file up to date now, the same way as Release does; only if Init ran, so a failed
    // start-up never overwrites the file. Under the writers' lock the file is read again, this run's
    // entries not stored yet are inserted into it as Insert does (an equal score below the one
    // there) and the result replaces it; where there was no file, the default table with them is
    // written. Nothing is written when there is nothing new and the file exists (or the default
    // table is shown), nor when the file could not be read at Init (it is left as it is). Returns 1
    // when the file is up to date; a failed write of new entries is reported once
    // (control::ReportDataFolderFailure) and gives 0, the entries kept for the next store. Without a
    // file name: nothing, 0. This run's own table is not changed by what other runs stored.
    int32_t Store();
    // Stores the table (as Store), frees it and releases the title.
    void Release();
    // Shows the notice of a data-folder failure in a message box, when one has not been shown yet
    // this run (at start-up, and before a name entry).
    static void ShowNotice();
    // Puts exactly this entry in row index (0 to 4), as CHiScoreTable::SetRecord.
    void SetEntry(int32_t index, const char* name, int32_t score) { m_table.SetRecord(index, name, score); }
    // Restarts the title's blinking (300 ms) for a showing of 10 s.
    void Show();
    // 1 while the showing lasts, 0 once it is over.
    int32_t Update(float elapsedMs);
    // The title, then each row: name at (230, 150 + 20 i), score at (330, 150 + 20 i).
    void Draw();

    // The table of a fresh installation ("VZQ" with 20000, 15000, 10000, 5000 and 1000).
    static void FillDefault(CHiScoreTable& table);

    int32_t Qualifies(int32_t score) const { return m_table.Qualifies(score); }
    // Inserts into the table (CHiScoreTable::Insert) and keeps the entry for the next Store.
    void Insert(const char* name, int32_t score);
    int32_t GetScore(int32_t index) const { return m_table.GetScore(index); }

    const CHiScoreTable& GetTable() const { return m_table; }
    const CMessageSprite& GetTitle() const { return m_title; }

private:
    CMessageSprite m_title;
    CHiScoreTable m_table;
    CBitmapFont* m_font = nullptr;
    std::string m_fileName;
    struct Entry {
        std::string name;
        int32_t score;
    };
    std::vector<Entry> m_unstored;  // entries this run added that the file does not hold yet
    bool m_fileExists = false;      // the file was there at Init, or has been written since
    bool m_showsFile = true;        // the table shown is the file's (else the default one)
    bool m_readFailed = false;      // the file could not be read at Init: it is never written
    bool m_writeReported = false;   // a failed write of new entries has been said
    HDDISURFACE m_backBuffer = 0;
    int32_t m_initialised = 0;
};
