#include "ddi/live_backend.h"
#include "ddi/sdl/sdl_backend.h"
#include "platform/sdl/sdl_host.h"

namespace ddi {

std::unique_ptr<CBackend> MakeLiveBackend(HWND window, double frameMs) {
    SDL_Window* sdl = platform::GetSdlWindow(window);
    if (sdl == nullptr) return nullptr;
    return std::make_unique<CSdlBackend>(sdl, frameMs > 0.0);
}

}  // namespace ddi
