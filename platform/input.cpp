// Input delivery (input.h): the host's live input of a pass, queued and handed to the game one event
// at a time like scripted input; the key state, the mouse sink and the input mapper.
#include "platform/input.h"

#include <deque>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/host.h"
#include "platform/input_mapper.h"
#include "platform/internal.h"
#include "platform/settings.h"
#include "platform/termination.h"

namespace platform {

namespace {

struct Input {
    // The host's input of this message pass, delivered one event at a time like scripted input.
    std::deque<InputEvent> live;
    bool playbackEnded = false;
    bool padAsked = false;        // the host was asked to play scripted controller lines
    bool padThroughHost = false;  // and it does
    int64_t lastFrameTicks = 0;   // the last frame's elapsed time, for the input tick
    bool keys[256] = {};
    // Live keys pressed in this message pass, and those of them already released again: a tap
    // shorter than a frame is released at the next pass, so polling sees it once.
    bool pressedThisPass[256] = {};
    bool releaseNextPass[256] = {};
    // The same for the mouse's two buttons: a click shorter than a frame is released at the next
    // pass, so the game sees the press for one frame.
    bool buttonPressedThisPass[2] = {};
    bool buttonReleaseNextPass[2] = {};
    bool passBegun = false;  // a message pass ran: the start-up is over
    int32_t crossHairX = 320, crossHairY = 240;
};

Input g_input;
bool g_scriptedPads = false;  // the scripted input has controller lines
MouseSink g_mouseSink = nullptr;
InputModeSource g_modeSource = nullptr;
const void* g_modeUser = nullptr;

// While paused nothing moves and nothing is pressed; releases still come, so nothing stays held.
void Mouse(MouseEvent kind, int a, int b) {
    if (IsPaused() && (kind == MouseEvent::Move || b != 0)) return;
    if (g_mouseSink != nullptr) g_mouseSink(static_cast<int>(kind), a, b);
}

// The keys that still act while paused: the pause keys resume, Esc resumes and abandons the game.
bool ActsWhilePaused(const KeyInfo& key) { return key.vk == VK_PAUSE || key.vk == 'P' || key.vk == VK_ESCAPE; }

InputMode Mode() { return g_modeSource != nullptr ? g_modeSource(g_modeUser) : InputMode::Menu; }

// A key as the game sees it: its state and its message.
void PostKey(const KeyInfo& key, bool down) {
    if (down && IsPaused() && !ActsWhilePaused(key)) return;
    bool& state = g_input.keys[key.scanCode];
    const bool wasDown = state;
    state = down;
    // lParam as the game's keyboard messages carry it: repeat count, scan code, previous state.
    LPARAM lParam = 1 | (static_cast<LPARAM>(key.scanCode) << 16) | (wasDown ? (1 << 30) : 0);
    if (!down) lParam |= static_cast<LPARAM>(3) << 30;
    detail::PostToGameWindow(down ? WM_KEYDOWN : WM_KEYUP, key.vk, lParam);
}

// What the mapped input becomes: the mouse stream and the keys.
class CMappedInput final : public CInputMapper::CTarget {
public:
    void Move(int32_t dx, int32_t dy) override { Mouse(MouseEvent::Move, dx, dy); }
    void Button(int32_t button, bool pressed) override { Mouse(MouseEvent::Button, button, pressed ? 1 : 0); }
    void Key(const KeyInfo& key, bool down) override { PostKey(key, down); }
};

CMappedInput g_mappedInput;
std::optional<CInputMapper> g_mapper;  // made afresh by ResetForTest

CInputMapper& Mapper() {
    if (!g_mapper) g_mapper.emplace(g_mappedInput);
    return *g_mapper;
}

// The mouse's own input, through the mapper: scaled, buttons combined.
void MouseInput(MouseEvent kind, int a, int b) {
    CInputMapper& mapper = Mapper();
    if (kind == MouseEvent::Move) {
        const double speed = CurrentSettings().mouseSpeed;
        if (speed != mapper.MouseSpeed()) mapper.SetMouseSpeed(speed);
        mapper.OnMouseMove(a, b);
    } else {
        mapper.OnMouseButton(a, b != 0);
    }
}

void PadInput(const InputEvent& ev) {
    if (ev.kind == InputEventKind::PadRemoved)
        Mapper().OnPadRemoved(ev.pad);
    else if (ev.kind == InputEventKind::PadAxis)
        Mapper().OnPadAxis(ev.pad, static_cast<PadAxis>(ev.a), ev.b, Mode());
    else
        Mapper().OnPadButton(ev.pad, static_cast<PadButton>(ev.a), ev.kind == InputEventKind::PadDown, Mode());
}

bool IsPad(const InputEvent& ev) {
    return ev.kind == InputEventKind::PadAxis || ev.kind == InputEventKind::PadDown ||
           ev.kind == InputEventKind::PadUp || ev.kind == InputEventKind::PadRemoved ||
           ev.kind == InputEventKind::PadAdded;
}

// A key of the keyboard (live, scripted or played back): posted, and mapped (aiming, buttons).
void KeyInput(const KeyInfo& key, bool down) {
    const bool repeat = down && g_input.keys[key.scanCode];
    PostKey(key, down);
    Mapper().OnKey(key, down, repeat, Mode());
}

InputEvent LiveEvent(InputEventKind kind, int32_t a = 0, int32_t b = 0, const KeyInfo* key = nullptr) {
    InputEvent ev;
    ev.frame = FrameNumber() + 1;
    ev.kind = kind;
    ev.a = a;
    ev.b = b;
    ev.key = key;
    return ev;
}

// The player's input counts unless a demo plays.
bool TakesLiveInput() { return !CurrentSettings().playback; }

void Controller(const InputEvent& ev, bool plugged) {
    if (const auto report = CurrentReports().controller) report(ev.pad, plugged, ev.name);
}

// Hands one input event to the game (a live mouse or controller event only while the window has the
// focus, but for a controller's releases) and to the reports (the demo being recorded). Scripted
// controller lines that the host plays on a controller of its own come back from it as live events.
void Deliver(const InputEvent& ev, bool live) {
    const bool mouse = ev.kind == InputEventKind::MouseMove || ev.kind == InputEventKind::MouseDown ||
                       ev.kind == InputEventKind::MouseUp;
    const bool pad = ev.kind == InputEventKind::PadAxis || ev.kind == InputEventKind::PadDown;
    if (live && (mouse || pad) && !HasFocus()) return;
    if (!live && IsPad(ev) && g_input.padThroughHost) {
        detail::Host()->FeedScriptedPad(ev);
        return;
    }
    if (const auto report = CurrentReports().delivered) report(ev);
    switch (ev.kind) {
        case InputEventKind::KeyDown: KeyInput(*ev.key, true); break;
        case InputEventKind::KeyUp: KeyInput(*ev.key, false); break;
        case InputEventKind::MouseMove: MouseInput(MouseEvent::Move, ev.a, ev.b); break;
        case InputEventKind::MouseDown: MouseInput(MouseEvent::Button, ev.a, 1); break;
        case InputEventKind::MouseUp: MouseInput(MouseEvent::Button, ev.a, 0); break;
        case InputEventKind::PadAxis:
        case InputEventKind::PadDown:
        case InputEventKind::PadUp: PadInput(ev); break;
        case InputEventKind::PadRemoved:
            PadInput(ev);
            Controller(ev, false);
            break;
        case InputEventKind::PadAdded: Controller(ev, true); break;
        case InputEventKind::FocusLost: detail::ApplyFocus(false); break;
        case InputEventKind::FocusGained: detail::ApplyFocus(true); break;
        case InputEventKind::Close: detail::PostToGameWindow(WM_CLOSE, 0, 0); break;
        case InputEventKind::Time:
        case InputEventKind::Gap: break;  // demos keep times apart
    }
}

void QueueLive(InputEvent ev) { g_input.live.push_back(std::move(ev)); }

}  // namespace

bool IsScanCodeDown(uint8_t scanCode) { return g_input.keys[scanCode]; }
void SetScanCodeDownForTest(uint8_t scanCode, bool down) { g_input.keys[scanCode] = down; }

void SetMouseSink(MouseSink sink) { g_mouseSink = sink; }

void SetCrossHairPosition(int32_t x, int32_t y) {
    g_input.crossHairX = x;
    g_input.crossHairY = y;
}
int32_t CrossHairX() { return g_input.crossHairX; }
int32_t CrossHairY() { return g_input.crossHairY; }

void SetInputModeSource(InputModeSource source, const void* user) {
    g_modeSource = source;
    g_modeUser = user;
}

void BeginInputPass() {
    Input& s = g_input;
    s.passBegun = true;
    // The releases of the last pass's taps, first in this pass.
    for (int k = 0; k < 256; ++k) {
        if (s.releaseNextPass[k]) {
            if (const KeyInfo* key = FindKeyByScanCode(static_cast<uint8_t>(k)))
                QueueLive(LiveEvent(InputEventKind::KeyUp, 0, 0, key));
        }
        s.releaseNextPass[k] = false;
        s.pressedThisPass[k] = false;
    }
    for (int b = 0; b < 2; ++b) {
        if (s.buttonReleaseNextPass[b]) QueueLive(LiveEvent(InputEventKind::MouseUp, b));
        s.buttonReleaseNextPass[b] = false;
        s.buttonPressedThisPass[b] = false;
    }
}

void PumpHostEvents() {
    Input& s = g_input;
    if (!detail::DisplayLive()) return;
    // A playback's controller lines are its own: they are mapped here, as when headless.
    if (g_scriptedPads && !s.padAsked && !CurrentSettings().playback) {
        s.padAsked = true;
        s.padThroughHost = detail::Host()->AttachScriptedPad();
    }
    detail::Host()->PumpEvents();
}

void WaitForHostEvents(int milliseconds) {
    const Settings& settings = CurrentSettings();
    if (settings.frameMs > 0.0 || settings.playback) return;
    if (!detail::DisplayLive()) {
        Sleep(10);  // headless on the live clock: no events to wait for
        return;
    }
    detail::Host()->WaitForEvents(milliseconds, [] { return TerminationSignal() != 0; });
}

void TickInput() {
    Mapper().Tick(static_cast<double>(g_input.lastFrameTicks) / 1e6, Mode());
    g_input.lastFrameTicks = 0;
}

void SetInputTickTime(int64_t ticks) { g_input.lastFrameTicks = ticks; }

void QueueClose() { QueueLive(LiveEvent(InputEventKind::Close)); }

bool DeliverLiveInput() {
    if (g_input.live.empty()) return false;
    const InputEvent ev = g_input.live.front();
    g_input.live.pop_front();
    Deliver(ev, true);
    return true;
}

void DeliverScriptedInput(const InputEvent& event) { Deliver(event, false); }

void SetScriptedPads(bool scripted) { g_scriptedPads = scripted; }

void EndPlayback() {
    if (!g_input.playbackEnded) detail::PostToGameWindow(WM_CLOSE, 0, 0);
    g_input.playbackEnded = true;
}

bool PlaybackEnded() { return g_input.playbackEnded; }

namespace detail {

void LiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CLOSE)
        PostToGameWindow(message, wParam, lParam);
    else if (!TakesLiveInput())
        EndPlayback();
    else
        QueueLive(LiveEvent(InputEventKind::Close));
}

