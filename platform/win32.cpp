// The Win32-shaped calls every platform shares: the game's window records, its message queue fed by
// the host's events (live) and scripted input, message boxes, the cursor count and the clocks. The
// host (host.h) makes the native windows and boxes; headless windows live in memory only.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/demo_session.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/host.h"
#include "platform/input_mapper.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/termination.h"
#include "platform/win32.h"

struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    void* native = nullptr;  // the host's window; nullptr when headless
    bool fullScreen = false;
    bool alive = true;
};

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    std::map<std::string, WNDPROC> classes;
    std::vector<std::unique_ptr<HWND__>> windows;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    int64_t frame = 0;
    // The host's input of this message pass, delivered one event at a time like scripted input.
    std::deque<InputEvent> live;
    bool playbackEnded = false;
    bool padAsked = false;        // the host was asked to play them through a controller of its own
    bool padThroughHost = false;  // and it does
    int64_t lastFrameTicks = 0;   // the last frame's elapsed time, for the input tick
    bool keys[256] = {};
    // Live keys pressed in this message pass, and those of them already released again: a tap
    // shorter than a frame is released at the next pass, so polling sees it once.
    bool pressedThisPass[256] = {};
    bool releaseNextPass[256] = {};
    bool focus = true;
    bool paused = false;
    bool passBegun = false;  // a message pass ran: the start-up is over
    int cursorCount = 0;
    double clockOffsetMs = 0.0;  // AdvanceClockForTest
    bool timeQueried = false;
    Clock::time_point firstTime{};
    Clock::time_point start = Clock::now();
    std::string createError;
};

State g_state;
CHost* g_host = nullptr;  // kept across ResetForTest
MouseSink g_mouseSink = nullptr;
void (*g_displayLost)() = nullptr;
bool g_scriptHasPad = false;  // the script has controller lines
InputModeSource g_modeSource = nullptr;
const void* g_modeUser = nullptr;

HWND__* Find(HWND hwnd) {
    for (auto& w : g_state.windows) {
        if (w.get() == hwnd) return w.get();
    }
    return nullptr;
}

HWND__* MainWindow() {
    for (auto& w : g_state.windows) {
        if (w->alive) return w.get();
    }
    return nullptr;
}

bool Live() { return g_host != nullptr && g_host->DisplayOpen() && !control::GetOptions().headless; }

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time =
        static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_state.start).count());
    g_state.queue.push_back(msg);
}

void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND__* w = MainWindow()) Post(w, message, wParam, lParam);
}

void Mouse(int kind, int a, int b) {
    if (g_mouseSink != nullptr) g_mouseSink(kind, a, b);
}

InputMode Mode() { return g_modeSource != nullptr ? g_modeSource(g_modeUser) : InputMode::Menu; }

// A key as the game sees it: its state and its message.
void PostKey(const KeyInfo& key, bool down) {
    bool& state = g_state.keys[key.scanCode];
    const bool wasDown = state;
    state = down;
    // lParam as the game's keyboard messages carry it: repeat count, scan code, previous state.
    LPARAM lParam = 1 | (static_cast<LPARAM>(key.scanCode) << 16) | (wasDown ? (1 << 30) : 0);
    if (!down) lParam |= static_cast<LPARAM>(3) << 30;
    PostToMain(down ? WM_KEYDOWN : WM_KEYUP, key.vk, lParam);
}

// What the mapped input becomes: the mouse stream and the keys.
class CMappedInput final : public CInputMapper::CTarget {
public:
    void Move(int32_t dx, int32_t dy) override { Mouse(1, dx, dy); }
    void Button(int32_t button, bool pressed) override { Mouse(2, button, pressed ? 1 : 0); }
    void Key(const KeyInfo& key, bool down) override { PostKey(key, down); }
};

CMappedInput g_mappedInput;
std::optional<CInputMapper> g_mapper;  // made afresh by ResetForTest

CInputMapper& Mapper() {
    if (!g_mapper) g_mapper.emplace(g_mappedInput);
    return *g_mapper;
}

