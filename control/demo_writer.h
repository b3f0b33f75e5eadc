// Writes a demo as the run goes: the header once, then every input event and every frame's time, one
// line each. To a file, written out in one piece at each frame's end so that a run cut short leaves
// whole lines up to its last whole frame (a failed write is reported once through
// ReportOutputFailure, and the run's exit code says so), to an anonymous spool file (the session kept
// for last.dem: its memory stays small however long the run), or into memory (tests).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "control/demo_header.h"
#include "control/demo_reader.h"
#include "control/script_event.h"

namespace control {

class CDemoWriter {
public:
    CDemoWriter() = default;
    ~CDemoWriter();
    CDemoWriter(const CDemoWriter&) = delete;
    CDemoWriter& operator=(const CDemoWriter&) = delete;

    // Creates (truncating) the file; false with "<path>: <why>" in `error` when it cannot.
    bool Open(const std::string& path, std::string& error);
    // Collects the lines in an anonymous file instead, made in `folder` (O_TMPFILE) or, where that
    // cannot be, the system's temporary folder; removed by the system when closed. False with one
    // line in `error` when neither can be made.
    bool OpenSpool(const std::string& folder, std::string& error);
    // Collects the lines in memory instead (Text()).
    void OpenInMemory();
    bool IsOpen() const { return m_file != nullptr || m_inMemory; }
    bool IsSpool() const { return m_spool; }

    // The header's lines; once, before any event.
    void WriteHeader(const DemoHeader& header);
    // One event line; a Time event ends its frame (and a file is written out).
    void Write(const ScriptEvent& event);
    // Writes out the lines since the last frame's end (a file only).
    void Flush();
    // Flushes and closes a file; forgets the text in memory.
    void Close();

    // Writes everything spooled so far to fd, in blocks; false when the spool or fd failed (a spool
    // that failed once stays failed).
    bool CopySpoolTo(int fd);
    // The spool's descriptor and the bytes in it so far, written out (-1 when there is no spool).
    int SpoolDescriptor();
    off_t SpoolLength() const { return m_spoolBytes; }

    // A spool gives way: past these a session is no longer kept (a last.dem must stay one the
    // reader takes and a playback reaches the game quickly), and it is given up when its file
    // system has less than kSpoolReserveBytes left, for the high scores, or a write fails.
    static constexpr int64_t kMaxSessionFrames = 500000;
    static constexpr off_t kMaxSessionBytes = off_t{64} << 20;
    static constexpr unsigned long long kSpoolReserveBytes = 256 * 1024;

    // Everything written so far, in memory mode.
    const std::string& Text() const { return m_text; }
    // Drops the lines kept in memory after `size` bytes (size from Text().size() earlier).
    void Truncate(size_t size) { m_text.resize(size); }

    // The header as WriteHeader writes it.
    static std::string FormatHeader(const DemoHeader& header);
    // A parsed demo written out again: its header items (no comments), then each frame's gaps and
    // events and its time line, then the events after the last frame. It reads back the same.
    static std::string FormatDemo(const CDemoReader::Demo& demo);
    // The same text handed to `out` a piece at a time (tens of KiB), never held whole; false as soon
    // as `out` returns false.
    static bool FormatDemo(const CDemoReader::Demo& demo, const std::function<bool(std::string_view piece)>& out);
    // A high-score name as one field: printable characters as they are, anything else (and '%',
    // '#') as %XX; CDemoReader reads it back.
    static std::string EncodeName(const std::string& name);

private:
    void Put(const std::string& line);

    FILE* m_file = nullptr;
    std::string m_path;
    std::string m_pending;  // a file's lines since the last frame's end
    bool m_failed = false;  // a write failed (reported once)
    bool m_spool = false;   // m_file is the anonymous spool
    off_t m_spoolBytes = 0;
    int64_t m_spoolFrames = 0;
    off_t m_roomCheckedAt = 0;
    void GiveUpSpool(const std::string& why);
    bool m_inMemory = false;
    std::string m_text;
};

}  // namespace control
