/*
 * Turns a demo header and input events into text lines and stores them in a named file, an
 * anonymous spool or a string. Put routes each line: those for a file or spool gather in m_pending
 * until a Time event or an explicit flush, while memory mode appends to m_text at once. An opening
 * call comes first, and each one closes what was open before. A named file that fails is reported
 * and stays open, whereas a spool that fails in Flush is closed and later lines are dropped. The
 * static formatting functions touch none of this state.
 */
#include "control/demo_writer.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "control/data_folder.h"
#include "control/trace.h"
#include "control/replace_file.h"

namespace control {

namespace {

// A device that failed with code 3 reads "failed 3"; the code of a working device is not written.
std::string DeviceText(const DemoDevice& device) {
    return device.working ? std::string("ok") : "failed " + std::to_string(device.code);
}

}  // namespace

CDemoWriter::~CDemoWriter() { Close(); }

bool CDemoWriter::Open(const std::string& path, std::string& error) {
    Close();
    m_file = std::fopen(path.c_str(), "w");
    m_path = path;
    if (m_file == nullptr) {
        error = path + ": cannot write the demo";
        return false;
    }
    return true;
}

bool CDemoWriter::OpenSpool(const std::string& folder, std::string& error) {
    Close();
#ifdef O_TMPFILE
    // Opened for reading as well as writing, since the spool is read back through its descriptor
    // while lines are still being added. An empty folder means the current directory.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        m_file = ::fdopen(fd, "w+b");
        // A failed fdopen leaves the descriptor with its caller, so it is closed here before the
        // fallback is tried.
        if (m_file == nullptr) ::close(fd);
    }
#endif
    // Also reached when O_TMPFILE is not defined or the folder's file system refuses it; Close has
    // left m_file null, so null means no spool yet.
    if (m_file == nullptr) m_file = std::tmpfile();
    if (m_file == nullptr) {
        error = std::string("cannot make a temporary file (") + std::strerror(errno) + ")";
        return false;
    }
    m_spool = true;
    return true;
}

bool CDemoWriter::CopySpoolTo(int fd) {
    if (!m_spool || m_failed) return false;
    Flush();
    if (m_failed || std::fflush(m_file) != 0) return m_failed = true, false;
    // Read through the descriptor at explicit offsets: the stream's own position keeps appending.
    const int spool = ::fileno(m_file);
    char block[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(spool, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return m_failed = true, false;
        if (got == 0) return true;
        // A failed write to fd leaves m_failed alone, so the spool can still be copied elsewhere;
        // a failed read marks the spool itself as failed.
        if (!WriteAll(fd, block, static_cast<size_t>(got))) return false;
        at += got;
    }
}

// The descriptor still belongs to m_file, so a caller that needs it longer must duplicate it. Ask
// for SpoolLength() after this call, not before: the flush here can add pending lines to the
// count.
int CDemoWriter::SpoolDescriptor() {
    if (!m_spool || m_failed || m_file == nullptr) return -1;
    Flush();
    // Flush may have given the spool up and cleared m_file. It is tested again first because
    // fflush on null would flush every open stream and report success.
    if (m_file == nullptr || std::fflush(m_file) != 0) {
        if (m_file != nullptr)
            GiveUpSpool("the session could not be spooled (" + std::string(std::strerror(errno)) + ")");
        return -1;
    }
    return ::fileno(m_file);
}

// Leaves the writer with neither file nor memory, so IsOpen() turns false and Put ignores what
// follows. Needs an open m_file.
void CDemoWriter::GiveUpSpool(const std::string& why) {
    // Closing it frees its room at once.
    std::fclose(m_file);
    m_file = nullptr;
    m_spool = false;
    m_pending.clear();
    ReportDataFolderFailure(why + "; later games are not kept in last.dem");
}

void CDemoWriter::OpenInMemory() {
    Close();
    m_inMemory = true;
}

void CDemoWriter::WriteHeader(const DemoHeader& header) { Put(FormatHeader(header)); }

void CDemoWriter::Write(const ScriptEvent& event) {
    Put(FormatScriptEvent(event) + '\n');
    // The header and a frame's events wait in m_pending until this line joins them, so they go out
    // together with the frame's time.
    if (event.kind == ScriptEventKind::Time) Flush();
}

void CDemoWriter::Flush() {
    if (m_file == nullptr) return;
    if (m_spool) {
        // Left to the stream's buffer; a failure only loses last.dem.
        if (m_failed || m_pending.empty()) return m_pending.clear();
        const int savedErrno = errno;
        // Cleared so that a short write which sets no errno is reported as "write failed" and not
        // with a stale reason. The caller's value is put back after a success.
        errno = 0;
        if (std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) != m_pending.size()) {
            GiveUpSpool(std::string("the session could not be spooled (") +
                        (errno != 0 ? std::strerror(errno) : "write failed") + ")");
            return;
        }
        errno = savedErrno;
        m_spoolBytes += static_cast<off_t>(m_pending.size());
        // Counts flushes that had something to write, so one made between two Time events puts it
        // slightly ahead of the real frame count.
        ++m_spoolFrames;
        m_pending.clear();
        if (m_spoolFrames > kMaxSessionFrames || m_spoolBytes > kMaxSessionBytes) {
            GiveUpSpool("the session is longer than " + std::to_string(kMaxSessionFrames) + " frames or " +
                        std::to_string(kMaxSessionBytes >> 20) + " MiB");
        } else if (m_spoolBytes - m_roomCheckedAt >= 64 * 1024) {
            // The free room is asked for once per 64 KiB spooled, not at each frame: with the mark
            // at 0, the first look comes once 65536 bytes are reached.
            m_roomCheckedAt = m_spoolBytes;
            struct statvfs room;
            if (::fstatvfs(::fileno(m_file), &room) == 0 &&
                static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kSpoolReserveBytes)
                GiveUpSpool("the disk is nearly full: the room is kept for the high scores");
        }
        return;
    }
    // One write of whole lines: a run cut short between two frames leaves no line cut in two.
    const bool written =
        (m_pending.empty() || std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) == m_pending.size()) &&
        std::fflush(m_file) == 0;
    // Dropped even after a failure, so memory does not grow while the run goes on; later flushes
    // still try to write, but m_failed keeps the report to one.
    m_pending.clear();
    if (!written && !m_failed) {
        m_failed = true;
        ReportOutputFailure("--record " + m_path + ": cannot write the demo");
    }
}