// The mouse's own input (kind as for the mouse sink), through the mapper: scaled, buttons combined.
void MouseInput(int kind, int a, int b) {
    CInputMapper& mapper = Mapper();
    if (kind == 1) {
        const double speed = control::GetOptions().mouseSpeed;
        if (speed != mapper.MouseSpeed()) mapper.SetMouseSpeed(speed);
        mapper.OnMouseMove(a, b);
    } else if (kind == 2) {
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

void SetFocus(bool focus) {
    g_state.focus = focus;
    // Losing the focus lets go of everything held and gives the pointer back; the media library
    // takes it again once focused.
    if (!focus) Mapper().ReleaseAll();
    if (!focus && Live()) g_host->ReleasePointer();
    PostToMain(WM_ACTIVATEAPP, focus ? 1 : 0, 0);
}

// A key of the keyboard (live, scripted or played back): posted, and mapped (aiming, buttons).
void Key(const KeyInfo& key, bool down) {
    const bool repeat = down && g_state.keys[key.scanCode];
    PostKey(key, down);
    Mapper().OnKey(key, down, repeat, Mode());
}

InputEvent LiveEvent(InputEventKind kind, int32_t a = 0, int32_t b = 0, const KeyInfo* key = nullptr) {
    InputEvent ev;
    ev.frame = g_state.frame + 1;
    ev.kind = kind;
    ev.a = a;
    ev.b = b;
    ev.key = key;
    return ev;
}

void LiveKey(const KeyInfo& key, bool down) {
    State& s = g_state;
    if (control::DemoSession().Playing()) {
        if (down && key.vk == VK_ESCAPE) EndPlayback();
        return;
    }
    if (down) {
        s.pressedThisPass[key.scanCode] = true;
        s.releaseNextPass[key.scanCode] = false;
        s.live.push_back(LiveEvent(InputEventKind::KeyDown, 0, 0, &key));
    } else if (s.pressedThisPass[key.scanCode]) {
        s.releaseNextPass[key.scanCode] = true;
    } else {
        s.live.push_back(LiveEvent(InputEventKind::KeyUp, 0, 0, &key));
    }
}

// The releases of the last pass's taps, first in this pass.
void ApplyDeferredReleases() {
    State& s = g_state;
    for (int k = 0; k < 256; ++k) {
        if (s.releaseNextPass[k]) {
            if (const KeyInfo* key = FindKeyByScanCode(static_cast<uint8_t>(k)))
                s.live.push_back(LiveEvent(InputEventKind::KeyUp, 0, 0, key));
        }
        s.releaseNextPass[k] = false;
        s.pressedThisPass[k] = false;
    }
}

// Hands one input event to the game (a live mouse or controller event only while the window has the
// focus, but for a controller's releases) and to the demo being recorded. Scripted controller lines
// that the host plays on a controller of its own come back from it as live events.
void Deliver(const InputEvent& ev, bool live) {
    const bool mouse = ev.kind == InputEventKind::MouseMove || ev.kind == InputEventKind::MouseDown ||
                       ev.kind == InputEventKind::MouseUp;
    const bool pad = ev.kind == InputEventKind::PadAxis || ev.kind == InputEventKind::PadDown;
    if (live && (mouse || pad) && !g_state.focus) return;
    if (!live && IsPad(ev) && g_state.padThroughHost) {
        g_host->FeedScriptedPad(ev);
        return;
    }
    control::DemoSession().Delivered(ev);
    switch (ev.kind) {
        case InputEventKind::KeyDown: Key(*ev.key, true); break;
        case InputEventKind::KeyUp: Key(*ev.key, false); break;
        case InputEventKind::MouseMove: MouseInput(1, ev.a, ev.b); break;
        case InputEventKind::MouseDown: MouseInput(2, ev.a, 1); break;
        case InputEventKind::MouseUp: MouseInput(2, ev.a, 0); break;
        case InputEventKind::PadAxis:
        case InputEventKind::PadDown:
        case InputEventKind::PadUp: PadInput(ev); break;
        case InputEventKind::PadRemoved:
            PadInput(ev);
            control::TraceLine("\"ev\":\"controller\",\"pad\":" + std::to_string(ev.pad) + ",\"plugged\":0");
            break;
        case InputEventKind::PadAdded:
            control::TraceLine("\"ev\":\"controller\",\"pad\":" + std::to_string(ev.pad) +
                               ",\"name\":" + control::JsonString(ev.name) + ",\"plugged\":1");
            break;
        case InputEventKind::FocusLost: SetFocus(false); break;
        case InputEventKind::FocusGained: SetFocus(true); break;
        case InputEventKind::Close: PostToMain(WM_CLOSE, 0, 0); break;
        case InputEventKind::Time: break;  // demos keep times apart
    }
}

// Closes the windows, writes out the trace and leaves, with the signal's exit status.
[[noreturn]] void EndAtOnce(int signal) {
    for (auto& w : g_state.windows) {
        if (w->native != nullptr && g_host != nullptr) g_host->DestroyNativeWindow(w->native);
        w->native = nullptr;
    }
    control::FlushTrace();
    control::CloseTrace();
    std::fflush(stderr);
    std::_Exit(128 + signal);
}

}  // namespace

namespace detail {

void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CLOSE) {
        platform::PostToMain(message, wParam, lParam);
    } else if (control::DemoSession().Playing()) {
        EndPlayback();
    } else {
        g_state.live.push_back(LiveEvent(InputEventKind::Close));
    }
}

