#include "ddi/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "ddi/sdl/renderer_probe.h"
#include "platform/platform.h"

namespace ddi {

namespace {
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

bool Contains(const char* text, const char* part) { return text != nullptr && SDL_strcasestr(text, part) != nullptr; }
}  // namespace

CSdlBackend::CSdlBackend(SDL_Window* window, const Settings& settings) : m_window(window), m_settings(settings) {
    m_scaler.SetIntegerScale(settings.integerScale);
    SDL_AddEventWatch(&CSdlBackend::WatchEvents, this);
}

CSdlBackend::CSdlBackend(SDL_Window* window) : CSdlBackend(window, Settings{}) {}

CSdlBackend::~CSdlBackend() {
    SDL_DelEventWatch(&CSdlBackend::WatchEvents, this);
    SetRelativeMouse(false);
    CloseAudio();
    DestroyRenderer();
}

int CSdlBackend::WatchEvents(void* self, SDL_Event* event) {
    auto* backend = static_cast<CSdlBackend*>(self);
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET) {
        backend->m_reset = true;
        if (event->type == SDL_RENDER_DEVICE_RESET) backend->m_rendererReset = true;
    } else if (event->type == SDL_WINDOWEVENT &&
               (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event->window.event == SDL_WINDOWEVENT_SHOWN || event->window.event == SDL_WINDOWEVENT_RESTORED)) {
        backend->m_exposed = true;
    }
    return 0;
}

void CSdlBackend::DestroyRenderer() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    m_texture = nullptr;
    m_renderer = nullptr;
}

bool CSdlBackend::UsePixels() const {
    switch (m_settings.presenter) {
        case Presenter::Pixels: return true;
        case Presenter::Renderer: return false;
        case Presenter::Auto: break;
    }
    return Contains(SDL_GetHint(SDL_HINT_RENDER_DRIVER), "software") || CRendererProbe::SoftwareOnly();
}

bool CSdlBackend::SetupDisplay(int32_t width, int32_t height, bool fullScreen) {
    if (!m_window) return false;
    // The window is full-screen or not as the platform made it (and as the player switches it).
    DestroyRenderer();
    m_windowSurface = false;
    m_width = width;
    m_height = height;
    m_shown.Forget();
    m_shownStamp = 0;
    m_exposed = true;
    m_nextFrame = std::chrono::steady_clock::now();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const Uint32 vsync = m_settings.virtualClock ? 0 : SDL_RENDERER_PRESENTVSYNC;
    if (UsePixels()) {
        // The window's own pixels, written by us; SDL must not put a renderer behind them either.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(m_window) != nullptr) {
            m_windowSurface = true;
            m_vsync = false;
            return true;
        }
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    } else {
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    }
    if (!m_renderer) {
        std::fprintf(stderr, "ddi: cannot create a renderer: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_RenderSetLogicalSize(m_renderer, width, height);  // keeps the aspect ratio, black bars
    SDL_RenderSetIntegerScale(m_renderer, m_settings.integerScale ? SDL_TRUE : SDL_FALSE);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        std::fprintf(stderr, "ddi: cannot create the screen texture: %s\n", SDL_GetError());
        DestroyRenderer();
        return false;
    }
    return true;
}

void CSdlBackend::Present(const CSurface& backBuffer) {
    const auto start = std::chrono::steady_clock::now();
    // After a device reset the renderer's texture is gone: make both anew (the surfaces come back
    // through the game's own restoring).
    if (m_rendererReset.exchange(false) && m_renderer && !SetupDisplay(m_width, m_height, false)) return;
    if (!m_windowSurface && !m_renderer) return;
    // The very pixels shown last (a paused game's kept picture), with the overlay as it was, in a
    // window that still shows them: nothing to compose, compare or send.
    const bool paused = platform::IsPaused();
    const uint64_t stamp = backBuffer.Lost() ? 0 : backBuffer.Stamp();
    const bool same = stamp != 0 && stamp == m_shownStamp && paused == m_shownPaused;
    m_shownStamp = stamp;
    m_shownPaused = paused;
    // The platform draws "PAUSED" on a copy: the game's own picture stays as it drew it.
    auto picture = [&]() -> const CSurface& { return paused ? m_overlay.Compose(backBuffer) : backBuffer; };
    if (m_windowSurface)
        PresentToWindowSurface(picture, same);
    else
        PresentWithRenderer(picture, same);
    Pace(start);
}

