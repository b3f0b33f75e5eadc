// What one platform provides beneath the shared window records and message queue: its display and
// native windows, its events, its message boxes and its cursor. Each platform has its folder
// (platform/sdl/ on desktops); the program's entry installs one with SetHost. Without one, only
// headless windows can be made.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input_event.h"

namespace platform {

class CHost {
public:
    virtual ~CHost() = default;

    // Opens the display if it is not open yet, then makes a native window for a picture of that
    // size (desktop full-screen when fullScreen, shown when visible); a window's client area is the
    // whole multiple of it that SetWindowScale asks for, where the host has windows of its own.
    // Returns it, or nullptr with one line in `error` saying why (e.g. no display).
    virtual void* CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                                     std::string& error) = 0;
    // Shows and raises the window.
    virtual void ShowNativeWindow(void* window) = 0;
    virtual void HideNativeWindow(void* window) = 0;
    virtual void DestroyNativeWindow(void* window) = 0;
    // Whether the display is open (a window was made on it once); it stays open until exit.
    virtual bool DisplayOpen() const = 0;

    // Turns the display's pending events into the shared layer's messages and input (the calls of
    // platform/internal.h: LiveMessage, LiveFocus, LiveKey, LiveMouse, LivePad...). Only called while the display is open.
    virtual void PumpEvents() = 0;
    // Waits until an event is pending, `stop` says so (asked every 100 ms at least) or `milliseconds`
    // pass. The default returns at once (a host whose thread must not wait).
    virtual void WaitForEvents(int milliseconds, bool (*stop)()) {}
    // Gives the pointer back to the desktop (the window lost the focus).
    virtual void ReleasePointer() = 0;
    // Whether the window fills the screen now (it may be switched at any moment).
    virtual bool IsFullScreen(void* window) const { return false; }
    virtual void ShowNativeCursor(bool shown) = 0;
    // The icon every window made from now on carries: size x size words 0xAARRGGBB, top row first,
    // kept by the caller for as long as windows are made. Without one the desktop shows its own.
    virtual void SetWindowIcon(int size, const uint32_t* pixels) = 0;
    // A window's client area is scale x the picture; 0 (the default) the largest that fits the
    // screen. Ignored where the host has no windows of its own.
    virtual void SetWindowScale(int scale) {}
    // A modal box over `owner` (may be nullptr) until the player closes it.
    virtual void ShowMessageBox(void* owner, const std::string& caption, const std::string& text) = 0;

    // Scripted controller lines (pad events of --input). Asked once, when the first message pass
    // finds the display open and the script has such lines: a host that can play them through its
    // own controller path attaches a controller for them and returns true; they then come to
    // FeedScriptedPad on their frame and back as that controller's events (LivePadAxis, ...). false
    // (the default): the shared layer maps them itself, as when headless.
    virtual bool AttachScriptedPad() { return false; }
    virtual void FeedScriptedPad(const InputEvent& event) {}
};

// Installs the platform's host; nullptr leaves only headless windows. The host must outlive its use.
void SetHost(CHost* host);

// The host of the platform the program is built for (SDL on desktops, the page in the browser);
// one for the whole run, made on the first call.
CHost& BuiltInHost();

}  // namespace platform