void LiveFocus(bool focus) {
    if (TakesLiveInput()) QueueLive(LiveEvent(focus ? InputEventKind::FocusGained : InputEventKind::FocusLost));
}

void LiveKey(const KeyInfo& key, bool down) {
    Input& s = g_input;
    if (!TakesLiveInput()) {
        if (down && key.vk == VK_ESCAPE) EndPlayback();
        return;
    }
    if (down) {
        s.pressedThisPass[key.scanCode] = true;
        s.releaseNextPass[key.scanCode] = false;
        QueueLive(LiveEvent(InputEventKind::KeyDown, 0, 0, &key));
    } else if (s.pressedThisPass[key.scanCode]) {
        s.releaseNextPass[key.scanCode] = true;
    } else {
        QueueLive(LiveEvent(InputEventKind::KeyUp, 0, 0, &key));
    }
}

void LiveMouse(MouseEvent kind, int a, int b) {
    Input& s = g_input;
    if (!TakesLiveInput()) return;
    if (kind == MouseEvent::Move) {
        QueueLive(LiveEvent(InputEventKind::MouseMove, a, b));
        return;
    }
    const int button = a & 1;
    if (a != button) return;  // only the left (0) and the right (1) button
    if (b != 0) {
        // A second click in one pass merges with the first: the button just stays down.
        if (s.buttonReleaseNextPass[button]) {
            s.buttonReleaseNextPass[button] = false;
            return;
        }
        s.buttonPressedThisPass[button] = true;
        QueueLive(LiveEvent(InputEventKind::MouseDown, a));
    } else if (s.buttonPressedThisPass[button]) {
        s.buttonReleaseNextPass[button] = true;
    } else {
        QueueLive(LiveEvent(InputEventKind::MouseUp, a));
    }
}

void LivePadAxis(int32_t pad, PadAxis axis, int32_t value) {
    if (!TakesLiveInput()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadAxis, static_cast<int32_t>(axis), value);
    ev.pad = pad;
    QueueLive(ev);
}

void LivePadButton(int32_t pad, PadButton button, bool down) {
    if (!TakesLiveInput()) return;
    InputEvent ev = LiveEvent(down ? InputEventKind::PadDown : InputEventKind::PadUp, static_cast<int32_t>(button));
    ev.pad = pad;
    QueueLive(ev);
}

void LivePadRemoved(int32_t pad) {
    if (!TakesLiveInput()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadRemoved);
    ev.pad = pad;
    QueueLive(ev);
}

void LivePadAdded(int32_t pad, const std::string& name) {
    if (!TakesLiveInput()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadAdded);
    ev.pad = pad;
    ev.name = name;
    QueueLive(ev);
}

bool HasMouseSink() { return g_mouseSink != nullptr; }

InputMode CurrentInputMode() { return Mode(); }

bool PassBegun() { return g_input.passBegun; }

void ReleaseHeldInput() { Mapper().ReleaseAll(); }

void ResetInputForTest() {
    g_input = Input{};
    g_mapper.reset();
}

}  // namespace detail

}  // namespace platform