void CSdlBackend::PresentWithRenderer(const std::function<const CSurface&()>& composed, bool same) {
    if (!m_exposed.exchange(false) && same) return;
    const CSurface& picture = composed();
    const bool usable = !picture.Lost() && picture.Width() == m_width && picture.Height() == m_height;
    // An unchanged picture is not uploaded again: the texture still holds it.
    if (usable && m_shown.Changed(picture))
        SDL_UpdateTexture(m_texture, nullptr, picture.Pixels(), picture.Pitch() * 2);
    if (!usable) m_shown.Forget();
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (usable) SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

void CSdlBackend::PresentToWindowSurface(const std::function<const CSurface&()>& composed, bool same) {
    SDL_Surface* window = SDL_GetWindowSurface(m_window);  // fetched anew: a resize replaces it
    if (window == nullptr) return;
    // The same picture in the same, intact window: nothing to convert and nothing to send.
    const bool sameWindow = window == m_surface && window->w == m_surfaceWidth && window->h == m_surfaceHeight;
    const bool exposed = m_exposed.exchange(false);
    if (sameWindow && !exposed && same) return;
    if (!sameWindow || exposed) m_shown.Forget();
    const CSurface& picture = composed();
    if (!m_shown.Changed(picture)) return;
    m_surface = window;
    m_surfaceWidth = window->w;
    m_surfaceHeight = window->h;
    if (picture.Lost()) {
        // Nothing to show: black, as the renderer path shows.
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        SDL_UpdateWindowSurface(m_window);
        return;
    }
    const SDL_PixelFormat* f = window->format;
    const bool xrgb = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    const bool rgb565 = f->format == SDL_PIXELFORMAT_RGB565;
    if (xrgb || rgb565) {
        if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) != 0) return;
        if (xrgb) {
            m_scaler.ToXrgb8888(picture, static_cast<uint32_t*>(window->pixels), window->w, window->h,
                                window->pitch / 4);
        } else {
            m_scaler.ToRgb565(picture, static_cast<uint16_t*>(window->pixels), window->w, window->h, window->pitch / 2);
        }
        if (SDL_MUSTLOCK(window)) SDL_UnlockSurface(window);
    } else if (SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t*>(picture.Pixels()),
                                                                        picture.Width(), picture.Height(), 16,
                                                                        picture.Pitch() * 2, SDL_PIXELFORMAT_RGB565)) {
        // Any other window layout: SDL converts and scales (slower, but right).
        const CPresentScaler::Area a =
            CPresentScaler::Letterbox(picture.Width(), picture.Height(), window->w, window->h, m_settings.integerScale);
        SDL_Rect area{a.x, a.y, a.width, a.height};
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        SDL_BlitScaled(source, nullptr, window, &area);
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurface(m_window);
}

void CSdlBackend::Pace(std::chrono::steady_clock::time_point start) {
    if (m_settings.virtualClock) return;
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
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) == wanted) return;
    SDL_SetRelativeMouseMode(wanted ? SDL_TRUE : SDL_FALSE);
    // A pointer let go in a focused window (a pause) appears on the cross-hair, not where it was
    // when the game took it.
    if (!wanted && platform::HasFocus() && m_width > 0 && m_height > 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        const double scale = std::min(static_cast<double>(w) / m_width, static_cast<double>(h) / m_height);
        const double left = (w - m_width * scale) / 2.0, top = (h - m_height * scale) / 2.0;
        SDL_WarpMouseInWindow(m_window, static_cast<int>(left + platform::CrossHairX() * scale),
                              static_cast<int>(top + platform::CrossHairY() * scale));
    }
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
