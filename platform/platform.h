// What the platform layer offers beyond the Win32-shaped calls: the frame count, the keyboard state
// and the mouse stream for the media library, focus and pause, the run's frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_event.h"
#include "platform/input_mode.h"
#include "platform/win32.h"

namespace platform {

// Number of frames begun: 0 during set-up, k while frame k is drawn and updated.
int64_t FrameNumber();
// The frame counter's step, once the messages of a pass are handled: frame FrameNumber() + 1 begins.
void StepFrame();

// The message pass's own steps, called by the frame loop (shell/frame_loop.h lists the order).
// A pass begins: the start-up is over, and the keys tapped in the last pass are released.
void BeginInputPass();
// The host's pending events become messages and live input (with scripted controller lines and a
// display, the host is asked once to play them on a controller of its own).
void PumpEvents();
// The sticks and held directions move the pointer by the last frame's time (SetInputTickTime).
void TickInput();
void SetInputTickTime(int64_t ticks);
// A close, queued as the pass's last live input.
void QueueClose();
// Hands the next live input event of this pass to the game; false when there is none.
bool DeliverLiveInput();
// Hands a scripted or played-back event to the game (controller lines a host plays go to it).
void DeliverScriptedInput(const InputEvent& event);
// Whether the scripted input has controller lines (asked of the host at the first pass).
void SetScriptedPads(bool scripted);
// A playback takes no input from the player: Esc, closing the window or its end close it, once.
void EndPlayback();
bool PlaybackEnded();

// Keyboard state for the media library, by DirectInput scan code (0x01 Esc, 0x1C Return, 0x39 Space,
// 0xC5 Pause, 0xC8 up, 0xCB left, 0xCD right, 0xD0 down, letters and digits). Live keys and scripted
// `key down` lines both set it.
bool IsScanCodeDown(uint8_t scanCode);
// For tests: sets the key state of one scan code as a live key event would.
void SetScanCodeDownForTest(uint8_t scanCode, bool down);

// Mouse stream for the media library: every relative movement (kind 1: a = dx, b = dy) and every
// change of button 0 (left) or 1 (right) (kind 2: a = button, b = 1 pressed / 0 released), delivered
// while messages are pumped, on the program's thread. Live and scripted input both go through it:
// the mouse (its movement times --mouse-speed), and the controllers and keys that aim and fire as
// the input mapper maps them (input_mapper.h; their movement comes at the start of each pass).
using MouseSink = void (*)(int kind, int a, int b);
void SetMouseSink(MouseSink sink);

// Runs when the display connection is lost for good (a logout, the X server gone), just before the
// process ends with 1: the place to write what must not be lost. At most one; nullptr for none.
void SetDisplayLostHandler(void (*handler)());

// Where the keys and controllers learn what the game's screen wants of them (input_mode.h): the
// source is asked with `user` whenever input is mapped. Without one (nullptr), InputMode::Menu.
using InputModeSource = InputMode (*)(const void* user);
void SetInputModeSource(InputModeSource source, const void* user);

// Whether the game's window has the input focus (relative mouse mode follows it).
bool HasFocus();
// The game is paused or resumed (the frame loop says so at each change): in a window the pointer is
// then given back and the cursor shown, and the presenter shows "PAUSED" over the picture.
void SetPaused(bool paused);
bool IsPaused();
// Whether the game's window holds the pointer now (relative movement, cursor hidden): it has the
// focus, a mouse sink is set and it is full-screen or not paused.
bool WantsPointer();

// Why the last CreateWindowExA returned nullptr (e.g. no display); empty after a successful one.
const std::string& CreateWindowError();
// Whether message boxes and windows are shown on a real display (not headless, the host's display
// open; see host.h).
bool HasDisplay();

// Runs `step` once a frame until it returns false, then `finish`. Natively a plain loop that returns
// after `finish`; in the browser it returns at once and each step runs in an animation frame (with a
// virtual clock, as many steps as fit in a few milliseconds of each).
void RunFrames(bool (*step)(), void (*finish)());
// The run has ended with that exit code. Natively nothing more happens (main returns the code); in
// the browser the page is told, keeps the files written and shows that the game has ended.
void EndOfRun(int exitCode);

// For tests: moves the virtual counter (--frame-ms) on by that many milliseconds, as time passing
// outside the frames would.
void AdvanceClockForTest(double ms);

// For tests: forget all windows (destroying their native ones), queued messages, key state, script,
// held controls and clock, as at process start. The options, the host, the mouse sink, the input
// mode source and the frame-end observer stay as set.
void ResetForTest();

}  // namespace platform
