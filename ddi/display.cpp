// The display device: its set-up with the back buffer and primary surface, and the Flip.
#include "ddi/display.h"

#include <algorithm>
#include <string>

#include "ddi/core/shot_writer.h"
#include "ddi/library_state.h"
#include "ddi/surfaces.h"
#include "control/trace.h"
#include "platform/platform.h"

using ddi::CSurface;
using ddi::kDevice;
using ddi::Lib;
using ddi::Settings;

namespace {

DDIRESULT SetupDevice(int32_t width, int32_t height, bool fullScreen, HDDIDEVICE device) {
    ddi::LibraryState& l = Lib();
    if (device != kDevice || width <= 0 || height <= 0 || width > 8192 || height > 8192) return DDIERR_DISPLAY;
    if (!ddi::Backend().SetupDisplay(width, height, fullScreen)) return DDIERR_DISPLAY;
    CSurface* back = ddi::Surface(l.backBuffer);
    if (back && back->Width() == width && back->Height() == height) return DDI_OK;
    l.surfaces.Remove(l.backBuffer);
    l.surfaces.Remove(l.primary);
    l.backBuffer = l.primary = 0;
    HDDISURFACE back2 = 0, primary = 0;
    if (ddi::NewSurface(width, height, DDI_SYSTEM_MEMORY, &back2) != DDI_OK) return DDIERR_OUTOFMEMORY;
    // Nothing is drawn into or read from the primary surface as a rule: its black is made only if it is.
    if (ddi::NewSurface(width, height, DDI_SYSTEM_MEMORY, &primary,
                        [n = static_cast<size_t>(width) * static_cast<size_t>(height)](uint16_t* pixels) {
                            std::fill_n(pixels, n, uint16_t{0});
                        }) != DDI_OK) {
        l.surfaces.Remove(back2);
        return DDIERR_OUTOFMEMORY;
    }
    l.backBuffer = back2;
    l.primary = primary;
    return DDI_OK;
}

}  // namespace

DDIRESULT DDI_EnumerateDevices() { return DDI_OK; }

HDDIDEVICE DDI_GetDevice(int32_t index) { return index == 0 ? kDevice : 0; }

DDIRESULT DDIDevice_SetupFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel, HDDIDEVICE device) {
    if (bitsPerPixel != 16) return DDIERR_DISPLAY;
    return SetupDevice(width, height, true, device);
}

DDIRESULT DDIDevice_SetupWindowed(const int32_t* originAndSize, const int32_t* size, int32_t backBuffers,
                                  HDDIDEVICE device) {
    if (!size) return DDIERR_DISPLAY;
    return SetupDevice(size[0], size[1], false, device);
}

DDIRESULT DDIDevice_GetPrimarySurface(HDDISURFACE* surface, HDDIDEVICE device) {
    if (!surface || device != kDevice) return 0;
    if (!Lib().primary) return DDIERR_DISPLAY;
    *surface = Lib().primary;
    return DDI_OK;
}

DDIRESULT DDIDevice_GetBackBuffer(HDDISURFACE* surface, HDDIDEVICE device) {
    if (!surface || device != kDevice) return 0;
    if (!Lib().backBuffer) return DDIERR_DISPLAY;
    *surface = Lib().backBuffer;
    return DDI_OK;
}

uint32_t DDIDevice_GetAvailableVidMem(HDDIDEVICE device) { return device == kDevice ? ddi::VideoMemoryFree() : 0; }

DDIRESULT DDIDevice_Flip(HDDIDEVICE device, int32_t wait) {
    ddi::LibraryState& l = Lib();
    if (device != kDevice) return 0;
    ddi::CheckReset();
    CSurface* back = ddi::Surface(l.backBuffer);
    if (!back) return DDIERR_DISPLAY;
    ddi::CBackend& backend = ddi::Backend();
    backend.SetRelativeMouse(Settings().capturePointer && l.mouse && platform::WantsPointer());
    // Pictures asked for this frame; a lost back buffer has nothing to show and gives the error line.
    const int64_t frame = platform::FrameNumber();
    if (frame != l.lastShotFrame) {
        for (const DDISHOT& shot : Settings().shots) {
            if (shot.frame == frame && !ddi::CShotWriter::Write(*back, shot.path)) {
                control::ReportOutputFailure("--shot " + std::to_string(frame) + ":" + shot.path +
                                             ": cannot write the picture");
            }
        }
        l.lastShotFrame = frame;
    }
    if (back->Lost()) {
        l.flippedStamp = 0;
        // Shows black and brings the back buffer back cleared, so that every screen draws again
        // from the next frame on, also those that never restore it themselves.
        backend.Present(*back);
        back->Restore();
        return DDIERR_SURFACELOST;
    }
    if (Settings().showFrame == nullptr || Settings().showFrame()) backend.Present(*back);
    l.flippedStamp = back->Stamp();
    return DDI_OK;
}

bool DDIDevice_PictureKept(HDDIDEVICE device) {
    ddi::LibraryState& l = Lib();
    if (device != kDevice) return false;
    ddi::CheckReset();
    const CSurface* back = ddi::Surface(l.backBuffer);
    return back != nullptr && !back->Lost() && l.flippedStamp != 0 && back->Stamp() == l.flippedStamp;
}
