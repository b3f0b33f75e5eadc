// Shared between the platform layer's own sources; not for the game.
#pragma once

#include <string>
#include <vector>

#include "platform/input_event.h"
#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/win32.h"

namespace platform::detail {

// For the host, while it pumps its events (see host.h).
// Appends a message for the game's window, if it is alive.
void PostToMain(UINT message, WPARAM wParam, LPARAM lParam);
// The window gained or lost the focus: WM_ACTIVATEAPP, and the pointer given back on a loss.
void SetFocus(bool focus);
// A live key went down or up (a tap shorter than a frame stays down until the next message pass).
void LiveKey(const KeyInfo& key, bool down);
// Live mouse input for the mouse sink, dropped while the window has no focus: kind 1 movement
// (a = dx, b = dy), kind 2 button (a = 0 left, 1 right; b = 1 pressed, 0 released).
void LiveMouse(int kind, int a, int b);
// The display connection is lost for good: runs the display-lost handler (platform.h), writes out
// the trace and ends the process with 1.
[[noreturn]] void DisplayLost();
// A live controller (`pad`: any number naming it while it is plugged in) moved an axis or changed a
// button, or went away (whatever it held is let go of). Queued as the pass's live input; axes and
// presses are dropped while the window has no focus.
void LivePadAxis(int32_t pad, PadAxis axis, int32_t value);
void LivePadButton(int32_t pad, PadButton button, bool down);
void LivePadRemoved(int32_t pad);
// A controller was plugged in under that number. Its trace line (and, for a removal, the one of
// "plugged":0) is written when the event is delivered, so that a playback traces it as well.
void LivePadAdded(int32_t pad, const std::string& name);
// The host's native window behind a window handle (kept, hidden, after DestroyWindow); nullptr when
// headless or unknown.
void* NativeWindow(HWND hwnd);

}  // namespace platform::detail
