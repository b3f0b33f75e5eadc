/*
 * Calls Xlib by function pointers looked up at run time in the copy already in the process. Both
 * public calls first ask SDL for the window's X11 display and id, and return without effect when
 * there are none or a function is not found.
 */
#include "platform/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform {

namespace {

// Xlib's types, as far as these calls need them.
struct alignas(8) XWindowAttributesHead {
    // XGetWindowAttributes fills its whole structure, so the tail must be large enough for what it
    // writes past these four.
    int x, y, width, height;  // the first members of XWindowAttributes
    int rest[64];             // and room for the others
};
using XGetWindowAttributesFn = int (*)(void*, unsigned long, XWindowAttributesHead*);
using XMoveResizeWindowFn = int (*)(void*, unsigned long, int, int, unsigned, unsigned);
using XRaiseWindowFn = int (*)(void*, unsigned long);
using XFlushFn = int (*)(void*);
using XIOErrorHandler = int (*)(void*);
using XSetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);

void* Xlib(const char* name) {
    // RTLD_NOLOAD finds the library only if it is loaded already. The answer is kept from the
    // first call, even a null one, so SDL's video must be up by then.
    static void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library != nullptr ? dlsym(library, name) : nullptr;
}

bool X11Window(SDL_Window* window, void*& display, unsigned long& xwindow) {
    SDL_SysWMinfo info;
    // SDL reads the version to know the caller's layout of the structure, so it is set before the
    // query.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

// Xlib hands its handler only the display, so the callback is kept here.
void (*g_lost)() = nullptr;

int ConnectionLost(void*) {
    if (g_lost != nullptr) g_lost();
    return 0;
}

}  // namespace

void CX11Window::FillBounds(SDL_Window* window, const SDL_Rect& bounds) {
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (!X11Window(window, display, xwindow)) return;
    auto getAttributes = reinterpret_cast<XGetWindowAttributesFn>(Xlib("XGetWindowAttributes"));
    auto moveResize = reinterpret_cast<XMoveResizeWindowFn>(Xlib("XMoveResizeWindow"));
    auto raise = reinterpret_cast<XRaiseWindowFn>(Xlib("XRaiseWindow"));
    auto flush = reinterpret_cast<XFlushFn>(Xlib("XFlush"));
    if (getAttributes == nullptr || moveResize == nullptr || raise == nullptr || flush == nullptr) return;
    XWindowAttributesHead attributes{};
    if (getAttributes(display, xwindow, &attributes) == 0) return;
    // Only the size decides; a window of the right size is not moved.
    if (attributes.width == bounds.w && attributes.height == bounds.h) return;
    moveResize(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
    raise(display, xwindow);
    // Xlib buffers requests; the flush sends them now.
    flush(display);
}

void CX11Window::OnConnectionLost(SDL_Window* window, void (*lost)()) {
    void* display = nullptr;
    unsigned long xwindow = 0;
    if (!X11Window(window, display, xwindow)) return;
    auto setHandler = reinterpret_cast<XSetIOErrorHandlerFn>(Xlib("XSetIOErrorHandler"));
    if (setHandler == nullptr) return;
    g_lost = lost;
    setHandler(&ConnectionLost);
}

}  // namespace platform