void SetFocus(bool focus) {
    if (!control::DemoSession().Playing())
        g_state.live.push_back(LiveEvent(focus ? InputEventKind::FocusGained : InputEventKind::FocusLost));
}

void LiveKey(const KeyInfo& key, bool down) { platform::LiveKey(key, down); }

void LiveMouse(int kind, int a, int b) {
    if (control::DemoSession().Playing()) return;
    if (kind == 1)
        g_state.live.push_back(LiveEvent(InputEventKind::MouseMove, a, b));
    else if (kind == 2)
        g_state.live.push_back(LiveEvent(b != 0 ? InputEventKind::MouseDown : InputEventKind::MouseUp, a));
}

void DisplayLost() {
    std::fprintf(stderr, "citadelskyguard: the connection to the display is lost\n");
    if (g_displayLost != nullptr) g_displayLost();
    control::FlushTrace();
    control::CloseTrace();
    std::fflush(stderr);
    std::_Exit(1);
}

void LivePadAxis(int32_t pad, PadAxis axis, int32_t value) {
    if (control::DemoSession().Playing()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadAxis, static_cast<int32_t>(axis), value);
    ev.pad = pad;
    g_state.live.push_back(ev);
}

void LivePadButton(int32_t pad, PadButton button, bool down) {
    if (control::DemoSession().Playing()) return;
    InputEvent ev = LiveEvent(down ? InputEventKind::PadDown : InputEventKind::PadUp, static_cast<int32_t>(button));
    ev.pad = pad;
    g_state.live.push_back(ev);
}

void LivePadRemoved(int32_t pad) {
    if (control::DemoSession().Playing()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadRemoved);
    ev.pad = pad;
    g_state.live.push_back(ev);
}

void LivePadAdded(int32_t pad, const std::string& name) {
    if (control::DemoSession().Playing()) return;
    InputEvent ev = LiveEvent(InputEventKind::PadAdded);
    ev.pad = pad;
    ev.name = name;
    g_state.live.push_back(ev);
}

void* NativeWindow(HWND hwnd) {
    HWND__* w = Find(hwnd);
    return w != nullptr ? w->native : nullptr;
}

}  // namespace detail

void SetHost(CHost* host) { g_host = host; }

int64_t FrameNumber() { return g_state.frame; }

bool IsScanCodeDown(uint8_t scanCode) { return g_state.keys[scanCode]; }
void SetScanCodeDownForTest(uint8_t scanCode, bool down) { g_state.keys[scanCode] = down; }

