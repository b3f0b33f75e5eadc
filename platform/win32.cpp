// The Win32-shaped calls on SDL2 (live) or in memory (headless): the game's window, its message queue
// fed by SDL events and scripted input, message boxes, the cursor count and the clocks.
#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32.h"

struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    SDL_Window* sdl = nullptr;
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
    int64_t traceFrame = 0;
    bool inPass = false;
    bool closePosted = false;
    std::vector<ScriptEvent> script;
    size_t scriptPos = 0;
    bool keys[256] = {};
    // Live keys pressed in this message pass, and those of them already released again: a tap
    // shorter than a frame stays down until the next pass, so polling sees it once.
    bool pressedThisPass[256] = {};
    bool releaseNextPass[256] = {};
    bool focus = true;
    int cursorCount = 0;
    double clockOffsetMs = 0.0;  // AdvanceClockForTest
    bool timeQueried = false;
    Clock::time_point firstTime{};
    Clock::time_point start = Clock::now();
    std::string createError;
};

State g_state;
bool g_videoReady = false;  // SDL's video is up; kept across ResetForTest
MouseSink g_mouseSink = nullptr;
FrameEndObserver g_frameEndObserver = nullptr;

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

bool Live() { return g_videoReady && !GetOptions().headless; }

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_state.start).count());
    g_state.queue.push_back(msg);
}

void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND__* w = MainWindow()) Post(w, message, wParam, lParam);
}

void Mouse(int kind, int a, int b) {
    if (g_mouseSink != nullptr) g_mouseSink(kind, a, b);
}

void SetFocus(bool focus) {
    g_state.focus = focus;
    // Losing the focus gives the pointer back; the media library takes it again once focused.
    if (!focus && Live()) SDL_SetRelativeMouseMode(SDL_FALSE);
    PostToMain(WM_ACTIVATEAPP, focus ? 1 : 0, 0);
}

void Key(const KeyInfo& key, bool down) {
    bool& state = g_state.keys[key.scanCode];
    const bool wasDown = state;
    state = down;
    // lParam as the game's keyboard messages carry it: repeat count, scan code, previous state.
    LPARAM lParam = 1 | (static_cast<LPARAM>(key.scanCode) << 16) | (wasDown ? (1 << 30) : 0);
    if (!down) lParam |= static_cast<LPARAM>(3) << 30;
    PostToMain(down ? WM_KEYDOWN : WM_KEYUP, key.vk, lParam);
}

void LiveKey(const KeyInfo& key, bool down) {
    State& s = g_state;
    if (down) {
        s.pressedThisPass[key.scanCode] = true;
        s.releaseNextPass[key.scanCode] = false;
        Key(key, true);
    } else if (s.pressedThisPass[key.scanCode]) {
        s.releaseNextPass[key.scanCode] = true;
        PostToMain(WM_KEYUP, key.vk, 1 | (static_cast<LPARAM>(key.scanCode) << 16) | (static_cast<LPARAM>(3) << 30));
    } else {
        Key(key, false);
    }
}

void ApplyDeferredReleases() {
    State& s = g_state;
    for (int k = 0; k < 256; ++k) {
        if (s.releaseNextPass[k]) s.keys[k] = false;
        s.releaseNextPass[k] = false;
        s.pressedThisPass[k] = false;
    }
}

