// The live backend in a web browser: presents the back buffer on the page's canvas (the page scales
// it, crisp, to fit; "PAUSED" over it while the game is paused), and plays the mixer through the
// page's Web Audio output. With the live clock it mixes as far ahead of the audio clock as the output
// needs; with a virtual clock (--frame-ms) it mixes each frame's time, as the in-memory device does,
// so scripted runs count sounds the same way.
// The browser paces the frames (one per animation frame): Present never waits.
#pragma once

#include <cstdint>
#include <vector>

#include "ddi/backend.h"
#include "ddi/core/audio_pacer.h"
#include "ddi/core/pause_overlay.h"

namespace ddi {

class CWebBackend : public CBackend {
public:
    // frameMs: the virtual clock's milliseconds per frame, 0 for the live clock.
    explicit CWebBackend(double frameMs);
    ~CWebBackend() override;

    bool SetupDisplay(int32_t width, int32_t height, bool fullScreen) override;
    void Present(const CSurface& backBuffer) override;
    bool TakeDeviceReset() override { return false; }
    // The page asks the browser for pointer lock at the next click while this is wanted.
    void SetRelativeMouse(bool wanted) override;

    bool OpenAudio(CMixer* mixer) override;
    int32_t AudioRate() const override { return m_mixer ? kAudioRate : 0; }
    void CloseAudio() override;
    // Mixing happens on the program's thread only: nothing to serialise.
    void LockAudio() override {}
    void UnlockAudio() override {}

private:
    void FeedAudio();

    double m_frameMs;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_rgba;  // the picture as the canvas takes it
    uint64_t m_madeStamp = 0;      // the back buffer's stamp m_rgba was made from (0: none)
    bool m_madePaused = false;     // and whether "PAUSED" was over it
    CPauseOverlay m_overlay;       // "PAUSED" over the picture while the game is paused
    bool m_relative = false;

    CMixer* m_mixer = nullptr;
    CAudioPacer m_pacer{kAudioRate, 80.0};
    double m_lastMs = -1.0;  // the browser's clock at the previous Present
    std::vector<int16_t> m_mix;
    std::vector<float> m_out;
};

}  // namespace ddi