void SetMouseSink(MouseSink sink) { g_mouseSink = sink; }
void SetScriptedPads(bool scripted) { g_scriptHasPad = scripted; }

void BeginInputPass() {
    g_state.passBegun = true;
    ApplyDeferredReleases();
}

void PumpEvents() {
    State& s = g_state;
    // A playback's controller lines are its own: they are mapped here, as when headless.
    if (Live() && g_scriptHasPad && !s.padAsked && !control::DemoSession().Playing()) {
        s.padAsked = true;
        s.padThroughHost = g_host->AttachScriptedPad();
    }
    if (Live()) g_host->PumpEvents();
}

void TickInput() {
    Mapper().Tick(static_cast<double>(g_state.lastFrameTicks) / 1e6, Mode());
    g_state.lastFrameTicks = 0;
}

void SetInputTickTime(int64_t ticks) { g_state.lastFrameTicks = ticks; }

void QueueClose() { g_state.live.push_back(LiveEvent(InputEventKind::Close)); }

bool DeliverLiveInput() {
    State& s = g_state;
    if (s.live.empty()) return false;
    const InputEvent ev = s.live.front();
    s.live.pop_front();
    Deliver(ev, true);
    return true;
}

void DeliverScriptedInput(const InputEvent& event) { Deliver(event, false); }

void EndPlayback() {
    if (!g_state.playbackEnded) PostToMain(WM_CLOSE, 0, 0);
    g_state.playbackEnded = true;
}

bool PlaybackEnded() { return g_state.playbackEnded; }

void StepFrame() { ++g_state.frame; }

void SetDisplayLostHandler(void (*handler)()) { g_displayLost = handler; }

void SetInputModeSource(InputModeSource source, const void* user) {
    g_modeSource = source;
    g_modeUser = user;
}

bool HasFocus() { return g_state.focus; }
void SetPaused(bool paused) { g_state.paused = paused; }
bool IsPaused() { return g_state.paused; }

bool WantsPointer() {
    HWND__* w = MainWindow();
    const bool fullScreen =
        w != nullptr && w->native != nullptr && g_host != nullptr && g_host->IsFullScreen(w->native);
    return g_state.focus && g_mouseSink != nullptr && (fullScreen || !g_state.paused);
}

const std::string& CreateWindowError() { return g_state.createError; }

bool HasDisplay() { return Live(); }

void AdvanceClockForTest(double ms) { g_state.clockOffsetMs += ms; }

void ResetForTest() {
    for (auto& w : g_state.windows) {
        if (w->native != nullptr) g_host->DestroyNativeWindow(w->native);
    }
    g_state = State{};
    g_mapper.reset();
}

}  // namespace platform

using platform::Clock;
using platform::g_state;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr) return 0;
    g_state.classes[wc->lpszClassName] = wc->lpfnWndProc;
    return static_cast<ATOM>(g_state.classes.size());
}

namespace {

HWND WindowFailed(std::string reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    g_state.createError = std::move(reason);
    return nullptr;
}

}  // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    auto cls = g_state.classes.find(className != nullptr ? className : "");
    if (cls == g_state.classes.end()) {
        return WindowFailed(std::string("no window class \"") + (className ? className : "") + "\"");
    }
    auto window = std::make_unique<HWND__>();
    window->className = cls->first;
    window->title = title != nullptr ? title : "";
    window->proc = cls->second;
    window->fullScreen = (style & WS_POPUP) != 0;
    const control::Options& options = control::GetOptions();
    if (!options.headless) {
        if (platform::g_host == nullptr) {
            return WindowFailed("cannot open the display: no display found (use --headless to run without one)");
        }
        const int w = 640;  // the picture; the host scales a window to the screen
        const int h = 480;
        std::string error;
        window->native = platform::g_host->CreateNativeWindow(window->title, w, h, window->fullScreen,
                                                              (style & WS_VISIBLE) != 0, error);
        if (window->native == nullptr) return WindowFailed(std::move(error));
    }
    g_state.createError.clear();
    g_state.windows.push_back(std::move(window));
    return g_state.windows.back().get();
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (auto& w : g_state.windows) {
        if (w->alive && className != nullptr && w->className == className &&
            (windowName == nullptr || w->title == windowName))
            return w.get();
    }
    return nullptr;
}

