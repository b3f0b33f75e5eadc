// The Linux entry: reads the options, then runs the game's entry as on its home platform.
#include <cstdio>
#include <string>

#include "game/game.h"
#include "game/game_trace.h"
#include "platform/data_folder.h"
#include "platform/platform.h"
#include "platform/host.h"
#include "res/resources.h"
#include "res/window_icon.h"
#include "shell/frame_loop.h"
#include "common/globals.h"

namespace {

const char kUsage[] =
    "usage: citadelskyguard [options]\n"
    "  --window            play in a window (--scale N: N x 640 x 480, N from 1 to 8, default 2)\n"
    "  --headless          show and play nothing, run everything\n"
    "  --frame-ms MS       every frame lasts MS milliseconds of game time; nothing waits\n"
    "  --seed N            seed the random numbers with N\n"
    "  --frames N          close after frame N\n"
    "  --input FILE        scripted input, one \"FRAME WHAT ...\" event a line (at most 16 MiB)\n"
    "  --shot F:PATH       write the picture of frame F as a PNG (may repeat)\n"
    "  --omit-resource N   run as if resource N were missing (may repeat)\n"
    "  --list-resources    list the embedded pictures and sounds and exit\n"
    "  --trace FILE        write a line of JSON for each game event\n"
    "  --user-data         keep the high scores in the user's data folder,\n"
    "                      $XDG_DATA_HOME/citadelskyguard (~/.local/share/citadelskyguard)\n"
    "  --data-dir DIR      keep the high scores in DIR (created when missing)\n"
    "  --version           print the version and exit\n"
    "  -h, --help          print this help and exit\n"
    "Without --user-data or --data-dir the high scores are kept in HiScores.dat in the current\n"
    "directory. Exit codes: 0 after a run, 1 when the game could not start, 2 for a bad option.\n";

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
    for (const platform::Shot& shot : platform::GetOptions().shots) {
        if (shot.frame > lastFrame) {
            platform::ReportOutputFailure("--shot " + std::to_string(shot.frame) + ":" + shot.path +
                                          ": the run ended at frame " + std::to_string(lastFrame) +
                                          ", so no picture was written");
        }
    }
    return platform::OutputFailed() ? 1 : 0;
}

// After the frame loop: the trace written out and the exit code kept (and told the page).
void EndRun() {
    platform::FlushTrace();
    g_exitCode = ExitCode();
    platform::EndOfRun(g_exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::string(argv[i]) == "--version") {
            std::printf("citadelskyguard %s\n", CSG_VERSION);
            return 0;
        }
    }
    platform::Options options;
    std::string error;
    if (!platform::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "citadelskyguard: %s\n", error.c_str());
        return 2;
    }
    if (options.listResources) {
        for (const res::Resource& resource : res::All()) std::printf("%s\n", res::Describe(resource).c_str());
        return 0;
    }
    if (!platform::StartRun(options, error)) {
        std::fprintf(stderr, "citadelskyguard: %s\n", error.c_str());
        return 2;
    }
    for (const std::string& name : options.omitResources) {
        if (!res::Exists(name)) {
            std::fprintf(stderr,
                         "citadelskyguard: --omit-resource: no picture or sound is named \"%s\" "
                         "(--list-resources lists them)\n",
                         name.c_str());
            return 2;
        }
    }
    platform::CHost& host = platform::BuiltInHost();
    const res::WindowIcon icon = res::GetWindowIcon();
    host.SetWindowIcon(icon.size, icon.pixels);
    platform::SetHost(&host);
    if (options.window) g_fullScreen = 0;
    std::string warning;
    const std::string dataFolder = platform::DataFolder(options.userData, options.dataDir, warning);
    if (!warning.empty()) std::fprintf(stderr, "citadelskyguard: %s\n", warning.c_str());
    // A folder that cannot be made is reported when the table cannot be written there.
    if (!dataFolder.empty()) platform::MakeFolders(dataFolder);
    g_game.SetHiScoreFile(platform::InFolder(dataFolder, "HiScores.dat"));
    res::SetOmitted(options.omitResources);
    if (!options.traceFile.empty()) CGameTrace::Install();

    char commandLine[] = "";
    shell::SetRunEnd(&EndRun);
    // Natively the run has ended when WinMain returns; in the browser it goes on frame by frame.
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    return g_exitCode;
}
