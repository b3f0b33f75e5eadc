// The Linux entry: reads the options, then runs the game's entry as on its home platform.
#include <unistd.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "control/trace.h"
#include "control/options.h"
#include "ddi/ddi.h"
#include "ddi/ddi_entry.h"
#include "game/display_setup.h"
#include "game/game.h"
#include "game/game_trace.h"
#include "control/data_folder.h"
#include "control/demo_session.h"
#include "platform/platform.h"
#include "platform/host.h"
#include "res/resources.h"
#include "res/window_icon.h"
#if !defined(__EMSCRIPTEN__)
#include "shell/board_play.h"
#endif
#include "shell/frame_loop.h"
#include "shell/playback_setup.h"
#include "shell/verify_run.h"
#include "common/globals.h"

namespace {

// A game runs from the menu choice until the game is back in the front end.
bool GameRunning() {
    const int32_t state = g_game.GetState();
    return state != 0 && state != CGame::kFrontEnd;
}

#if defined(__EMSCRIPTEN__)
// With --trace (which the page's board play always gives) the page is told how many play each game
// at its first frame, for the run it sends (web/board.js): the trace says so only at the second
// player's first turn.
EM_JS(void, csg_web_game_started, (double frame, int players), { Module.csg.gameStarted(frame, players); });

void TellPageOfGames(int64_t frame) {
    static bool wasRunning = false;
    const bool running = GameRunning();
    if (running && !wasRunning) csg_web_game_started(static_cast<double>(frame), g_game.IsTwoPlayers() != 0 ? 2 : 1);
    wasRunning = running;
}
#endif

int g_exitCode = 0;

// The process's exit code once the frame loop has ended.
int ExitCode() {
    switch (shell::LastStartup()) {
        case shell::Startup::NoWindow:  // the platform layer has said why
            return 1;
        case shell::Startup::SetupFailed:
            std::fprintf(stderr, "citadelskyguard: start-up failed (code %d)\n",
                         static_cast<int>(shell::LastInitResult()));
            return 1;
        case shell::Startup::Ok: break;
    }
    // A picture asked for a frame the run never reached is an output that was not written.
    const int64_t lastFrame = platform::FrameNumber();
    for (const control::Shot& shot : control::GetOptions().shots) {
        if (shot.frame > lastFrame) {
            control::ReportOutputFailure("--shot " + std::to_string(shot.frame) + ":" + shot.path +
                                         ": the run ended at frame " + std::to_string(lastFrame) +
                                         ", so no picture was written");
        }
    }
    return control::OutputFailed() ? 1 : 0;
}

// After the frame loop: the trace written out and the exit code kept (and told the page).
void EndRun() {
    control::FlushTrace();
    control::DemoSession().Finish();
#if !defined(__EMSCRIPTEN__)
    shell::BoardPlay().Finish();
#endif
    if (!control::GetOptions().timedemoFile.empty())
        std::printf("%s\n", control::DemoSession().TimedemoReport().c_str());
    g_exitCode = ExitCode();
    platform::EndOfRun(g_exitCode);
}

}  // namespace

// Memory that cannot be had, anywhere but in a cache that gives way, ends the run with a message:
// never an abort.
[[noreturn]] void OutOfMemory() {
    static const char text[] = "citadelskyguard: out of memory; the run ends\n";
    control::FlushTrace();
    if (::write(2, text, sizeof text - 1) < 0) {
        // nothing more can be said
    }
    std::_Exit(1);
}

void Terminate() {
    try {
        if (std::current_exception()) std::rethrow_exception(std::current_exception());
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    } catch (...) {}
    static const char text[] = "citadelskyguard: internal error; the run ends\n";
    if (::write(2, text, sizeof text - 1) < 0) {
        // nothing more can be said
    }
    std::_Exit(1);
}

