// The Linux entry: reads the options, then runs the game's entry as on its home platform.
#include <cstdio>
#include <string>

#include "game/game_trace.h"
#include "platform/platform.h"
#include "res/resources.h"
#include "shell/frame_loop.h"
#include "shell/globals.h"

int main(int argc, char** argv) {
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
    if (options.window) g_fullScreen = 0;
    res::SetOmitted(options.omitResources);
    if (!options.traceFile.empty()) CGameTrace::Install();

    char commandLine[] = "";
    WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
    platform::FlushTrace();

    switch (shell::LastStartup()) {
        case shell::Startup::NoWindow:  // the platform layer has said why
            return 1;
        case shell::Startup::SetupFailed:
            std::fprintf(stderr, "citadelskyguard: start-up failed (code %d)\n",
                         static_cast<int>(shell::LastInitResult()));
            return 1;
        case shell::Startup::Ok:
            break;
    }
    return 0;
}
