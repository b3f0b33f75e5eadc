/*
 * Maps the run's settings onto the SDL backend's own and builds it on the SDL window behind the
 * given handle.
 */
#include "ddi/live_backend.h"
#include "ddi/sdl/sdl_backend.h"
#include "platform/sdl/sdl_host.h"

namespace ddi {

std::unique_ptr<CBackend> MakeLiveBackend(HWND window, const DDISETTINGS& settings) {
    SDL_Window* sdl = platform::GetSdlWindow(window);
    if (sdl == nullptr) return nullptr;
    CSdlBackend::Settings s;
    // A positive frame time selects the virtual clock; zero keeps the live one.
    s.virtualClock = settings.frameMs > 0.0;
    s.integerScale = settings.integerScale;
    // A presenter value other than the two named here falls back to Auto.
    s.presenter = settings.presenter == DDI_PRESENT_PIXELS     ? CSdlBackend::Presenter::Pixels
                  : settings.presenter == DDI_PRESENT_RENDERER ? CSdlBackend::Presenter::Renderer
                                                               : CSdlBackend::Presenter::Auto;
    return std::make_unique<CSdlBackend>(sdl, s);
}

}  // namespace ddi
