// Windows and the message queue (window.h): the game's window records over the host's native
// windows, or in memory when headless.
#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/settings.h"

struct HWND__ {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    void* native = nullptr;  // the host's window; nullptr when headless
    bool fullScreen = false;
    // Cleared by DestroyWindow, which keeps the record so that an old handle is still recognised
    // and refused.
    bool alive = true;
};

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Windows {
    std::map<std::string, WNDPROC> classes;
    // A handle is the address of its record. Holding the records through unique_ptr keeps those
    // addresses fixed when the vector grows.
    std::vector<std::unique_ptr<HWND__>> windows;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    int cursorCount = 0;
    // Zero point of MSG.time; ResetForTest starts it anew.
    Clock::time_point start = Clock::now();
    std::string createError;
};

Windows g_windows;
CHost* g_host = nullptr;  // kept across ResetForTest

// Compares addresses without dereferencing the handle, so an unknown one just gives nullptr.
// Destroyed windows are found too, so callers that need a living one must check alive.
HWND__* FindWindowRecord(HWND hwnd) {
    for (auto& w : g_windows.windows) {
        if (w.get() == hwnd) return w.get();
    }
    return nullptr;
}

// The oldest living window. When it is destroyed, the next one created takes its place.
HWND__* GameWindow() {
    for (auto& w : g_windows.windows) {
        if (w->alive) return w.get();
    }
    return nullptr;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Milliseconds cut to 32 bits, so the stamp wraps to 0 after about 49.7 days.
    msg.time = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_windows.start).count());
    g_windows.queue.push_back(msg);
}

// Returns nullptr so that CreateWindowExA can fail in one statement. The reason is printed before
// it is moved into createError, where CreateWindowError reads it.
HWND WindowFailed(std::string reason) {
    std::fprintf(stderr, "citadelskyguard: %s\n", reason.c_str());
    g_windows.createError = std::move(reason);
    return nullptr;
}

}  // namespace

namespace detail {

CHost* Host() { return g_host; }

// The null test must come first, as the host is called right after it.
bool DisplayLive() { return g_host != nullptr && g_host->DisplayOpen() && !CurrentSettings().headless; }

// Without a living window the message is dropped, not kept for a later one.
void PostToGameWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HWND__* w = GameWindow()) Post(w, message, wParam, lParam);
}

void* GameNativeWindow() {
    HWND__* w = GameWindow();
    return w != nullptr ? w->native : nullptr;
}

void* NativeWindow(HWND hwnd) {
    HWND__* w = FindWindowRecord(hwnd);
    return w != nullptr ? w->native : nullptr;
}

// Clearing native makes a second call harmless and stops later calls from using a destroyed
// window. The records themselves stay.
void CloseNativeWindows() {
    for (auto& w : g_windows.windows) {
        if (w->native != nullptr && g_host != nullptr) g_host->DestroyNativeWindow(w->native);
        w->native = nullptr;
    }
}

}  // namespace detail

void SetHost(CHost* host) { g_host = host; }

const std::string& CreateWindowError() { return g_windows.createError; }

bool HasDisplay() { return detail::DisplayLive(); }

// Native windows go first, since replacing g_windows frees the records that hold their pointers.
// The host must still be set if a record has a native window.
void ResetForTest() {
    for (auto& w : g_windows.windows) {
        if (w->native != nullptr) g_host->DestroyNativeWindow(w->native);
    }
    g_windows = Windows{};
    detail::ResetInputForTest();
    detail::ResetFocusForTest();
    detail::ResetClockForTest();
}

}  // namespace platform

using platform::g_host;
using platform::g_windows;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr) return 0;
    // Registering a name again replaces its procedure for later windows; existing ones keep the
    // procedure they copied at creation.
    g_windows.classes[wc->lpszClassName] = wc->lpfnWndProc;
    return static_cast<ATOM>(g_windows.classes.size());
}