void PumpSdlEvents() {
    if (!Live()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: PostToMain(WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: SetFocus(false); break;
                    case SDL_WINDOWEVENT_CLOSE: PostToMain(WM_CLOSE, 0, 0); break;
                    case SDL_WINDOWEVENT_MOVED: PostToMain(WM_MOVING, 0, 0); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: PostToMain(WM_EXITSIZEMOVE, 0, 0); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const KeyInfo* key = FindKeyBySdlScancode(e.key.keysym.scancode))
                    LiveKey(*key, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                if (g_state.focus) Mouse(1, e.motion.xrel, e.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (g_state.focus &&
                    (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT))
                    Mouse(2, e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                          e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
                break;
            default: break;
        }
    }
}

bool FrameLimitReached() {
    const int64_t frames = GetOptions().frames;
    return frames > 0 && g_state.frame >= frames;
}

// Delivers the next scripted event of the coming frame; false when there is none.
bool DeliverScripted() {
    State& s = g_state;
    if (s.quitPending || FrameLimitReached()) return false;
    const int64_t coming = s.frame + 1;
    while (s.scriptPos < s.script.size() && s.script[s.scriptPos].frame < coming) ++s.scriptPos;
    if (s.scriptPos >= s.script.size() || s.script[s.scriptPos].frame != coming) return false;
    const ScriptEvent& ev = s.script[s.scriptPos++];
    switch (ev.kind) {
        case ScriptEventKind::KeyDown: Key(*ev.key, true); break;
        case ScriptEventKind::KeyUp: Key(*ev.key, false); break;
        case ScriptEventKind::MouseMove: Mouse(1, ev.a, ev.b); break;
        case ScriptEventKind::MouseDown: Mouse(2, ev.a, 1); break;
        case ScriptEventKind::MouseUp: Mouse(2, ev.a, 0); break;
        case ScriptEventKind::FocusLost: SetFocus(false); break;
        case ScriptEventKind::FocusGained: SetFocus(true); break;
        case ScriptEventKind::Close: PostToMain(WM_CLOSE, 0, 0); break;
    }
    return true;
}

void BeginMessagePass() {
    State& s = g_state;
    s.inPass = true;
    if (g_frameEndObserver != nullptr) g_frameEndObserver(s.frame);
    s.traceFrame = s.frame + 1;
    ApplyDeferredReleases();
    PumpSdlEvents();
    if (FrameLimitReached() && !s.closePosted) {
        s.closePosted = true;
        PostToMain(WM_CLOSE, 0, 0);
    }
}

}  // namespace

namespace detail {

void SetScript(std::vector<ScriptEvent> events) {
    g_state.script = std::move(events);
    g_state.scriptPos = 0;
}

}  // namespace detail

int64_t FrameNumber() { return g_state.frame; }
int64_t TraceFrame() { return g_state.traceFrame; }

bool IsScanCodeDown(uint8_t scanCode) { return g_state.keys[scanCode]; }
void SetScanCodeDownForTest(uint8_t scanCode, bool down) { g_state.keys[scanCode] = down; }

void SetMouseSink(MouseSink sink) { g_mouseSink = sink; }
void SetFrameEndObserver(FrameEndObserver observer) { g_frameEndObserver = observer; }

bool HasFocus() { return g_state.focus; }

SDL_Window* GetSdlWindow(HWND hwnd) {
    HWND__* w = Find(hwnd);
    return w != nullptr ? w->sdl : nullptr;
}

const std::string& CreateWindowError() { return g_state.createError; }

bool HasDisplay() { return Live(); }

void AdvanceClockForTest(double ms) { g_state.clockOffsetMs += ms; }

void ResetForTest() {
    for (auto& w : g_state.windows) {
        if (w->sdl != nullptr) SDL_DestroyWindow(w->sdl);
    }
    g_state = State{};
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

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    auto cls = g_state.classes.find(className != nullptr ? className : "");
    if (cls == g_state.classes.end()) {
        return WindowFailed(std::string("no window class \"") + (className ? className : "") + "\"");
    }
    auto window = std::make_unique<HWND__>();
    window->className = cls->first;
    window->title = title != nullptr ? title : "";
    window->proc = cls->second;
    window->fullScreen = (style & WS_POPUP) != 0;
    const platform::Options& options = platform::GetOptions();
    if (!options.headless) {
        if (!platform::g_videoReady) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                return WindowFailed(std::string("cannot open the display: ") + SDL_GetError());
            }
            // Without a display SDL falls back on its invisible drivers; only take them when asked to.
            const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            const char* asked = SDL_getenv("SDL_VIDEODRIVER");
            if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || *asked == '\0')) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return WindowFailed(
                    "cannot open the display: no display found (use --headless to run without one)");
            }
            platform::g_videoReady = true;
        }
        Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        int w = 640;
        int h = 480;
        if (window->fullScreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
            w *= options.scale;
            h *= options.scale;
        }
        window->sdl = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (window->sdl == nullptr) {
            return WindowFailed(std::string("cannot create the window: ") + SDL_GetError());
        }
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
    if (w->sdl != nullptr) {
        SDL_ShowWindow(w->sdl);
        SDL_RaiseWindow(w->sdl);
    }
    return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
    HWND__* w = platform::Find(hwnd);
    if (w == nullptr || !w->alive) return FALSE;
    w->alive = false;
    std::erase_if(g_state.queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    if (w->proc != nullptr) w->proc(hwnd, WM_DESTROY, 0, 0);
    // The SDL window stays (hidden) until exit: the media library may still hold a renderer on it.
    if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage) {
    platform::State& s = g_state;
    if (!s.inPass) platform::BeginMessagePass();
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    for (;;) {
        if (!s.queue.empty()) {
            *msg = s.queue.front();
            if (remove) s.queue.pop_front();
            return TRUE;
        }
        if (s.quitPending) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(s.quitCode);
            if (remove) {
                s.quitPending = false;
                s.traceFrame = s.frame;
            }
            return TRUE;
        }
        if (!platform::DeliverScripted()) break;
    }
    if (remove) {
        // The queue is empty: the caller runs the next frame.
        s.inPass = false;
        ++s.frame;
        s.traceFrame = s.frame;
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
    if (platform::Live()) SDL_ShowCursor(g_state.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_state.cursorCount;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object) + 1); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text != nullptr ? text : "";
    std::fprintf(stderr, "%s\n", body.c_str());
    std::fflush(stderr);
    platform::TraceLine("\"ev\":\"box\",\"text\":" + platform::JsonString(body));
    if (!platform::Live()) return IDOK;
    // The box needs the pointer and, on some desktops, a normal window to show over.
    HWND__* w = platform::MainWindow();
    SDL_Window* sdl = w != nullptr ? w->sdl : nullptr;
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    const bool fullScreen = sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (fullScreen) SDL_SetWindowFullscreen(sdl, 0);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption != nullptr ? caption : "", body.c_str(),
                             sdl);
    if (fullScreen) SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
    return IDOK;
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) std::fputs(text, stderr);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) return FALSE;
    const double frameMs = platform::GetOptions().frameMs;
    if (frameMs > 0.0) {
        // Whole nanoseconds per frame, so that every frame spans the same number of ticks.
        const LONGLONG tick = std::llround(frameMs * 1e6);
        count->QuadPart = g_state.frame * tick + std::llround(g_state.clockOffsetMs * 1e6);
    } else {
        count->QuadPart =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    if (platform::GetOptions().frameMs > 0.0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD timeGetTime() {
    platform::State& s = g_state;
    const platform::Options& options = platform::GetOptions();
    const auto now = Clock::now();
    if (!s.timeQueried) {
        s.timeQueried = true;
        s.firstTime = now;
    }
    if (options.hasSeed) {
        return options.seed +
               static_cast<DWORD>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(now - s.firstTime).count());
    }
    // Milliseconds of the monotonic clock, which counts from boot: a different seed every run.
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
