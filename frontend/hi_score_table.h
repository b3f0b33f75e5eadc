// The high-score table, best first, and its file: a little-endian 32-bit count, then that many
// 132-byte records (128-byte name, little-endian 32-bit score), every 0x0A byte of it stored as the
// pair 0x0D 0x0A. Nothing else: no header, no checksum.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "frontend/hi_score_record.h"

class CHiScoreTable {
public:
    CHiScoreTable();
    virtual ~CHiScoreTable();

    CHiScoreTable(const CHiScoreTable&) = delete;
    CHiScoreTable& operator=(const CHiScoreTable&) = delete;

    // count records, every byte 0 (empty names, score 0). A table that existed is freed first.
    void Create(int32_t count);
    void Destroy();
    // Every record gets the empty name (all 128 bytes 0) and score 0.
    void Clear();

    // 1 if score is greater than the last record's score, else 0 (0 for a table without records).
    int32_t Qualifies(int32_t score) const;
    // Puts the entry above the first record with a lower score, the last record falling out; a
    // record with an equal score stays above it. Nothing changes when no record is lower. The name
    // is copied with its 0 byte (at most 127 characters); the rest of the field keeps its bytes.
    void Insert(const char* name, int32_t score);

    // Puts exactly this entry at the index (the name field cleared, then the name copied with its 0
    // byte, at most 127 characters); nothing moves. Nothing happens outside the table.
    void SetRecord(int32_t index, const char* name, int32_t score);

    int32_t GetCount() const { return m_count; }
    // 0 for an index outside the table.
    int32_t GetScore(int32_t index) const;
    // The name up to its 0 byte, or all 128 bytes when the field holds none; empty outside the table.
    std::string_view GetName(int32_t index) const;
    // The whole record as stored; index 0 to count - 1.
    const HiScoreRecord& GetRecord(int32_t index) const { return m_records[index]; }

    // Reads the file into the table from its first record on: min(stored count, table count)
    // records, a negative stored count giving none; what the file does not cover keeps its bytes.
    // Returns 1 if a regular file could be opened (whatever it held), 0 if not (the table is
    // untouched); a FIFO, a device or a directory in its place reads as no file, without waiting. A
    // link is followed only when it and the file it ends at belong to the user running the game.
    int32_t Load(const char* fileName);
    // Why the last Load found no table although something may be there: 0 when it read the file or
    // there was none (nothing, or anything but a regular file), else the errno (EACCES, EMFILE,
    // EPERM for a link refused, ...).
    int LoadError() const { return m_loadError; }
    // Writes the whole table to a new temporary file of its own beside fileName (created afresh:
    // never through a link, never opening what is already there; see control::ReplaceFile), flushes it to disk and renames it
    // over fileName, so the old file stays whole until the new one is complete; the folder is synced
    // and the new file keeps the old one's permissions. A link at fileName is followed only when it
    // and the regular file it ends at belong to the user running the game. Returns 1 when the file
    // was replaced; 0 when nothing was written: a link of someone else's (or one that dangles or
    // ends at anything but a regular file), anything but a regular file at fileName, a file we may
    // not write, or a failed write, with the old file untouched and no temporary file left.
    int32_t Save(const char* fileName) const;
    // Writes the file's bytes of the whole table to fd; false when a write failed.
    bool Write(int fd) const;

private:
    std::unique_ptr<HiScoreRecord[]> m_records;
    int32_t m_count = 0;
    int m_loadError = 0;
};