BOOL ShowWindow(HWND hwnd, int showCommand) {
    HWND__* w = platform::Find(hwnd);
    if (w == nullptr || !w->alive) return FALSE;
    if (w->native != nullptr) platform::g_host->ShowNativeWindow(w->native);
    return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
    HWND__* w = platform::Find(hwnd);
    if (w == nullptr || !w->alive) return FALSE;
    w->alive = false;
    std::erase_if(g_state.queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (w->proc != nullptr) w->proc(hwnd, WM_DESTROY, 0, 0);
    // The native window stays (hidden) until exit: the media library may still hold a renderer on it.
    if (w->native != nullptr) platform::g_host->HideNativeWindow(w->native);
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage) {
    platform::State& s = g_state;
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    if (!s.queue.empty()) {
        *msg = s.queue.front();
        if (remove) s.queue.pop_front();
        return TRUE;
    }
    if (s.quitPending) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(s.quitCode);
        if (remove) s.quitPending = false;
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    HWND__* w = platform::Find(msg->hwnd);
    if (w == nullptr || !w->alive || w->proc == nullptr) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr) {
        HWND__* w = platform::Find(hwnd);
        if (w == nullptr || !w->alive) return FALSE;
    }
    platform::Post(hwnd, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    g_state.quitPending = true;
    g_state.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

int ShowCursor(BOOL show) {
    g_state.cursorCount += show ? 1 : -1;
    if (platform::Live()) platform::g_host->ShowCursor(g_state.cursorCount >= 0);
    return g_state.cursorCount;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object) + 1); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text != nullptr ? text : "";
    std::fprintf(stderr, "%s\n", body.c_str());
    std::fflush(stderr);
    control::TraceLine("\"ev\":\"box\",\"text\":" + control::JsonString(body));
    if (!platform::Live()) return IDOK;
    HWND__* w = platform::MainWindow();
    platform::g_host->ShowMessageBox(w != nullptr ? w->native : nullptr, caption != nullptr ? caption : "", body);
    // A termination signal ended the wait. During the start-up nothing is kept yet: end at once.
    if (const int signal = platform::TerminationSignal(); signal != 0 && !g_state.passBegun)
        platform::EndAtOnce(signal);
    return IDOK;
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) std::fputs(text, stderr);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    const double frameMs = control::GetOptions().frameMs;
    if (frameMs > 0.0) {
        // Whole nanoseconds per frame, so that every frame spans the same number of ticks.
        // Counted modulo 2^64, as a hardware counter wraps: a long run at a long frame never overflows.
        const uint64_t tick = static_cast<uint64_t>(std::llround(frameMs * 1e6));
        count->QuadPart = static_cast<LONGLONG>(static_cast<uint64_t>(g_state.frame) * tick +
                                                static_cast<uint64_t>(std::llround(g_state.clockOffsetMs * 1e6)));
    } else {
        count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    // A playback's frames last their recorded time, and no longer.
    if (control::GetOptions().frameMs > 0.0 || control::DemoSession().Playing()) return;
#if defined(__EMSCRIPTEN__)
    // The browser's thread must never wait: the page's animation frames pace the program.
    return;
#endif
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD timeGetTime() {
    platform::State& s = g_state;
    const control::Options& options = control::GetOptions();
    const auto now = Clock::now();
    if (!s.timeQueried) {
        s.timeQueried = true;
        s.firstTime = now;
    }
    if (options.hasSeed) {
        return options.seed +
               static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now - s.firstTime).count());
    }
    // Milliseconds of the monotonic clock, which counts from boot: a different seed every run.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
