// The small Win32-shaped layer the game is written against, implemented over the platform's host
// (live; see host.h, platform/sdl/ on desktops) or in memory (headless). Only the calls, types and constants the game makes use of exist; each behaves as the
// game expects of it, as stated beside its declaration.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using LPCSTR = const char*;
using LPSTR = char*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK

struct HINSTANCE__;
struct HWND__;
using HINSTANCE = HINSTANCE__*;
using HWND = HWND__*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using HGDIOBJ = void*;

struct RECT {
    LONG left, top, right, bottom;
};

struct POINT {
    LONG x, y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// Window messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;

// Virtual-key codes (wParam of WM_KEYDOWN / WM_KEYUP). Letters and digits are their ASCII capitals.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_PAUSE = 0x13;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;

// Class and window styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr int SW_SHOWNORMAL = 1;
constexpr int BLACK_BRUSH = 4;
#define IDC_ARROW ((LPCSTR)32512)
#define IDI_APPLICATION ((LPCSTR)32512)

// Registers the class; only its window procedure and name are kept. Returns a non-zero atom (0 when
// there is no class or name).
ATOM RegisterClassA(const WNDCLASSA* wc);

// Creates the game's single window of a registered class. Live, a window of the host: full-screen
// desktop (WS_POPUP) or a resizable window whose client area is --scale times 640 x 480. Headless, an
// in-memory window that receives every message. Returns nullptr (and writes why on stderr, kept for
// platform::CreateWindowError) when the class is unknown or there is no display (or no host).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL ShowWindow(HWND hwnd, int showCommand);
// The live window of that class (and title, unless nullptr); nullptr when there is none.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
BOOL DestroyWindow(HWND hwnd);

// Takes the next message for the thread, pumping the host's events and scripted input first. Returns FALSE
// when the queue is empty (a frame is then run by the caller); WM_QUIT is delivered once the queue is
// otherwise empty.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window and returns its result.
LRESULT DispatchMessageA(const MSG* msg);
// Appends a message to the queue; FALSE (nothing queued) for a window that is not alive.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code once the queue is otherwise empty.
void PostQuitMessage(int exitCode);
// Default handling: WM_CLOSE destroys the window (sending WM_DESTROY to its procedure); all else is 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Lowers (FALSE) or raises (TRUE) the cursor's display count and returns the new count; the cursor
// shows only at 0 or more.
int ShowCursor(BOOL show);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);

// Always writes the text to stderr (and to the trace); shows a modal box when there is a display.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Writes the text to stderr.
void OutputDebugStringA(LPCSTR text);

// High-resolution counter in nanoseconds: the frequency is always 1,000,000,000. Live, the value is
// the monotonic clock's; with --frame-ms MS it is virtual: k x round(MS x 1,000,000), k being the
// number of frames begun (plus what platform::AdvanceClockForTest added).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Waits (returns at once with --frame-ms).
void Sleep(DWORD milliseconds);
// Milliseconds of the monotonic clock (counted from boot, so a different value every run); with
// --seed N, N plus the milliseconds since the first call, so that the first call returns N.
DWORD timeGetTime();

BOOL OffsetRect(RECT* rect, int dx, int dy);

// The program's entry, called by the Linux main after the options were parsed.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
