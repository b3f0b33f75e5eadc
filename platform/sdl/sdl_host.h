// The desktop platform on SDL2: SDL's video opened once, SDL windows, SDL's events turned into the
// game's messages and input, SDL message boxes and the SDL cursor.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/window_size.h"
#include "platform/win32.h"

struct SDL_Window;
struct SDL_KeyboardEvent;
struct SDL_MouseButtonEvent;

namespace platform {

class CSdlHost : public CHost {
public:
    void SetWindowIcon(int size, const uint32_t* pixels) override {
        m_iconSize = size;
        m_iconPixels = pixels;
    }

    void SetWindowScale(int scale) override { m_scale = scale; }

    // Opens SDL's video on the first window. SDL's invisible drivers (offscreen, dummy) count as no
    // display unless SDL_VIDEODRIVER asks for them.
    // width x height is the picture: a window's client area is the whole multiple of it that the
    // settings ask for, at most the largest whose frame fits the screen's usable area, centred
    // there (platform/window_size.h); full-screen fills the display whether or not a window manager
    // does it.
    void* CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                             std::string& error) override;
    // Shows the window; once the window manager has framed it (seen by the message passes of the
    // next second), it is placed again for that frame. A scale that was asked for and does not fit
    // is lowered with one line on stderr.
    void ShowNativeWindow(void* window) override;
    void HideNativeWindow(void* window) override;
    void DestroyNativeWindow(void* window) override;
    bool DisplayOpen() const override { return m_videoReady; }

    // Quit and window close ask to close (WM_CLOSE); focus changes, moves and resizes become their
    // messages; keys the game knows become input, except Alt+Return and F11, which switch between
    // full-screen and the window and never reach the game. Buttons and movement reach the game only
    // while the window holds the pointer (always in full-screen): the click that takes the pointer
    // back is not the game's. The game controllers' events (sdl_pads.h) become input
    // too. Afterwards the cursor is shown wherever a window does not hold the pointer, full-screen
    // too once unfocused (the media library holds it as platform::WantsPointer says).
    void PumpEvents() override;
    void WaitForEvents(int milliseconds, bool (*stop)()) override;
    void ReleasePointer() override;
    bool IsFullScreen(void* window) const override;
    // The game's wish; a window without the pointer shows the cursor all the same.
    void ShowNativeCursor(bool shown) override;
    // Our own box (platform/sdl/message_window.h), given up at once on a termination signal. Takes
    // the pointer out of relative mode and the window out of full-screen while the box shows (some
    // desktops show boxes only over a normal window), and puts both back after.
    void ShowMessageBox(void* owner, const std::string& caption, const std::string& text) override;
    // The scripted controller lines play on a virtual controller (sdl_pads.h).
    bool AttachScriptedPad() override { return m_pads.AttachVirtual(); }
    void FeedScriptedPad(const InputEvent& event) override { m_pads.Feed(event); }

private:
    static constexpr int kScancodes = 512;
    static bool IsToggleKey(const SDL_KeyboardEvent& key);
    static bool StopWaiting();
    WindowPlacement Place(const WindowFrame& frame, bool report) const;
    void SetFullScreen(SDL_Window* window, bool fullScreen);
    void PlaceFramed();
    bool Holding(SDL_Window* window) const;  // movement and clicks are the game's
    void OnKeyEvent(const SDL_KeyboardEvent& key);
    void OnButtonEvent(const SDL_MouseButtonEvent& button);
    void UpdatePointer();

    int m_scale = 0;
    SDL_Window* m_main = nullptr;     // the first window made: the game's
    SDL_Window* m_placing = nullptr;  // shown, waiting for its frame to be placed by it
    uint32_t m_placingUntil = 0;
    int m_pictureWidth = 640, m_pictureHeight = 480;
    bool m_cursorShown = true;
    struct {
        bool known;
        int x, y;
    } m_windowed = {false, 0, 0};           // where the window was before full-screen
    bool m_swallowedKeys[kScancodes] = {};  // toggle keys whose release is swallowed too
    bool m_swallowedButtons[2] = {};        // clicks that took the pointer, until released
    static constexpr uint32_t kFocusClickMs = 300;
    uint32_t m_focusClickUntil = 0;  // a press before this (SDL ticks) brought the focus back
    bool m_focusWasLost = false;
    bool m_videoReady = false;
    int m_iconSize = 0;
    const uint32_t* m_iconPixels = nullptr;
    CSdlPads m_pads;
};

// The SDL window behind a window handle; nullptr when headless or unknown.
SDL_Window* GetSdlWindow(HWND hwnd);

}  // namespace platform