int main(int argc, char** argv) {
    std::set_terminate(&Terminate);
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) fails the write that passes it, which is said, instead of
    // killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A child process of the media library's own does its work and ends here.
    if (const int32_t child = DDIExt_RunChildTask(argc, argv); child >= 0) return child;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(control::UsageText().c_str(), stdout);
            return 0;
        }
        if (std::string(argv[i]) == "--version") {
            if (argc != 2) {
                std::fprintf(stderr, "citadelskyguard: --version takes no other argument (see --help)\n");
                return 2;
            }
            std::printf("citadelskyguard %s\n", CSG_VERSION);
            return 0;
        }
    }
    control::Options options;
    std::string error;
    if (!control::ReadSettings(argc, argv, options, error)) {
        std::fprintf(stderr, "citadelskyguard: %s\n", control::Printable(error).c_str());
        return 2;
    }
    if (options.listResources) {
        for (const res::Resource& resource : res::All()) std::printf("%s\n", res::Describe(resource).c_str());
        return 0;
    }
    if (!options.verifyFile.empty()) {
#if defined(__EMSCRIPTEN__)
        // The page's frames come one an animation frame: a verification runs natively only.
        std::fprintf(stderr, "citadelskyguard: --verify: not in the browser (compare the trace's SHA-256)\n");
        return 2;
#else
        return shell::RunVerify(options);
#endif
    }
#if !defined(__EMSCRIPTEN__)
    if (!options.boardShow.empty()) return shell::CBoardPlay::Show(options);
    if (!shell::BoardPlay().Start(options, error)) {
        std::fprintf(stderr, "citadelskyguard: %s\n", control::Printable(error).c_str());
        return 2;
    }
#endif
    if (!control::StartRun(options, error, shell::DemoFit())) {
        std::fprintf(stderr, "citadelskyguard: %s\n", control::Printable(error).c_str());
        return control::StartFailedOnOutput() ? 1 : 2;
    }
    for (const std::string& name : options.omitResources) {
        if (!res::Exists(name)) {
            std::fprintf(stderr,
                         "citadelskyguard: --omit-resource: no picture or sound is named \"%s\" "
                         "(--list-resources lists them)\n",
                         control::Printable(name).c_str());
            return 2;
        }
    }
    platform::CHost& host = platform::BuiltInHost();
    host.SetWindowScale(options.scale);
    // A lost display (a logout) ends the process at once: the table is kept first.
    platform::SetDisplayLostHandler([] { g_game.StoreHiScores(); });
    const res::WindowIcon icon = res::GetWindowIcon();
    host.SetWindowIcon(icon.size, icon.pixels);
    platform::SetHost(&host);
    if (options.window) g_fullScreen = 0;
    std::string warning;
    const std::string dataFolder = control::DataFolder(options.userData, options.dataDir, warning);
    if (!warning.empty()) std::fprintf(stderr, "citadelskyguard: %s\n", control::Printable(warning).c_str());
    // A folder that cannot be made is reported when the table cannot be written there.
    if (!dataFolder.empty()) control::MakeFolders(dataFolder);
    g_game.SetHiScoreFile(control::InFolder(dataFolder, "HiScores.dat"));
    control::CDemoSession& demo = control::DemoSession();
    demo.SetHeaderSource(&shell::FillDemoHeader);
    if (demo.Playing())
        shell::SetUpPlayback(options, true);
    else
        g_game.SetChallenge(options.challenge);
    demo.KeepLastGame(control::InFolder(dataFolder, "last.dem"), &GameRunning);
    res::SetOmitted(options.omitResources);
#if !defined(__EMSCRIPTEN__)
    shell::BoardPlay().Watch(control::InFolder(dataFolder, "HiScores.dat"), options.recordFile);
    if (!shell::BoardPlay().Active() && !options.traceFile.empty()) CGameTrace::Install();
#else
    if (!options.traceFile.empty()) CGameTrace::Install(&TellPageOfGames);
#endif

    char commandLine[] = "";
    shell::SetRunEnd(&EndRun);
    // Natively the run has ended when WinMain returns; in the browser it goes on frame by frame.
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    return g_exitCode;
}
