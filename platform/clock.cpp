// Clocks (clock.h): the monotonic clock, or the virtual one of --frame-ms counted by frames.
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/internal.h"
#include "platform/settings.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Clocks {
    int64_t frame = 0;
    double offsetMs = 0.0;  // AdvanceClockForTest
    bool timeQueried = false;
    Clock::time_point firstTime{};
};

Clocks g_clocks;

}  // namespace

int64_t FrameNumber() { return g_clocks.frame; }
void StepFrame() { ++g_clocks.frame; }

void AdvanceClockForTest(double ms) { g_clocks.offsetMs += ms; }

namespace detail {

void ResetClockForTest() { g_clocks = Clocks{}; }

}  // namespace detail

}  // namespace platform

using platform::g_clocks;

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    const double frameMs = platform::CurrentSettings().frameMs;
    if (frameMs > 0.0) {
        // Whole nanoseconds per frame, so that every frame spans the same number of ticks.
        // Counted modulo 2^64, as a hardware counter wraps: a long run at a long frame never overflows.
        const uint64_t tick = static_cast<uint64_t>(std::llround(frameMs * 1e6));
        count->QuadPart = static_cast<LONGLONG>(static_cast<uint64_t>(g_clocks.frame) * tick +
                                                static_cast<uint64_t>(std::llround(g_clocks.offsetMs * 1e6)));
    } else {
        count->QuadPart =
            std::chrono::duration_cast<std::chrono::nanoseconds>(platform::Clock::now().time_since_epoch()).count();
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    // A playback's frames last their recorded time, and no longer.
    const platform::Settings& settings = platform::CurrentSettings();
    if (settings.frameMs > 0.0 || settings.playback) return;
#if defined(__EMSCRIPTEN__)
    // The browser's thread must never wait: the page's animation frames pace the program.
    return;
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD timeGetTime() {
    platform::Clocks& s = g_clocks;
    const platform::Settings& settings = platform::CurrentSettings();
    const auto now = platform::Clock::now();
    if (!s.timeQueried) {
        s.timeQueried = true;
        s.firstTime = now;
    }
    if (settings.hasSeed) {
        return settings.seed +
               static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now - s.firstTime).count());
    }
    // Milliseconds of the monotonic clock, which counts from boot: a different seed every run.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}
