// The Linux entry: reads the options, then runs the game's entry as on its home platform.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ddi/ddi.h"
#include "ddi/ddi_entry.h"
#include "frontend/hi_score_record.h"
#include "game/display_setup.h"
#include "game/game.h"
#include "game/game_trace.h"
#include "platform/data_folder.h"
#include "platform/demo_session.h"
#include "platform/platform.h"
#include "platform/host.h"
#include "res/resources.h"
#include "res/window_icon.h"
#include "shell/frame_loop.h"
#include "common/globals.h"

namespace {

const char kUsage[] =
    "usage: citadelskyguard [options]\n"
    "  --window            play in a window, the largest whole multiple of 640 x 480 that fits\n"
    "  --scale N           with --window: N x 640 x 480, N from 1 to 8 (lowered if too large)\n"
    "  --integer-scale     keep the picture at a whole multiple of 640 x 480 (black around it)\n"
    "  --presenter P       pixels: write the window's pixels; renderer: the GPU renderer\n"
    "                      (default: pixels where the only renderer is a software one;\n"
    "                      also CITADELSKYGUARD_PRESENTER=P); Alt+Enter or F11 toggles full-screen\n"
    "  --headless          show and play nothing, run everything\n"
    "  --frame-ms MS       every frame lasts MS milliseconds of game time; nothing waits\n"
    "  --seed N            seed the random numbers with N\n"
    "  --frames N          close after frame N\n"
    "  --input FILE        scripted input, one \"FRAME WHAT ...\" event a line (at most 16 MiB):\n"
    "                      key down NAME, mouse move DX DY, pad axis leftx 32767, pad down a, ...\n"
    "  --shot F:PATH       write the picture of frame F as a PNG (may repeat)\n"
    "  --omit-resource N   run as if resource N were missing (may repeat)\n"
    "  --list-resources    list the embedded pictures and sounds and exit\n"
    "  --trace FILE        write a line of JSON for each game event\n"
    "  --mouse-speed F     mouse movement times F, from 0.01 to 100 (default 1; fractions are kept)\n"
    "  --record FILE       record the run as a demo (input, frame times, seed, set-up, high scores)\n"
    "  --play FILE         play a demo back (at its pace in a window, at full speed --headless);\n"
    "                      Esc or closing the window ends it; the high scores are not written\n"
    "  --timedemo FILE     play a demo headless at full speed, then print its frame rate and cost\n"
    "  --user-data         keep the high scores in the user's data folder,\n"
    "                      $XDG_DATA_HOME/citadelskyguard (~/.local/share/citadelskyguard)\n"
    "  --data-dir DIR      keep the high scores in DIR (created when missing)\n"
    "  --version           print the version and exit\n"
    "  -h, --help          print this help and exit\n"
    "Controls: the mouse, the keyboard or game controllers (any number, plugged in at any time).\n"
    "  aim       the mouse; the left stick or the d-pad; the arrow keys or W A S D\n"
    "  fire      left / right button; Z / X; left / right shoulder or trigger; A / B\n"
    "  menu      the arrow keys and Return, or a click on a line; the d-pad's up and down and A\n"
    "  name      type it (letters, digits, space; Backspace erases), or slide the strip with the\n"
    "            mouse, stick or arrow keys and take a character with the left button, A or Return\n"
    "  Pause or P (Start) pauses; Esc (Back) abandons a game; Alt+Enter or F11: full-screen\n"
    "Without --user-data or --data-dir the high scores are kept in HiScores.dat in the current\n"
    "directory, and without --record the last whole game played beside them in last.dem.\n"
    "Exit codes: 0 after a run, 1 when the game could not start, 2 for a bad option.\n";

// What a demo's header holds that only the program knows once it is set up.
void FillDemoHeader(platform::DemoHeader& header) {
    header.program = CSG_VERSION;
    const DeviceResults devices = LastDeviceResults();
    auto device = [](int32_t result) { return platform::DemoDevice{result == DDI_OK, result == DDI_OK ? 0 : result}; };
    header.display = device(devices.display);
    header.input = device(devices.input);
    header.sound = device(devices.sound);
    header.hiScores.clear();
    const CHiScoreTable& table = g_game.GetHiScoreTable();
    for (int32_t i = 0; i < table.GetCount(); ++i)
        header.hiScores.push_back({table.GetScore(i), std::string(table.GetName(i))});
}

// A game runs from the menu choice until the game is back in the front end.
bool GameRunning() {
    const int32_t state = g_game.GetState();
    return state != 0 && state != CGame::kFrontEnd;
}

double PlaybackFrameMs() { return platform::DemoSession().CurrentFrameMs(); }
bool PlaybackShowsFrame() { return platform::DemoSession().ShowsFrame(platform::FrameNumber()); }

// A playback runs with the demo's set-up results and high scores, and writes no file of the player's.
void SetUpPlayback(const platform::Options& options) {
    const platform::DemoHeader& header = platform::DemoSession().Playback().header;
    if (header.program != CSG_VERSION) {
        std::fprintf(stderr, "citadelskyguard: %s was recorded by version %s, this is %s; it may play differently\n",
                     (options.playFile.empty() ? options.timedemoFile : options.playFile).c_str(),
                     header.program.c_str(), CSG_VERSION);
    }
    auto result = [](const platform::DemoDevice& d) { return d.working ? DDI_OK : d.code; };
    static DeviceReplay replay;
    replay.recorded = {result(header.display), result(header.input), result(header.sound)};
    replay.frameTime = &PlaybackFrameMs;
    replay.showFrame = options.headless ? nullptr : &PlaybackShowsFrame;
    SetDeviceReplay(&replay);
    std::vector<CGame::HiScoreEntry> entries;
    for (const platform::DemoHiScore& entry : header.hiScores) entries.push_back({entry.score, entry.name});
    g_game.SetHiScorePreset(std::move(entries));
    g_game.SetHiScoreFile("");
}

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
    platform::DemoSession().Finish();
    if (!platform::GetOptions().timedemoFile.empty())
        std::printf("%s\n", platform::DemoSession().TimedemoReport().c_str());
    g_exitCode = ExitCode();
    platform::EndOfRun(g_exitCode);
}

}  // namespace

