#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include "platform/internal.h"
#include "platform/sdl/sdl_keys.h"

namespace platform {

void* CSdlHost::CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                                   std::string& error) {
    if (!m_videoReady) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open the display: ") + SDL_GetError();
            return nullptr;
        }
        // Without a display SDL falls back on its invisible drivers; only take them when asked to.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || *asked == '\0')) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            error = "cannot open the display: no display found (use --headless to run without one)";
            return nullptr;
        }
        m_videoReady = true;
    }
    Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    flags |= fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    if (m_iconPixels != nullptr) {
        // SDL copies the pixels; a surface it cannot make leaves the desktop's own icon.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(m_iconPixels), m_iconSize,
                                                               m_iconSize, 32, m_iconSize * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    return window;
}

void CSdlHost::ShowNativeWindow(void* window) {
    SDL_ShowWindow(static_cast<SDL_Window*>(window));
    SDL_RaiseWindow(static_cast<SDL_Window*>(window));
}

void CSdlHost::HideNativeWindow(void* window) { SDL_HideWindow(static_cast<SDL_Window*>(window)); }

void CSdlHost::DestroyNativeWindow(void* window) { SDL_DestroyWindow(static_cast<SDL_Window*>(window)); }

void CSdlHost::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: detail::PostToMain(WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: detail::SetFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: detail::SetFocus(false); break;
                    case SDL_WINDOWEVENT_CLOSE: detail::PostToMain(WM_CLOSE, 0, 0); break;
                    case SDL_WINDOWEVENT_MOVED: detail::PostToMain(WM_MOVING, 0, 0); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: detail::PostToMain(WM_EXITSIZEMOVE, 0, 0); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const KeyInfo* key = FindKeyBySdlScancode(e.key.keysym.scancode))
                    detail::LiveKey(*key, e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION: detail::LiveMouse(1, e.motion.xrel, e.motion.yrel); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                    detail::LiveMouse(2, e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                      e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0);
                break;
            default: break;
        }
    }
}

void CSdlHost::ReleasePointer() { SDL_SetRelativeMouseMode(SDL_FALSE); }

void CSdlHost::ShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

void CSdlHost::ShowMessageBox(void* owner, const std::string& caption, const std::string& text) {
    SDL_Window* sdl = static_cast<SDL_Window*>(owner);
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    const bool fullScreen = sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (fullScreen) SDL_SetWindowFullscreen(sdl, 0);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), sdl);
    if (fullScreen) SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
}

CHost& BuiltInHost() {
    static CSdlHost host;
    return host;
}

SDL_Window* GetSdlWindow(HWND hwnd) { return static_cast<SDL_Window*>(detail::NativeWindow(hwnd)); }

}  // namespace platform
