/*
 * Makes the browser's backend, which needs only the frame time from the settings; without a window
 * or display it gives nullptr.
 */
#include "ddi/live_backend.h"
#include "ddi/web/web_backend.h"
#include "platform/platform.h"

namespace ddi {

std::unique_ptr<CBackend> MakeLiveBackend(HWND window, const DDISETTINGS& settings) {
    if (window == nullptr || !platform::HasDisplay()) return nullptr;
    return std::make_unique<CWebBackend>(settings.frameMs);
}

}  // namespace ddi
