// The browser platform: the page's canvas as the one native window, the page's input queue turned
// into the game's messages and input, message boxes drawn over the canvas (and on the console).
// The page (web/page.js) owns pointer lock, focus and visibility and tells the program what counts
// as the window's focus.
#pragma once

#include <string>

#include "platform/host.h"

namespace platform {

class CWebHost : public CHost {
public:
    // The canvas, whatever the size asked for (the page scales the picture to fit).
    void* CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                             std::string& error) override;
    void ShowNativeWindow(void* window) override {}
    void HideNativeWindow(void* window) override {}
    void DestroyNativeWindow(void* window) override {}
    bool DisplayOpen() const override { return m_open; }

    // Moves and buttons, keys by their names, focus gained and lost, the page's close, and game
    // controllers through the browser's Gamepad API (the page polls them first; their axes and
    // buttons by our names, plugging in and out traced as on the desktop).
    void PumpEvents() override;
    // The page gives the pointer back itself when the focus goes.
    void ReleasePointer() override {}
    // The game has the whole page, as a full-screen window has the screen: the pointer stays held
    // while the game is paused, so that the key that paused it resumes it at once.
    bool IsFullScreen(void* window) const override { return true; }
    void ShowNativeCursor(bool shown) override;
    // The page carries its own icon.
    void SetWindowIcon(int size, const uint32_t* pixels) override {}
    // Shown over the canvas with an OK button; the game runs on (a page cannot wait).
    void ShowMessageBox(void* owner, const std::string& caption, const std::string& text) override;

private:
    bool m_open = false;
};

}  // namespace platform