void CDemoWriter::Close() {
    if (m_file != nullptr) {
        Flush();
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_spool = false;
    m_spoolBytes = m_roomCheckedAt = 0;
    m_spoolFrames = 0;
    m_inMemory = false;
    m_failed = false;
    m_text.clear();
    m_pending.clear();
}

void CDemoWriter::Put(const std::string& line) {
    if (m_file != nullptr)
        m_pending += line;
    else if (m_inMemory)
        m_text += line;
}

std::string CDemoWriter::FormatHeader(const DemoHeader& h) {
    std::string text = std::string(DemoHeader::kFormatName) + ' ' + std::to_string(h.formatVersion) + '\n';
    text +=
        "# A recorded run: this header, then \"FRAME WHAT ...\" lines as in --input scripts. The events\n"
        "# of a frame are those handled in the message pass before it; \"FRAME time MS\" is the frame's\n"
        "# elapsed time as the frame loop measured it, before the 250 ms cap.\n";
    text += "program " + h.program + '\n';
    // A version 1 header has no rules or challenge line, whatever the fields hold.
    if (h.formatVersion >= 2) {
        text += "rules " + std::to_string(h.rules) + '\n';
        if (!h.challenge.empty()) text += "challenge " + h.challenge + '\n';
    }
    text += "seed " + std::to_string(h.seed) + '\n';
    text += "display " + DeviceText(h.display) + '\n';
    text += "input " + DeviceText(h.input) + '\n';
    text += "sound " + DeviceText(h.sound) + '\n';
    text += "mode " + h.mode + '\n';
    // The default start of 1 is left out unless it was given explicitly, so writing a parsed
    // header again keeps that line.
    if (h.start != 1 || h.startGiven) text += "start " + std::to_string(h.start) + '\n';
    if (h.mouseSpeed != 1.0) {
        char speed[40];
        std::snprintf(speed, sizeof speed, "%.17g", h.mouseSpeed);  // reads back exactly
        text += "mouse-speed " + std::string(speed) + '\n';
    }
    for (const DemoHiScore& entry : h.hiScores) {
        text += "hiscore " + std::to_string(entry.score);
        // An empty name adds no field, not even a space: a score of 500 alone gives "hiscore 500".
        if (!entry.name.empty()) text += ' ' + EncodeName(entry.name);
        text += '\n';
    }
    return text;
}

std::string CDemoWriter::FormatDemo(const CDemoReader::Demo& demo) {
    std::string text;
    FormatDemo(demo, [&](std::string_view piece) {
        text += piece;
        return true;
    });
    return text;
}

bool CDemoWriter::FormatDemo(const CDemoReader::Demo& demo, const std::function<bool(std::string_view piece)>& out) {
    constexpr size_t kPiece = 64 << 10;
    std::string text;
    const std::string header = FormatHeader(demo.header);
    for (size_t pos = 0; pos < header.size();) {
        const size_t end = header.find('\n', pos);
        // Copies the line with its newline unless it is a comment. FormatHeader ends its text with
        // a newline, so the search finds an end for each line.
        if (header[pos] != '#') text.append(header, pos, end - pos + 1);
        pos = end + 1;
    }
    // Each line goes to the piece, a full piece out.
    bool written = true;
    const auto line = [&](const ScriptEvent& event) {
        text += FormatScriptEvent(event);
        text += '\n';
        // Pieces are cut only after a whole line, so one may run a little past 65536 bytes. The
        // first also carries the header, already in the text.
        if (text.size() < kPiece) return written;
        written = out(text);
        text.clear();
        return written;
    };
    size_t event = 0;
    size_t gap = 0;
    const int64_t frames = static_cast<int64_t>(demo.frameTicks.size());
    // One step beyond the last frame: with 2 recorded frames, step 3 writes the gaps and events
    // that follow them and leaves before a time line. Both cursors only move forward, so gaps and
    // events must be sorted by frame; an entry out of order would hold back those behind it.
    for (int64_t frame = 1; frame <= frames + 1; ++frame) {
        for (; gap < demo.gaps.size() && demo.gaps[gap].frame == frame; ++gap) {
            ScriptEvent dropped;
            dropped.frame = frame;
            dropped.kind = ScriptEventKind::Gap;
            dropped.ticks = demo.gaps[gap].ticks;
            if (!line(dropped)) return false;
        }
        for (; event < demo.events.size() && demo.events.Frame(event) == frame; ++event)
            if (!line(demo.events[event])) return false;
        if (frame > frames) break;
        ScriptEvent time;
        time.frame = frame;
        time.kind = ScriptEventKind::Time;
        time.ticks = demo.frameTicks[static_cast<size_t>(frame - 1)];
        if (!line(time)) return false;
    }
    // Hands out the last, partly filled piece; when the text was just emptied, out is not called
    // with nothing.
    return text.empty() || out(text);
}

std::string CDemoWriter::EncodeName(const std::string& name) { return EncodeScriptText(name); }

}  // namespace control
