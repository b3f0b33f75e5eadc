// The few Xlib calls SDL leaves out, made through the Xlib that SDL has already loaded (nothing is
// linked or loaded for them; on another video driver they do nothing).
#pragma once

struct SDL_Window;
struct SDL_Rect;

namespace platform {

class CX11Window {
public:
    // Full-screen without a window manager: nobody resizes the window, so SDL's full-screen window
    // keeps its old size on the screen. Gives it the whole of `bounds` when its real size differs.
    static void FillBounds(SDL_Window* window, const SDL_Rect& bounds);
    // `lost` runs when the display connection is lost for good (a logout, the server gone); it must
    // not return (Xlib would end the process at once).
    static void OnConnectionLost(SDL_Window* window, void (*lost)());
};

}  // namespace platform
