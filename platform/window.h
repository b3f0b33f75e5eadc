// Windows and the message queue. The game's window records, each a native window of the host (live)
// or in memory only (headless), the registered classes, the thread's one message queue and the
// cursor's display count. The queue holds what the window procedure is to get: posted messages, the
// keys and focus changes the input delivers (input.h) and WM_QUIT; PeekMessageA only reads it.
#pragma once

#include <string>

#include "platform/win32_types.h"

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

// Takes the next message of the queue. Returns FALSE when the queue is empty (the frame loop then
// delivers the next input event, or runs the frame); WM_QUIT is taken once the queue is otherwise
// empty.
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

namespace platform {

// Why the last CreateWindowExA returned nullptr (e.g. no display); empty after a successful one.
const std::string& CreateWindowError();
// Whether message boxes and windows are shown on a real display (not headless, the host's display
// open; see host.h).
bool HasDisplay();

}  // namespace platform
