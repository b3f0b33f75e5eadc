// Makes the live backend for an SDL window without exposing SDL to the caller.
#pragma once

#include <memory>

#include "ddi/backend.h"

struct SDL_Window;

namespace ddi {

// virtualClock as CSdlBackend takes it.
std::unique_ptr<CBackend> MakeSdlBackend(SDL_Window* window, bool virtualClock);

}  // namespace ddi
