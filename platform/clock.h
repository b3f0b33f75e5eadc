// Clocks: the high-resolution counter, the millisecond clock and waiting, and the frame counter
// that the virtual clock (--frame-ms) counts by.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

// High-resolution counter in nanoseconds: the frequency is always 1,000,000,000. Live, the value is
// the monotonic clock's; with --frame-ms MS it is virtual: k x round(MS x 1,000,000), k being the
// number of frames begun (plus what platform::AdvanceClockForTest added).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Waits (returns at once with --frame-ms, in a playback and in the browser).
void Sleep(DWORD milliseconds);
// Milliseconds of the monotonic clock (counted from boot, so a different value every run); with
// --seed N, N plus the milliseconds since the first call, so that the first call returns N.
DWORD timeGetTime();

namespace platform {

// Number of frames begun: 0 during set-up, k while frame k is drawn and updated.
int64_t FrameNumber();
// The frame counter's step, once the messages of a pass are handled: frame FrameNumber() + 1 begins.
void StepFrame();

// For tests: moves the virtual counter (--frame-ms) on by that many milliseconds, as time passing
// outside the frames would.
void AdvanceClockForTest(double ms);

}  // namespace platform