int main(int argc, char** argv) {
    // A child process of the media library's own does its work and ends here.
    if (const int32_t child = DDIExt_RunChildTask(argc, argv); child >= 0) return child;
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
    if (options.presenter.empty()) {
        if (const char* presenter = std::getenv("CITADELSKYGUARD_PRESENTER"); presenter != nullptr && *presenter) {
            if (std::string(presenter) != "pixels" && std::string(presenter) != "renderer") {
                std::fprintf(stderr, "citadelskyguard: CITADELSKYGUARD_PRESENTER: \"%s\" is not pixels or renderer\n",
                             presenter);
                return 2;
            }
            options.presenter = presenter;
        }
    }
    const platform::CDemoReader::Fit demoFit{static_cast<size_t>(CHiScoreScreen::kRecordCount),
                                             static_cast<size_t>(HiScoreRecord::kNameSize - 1)};
    if (!platform::StartRun(options, error, demoFit)) {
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
    host.SetWindowScale(options.scale);
    // A lost display (a logout) ends the process at once: the table is kept first.
    platform::SetDisplayLostHandler([] { g_game.StoreHiScores(); });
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
    platform::CDemoSession& demo = platform::DemoSession();
    demo.SetHeaderSource(&FillDemoHeader);
    if (demo.Playing()) SetUpPlayback(options);
    demo.KeepLastGame(platform::InFolder(dataFolder, "last.dem"), &GameRunning);
    res::SetOmitted(options.omitResources);
    if (!options.traceFile.empty()) CGameTrace::Install();

    char commandLine[] = "";
    shell::SetRunEnd(&EndRun);
    // Natively the run has ended when WinMain returns; in the browser it goes on frame by frame.
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    return g_exitCode;
}