// Position, size, parent and the remaining unused arguments are ignored, and the window procedure
// is not called. The record is stored only after the native window exists, so a failure leaves
// nothing behind.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    auto cls = g_windows.classes.find(className != nullptr ? className : "");
    if (cls == g_windows.classes.end()) {
        return platform::WindowFailed(std::string("no window class \"") + (className ? className : "") + "\"");
    }
    auto window = std::make_unique<HWND__>();
    window->className = cls->first;
    window->title = title != nullptr ? title : "";
    window->proc = cls->second;
    window->fullScreen = (style & WS_POPUP) != 0;
    if (!platform::CurrentSettings().headless) {
        if (g_host == nullptr) {
            return platform::WindowFailed(
                "cannot open the display: no display found (use --headless to run without one)");
        }
        const int w = 640;  // the picture; the host scales a window to the screen
        const int h = 480;
        std::string error;
        window->native =
            g_host->CreateNativeWindow(window->title, w, h, window->fullScreen, (style & WS_VISIBLE) != 0, error);
        if (window->native == nullptr) return platform::WindowFailed(std::move(error));
    }
    // Cleared on success, so the error text always belongs to the latest attempt.
    g_windows.createError.clear();
    g_windows.windows.push_back(std::move(window));
    return g_windows.windows.back().get();
}

// A null class name matches nothing, while a null window name matches any title.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (auto& w : g_windows.windows) {
        if (w->alive && className != nullptr && w->className == className &&
            (windowName == nullptr || w->title == windowName))
            return w.get();
    }
    return nullptr;
}

// Whatever showCommand says, the window is shown. TRUE means that it is alive, not that it was
// visible before.
BOOL ShowWindow(HWND hwnd, int showCommand) {
    HWND__* w = platform::FindWindowRecord(hwnd);
    if (w == nullptr || !w->alive) return FALSE;
    if (w->native != nullptr) g_host->ShowNativeWindow(w->native);
    return TRUE;
}

BOOL DestroyWindow(HWND hwnd) {
    HWND__* w = platform::FindWindowRecord(hwnd);
    if (w == nullptr || !w->alive) return FALSE;
    // Marked dead before the procedure runs, so a nested DestroyWindow or PostMessageA on this
    // handle returns FALSE instead of recursing or queueing.
    w->alive = false;
    // Messages posted with a null handle stay queued.
    std::erase_if(g_windows.queue, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    // Called directly, because DispatchMessageA refuses a window that is no longer alive.
    if (w->proc != nullptr) w->proc(hwnd, WM_DESTROY, 0, 0);
    // The native window stays (hidden) until exit: the media library may still hold a renderer on it.
    if (w->native != nullptr) g_host->HideNativeWindow(w->native);
    return TRUE;
}

// Strictly first in, first out: the window and filter arguments are ignored. msg must not be null
// when there is something to return.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage) {
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    if (!g_windows.queue.empty()) {
        *msg = g_windows.queue.front();
        if (remove) g_windows.queue.pop_front();
        return TRUE;
    }
    // Quit waits for the queue to drain. With one WM_KEYUP queued and exit code 3 pending,
    // removing peeks give WM_KEYUP, then WM_QUIT with wParam 3, then FALSE.
    if (g_windows.quitPending) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(g_windows.quitCode);
        if (remove) g_windows.quitPending = false;
        return TRUE;
    }
    return FALSE;
}

// No character messages are made from key messages.
BOOL TranslateMessage(const MSG* msg) { return FALSE; }

// Runs the procedure on the caller's stack and returns its result. A null, unknown or destroyed
// window gives 0.
LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    HWND__* w = platform::FindWindowRecord(msg->hwnd);
    if (w == nullptr || !w->alive || w->proc == nullptr) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A null handle is accepted, but DispatchMessageA finds no window for it, so only the loop that
// peeks it can act on it.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr) {
        HWND__* w = platform::FindWindowRecord(hwnd);
        if (w == nullptr || !w->alive) return FALSE;
    }
    platform::Post(hwnd, message, wParam, lParam);
    return TRUE;
}

// A second call before the quit is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    g_windows.quitPending = true;
    g_windows.quitCode = exitCode;
}

// Closing reaches the procedure again with WM_DESTROY before this call returns.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

// The cursor shows while the count is 0 or more. From 0, two hides give -2, one show gives -1
// (still hidden) and another gives 0 (visible). The count is kept without a display too.
int ShowCursor(BOOL show) {
    g_windows.cursorCount += show ? 1 : -1;
    if (platform::detail::DisplayLive()) g_host->ShowNativeCursor(g_windows.cursorCount >= 0);
    return g_windows.cursorCount;
}

// The handle is the name pointer itself, uncopied, and may be a number such as IDC_ARROW.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return const_cast<char*>(name); }
// Adding 1 keeps object 0 from becoming a null handle; BLACK_BRUSH (4) becomes 5. The result
// points at nothing and must not be dereferenced.
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(object) + 1); }

// Opposite edges move together, so the size holds: left 10 and right 30 with dx -15 become -5 and
// 15, still 20 wide.
BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
