// What the library needs from the machine underneath: a window to present in, vertical-blank
// pacing, a sound device, the mouse mode and news of a device reset. The core (surfaces, blits,
// mixer) never touches the machine; the headless backend keeps everything in memory.
#pragma once

#include <cstdint>

#include "ddi/core/surface.h"
#include "ddi/mixer.h"

namespace ddi {

class CBackend {
public:
    // Rate of the mix handed to every sound device.
    static constexpr int32_t kAudioRate = 44100;

    virtual ~CBackend() = default;

    // Prepares presenting a width x height picture, full-screen (desktop, scaled) or windowed.
    virtual bool SetupDisplay(int32_t width, int32_t height, bool fullScreen) = 0;
    // Shows the back buffer and waits for the vertical blank (or paces to 60 Hz); then lets time
    // pass for the sound device.
    virtual void Present(const CSurface& backBuffer) = 0;
    // True once after the device reported that its surfaces were lost.
    virtual bool TakeDeviceReset() = 0;
    // Relative mouse mode wanted (while the window has focus and a mouse device exists).
    virtual void SetRelativeMouse(bool wanted) = 0;

    // Opens the sound device feeding from the mixer; false when there is none. 0 rate when closed.
    virtual bool OpenAudio(CMixer* mixer) = 0;
    virtual int32_t AudioRate() const = 0;
    virtual void CloseAudio() = 0;
    // Serialise mixer calls with the device's own mixing.
    virtual void LockAudio() = 0;
    virtual void UnlockAudio() = 0;
};

}  // namespace ddi
