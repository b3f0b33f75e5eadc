// The library without a live device (citadelskyguard-verify): every display and sound device is the
// in-memory one.
#include "ddi/live_backend.h"

namespace ddi {

std::unique_ptr<CBackend> MakeLiveBackend(HWND window, const DDISETTINGS& settings) { return nullptr; }

}  // namespace ddi
