#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/sdl/message_window.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/x11_window.h"
#include "platform/termination.h"

namespace platform {

void* CSdlHost::CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                                   std::string& error) {
    if (!m_videoReady) {
        // The platform catches the termination signals itself (platform/termination.h).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        const bool chosen = asked != nullptr && *asked != '\0';
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        // Without a Wayland display only X is tried: Wayland's library would print lines of its own.
        if (!chosen && (wayland == nullptr || *wayland == '\0')) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        const char* display = SDL_getenv("DISPLAY");
        const std::string which = display != nullptr && *display != '\0'
                                      ? std::string("cannot open the display \"") + display + "\""
                                      : std::string("cannot open a display: DISPLAY is not set");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = which + " (" + SDL_GetError() + "; use --headless to run without one)";
            return nullptr;
        }
        // Without a display SDL falls back on its invisible drivers; only take them when asked to.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if ((driver == "offscreen" || driver == "dummy") && !chosen) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            error = which + " (use --headless to run without one)";
            return nullptr;
        }
        m_videoReady = true;
        m_pads.Open();
    }
    Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    flags |= SDL_WINDOW_RESIZABLE;
    m_pictureWidth = width;
    m_pictureHeight = height;
    // Placed as if undecorated; ShowNativeWindow places it again once a window manager framed it.
    const WindowPlacement place = Place(WindowFrame{}, false);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), place.x, place.y, width * place.scale, height * place.scale, flags);
    if (window == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    if (m_iconPixels != nullptr) {
        // SDL copies the pixels; a surface it cannot make leaves the desktop's own icon.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(m_iconPixels), m_iconSize, m_iconSize, 32, m_iconSize * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (fullScreen) SetFullScreen(window, true);
    if (m_main == nullptr) {
        m_main = window;
        CX11Window::OnConnectionLost(window, &detail::DisplayLost);
    }
    return window;
}

WindowPlacement CSdlHost::Place(const WindowFrame& frame, bool report) const {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const WindowPlacement place =
        PlaceWindow({usable.x, usable.y, usable.w, usable.h}, frame, m_pictureWidth, m_pictureHeight, m_scale);
    if (report && place.tooSmall) {
        std::fprintf(stderr, "citadelskyguard: --scale %d does not fit the screen (%d x %d): using full-screen\n",
                     std::max(m_scale, 1), usable.w, usable.h);
    } else if (report && place.clamped) {
        std::fprintf(stderr, "citadelskyguard: --scale %d does not fit the screen (%d x %d): using --scale %d\n",
                     m_scale, usable.w, usable.h, place.scale);
    }
    return place;
}

void CSdlHost::ShowNativeWindow(void* native) {
    SDL_Window* window = static_cast<SDL_Window*>(native);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    if (!IsFullScreen(window)) {
        m_placing = window;
        m_placingUntil = SDL_GetTicks() + 1000;
        PlaceFramed();
    }
}

void CSdlHost::PlaceFramed() {
    // Once a window manager has framed the window, the frame decides the scale and the place.
    // Without one (no frame within a second) it stays where it was made, so that nothing moves
    // under the pointer.
    if (m_placing == nullptr) return;
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(m_placing, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
    const bool framed = frame.top != 0 || frame.left != 0 || frame.bottom != 0 || frame.right != 0;
    const bool late = SDL_TICKS_PASSED(SDL_GetTicks(), m_placingUntil);
    if (!framed && !late) return;
    const WindowPlacement place = Place(frame, true);
    if (framed && !IsFullScreen(m_placing) && place.tooSmall) {
        // Not even a 1x window fits the screen with its frame: the whole screen instead.
        SetFullScreen(m_placing, true);
    } else if (framed && !IsFullScreen(m_placing)) {
        SDL_SetWindowSize(m_placing, m_pictureWidth * place.scale, m_pictureHeight * place.scale);
        SDL_SetWindowPosition(m_placing, place.x, place.y);
    }
    m_placing = nullptr;
}

bool CSdlHost::IsFullScreen(void* window) const {
    return window != nullptr && (SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void CSdlHost::SetFullScreen(SDL_Window* window, bool fullScreen) {
    if (fullScreen) {
        // Without a window manager nothing resizes the window: it is given the whole display. A
        // window not shown yet is given it in any case; a framed one is left to its manager.
        WindowFrame frame;
        if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
        const bool shown = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
        const bool managed = frame.top != 0 || frame.left != 0 || frame.bottom != 0 || frame.right != 0;
        m_windowed = {false, 0, 0};
        if (shown && !IsFullScreen(window)) {
            m_windowed.known = true;
            SDL_GetWindowPosition(window, &m_windowed.x, &m_windowed.y);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_Rect bounds;
        if ((!shown || !managed) && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds) == 0)
            CX11Window::FillBounds(window, bounds);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        WindowFrame frame;
        if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) frame = {};
        const WindowPlacement place = Place(frame, false);
        SDL_SetWindowSize(window, m_pictureWidth * place.scale, m_pictureHeight * place.scale);
        // Back where it was before full-screen, if it was shown in a window then.
        if (m_windowed.known)
            SDL_SetWindowPosition(window, m_windowed.x, m_windowed.y);
        else
            SDL_SetWindowPosition(window, place.x, place.y);
        m_windowed = {false, 0, 0};
    }
}

void CSdlHost::HideNativeWindow(void* window) { SDL_HideWindow(static_cast<SDL_Window*>(window)); }

void CSdlHost::DestroyNativeWindow(void* window) {
    if (window == m_main) m_main = nullptr;
    if (window == m_placing) m_placing = nullptr;
    SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

bool CSdlHost::IsToggleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    return sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0);
}

bool CSdlHost::Holding(SDL_Window* window) const {
    return SDL_GetRelativeMouseMode() == SDL_TRUE || IsFullScreen(window);
}

void CSdlHost::OnKeyEvent(const SDL_KeyboardEvent& key) {
    const int code = key.keysym.scancode;
    bool& swallowed = m_swallowedKeys[code & (kScancodes - 1)];
    if (key.type == SDL_KEYDOWN && IsToggleKey(key)) {
        // The toggle is the platform's: neither key reaches the game (no Return for the menu).
        if (!key.repeat) {
            SDL_Window* window = SDL_GetWindowFromID(key.windowID);
            if (window == nullptr) window = m_main;
            if (window != nullptr) SetFullScreen(window, !IsFullScreen(window));
        }
        swallowed = true;
        return;
    }
    if (key.type == SDL_KEYUP && swallowed) {
        swallowed = false;
        return;
    }
    if (const KeyInfo* info = FindKeyBySdlScancode(code)) detail::LiveKey(*info, key.type == SDL_KEYDOWN);
}

void CSdlHost::OnButtonEvent(const SDL_MouseButtonEvent& button) {
    if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) return;
    const int index = button.button == SDL_BUTTON_LEFT ? 0 : 1;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // The window manager hands the window the focus before it replays the click that asked for it,
    // so that click may come after the pointer is taken again: the first press soon after the focus
    // came back (after a loss) is the desktop's too.
    const bool focusClick = down && m_focusClickUntil != 0 && !SDL_TICKS_PASSED(button.timestamp, m_focusClickUntil);
    if (down) m_focusClickUntil = 0;
    if (down && (focusClick || !Holding(SDL_GetWindowFromID(button.windowID)))) {
        // A click on the free pointer (refocusing the window, or while paused) is not the game's;
        // the media library takes the pointer at the next picture when the game wants it.
        m_swallowedButtons[index] = true;
        return;
    }
    if (!down && m_swallowedButtons[index]) {
        m_swallowedButtons[index] = false;
        return;
    }
    detail::LiveMouse(MouseEvent::Button, index, down ? 1 : 0);
}

void CSdlHost::UpdatePointer() {
    // The media library holds the pointer as platform::WantsPointer says (at each Flip); the game
    // hides the cursor, but a window that lets the pointer go shows it all the same.
    // Full-screen and focused, a pointer not held yet (before the game is set up) stays hidden.
    const bool holding = SDL_GetRelativeMouseMode() == SDL_TRUE;
    const bool shown = m_cursorShown || (!holding && !(IsFullScreen(m_main) && HasFocus()));
    if ((SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE) != shown) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void CSdlHost::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: detail::LiveMessage(WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // Coming back (not the first focus of a new window): a click may have asked.
                        if (m_focusWasLost) m_focusClickUntil = std::max<Uint32>(1, e.window.timestamp + kFocusClickMs);
                        m_focusWasLost = false;
                        detail::LiveFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        m_focusWasLost = true;
                        detail::LiveFocus(false);
                        break;
                    case SDL_WINDOWEVENT_CLOSE: detail::LiveMessage(WM_CLOSE, 0, 0); break;
                    case SDL_WINDOWEVENT_MOVED: detail::LiveMessage(WM_MOVING, 0, 0); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: detail::LiveMessage(WM_EXITSIZEMOVE, 0, 0); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: OnKeyEvent(e.key); break;
            case SDL_MOUSEMOTION:
                // Movement of the free pointer is the desktop's, not the cross-hair's.
                if (Holding(SDL_GetWindowFromID(e.motion.windowID)))
                    detail::LiveMouse(MouseEvent::Move, e.motion.xrel, e.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: OnButtonEvent(e.button); break;
            default: m_pads.Handle(e); break;
        }
    }
    PlaceFramed();
    UpdatePointer();
}

void CSdlHost::WaitForEvents(int milliseconds, bool (*stop)()) {
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(milliseconds);
    while (!stop()) {
        const int left = static_cast<int>(end - SDL_GetTicks());
        if (left <= 0 || SDL_WaitEventTimeout(nullptr, std::min(left, 100)) == 1) return;
    }
}

void CSdlHost::ReleasePointer() { SDL_SetRelativeMouseMode(SDL_FALSE); }

void CSdlHost::ShowNativeCursor(bool shown) {
    m_cursorShown = shown;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool CSdlHost::StopWaiting() { return TerminationSignal() != 0; }

void CSdlHost::ShowMessageBox(void* owner, const std::string& caption, const std::string& text) {
    SDL_Window* sdl = static_cast<SDL_Window*>(owner);
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    const bool fullScreen = IsFullScreen(sdl);
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (fullScreen) SDL_SetWindowFullscreen(sdl, 0);
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    CMessageWindow::Show(sdl, caption, text, &CSdlHost::StopWaiting);
    SDL_ShowCursor(cursor);
    if (fullScreen) SetFullScreen(sdl, true);
    if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
}

CHost& BuiltInHost() {
    static CSdlHost host;
    return host;
}

SDL_Window* GetSdlWindow(HWND hwnd) { return static_cast<SDL_Window*>(detail::NativeWindow(hwnd)); }

}  // namespace platform
