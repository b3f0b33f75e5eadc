// The run's own steps of a frame, called by the frame loop around the platform layer's steps (the
// whole order is listed in shell/frame_loop.h): the demo's pass, the trace observer, the close at
// --frames or on a signal, the scripted input, the frame's beginning and its measured time.
#pragma once

#include <cstdint>
#include <vector>

#include "control/packed_events.h"

namespace control {

// The start of the message pass after frame platform::FrameNumber() (0: the first, after set-up).
// The demo's pass: a recording writes its header at the first, --timedemo takes the frame's cost,
// the last game is kept when it has ended.
void DemoPass();
// Calls the frame-end observer with the frame before (SetFrameEndObserver); trace lines from here on
// belong to the coming frame.
void ObserveFrameEnd();
// After the host's events and the input tick: once --frames N's last frame has run, or once a
// termination signal came, a close is queued as live input (once in a run).
void CloseAtLimitOrSignal();

// The messages: delivers the next input event of the coming frame, the host's first, then the
// script's (or the demo's); false when there is none (nothing more after --frames N's last frame).
// A playback ends after its last recorded frame.
bool DeliverInput();

// The frame counter has stepped: trace lines belong to the new frame, and a demo follows it.
void FrameBegins();
// Whether anyone sees the frame begun: not a playback's frames before the game it shows, nor any of a
// headless playback that writes no picture (CDemoSession::DrawsFrame). An unseen frame need not be
// drawn: the game's rules never read what was drawn.
bool FrameSeen();
// Frame k's elapsed time, in QueryPerformanceFrequency ticks, as the frame loop measured it: the
// demo being recorded writes it; a playback gives back the recorded time instead (keeping the
// recorded pace in a window); otherwise it is returned as it is. The input tick of the next pass
// moves by it.
int64_t FrameElapsed(int64_t measuredTicks);
// The frame loop dropped that many ticks on purpose (its timer reset on an activation, a window
// move, a title-bar click): a demo being recorded keeps them as a gap line before the coming frame.
void TimeDropped(int64_t ticks);
// A paused frame's wait for the player (at most kPausedWaitMs), in a live run without a script
// (platform::WaitForHostEvents; with a script 10 ms); the time waited is in the next frame's
// measured time.
constexpr int kPausedWaitMs = 500;
void WaitWhilePaused();
// The loop has taken WM_QUIT: trace lines from here on belong to the last frame.
void LoopEnded();

// Called at the start of the message pass that follows each frame (after the frame's update), before
// any event of the next frame; the game's trace observer hangs here. At most one observer.
using FrameEndObserver = void (*)(int64_t frame);
void SetFrameEndObserver(FrameEndObserver observer);

// Replaces the scripted input of the run (StartRun: the --input script or the demo's events).
void SetScript(CPackedEvents events);

}  // namespace control
