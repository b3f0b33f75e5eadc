// The desktop platform on SDL2: SDL's video opened once, SDL windows, SDL's events turned into the
// game's messages and input, SDL message boxes and the SDL cursor.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/win32.h"

struct SDL_Window;

namespace platform {

class CSdlHost : public CHost {
public:
    void SetWindowIcon(int size, const uint32_t* pixels) override {
        m_iconSize = size;
        m_iconPixels = pixels;
    }

    // Opens SDL's video on the first window. SDL's invisible drivers (offscreen, dummy) count as no
    // display unless SDL_VIDEODRIVER asks for them.
    void* CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                             std::string& error) override;
    void ShowNativeWindow(void* window) override;
    void HideNativeWindow(void* window) override;
    void DestroyNativeWindow(void* window) override;
    bool DisplayOpen() const override { return m_videoReady; }

    // Quit and window close ask to close (WM_CLOSE); focus changes, moves and resizes become their
    // messages; keys the game knows and the left and right buttons and movement become input.
    void PumpEvents() override;
    void ReleasePointer() override;
    void ShowCursor(bool shown) override;
    // Takes the pointer out of relative mode and the window out of full-screen while the box shows
    // (some desktops show boxes only over a normal window), and puts both back after.
    void ShowMessageBox(void* owner, const std::string& caption, const std::string& text) override;

private:
    bool m_videoReady = false;
    int m_iconSize = 0;
    const uint32_t* m_iconPixels = nullptr;
};

// The SDL window behind a window handle; nullptr when headless or unknown.
SDL_Window* GetSdlWindow(HWND hwnd);

}  // namespace platform
