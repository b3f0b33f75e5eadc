// A message box of our own: a small SDL window with the text and an "OK" button, drawn into the
// window's own pixels (no renderer, no GL). Unlike SDL's simple message box it can be interrupted:
// it waits in short steps and gives up as soon as the caller says to stop (a termination signal).
#pragma once

#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

class CMessageWindow {
public:
    // Shows the box over `owner` (may be nullptr) until the player closes it (a click on "OK",
    // Return, Space, Esc or the window's close button) or `stop()` returns true, asked at least
    // every 50 ms. Events for other windows are kept and put back into SDL's queue afterwards.
    // Returns false when stopped or when no window could be made (the text is then only on stderr).
    static bool Show(SDL_Window* owner, const std::string& caption, const std::string& text, bool (*stop)());

    // The lines the text is shown as: broken at newlines and, between words, at `columns`
    // characters (a longer word is cut).
    static std::vector<std::string> Wrap(const std::string& text, size_t columns);
};

}  // namespace platform
