// What the library's calls share (one source a subsystem: library.cpp, display.cpp, surfaces.cpp,
// input.cpp, sound.cpp, and the tests' ddi_test.cpp): the one state of the library and the helpers
// over it. Defined in library.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ddi/backend.h"
#include "ddi/core/blitter.h"
#include "ddi/core/handle_table.h"
#include "ddi/core/headless_backend.h"
#include "ddi/core/surface.h"
#include "ddi/input.h"
#include "ddi/library.h"
#include "ddi/mixer.h"

namespace ddi {

constexpr HDDIDEVICE kDevice = 0xD0000001u;
constexpr HIDIKEYBOARD kKeyboard = 0x4B000001u;
constexpr HIDIMOUSE kMouse = 0x4D000001u;
constexpr uint32_t kDefaultBudget = 8u * 1024u * 1024u;

struct LibraryState {
    HWND window = nullptr;
    std::unique_ptr<CBackend> backend;
    CHeadlessBackend* headless = nullptr;  // the backend when it is the in-memory one

    CHandleTable<CSurface> surfaces;
    CBlitter blitter;
    uint32_t budget = kDefaultBudget;
    HDDISURFACE backBuffer = 0;
    HDDISURFACE primary = 0;
    int64_t lastShotFrame = -1;
    uint64_t flippedStamp = 0;  // the back buffer's pixels at the last Flip (0: none)

    bool input = false;
    bool keyboard = false;
    bool mouse = false;
    IDIMOUSECALLBACK mouseCallback = nullptr;
    void* mouseUser = nullptr;

    std::unique_ptr<CMixer> mixer;
};

// The library's state, made afresh by DXI_Initialise and DDI_ShutDown.
LibraryState& Lib();
// The run's settings: outside the state, kept across DXI_Initialise and DDI_ShutDown.
DDISETTINGS& Settings();
// The device, made at its first use: the live one for the window, else (headless, or none live)
// the in-memory one.
CBackend& Backend();
// Marks every surface lost once the device reported a reset.
void CheckReset();
// The live surface behind the handle; nullptr for 0, a released or a stale handle.
CSurface* Surface(HDDISURFACE handle);

// Defined in surfaces.cpp. Bytes of the video-memory budget still free.
uint32_t VideoMemoryFree();
// A new surface of that size and placement, its pixels 0 or, with `fill`, made by it when first
// needed: 1, or 4 when video memory or the handle table is exhausted.
DDIRESULT NewSurface(int32_t width, int32_t height, int32_t placement, HDDISURFACE* out,
                     std::function<void(uint16_t*)> fill = nullptr);

// Serialises mixer calls with the sound device's own mixing, for as long as it lives.
class AudioLock {
public:
    AudioLock() { Backend().LockAudio(); }
    ~AudioLock() { Backend().UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

}  // namespace ddi
