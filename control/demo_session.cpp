/*
 * Runs one session that either records the events and frame times of play or feeds back those of a
 * demo. Start chooses between the two and settles the seed. For each frame, PassBegins,
 * FrameBegins and FrameTicks then share the demo's time list, the game's running state and the
 * cost samples. Recorded lines go through WriteLine to the record file or to a spool, from which
 * SaveLastGame and SessionSoFar take a finished or current game. Finish ends the writing, and
 * TimedemoReport sums up the measured costs.
 */
#include "control/demo_session.h"

#include <fcntl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <thread>

#include "control/data_folder.h"
#include "control/replace_file.h"

namespace control {

// Playback overwrites the seed and mouse speed in `options` with the demo's, so the caller must
// use them only after this returns. A timedemo file wins over a play file, and with either one a
// record file is not opened. `parsed`, when given, is moved from.
bool CDemoSession::Start(Options& options, const CDemoReader::Fit& fit, std::string& error, CDemoReader::Demo* parsed) {
    Reset();
    const std::string& playFile = !options.timedemoFile.empty() ? options.timedemoFile : options.playFile;
    if (!playFile.empty()) {
        if (parsed != nullptr)
            m_demo = std::move(*parsed);
        else if (!CDemoReader::Load(playFile, fit, m_demo, error))
            return false;
        if (m_demo.header.rules != fit.rules) {
            error = playFile + ": played by the rules of version " + std::to_string(m_demo.header.rules) +
                    "; this program plays version " + std::to_string(fit.rules);
            return false;
        }
        m_playing = true;
        m_timing = !options.timedemoFile.empty();
        m_paced = !options.headless;
        m_headless = options.headless;
        m_writesPictures = !options.shots.empty();
        options.hasSeed = true;
        options.seed = m_demo.header.seed;
        options.mouseSpeed = m_demo.header.mouseSpeed;
        return true;
    }
    if (!options.recordFile.empty() && !m_file.Open(options.recordFile, error)) {
        error = "--record: " + error;
        return false;
    }
    if (!options.hasSeed) {
        // What timeGetTime would have given at the game's srand: the monotonic clock's milliseconds.
        options.hasSeed = true;
        // The cast keeps the low 32 bits of the millisecond count, so the seed wraps about every
        // 49.7 days.
        options.seed = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    }
    m_header.seed = options.seed;
    m_header.rules = fit.rules;
    m_header.challenge = options.challenge;
    m_header.mouseSpeed = options.mouseSpeed;
    m_header.mode = options.headless ? "headless" : options.window ? "window" : "fullscreen";
    return true;
}

void CDemoSession::Reset() {
    m_file.Close();
    // The keeper was handed the spool's descriptor for a copy made beside the frame loop, so it
    // finishes before the spool closes.
    m_keeper.Finish();
    m_lastGame.Close();
    m_headerSource = nullptr;
    m_header = DemoHeader{};
    m_headerWritten = false;
    m_lastGamePath.clear();
    m_gameRunning = nullptr;
    m_gameWasRunning = false;
    m_gameStart = 0;
    m_playing = m_paced = m_paceStarted = m_timing = m_inFrame = m_headless = m_writesPictures = false;
    m_demo = CDemoReader::Demo{};
    m_currentMs = 0.0;
    m_costNs.clear();
}

// Call after Start, which resets what is set here. The spool goes in the folder of `path`:
// "a/last" gives "a", "/last" gives "/", and "last" gives ".".
void CDemoSession::KeepLastGame(const std::string& path, GameRunning running) {
    if (m_playing || m_file.IsOpen() || path.empty() || running == nullptr) return;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string error;
    if (!m_lastGame.OpenSpool(folder, error)) {
        ReportDataFolderFailure(error + "; the last game is not kept in " + path);
        return;
    }
    m_lastGamePath = path;
    m_gameRunning = running;
}

void CDemoSession::PassBegins(int64_t frame) {
    // A frame's cost runs from its FrameBegins to the next pass; m_inFrame keeps a pass that ran
    // no frame from adding a sample.
    if (m_timing && m_inFrame) {
        m_lastPass = Clock::now();
        m_costNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(m_lastPass - m_frameStart).count());
        m_inFrame = false;
    }
    // The header waits for the first pass so that m_headerSource can still fill it in.
    if (!m_headerWritten && Recording()) {
        m_headerWritten = true;
        if (m_headerSource != nullptr) m_headerSource(m_header);
        m_file.WriteHeader(m_header);
        m_file.Flush();
    }
    // Only changes count: running first seen at frame 120 and gone at 900 sets the start to 120
    // and saves once, at 900.
    if (m_gameRunning != nullptr) {
        const bool running = m_gameRunning();
        if (running && !m_gameWasRunning) m_gameStart = frame;
        if (!running && m_gameWasRunning) SaveLastGame(frame);
        m_gameWasRunning = running;
    }
}

