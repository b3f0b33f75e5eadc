// citadelskyguard-verify: the game's --verify on its own, with the in-memory display only (no display,
// sound or input library), for servers that check submitted demos.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/platform.h"
#include "shell/verify_run.h"

namespace {

const char kUsage[] =
    "usage: citadelskyguard-verify DEMO [--max-frames N] [--trace FILE] [--demo-out FILE] [--parse-only]\n"
    "Replays the demo doing only the game's work and prints one line of JSON: its games, scores,\n"
    "levels and names, frame times and the trace's SHA-256.\n"
    "  --max-frames N    refuse a demo of more than N frames (exit 3)\n"
    "  --trace FILE      write the trace --play DEMO --headless --trace writes\n"
    "  --demo-out FILE   write the demo as it was read (header items and events only)\n"
    "  --parse-only      read and check the demo, run nothing\n"
    "  --version         print the program and rules version and exit\n"
    "Exit codes: 0 report printed, 1 could not run, 2 bad usage or a damaged demo, 3 more frames\n"
    "than --max-frames, 4 another demo format version, 5 another rules version, 6 larger than 32 MiB.\n";

}  // namespace

int main(int argc, char** argv) {
    // Refuse in shell/verify_run.cpp starts its messages with this name, so it is set before
    // anything can reach RunVerify.
    control::SetProgramName("citadelskyguard-verify");
    // Looked for in the whole command line before the demo's place is checked, so that both work
    // without a demo and also after one: "a.dem --help" prints the usage and replays nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("citadelskyguard-verify %s rules %d\n", CSG_VERSION, CGame::kRulesVersion);
            return 0;
        }
    }
    // The first argument becomes the value of --verify below, so an option there would be taken
    // for the demo's path. A demo whose own name starts with a dash has to be given with a folder,
    // as in "./-a.dem".
    if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fprintf(stderr, "citadelskyguard-verify: the demo comes first (--help shows the usage)\n");
        return shell::kBadDemo;
    }
    // The options of the game's --verify, with the demo as its value.
    std::vector<std::string> args = {argv[0], "--verify"};
    // "a.dem --max-frames 100" is parsed as "--verify a.dem --max-frames 100".
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // Pointers are taken only once args has its last element: a vector that grows moves its
    // strings, and the earlier pointers would dangle. args must stay alive and unchanged until
    // ParseOptions returns.
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    control::Options options;
    std::string error;
    if (!control::ParseOptions(static_cast<int>(pointers.size()), pointers.data(), options, error)) {
        std::fprintf(stderr, "citadelskyguard-verify: %s\n", control::Printable(error).c_str());
        return shell::kBadDemo;
    }
    return shell::RunVerify(options);
}
