#include "shell/board_play.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/sha256.h"
#include "control/demo_session.h"
#include "control/trace.h"
#include "frontend/hi_score_screen.h"
#include "game/game.h"
#include "game/game_log.h"
#include "game/game_trace.h"

namespace shell {

namespace {

CSha256 g_traceDigest;
CGameLog g_log;

void Say(const std::string& what) { std::fprintf(stderr, "%s: board: %s\n", control::ProgramName(), what.c_str()); }

}  // namespace

int CBoardPlay::Show(const control::Options& options) {
    std::string error;
    if (options.board.empty()) error = "--board-show: which board? Give its address with --board URL";
    if (error.empty() && !control::CBoardClient::CheckUrl(options.board, error)) error = "--board: " + error;
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", control::ProgramName(), error.c_str());
        return 2;
    }
    // "classic" and "daily" name this rules version's boards; anything else is a board's own name.
    const std::string prefix = std::string("r") + std::to_string(CGame::kRulesVersion) + "-";
    std::string board = options.boardShow;
    if (board == "classic") board = prefix + "classic";
    if (board == "daily") {
        const time_t now = std::time(nullptr);
        std::tm day{};
        gmtime_r(&now, &day);
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &day);
        board = prefix + "challenge-" + date;
    }
    std::string table;
    if (!control::CBoardClient::ShowBoard(options.board, board, 10, table, error)) {
        std::fprintf(stderr, "%s: --board-show %s: %s\n", control::ProgramName(),
                     control::CBoardClient::Escape(board).c_str(), error.c_str());
        return 1;
    }
    std::fputs(table.c_str(), stdout);
    return 0;
}

bool CBoardPlay::Start(control::Options& options, std::string& error) {
    if (options.board.empty()) {
        if (!options.boardSession.empty()) error = "--board-session: only with --board URL";
        return error.empty();
    }
    for (auto [given, name] :
         {std::pair{!options.playFile.empty(), "--play"}, std::pair{!options.timedemoFile.empty(), "--timedemo"},
          std::pair{!options.verifyFile.empty(), "--verify"}}) {
        if (given) {
            error = std::string("--board: not with ") + name + " (a board takes runs played now)";
            return false;
        }
    }
    if (!control::CBoardClient::CheckUrl(options.board, error)) {
        error = "--board: " + error;
        return false;
    }
    if (!options.boardSession.empty()) {
        // An operator's session: its seed and challenge are given with it.
        if (!options.hasSeed) {
            error = "--board-session: give the session's seed with --seed N";
            return false;
        }
        m_client.UseSession(options.board, {options.boardSession, options.seed, options.challenge, ""});
        return true;
    }
    if (options.hasSeed) {
        error = "--seed: not with --board, whose session chooses the seed";
        return false;
    }
    control::CBoardClient::Session session;
    std::string why;
    if (!m_client.StartSession(options.board, options.challenge, CGame::kRulesVersion, CSG_VERSION, "", session, why)) {
        Say("no session from " + control::CBoardClient::Escape(options.board) + " (" + why +
            "); playing offline, this run's games are not ranked");
        return true;
    }
    options.hasSeed = true;
    options.seed = session.seed;
    options.challenge = session.challenge;
    Say("playing for " + control::CBoardClient::Escape(session.board) + " (session " + session.id + ")");
    return true;
}

void CBoardPlay::Watch(const std::string& hiScoreFile, const std::string& demoFile) {
    if (!Active()) return;
    if (!control::DemoSession().Recording()) {
        Say("the session is not recorded, so its games cannot be sent");
        return;
    }
    m_demoFile = demoFile;
    // As a fresh installation: the run's demo names none of the local table's names. The names
    // entered still go into the local table, as any entry does.
    g_game.SetHiScoreFile(hiScoreFile, CHiScoreScreen::Shown::kDefault);
    control::SetTraceTap(&Digest);
    CGameTrace::Install(&ObserveFrame);
}

void CBoardPlay::Finish() { m_client.Finish(); }

void CBoardPlay::Digest(const char* data, size_t size) { g_traceDigest.Update(data, size); }

// After the trace's lines of the frame: at the end of a game's last frame, the demo holds the session
// up to it (last.dem was kept at the start of this pass, --record's file is written out at each
// frame) and the trace is what a replay of that demo writes.
void CBoardPlay::ObserveFrame(int64_t frame) {
    const size_t games = g_log.Games().size();
    g_log.Observe(frame, CGameLog::ViewOf(g_game));
    if (g_log.Games().size() > games) BoardPlay().Send(g_log.Games().back());
}

void CBoardPlay::Send(const CGameLog::Game& ended) {
    control::CBoardClient::Run run;
    run.start = ended.firstFrame;
    for (int32_t p = 0; p < ended.players; ++p) run.scores.push_back(ended.scores[p]);
    CSha256 digest = g_traceDigest;
    run.traceSha256 = CSha256::Hex(digest.Finish());
    // The session as it is now: --record's file, written out at every frame, or the spool last.dem
    // is copied from (beside the frame loop, so the file itself may not be there yet).
    bool taken = false;
    if (m_demoFile.empty()) {
        taken = control::DemoSession().SessionSoFar(ended.firstFrame, run.header, run.fd, run.bytes);
    } else if ((run.fd = ::open(m_demoFile.c_str(), O_RDONLY | O_CLOEXEC)) >= 0) {
        struct stat info {};
        taken = ::fstat(run.fd, &info) == 0;
        run.bytes = info.st_size;
    }
    if (!taken) {
        if (run.fd >= 0) ::close(run.fd);
        Say("the game from frame " + std::to_string(ended.firstFrame) + " is not sent: its demo cannot be read");
        return;
    }
    m_client.Submit(std::move(run));
}

CBoardPlay& BoardPlay() {
    static CBoardPlay play;
    return play;
}

}  // namespace shell
