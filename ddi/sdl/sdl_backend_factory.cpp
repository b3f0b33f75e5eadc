#include "ddi/sdl/sdl_backend_factory.h"

#include "ddi/sdl/sdl_backend.h"

namespace ddi {

std::unique_ptr<CBackend> MakeSdlBackend(SDL_Window* window) { return std::make_unique<CSdlBackend>(window); }

}  // namespace ddi
