// Makes the live device for the platform's window without exposing the machine's library to the
// caller: SDL natively (ddi/sdl/), the page's canvas and Web Audio in the browser (ddi/web/).
#pragma once

#include <memory>

#include "ddi/backend.h"
#include "ddi/library.h"
#include "platform/win32.h"

namespace ddi {

// The live backend of that window, set up as the run's settings say (frameMs > 0: a virtual clock,
// nothing waits; the presenter and whole-multiple scaling where the machine has a choice); nullptr
// when the window has no live display (headless, or not created).
std::unique_ptr<CBackend> MakeLiveBackend(HWND window, const DDISETTINGS& settings);

}  // namespace ddi
