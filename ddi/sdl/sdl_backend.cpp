#include "ddi/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <thread>

#include "platform/platform.h"

namespace ddi {

namespace {
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
}

CSdlBackend::CSdlBackend(SDL_Window* window) : m_window(window) { SDL_AddEventWatch(&CSdlBackend::WatchEvents, this); }

CSdlBackend::~CSdlBackend() {
    SDL_DelEventWatch(&CSdlBackend::WatchEvents, this);
    SetRelativeMouse(false);
    CloseAudio();
    DestroyRenderer();
}

int CSdlBackend::WatchEvents(void* self, SDL_Event* event) {
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        static_cast<CSdlBackend*>(self)->m_reset = true;
    }
    return 0;
}

void CSdlBackend::DestroyRenderer() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    m_texture = nullptr;
    m_renderer = nullptr;
}

bool CSdlBackend::SetupDisplay(int32_t width, int32_t height, bool fullScreen) {
    if (!m_window) return false;
    // Desktop full-screen: the display keeps its mode, the picture is scaled in.
    SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    DestroyRenderer();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const bool virtualClock = platform::GetOptions().frameMs > 0.0;
    const Uint32 vsync = virtualClock ? 0 : SDL_RENDERER_PRESENTVSYNC;
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        std::fprintf(stderr, "ddi: cannot create a renderer: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_RenderSetLogicalSize(m_renderer, width, height);  // keeps the aspect ratio, black bars
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        std::fprintf(stderr, "ddi: cannot create the screen texture: %s\n", SDL_GetError());
        DestroyRenderer();
        return false;
    }
    m_width = width;
    m_height = height;
    m_nextFrame = std::chrono::steady_clock::now();
    return true;
}

void CSdlBackend::Present(const CSurface& backBuffer) {
    if (!m_renderer) return;
    const auto start = std::chrono::steady_clock::now();
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (!backBuffer.Lost() && backBuffer.Width() == m_width && backBuffer.Height() == m_height) {
        SDL_UpdateTexture(m_texture, nullptr, backBuffer.Pixels(), backBuffer.Pitch() * 2);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    }
    SDL_RenderPresent(m_renderer);
    if (platform::GetOptions().frameMs > 0.0) return;
    // Pace to 60 Hz where presenting did not wait (no vsync, or a hidden or virtual display).
    const auto now = std::chrono::steady_clock::now();
    if (m_vsync && now - start >= std::chrono::milliseconds(4)) {
        m_nextFrame = now;
        return;
    }
    m_nextFrame += kFramePeriod;
    if (m_nextFrame < now - kFramePeriod) m_nextFrame = now;  // fell far behind: start afresh
    if (m_nextFrame > now) std::this_thread::sleep_until(m_nextFrame);
}

void CSdlBackend::SetRelativeMouse(bool wanted) {
    // The platform layer switches the mode too (focus changes, message boxes): ask SDL, not a copy.
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != wanted) SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE);
}

bool CSdlBackend::OpenAudio(CMixer* mixer) {
    CloseAudio();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &CSdlBackend::FeedAudio;
    want.userdata = this;
    m_mixer = mixer;  // SDL converts to the hardware's own format and rate
    m_audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_audioDevice == 0) {
        m_mixer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_audioRate = have.freq;
    SDL_PauseAudioDevice(m_audioDevice, 0);
    return true;
}

void CSdlBackend::CloseAudio() {
    if (m_audioDevice == 0) return;
    SDL_CloseAudioDevice(m_audioDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_audioDevice = 0;
    m_audioRate = 0;
    m_mixer = nullptr;
}

void CSdlBackend::LockAudio() {
    if (m_audioDevice) SDL_LockAudioDevice(m_audioDevice);
}

void CSdlBackend::UnlockAudio() {
    if (m_audioDevice) SDL_UnlockAudioDevice(m_audioDevice);
}

void CSdlBackend::FeedAudio(void* self, uint8_t* stream, int length) {
    auto* backend = static_cast<CSdlBackend*>(self);
    backend->m_mixer->Mix(reinterpret_cast<int16_t*>(stream), length / 2);
}

}  // namespace ddi