void CDemoSession::FrameBegins(int64_t frame) {
    if (m_playing) {
        // Frames count from 1 and the list from 0; past the demo's end the time is 0.
        const size_t index = static_cast<size_t>(frame - 1);
        m_currentMs = index < m_demo.frameTicks.size() ? static_cast<double>(m_demo.frameTicks[index]) / 1e6 : 0.0;
    }
    if (m_timing) {
        m_frameStart = Clock::now();
        if (m_costNs.empty()) m_firstFrame = m_frameStart;
        m_inFrame = true;
    }
}

void CDemoSession::Dropped(int64_t frame, int64_t ticks) {
    if (m_playing || !Recording()) return;
    ScriptEvent gap;
    gap.frame = frame;
    gap.kind = ScriptEventKind::Gap;
    gap.ticks = ticks;
    WriteLine(gap);
}

void CDemoSession::Delivered(const ScriptEvent& event) {
    if (Recording()) WriteLine(event);
}

// Playback ignores `measured` and returns the recorded time, or 0 past the demo's end, so the game
// steps as it did then.
int64_t CDemoSession::FrameTicks(int64_t frame, int64_t measured) {
    if (!m_playing) {
        if (Recording()) {
            ScriptEvent time;
            time.frame = frame;
            time.kind = ScriptEventKind::Time;
            time.ticks = std::max<int64_t>(measured, 0);
            WriteLine(time);
        }
        return measured;
    }
    const size_t index = static_cast<size_t>(frame - 1);
    const int64_t ticks = index < m_demo.frameTicks.size() ? m_demo.frameTicks[index] : 0;
    if (m_paced && ShowsFrame(frame)) {
        // Each frame lasts its recorded time: the target moves on by it, and a late frame does not
        // make the next ones hurry more than to catch up.
        const Clock::time_point now = Clock::now();
        // The clock starts at the first shown frame, so frames run unseen before it leave no debt
        // to catch up.
        if (!m_paceStarted) {
            m_paceStarted = true;
            m_paceTarget = now;
        }
        // With 16 ms frames from time 0 the targets are 16, 32 and 48: a second call at 40 does
        // not sleep, and a third at 41 sleeps 7 ms.
        m_paceTarget += std::chrono::nanoseconds(ticks);
        if (m_paceTarget > now) std::this_thread::sleep_until(m_paceTarget);
    }
    return ticks;
}

// The cost samples stay, so TimedemoReport still works afterwards.
void CDemoSession::Finish() {
    m_file.Close();
    m_keeper.Finish();
    m_lastGame.Close();
}

// At most one of the two is open, since KeepLastGame declines while m_file is.
void CDemoSession::WriteLine(const ScriptEvent& event) {
    m_file.Write(event);
    m_lastGame.Write(event);
}

void CDemoSession::SaveLastGame(int64_t endFrame) {
    // The session from its start to the end of this game; a playback shows it from the game's first
    // frame on.
    DemoHeader header = m_header;
    header.start = std::max<int64_t>(m_gameStart, 1);
    const std::string text = CDemoWriter::FormatHeader(header);
    // Streamed from the spool: the session is never held in memory.
    // Handed to the keeper: the copy is made beside the frame loop.
    const int spool = m_lastGame.SpoolDescriptor();
    // The length is fixed now because the session goes on adding to the spool after this game.
    if (spool >= 0) m_keeper.Keep(m_lastGamePath, text, spool, m_lastGame.SpoolLength());
}

// On success the caller owns `fd` and must close it. It shares its file offset with the spool's
// descriptor, so read it at explicit positions.
bool CDemoSession::SessionSoFar(int64_t start, std::string& header, int& fd, int64_t& length) {
    const int spool = m_lastGame.SpoolDescriptor();
    if (spool < 0) return false;
    DemoHeader named = m_header;
    named.start = std::max<int64_t>(start, 1);
    header = CDemoWriter::FormatHeader(named);
    length = static_cast<int64_t>(m_lastGame.SpoolLength());
    fd = ::fcntl(spool, F_DUPFD_CLOEXEC, 0);
    return fd >= 0;
}

std::string CDemoSession::TimedemoReport() const {
    std::vector<int64_t> costs = m_costNs;
    std::sort(costs.begin(), costs.end());
    const double seconds = costs.empty() ? 0.0 : std::chrono::duration<double>(m_lastPass - m_firstFrame).count();
    auto at = [&](double q) {
        if (costs.empty()) return 0.0;
        // Nearest rank: for 200 costs the median is index 100 and p99 is index 197 (0.99 * 199 +
        // 0.5 = 197.51, cut down).
        const size_t i =
            std::min(costs.size() - 1, static_cast<size_t>(q * static_cast<double>(costs.size() - 1) + 0.5));
        return static_cast<double>(costs[i]) / 1000.0;
    };
    char line[256];
    std::snprintf(line, sizeof line,
                  "%zu frames, %.3f s, %.0f fps; frame cost (Update + Render + Flip) min %.1f, median %.1f, "
                  "p99 %.1f, max %.1f us",
                  costs.size(), seconds, seconds > 0.0 ? static_cast<double>(costs.size()) / seconds : 0.0, at(0.0),
                  at(0.5), at(0.99), at(1.0));
    return line;
}

CDemoSession& DemoSession() {
    static CDemoSession session;
    return session;
}

}  // namespace control
