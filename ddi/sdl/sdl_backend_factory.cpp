#include "ddi/sdl/sdl_backend_factory.h"

#include "ddi/sdl/sdl_backend.h"

namespace ddi {

std::unique_ptr<CBackend> MakeSdlBackend(SDL_Window* window, bool virtualClock) {
    return std::make_unique<CSdlBackend>(window, virtualClock);
}

}  // namespace ddi
