// Input delivery: the keys, the mouse and the game controllers, live (from the host) or scripted
// (handed down by the frame loop), one event at a time. A key reaches the game as its key state and
// its WM_KEYDOWN / WM_KEYUP message in the queue; the mouse at once through the mouse sink; the
// controllers, the keys that aim and fire and the mouse itself through the input mapper
// (input_mapper.h), which reads the game's input mode at each event. Live mouse and controller
// input counts only while the window has the focus (focus.h). While the game is paused only the
// Pause, "P" and Esc keys go down for the game and nothing moves or presses a button (releases still
// come). Each event handed to the game is reported (settings.h), so that a demo records it.
#pragma once

#include <cstdint>

#include "platform/input_event.h"
#include "platform/input_mode.h"

namespace platform {

// Keyboard state for the media library, by DirectInput scan code (0x01 Esc, 0x1C Return, 0x39 Space,
// 0xC5 Pause, 0xC8 up, 0xCB left, 0xCD right, 0xD0 down, letters and digits). Live keys and scripted
// `key down` lines both set it.
bool IsScanCodeDown(uint8_t scanCode);
// For tests: sets the key state of one scan code as a live key event would.
void SetScanCodeDownForTest(uint8_t scanCode, bool down);

// The mouse stream's two kinds of event, with the integer values the mouse sink carries.
enum class MouseEvent : int { Move = 1, Button = 2 };

// Mouse stream for the media library: every relative movement (kind 1: a = dx, b = dy) and every
// change of button 0 (left) or 1 (right) (kind 2: a = button, b = 1 pressed / 0 released), delivered
// while messages are pumped, on the program's thread. Live and scripted input both go through it:
// the mouse (its movement times the mouse speed), and the controllers and keys that aim and fire as
// the input mapper maps them (input_mapper.h; their movement comes at the start of each pass).
using MouseSink = void (*)(int kind, int a, int b);
void SetMouseSink(MouseSink sink);

// Where the game's cross-hair is, in picture pixels (the game says so whenever it moves): a pointer
// the window lets go of while it has the focus is put there, and the page aims touches from it.
void SetCrossHairPosition(int32_t x, int32_t y);
int32_t CrossHairX();
int32_t CrossHairY();

// Where the keys and controllers learn what the game's screen wants of them (input_mode.h): the
// source is asked with `user` whenever input is mapped. Without one (nullptr), InputMode::Menu.
using InputModeSource = InputMode (*)(const void* user);
void SetInputModeSource(InputModeSource source, const void* user);

// The message pass's input steps, called by the frame loop (shell/frame_loop.h lists the order).
// A pass begins: the start-up is over, and the keys tapped in the last pass are released.
void BeginInputPass();
// The host's pending events become messages and live input (with scripted controller lines and a
// display, the host is asked once, at the first pass, to play them on a controller of its own).
void PumpHostEvents();
// A paused live run waits here until the host has an event, a termination signal comes or
// `milliseconds` pass (headless, 10 ms); runs on the virtual clock, playbacks and the browser never
// wait.
void WaitForHostEvents(int milliseconds);
// The sticks and held directions move the pointer by the last frame's time (SetInputTickTime).
void TickInput();
void SetInputTickTime(int64_t ticks);
// A close, queued as the pass's last live input.
void QueueClose();
// Hands the next live input event of this pass to the game; false when there is none.
bool DeliverLiveInput();
// Hands a scripted or played-back event to the game (controller lines a host plays go to it and come
// back as live input).
void DeliverScriptedInput(const InputEvent& event);
// Whether the scripted input has controller lines.
void SetScriptedPads(bool scripted);
// A playback takes no input from the player: Esc, closing the window or the demo's end close it,
// once.
void EndPlayback();
bool PlaybackEnded();

}  // namespace platform
