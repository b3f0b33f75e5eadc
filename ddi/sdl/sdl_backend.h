// The live backend on SDL2: presents the back buffer through a GPU renderer and a streaming RGB565
// texture, letterboxed to the window with nearest-pixel scaling, or, where the only renderer would
// be a software one (no GPU, or SDL_RENDER_DRIVER=software), straight into the window's own pixels
// in one pass; waits for the vertical blank where the renderer has it and otherwise paces itself to
// 60 Hz (never with a virtual clock); plays the
// mixer through an SDL audio device; follows the focus with relative mouse mode; and watches for
// render target or device resets.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "ddi/backend.h"
#include "ddi/core/present_scaler.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ddi {

class CSdlBackend : public CBackend {
public:
    // virtualClock: the run's frames take a fixed virtual time, so presenting never waits for the
    // vertical blank nor paces itself.
    explicit CSdlBackend(SDL_Window* window, bool virtualClock = false);
    ~CSdlBackend() override;

    bool SetupDisplay(int32_t width, int32_t height, bool fullScreen) override;
    void Present(const CSurface& backBuffer) override;
    bool TakeDeviceReset() override { return m_reset.exchange(false); }
    void SetRelativeMouse(bool wanted) override;

    bool OpenAudio(CMixer* mixer) override;
    int32_t AudioRate() const override { return m_audioRate; }
    void CloseAudio() override;
    void LockAudio() override;
    void UnlockAudio() override;

private:
    static int WatchEvents(void* self, SDL_Event* event);
    static void FeedAudio(void* self, uint8_t* stream, int length);
    void DestroyRenderer();
    void PresentToWindowSurface(const CSurface& backBuffer);
    void Pace(std::chrono::steady_clock::time_point start);

    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_vsync = false;
    bool m_windowSurface = false;  // presenting into the window's pixels, without a renderer
    CPresentScaler m_scaler;
    std::chrono::steady_clock::time_point m_nextFrame{};
    std::atomic<bool> m_reset{false};
    std::atomic<bool> m_rendererReset{false};  // the renderer's textures are gone: make them anew
    bool m_fullScreen = false;
    bool m_virtualClock;

    uint32_t m_audioDevice = 0;
    int32_t m_audioRate = 0;
    CMixer* m_mixer = nullptr;
};

}  // namespace ddi
