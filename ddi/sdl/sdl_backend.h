// The live backend on SDL2. Presents the back buffer letterboxed at 4:3 (or at whole multiples) into
// the window's real drawable size, nearest pixel, in one of two ways: a GPU renderer with a streaming
// RGB565 texture, or, where the only renderer would be a software one (CRendererProbe, or
// SDL_RENDER_DRIVER=software) or when the settings ask, straight into the window's own pixels with
// CPresentScaler. A picture equal to the one shown last sends nothing (no conversion, no upload)
// unless the window lost its contents; the very pixels of the last Present (a paused game's kept
// picture) are not even compared. While the game is paused, "PAUSED" is shown over the picture.
// Waits for the vertical blank where the renderer has it and otherwise paces itself to 60 Hz (never
// with a virtual clock); plays the mixer through an SDL audio device; switches relative mouse mode
// as asked; and watches for render target or device resets.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "ddi/backend.h"
#include "ddi/core/change_watch.h"
#include "ddi/core/pause_overlay.h"
#include "ddi/core/present_scaler.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace ddi {

class CSdlBackend : public CBackend {
public:
    enum class Presenter { Auto, Pixels, Renderer };
    struct Settings {
        // The run's frames take a fixed virtual time: presenting never waits for the vertical
        // blank nor paces itself.
        bool virtualClock = false;
        bool integerScale = false;  // whole multiples of the picture only
        Presenter presenter = Presenter::Auto;
    };
    CSdlBackend(SDL_Window* window, const Settings& settings);
    explicit CSdlBackend(SDL_Window* window);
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
    bool UsePixels() const;
    // `composed` gives the picture to show; `same`: the back buffer's pixels and the pause are those
    // of the last Present.
    void PresentToWindowSurface(const std::function<const CSurface&()>& composed, bool same);
    void PresentWithRenderer(const std::function<const CSurface&()>& composed, bool same);
    void Pace(std::chrono::steady_clock::time_point start);

    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_vsync = false;
    bool m_windowSurface = false;  // presenting into the window's pixels, without a renderer
    CPresentScaler m_scaler;
    CPauseOverlay m_overlay;
    CChangeWatch m_shown;               // the picture the window shows now
    uint64_t m_shownStamp = 0;          // the back buffer's stamp at the last Present (0: none)
    bool m_shownPaused = false;         // and whether "PAUSED" was over it
    std::atomic<bool> m_exposed{true};  // the window lost its contents (exposed, resized)
    SDL_Surface* m_surface = nullptr;   // the window surface the picture was last written into
    int32_t m_surfaceWidth = 0, m_surfaceHeight = 0;
    std::chrono::steady_clock::time_point m_nextFrame{};
    std::atomic<bool> m_reset{false};
    std::atomic<bool> m_rendererReset{false};  // the renderer's textures are gone: make them anew
    Settings m_settings;

    uint32_t m_audioDevice = 0;
    int32_t m_audioRate = 0;
    CMixer* m_mixer = nullptr;
};

}  // namespace ddi
