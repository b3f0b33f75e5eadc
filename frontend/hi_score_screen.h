// The high-score screen: the blinking title "Top Defenders" over the five rows of the table. It owns
// the table: reads its file ("HiScores.dat" unless told otherwise) at Init (the default table when
// there is none) and writes it at Release.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/hi_score_table.h"
#include "sprite/bitmap_font.h"
#include "sprite/message_sprite.h"

class CHiScoreScreen {
public:
    static constexpr int32_t kRecordCount = 5;

    CHiScoreScreen();
    virtual ~CHiScoreScreen();

    // The title, the table of five read from the file at fileName (without a file: "VZQ" with 20000,
    // 15000, 10000, 5000 and 1000), the back buffer. Returns 1. An empty fileName means no file at
    // all: the default table, never written (a replay sets its own with SetEntry).
    int32_t Init(HDDIDEVICE device, CBitmapFont* font, const std::string& fileName = "HiScores.dat");
    // Writes the table to the file named at Init now, the same way and the same bytes as Release
    // does; only if Init ran, so a failed start-up never overwrites the file. Returns 1 when
    // written; a failed write is reported on stderr and gives 0. Without a file name: nothing, 0.
    int32_t Store();
    // Stores the table (as Store), frees it and releases the title.
    void Release();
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
    void Insert(const char* name, int32_t score) { m_table.Insert(name, score); }
    int32_t GetScore(int32_t index) const { return m_table.GetScore(index); }

    const CHiScoreTable& GetTable() const { return m_table; }
    const CMessageSprite& GetTitle() const { return m_title; }

private:
    CMessageSprite m_title;
    CHiScoreTable m_table;
    CBitmapFont* m_font = nullptr;
    std::string m_fileName;
    HDDISURFACE m_backBuffer = 0;
    int32_t m_initialised = 0;
};
