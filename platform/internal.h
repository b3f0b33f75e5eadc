// Shared between the platform layer's own sources and its hosts; not for the game.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input.h"
#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/win32_types.h"

namespace platform {
class CHost;
}

namespace platform::detail {

// For the host, while it pumps its events (see host.h).
// A message for the game's window, if it is alive: WM_CLOSE becomes live input (a close), or ends a
// playback; anything else is queued at once.
void LiveMessage(UINT message, WPARAM wParam, LPARAM lParam);
// The window gained or lost the focus (delivered as live input: WM_ACTIVATEAPP, and on a loss
// everything held let go of and the pointer given back).
void LiveFocus(bool focus);
// A live key went down or up (a tap shorter than a frame stays down until the next message pass).
void LiveKey(const KeyInfo& key, bool down);
// Live mouse input, dropped while the window has no focus: a movement (a = dx, b = dy) or a button
// (a = 0 left, 1 right; b = 1 pressed, 0 released; a click shorter than a frame is released at the
// next message pass, as a key tap is).
void LiveMouse(MouseEvent kind, int a, int b);
// A live controller (`pad`: any number naming it while it is plugged in) moved an axis or changed a
// button, or went away (whatever it held is let go of). Queued as the pass's live input; axes and
// presses are dropped while the window has no focus.
void LivePadAxis(int32_t pad, PadAxis axis, int32_t value);
void LivePadButton(int32_t pad, PadButton button, bool down);
void LivePadRemoved(int32_t pad);
// A controller was plugged in under that number. Its trace line (and, for a removal, the one of
// "plugged":0) is written when the event is delivered, so that a playback traces it as well.
void LivePadAdded(int32_t pad, const std::string& name);
// The display connection is lost for good: runs the display-lost handler (termination.h), reports a
// sudden exit and ends the process with 1.
[[noreturn]] void DisplayLost();
// The host's native window behind a window handle (kept, hidden, after DestroyWindow); nullptr when
// headless or unknown.
void* NativeWindow(HWND hwnd);

// Between the layer's own sources.
// The host, when one is installed (nullptr otherwise).
CHost* Host();
// Whether the host's display is open and the run is not headless.
bool DisplayLive();
// Appends a message for the game's window, if it is alive.
void PostToGameWindow(UINT message, WPARAM wParam, LPARAM lParam);
// The native window of the game's window; nullptr when headless or there is none.
void* GameNativeWindow();
// Closes every native window (the process is about to end at once).
void CloseNativeWindows();
// The game's input mode now (InputMode::Menu while no game tells it).
InputMode CurrentInputMode();
// Whether a mouse sink is set.
bool HasMouseSink();
// Whether a message pass has begun: the start-up is over.
bool PassBegun();
// The focus changes as a delivered event says (focus.h).
void ApplyFocus(bool focus);
// Lets go of every control held (the focus is lost).
void ReleaseHeldInput();
// A termination signal ended a start-up box's wait: the windows closed, a sudden exit reported,
// the process ends with the signal's status.
[[noreturn]] void EndAtOnce(int signal);
// For ResetForTest, each device's state as at process start.
void ResetInputForTest();
void ResetFocusForTest();
void ResetClockForTest();

}  // namespace platform::detail
