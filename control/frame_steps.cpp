/*
 * Connects the frame loop to the demo session, the platform layer and the scripted input. Between
 * frames the platform's frame number still names the finished frame, so delivery and tracing add
 * one to reach the coming frame. The script and its position are shared state that SetScript
 * replaces and DeliverInput consumes in frame order.
 */
#include "control/frame_steps.h"

#include <algorithm>

#include "control/demo_session.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/platform.h"
#include "platform/termination.h"

namespace control {

namespace {

CPackedEvents g_script;
size_t g_scriptPos = 0;
bool g_closeQueued = false;
FrameEndObserver g_frameEndObserver = nullptr;

// Zero or less means no limit; with 100, this turns true once the frame number reaches 100.
bool FrameLimitReached() {
    const int64_t frames = GetOptions().frames;
    return frames > 0 && platform::FrameNumber() >= frames;
}

bool IsPad(ScriptEventKind kind) {
    return kind == ScriptEventKind::PadAxis || kind == ScriptEventKind::PadDown || kind == ScriptEventKind::PadUp ||
           kind == ScriptEventKind::PadRemoved || kind == ScriptEventKind::PadAdded;
}

}  // namespace

void DemoPass() { DemoSession().PassBegins(platform::FrameNumber()); }

void ObserveFrameEnd() {
    const int64_t frame = platform::FrameNumber();
    if (g_frameEndObserver != nullptr) g_frameEndObserver(frame);
    SetTraceFrame(frame + 1);
}

void CloseAtLimitOrSignal() {
    if ((FrameLimitReached() || platform::TerminationSignal() != 0) && !g_closeQueued) {
        g_closeQueued = true;
        platform::QueueClose();
    }
}

bool DeliverInput() {
    if (platform::DeliverLiveInput()) return true;
    // Tested after live input, so a close queued at the limit can still be delivered while
    // scripted events stop.
    if (FrameLimitReached()) return false;
    // After frame 4 this is 5: events for earlier frames are skipped, and those for 5 go out one
    // per call.
    const int64_t coming = platform::FrameNumber() + 1;
    while (g_scriptPos < g_script.size() && g_script.Frame(g_scriptPos) < coming) ++g_scriptPos;
    if (g_scriptPos < g_script.size() && g_script.Frame(g_scriptPos) == coming) {
        platform::DeliverScriptedInput(g_script[g_scriptPos++]);
        return true;
    }
    // With 300 recorded frames this ends the playback at coming frame 301, after any events
    // scripted for it. The PlaybackEnded test keeps it from being repeated.
    if (DemoSession().Playing() && coming > DemoSession().PlaybackFrames() && !platform::PlaybackEnded()) {
        platform::EndPlayback();
        return true;
    }
    return false;
}

void FrameBegins() {
    const int64_t frame = platform::FrameNumber();
    SetTraceFrame(frame);
    DemoSession().FrameBegins(frame);
}

bool FrameSeen() { return DemoSession().DrawsFrame(platform::FrameNumber()); }

int64_t FrameElapsed(int64_t measuredTicks) {
    const int64_t ticks = DemoSession().FrameTicks(platform::FrameNumber(), measuredTicks);
    // Input time moves by the ticks handed back, so a playback uses the recorded time here too.
    platform::SetInputTickTime(ticks);
    return ticks;
}

void TimeDropped(int64_t ticks) {
    // The trace frame is used because ObserveFrameEnd has already moved it to the coming frame,
    // where the gap belongs.
    if (ticks > 0 && TraceFrame() > 0) DemoSession().Dropped(TraceFrame(), ticks);
}

void WaitWhilePaused() {
    if (g_script.empty())
        platform::WaitForHostEvents(kPausedWaitMs);
    else
        Sleep(10);  // a script's frames come on their own, not with the player's events
}

void LoopEnded() { SetTraceFrame(platform::FrameNumber()); }

void SetFrameEndObserver(FrameEndObserver observer) { g_frameEndObserver = observer; }

void SetScript(CPackedEvents events) {
    g_script = std::move(events);
    g_scriptPos = 0;
    g_closeQueued = false;
    bool pads = false;
    // One pad event anywhere in the script is enough, so the scan stops at the first.
    for (size_t i = 0; i < g_script.size() && !pads; ++i) pads = IsPad(g_script.Kind(i));
    platform::SetScriptedPads(pads);
}

}  // namespace control
