// The media library as a whole: the run's settings, the window it works in, and the shut-down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ddi/types.h"
#include "platform/win32.h"

// A picture of the back buffer to write as a PNG at the Flip of one frame.
struct DDISHOT {
    int64_t frame;  // as platform::FrameNumber counts
    std::string path;
};

// Receives one trace record: the members of a compact JSON object without its braces, e.g.
// "\"ev\":\"sound\",\"name\":\"Launch\"". The library traces every sound the game asks to play.
using DDITRACESINK = void (*)(const std::string& body);

// How the run uses the library, decided by the layer that sets it up.
struct DDISETTINGS {
    bool headless = false;         // in-memory display and sound device, whatever the window
    double frameMs = 0.0;          // > 0: virtual clock, each Flip stands for frameMs milliseconds and
                                   // nothing waits (no vertical blank, no pacing); 0: the live clock
    std::vector<DDISHOT> shots;    // pictures written by Flip, any number
    DDITRACESINK trace = nullptr;  // nullptr: nothing is traced
    // Headless sound: the milliseconds the frame being flipped stands for (a replay's recorded time);
    // nullptr: frameMs, or the live clock.
    double (*frameTime)() = nullptr;
    // The sound device must come up (a replay of a run that had one): when it cannot be opened, the
    // sounds load and play silently all the same.
    bool soundRequired = false;
    // A replay shown to a player: the pointer stays free (nothing the player does reaches the game),
    // and Flip presents only the frames for which showFrame returns true (pictures are written for
    // every frame). nullptr: every frame is shown.
    bool capturePointer = true;
    bool (*showFrame)() = nullptr;
    bool integerScale = false;  // the picture only at whole multiples of its size, black around
    int32_t presenter = 0;      // how a live picture reaches the window: 0 decided by the
                                // machine (its pixels where the only renderer is a software
                                // one), 1 the window's pixels, 2 a renderer
    // false: blits, stretches and fills change no pixel (each call checks its surfaces and returns
    // as when drawing), so no picture is ever decoded: a replay that needs only the game's rules.
    bool draw = true;
};
constexpr int32_t DDI_PRESENT_AUTO = 0;
constexpr int32_t DDI_PRESENT_PIXELS = 1;
constexpr int32_t DDI_PRESENT_RENDERER = 2;

// Hands the library the run's settings. They are kept across DXI_Initialise and DDI_ShutDown (the
// defaults above until the first call); `headless` chooses the device made at the next display
// set-up, the rest holds from the next call that uses it.
void DDI_Configure(const DDISETTINGS& settings);
// Hands the library the program's window, after it is shown. A headless window (or none), or the
// headless setting, gives an in-memory display and sound device.
void DXI_Initialise(HINSTANCE instance, HWND window);
// Last call at exit: releases whatever is still held.
void DDI_ShutDown();
