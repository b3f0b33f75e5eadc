// What the platform layer offers beyond the Win32-shaped calls, by device: windows and the queue
// (window.h), input delivery (input.h), focus and pause (focus.h), clocks and the frame counter
// (clock.h), exits (termination.h), and the settings and reports it is handed from above
// (settings.h); here, the run's frames.
#pragma once

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/termination.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform {

// Runs `step` once a frame until it returns false, then `finish`. Natively a plain loop that returns
// after `finish`; in the browser it returns at once and each step runs in an animation frame (with a
// virtual clock, as many steps as fit in a few milliseconds of each).
void RunFrames(bool (*step)(), void (*finish)());
// The run has ended with that exit code. Natively nothing more happens (main returns the code); in
// the browser the page is told, keeps the files written and shows that the game has ended.
void EndOfRun(int exitCode);

// For tests: forget all windows (destroying their native ones), queued messages, key state, held
// controls, focus, pause and clock, as at process start. The settings, the reports, the host, the
// mouse sink and the input mode source stay as set.
void ResetForTest();

}  // namespace platform
