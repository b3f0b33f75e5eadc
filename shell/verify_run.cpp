/*
 * Checks a demo, replays it through the game without drawing, and prints one line of JSON about it
 * on stdout. The checks run from file type and size over format version, full parse and rules
 * version to the frame limit, and the first that fails ends the run with its own status and a
 * message on stderr. During the replay two callbacks fill file-level state: one hashes the trace
 * text, the other follows the games frame by frame. The report is completed from that state after
 * the frame loop returns, and printed only if start-up, the output files and the replay itself all
 * went through.
 */
#include "shell/verify_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "game/game.h"
#include "game/game_log.h"
#include "game/game_trace.h"
#include "game/verify_report.h"
#include "control/demo_session.h"
#include "control/demo_writer.h"
#include "control/trace.h"
#include "platform/termination.h"
#include "shell/frame_loop.h"
#include "shell/playback_setup.h"
#include "shell/verified_game.h"

namespace shell {

namespace {

// The reasons quote paths and demo text: shown safely.
int Refuse(int status, const std::string& why) {
    // Goes to stderr, which keeps stdout for the JSON line alone. The status is handed back so
    // that a caller can refuse and return in one statement.
    std::fprintf(stderr, "%s: %s\n", control::ProgramName(), control::Printable(why).c_str());
    return status;
}

// The format line's version (the first line that is not blank or a comment), when it is a demo's
// format line with a whole number; 0 otherwise (the reader then says what is wrong).
bool PeekFormatVersion(const std::string& path, int32_t& version, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    version = 0;
    // Two more than the longest line: room for its newline and the closing null.
    char line[control::CDemoReader::kMaxLine + 2] = {};
    // At most 64 reads, so a long run of comments cannot make this a scan of the whole file. When
    // they run out, the version stays 0 and the reader decides.
    for (int read = 0; read < 64 && std::fgets(line, sizeof line, file) != nullptr; ++read) {
        std::string_view text(line);
        if (const size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
        const std::vector<std::string_view> fields = control::SplitScriptFields(text);
        if (fields.empty()) continue;
        if (fields.size() == 2 && fields[0] == control::DemoHeader::kFormatName)
            std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), version);
        break;
    }
    std::fclose(file);
    return true;
}

// --demo-out: the demo as it was read, written out piece by piece (never held whole).
bool WriteDemo(const std::string& path, const control::CDemoReader::Demo& demo) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = control::CDemoWriter::FormatDemo(
        demo, [&](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size(); });
    // The file is closed first, whether or not the pieces were written. Buffered bytes may fail
    // only at the close, so its result counts as well.
    return std::fclose(file) == 0 && written;
}

// The two callbacks below get no context argument, so what they fill lives at file level. Nothing
// resets it: one process replays one demo.
CSha256 g_traceDigest;
CGameLog g_log;

void DigestTrace(const char* data, size_t size) { g_traceDigest.Update(data, size); }
void ObserveGame(int64_t frame) { g_log.Observe(frame, CGameLog::ViewOf(g_game)); }
// Run by the frame loop at its end, in the place of the game's own EndRun. It sets no exit code,
// since Verify judges the outcome itself afterwards.
void EndVerifiedRun() {
    control::FlushTrace();
    control::DemoSession().Finish();
}

