// Makes the live backend for the program's window without exposing SDL to the caller.
#pragma once

#include <memory>

#include "ddi/backend.h"
#include "ddi/ddi.h"
#include "platform/win32.h"

namespace ddi {

// The SDL backend on the window's SDL window, set up as the run's settings say (CSdlBackend); nullptr
// when the window has none (headless, or no window).
std::unique_ptr<CBackend> MakeLiveBackend(HWND window, const DDISETTINGS& settings);

}  // namespace ddi
