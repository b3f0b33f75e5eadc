// The floor of --verify: citadelskyguard-verify's run of a demo with every Update call of the game
// timed, so that the frame loop's cost is set against the cost of the Updates alone (text drawing
// inside them skipped, as in every verification). Prints the report, then on stderr
// "frames F, loop L ns, updates U ns" (the loop from the first Update to the shutdown).
#include <chrono>
#include <cstdio>
#include <string>

#include "game/game.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/platform.h"
#include "shell/frame_loop.h"
#include "shell/verified_game.h"
#include "shell/verify_run.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TimedGame : CVerifiedGame {
    static inline int64_t updateNs = 0;
    static inline Clock::time_point first{};
    static inline Clock::time_point last{};
    static inline bool started = false;

    int32_t Update(float ms) {
        const Clock::time_point begin = Clock::now();
        if (!started) {
            started = true;
            first = begin;
        }
        const int32_t result = g_game.Update(ms);
        updateNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
        return result;
    }
    void Shutdown() {
        last = Clock::now();
        CVerifiedGame::Shutdown();
    }
};

TimedGame g_timed;

void RunTimedFrames() { shell::RunWinMain(g_timed, nullptr, SW_SHOWNORMAL); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_verify_floor DEMO\n");
        return 2;
    }
    control::SetProgramName("bench_verify_floor");
    control::Options options;
    options.verifyFile = argv[1];
    const int status = shell::RunVerify(options, &RunTimedFrames);
    if (status != 0) return status;
    std::fprintf(stderr, "frames %lld, loop %lld ns, updates %lld ns\n",
                 static_cast<long long>(platform::FrameNumber()),
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::nanoseconds>(TimedGame::last - TimedGame::first).count()),
                 static_cast<long long>(TimedGame::updateNs));
    return 0;
}