// RunVerify without its catch of an exhausted memory.
int Verify(const control::Options& given, void (*runFrames)()) {
    const std::string& path = given.verifyFile;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Refuse(kCouldNotRun, path + ": " + std::strerror(errno));
    // Tested before the file is opened: opening a named pipe could wait forever, and st_size tells
    // the length of a regular file only.
    if (!S_ISREG(info.st_mode)) return Refuse(kBadDemo, path + ": not a regular file");
    if (static_cast<uint64_t>(info.st_size) > kMaxVerifiedBytes)
        return Refuse(kTooLarge, path + ": " + std::to_string(info.st_size) + " bytes; a verified demo holds at most " +
                                     std::to_string(kMaxVerifiedBytes >> 20) + " MiB");
    int32_t version = 0;
    std::string error;
    if (!PeekFormatVersion(path, version, error)) return Refuse(kCouldNotRun, error);
    // Decided before the full parse, so that a demo of another format gets its own status and not
    // the one for a damaged demo. Version 0 goes on to Load, which names the fault.
    if (version != 0 &&
        (version < control::DemoHeader::kOldestFormatVersion || version > control::DemoHeader::kFormatVersion)) {
        return Refuse(kOtherFormat, path + ": demo format version " + std::to_string(version) +
                                        "; this program reads versions " +
                                        std::to_string(control::DemoHeader::kOldestFormatVersion) + " to " +
                                        std::to_string(control::DemoHeader::kFormatVersion));
    }

    control::CDemoReader::Demo demo;
    if (!control::CDemoReader::Load(path, DemoFit(), demo, error)) return Refuse(kBadDemo, error);
    const control::DemoHeader header = demo.header;
    if (header.rules != CGame::kRulesVersion)
        return Refuse(kOtherRules, path + ": played by the rules of version " + std::to_string(header.rules) +
                                       "; this program plays version " + std::to_string(CGame::kRulesVersion));
    const int64_t frames = static_cast<int64_t>(demo.frameTicks.size());
    // A negative maxFrames sets no limit. With 100, a demo of 100 frames passes and one of 101 is
    // refused, before --demo-out has written anything.
    if (given.maxFrames >= 0 && frames > given.maxFrames)
        return Refuse(kTooManyFrames, path + ": " + std::to_string(frames) + " frames, more than --max-frames " +
                                          std::to_string(given.maxFrames));
    if (!given.demoOut.empty() && !WriteDemo(given.demoOut, demo))
        return Refuse(kCouldNotRun, "--demo-out: cannot write \"" + given.demoOut + "\"");

    VerifyReport report;
    report.program = CSG_VERSION;
    report.rules = CGame::kRulesVersion;
    report.demoFormat = header.formatVersion;
    report.demoProgram = header.program;
    report.demoRules = header.rules;
    report.seed = header.seed;
    report.challenge = header.challenge;
    if (header.startGiven) report.start = header.start;
    report.frames = frames;
    for (const int64_t ticks : demo.frameTicks) report.frameNs += ticks;
    for (const control::CDemoReader::Gap& gap : demo.gaps) report.gapNs += gap.ticks;

    if (!given.parseOnly) {
        // Fresh options, not the caller's: only the demo's path and the trace file are carried
        // into the replay.
        control::Options options;
        options.playFile = path;
        options.verifyFile = path;
        options.headless = true;
        options.traceFile = given.traceFile;
        // The session takes the demo over; what the report needs of it is read from it again there.
        if (!control::StartRun(options, error, DemoFit(), &demo)) return Refuse(kCouldNotRun, error);
        SetUpPlayback(control::GetOptions(), false);
        // The tap, the observer and the run's end are all in place before the first frame, or the
        // digest and the game log would miss the start.
        control::SetTraceTap(&DigestTrace);
        CGameTrace::Install(&ObserveGame);
        SetRunEnd(&EndVerifiedRun);
        if (runFrames != nullptr) {
            runFrames();
        } else {
            static CVerifiedGame game;
            RunWinMain(game, nullptr, SW_SHOWNORMAL);
        }
        // Taken off before the digest is finished below, so no later trace text can reach it.
        control::SetTraceTap(nullptr);
        if (LastStartup() != Startup::Ok)
            return Refuse(kCouldNotRun, "start-up failed (code " + std::to_string(LastInitResult()) + ")");
        if (control::OutputFailed()) return kCouldNotRun;  // the failure is named already
        // A replay that a signal ended did not play the demo out: its games are not a verdict.
        if (const int signal = platform::TerminationSignal(); signal != 0)
            return Refuse(kCouldNotRun, "stopped by signal " + std::to_string(signal) + " during the replay: no report");

        // Replaces the demo's own count, which stands only with --parse-only, by the frames really
        // run.
        report.frames = platform::FrameNumber();
        report.games = g_log.Games();
        report.inGame = g_log.InGame();
        report.traceSha256 = CSha256::Hex(g_traceDigest.Finish());
        const control::CDemoReader::Demo& played = control::DemoSession().Playback();
        // Time from the start of the run, not of the game, to the game's last frame, pauses
        // included. Frames count from 1 and frameTicks from 0, hence the minus one. With ticks 10,
        // 20, 30 and a gap of 5 at frame 2, a game ending at frame 2 gets 10 + 20 + 5 = 35, and a
        // later one ending at frame 3 gets 65.
        for (const CGameLog::Game& game : report.games) {
            int64_t ns = 0;
            for (int64_t frame = 1; frame <= game.lastFrame && frame <= frames; ++frame)
                ns += played.frameTicks[static_cast<size_t>(frame - 1)];
            for (const control::CDemoReader::Gap& gap : played.gaps)
                if (gap.frame <= game.lastFrame) ns += gap.ticks;
            report.gameElapsedNs.push_back(ns);
        }
    }
    const std::string json = report.Json() + "\n";
    // The flush belongs to the test: stdout may hold the line in its buffer, and a full disk would
    // show only there. kVerified thus means that the report was handed over in full.
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        return Refuse(kCouldNotRun, "cannot write the report");
    return kVerified;
}

}  // namespace

// Exhausted memory becomes an ordinary refusal with a status, where an uncaught exception would
// end the process. Other exceptions pass through to the caller.
int RunVerify(const control::Options& options, void (*runFrames)()) {
    try {
        return Verify(options, runFrames);
    } catch (const std::bad_alloc&) {
        return Refuse(kCouldNotRun, "out of memory");
    }
}

}  // namespace shell
