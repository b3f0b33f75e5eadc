// The in-memory display and sound device of headless runs and tests. Nothing is shown. The sound
// device consumes, at each Present, the samples of the time since the previous one: the virtual
// frame time (at most 10 s) given at construction or by its source, else the real time elapsed (at
// most 250 ms), so copies end and become free as they would live, without making the samples nobody hears.
// Tests may mix directly with MixForTest.
#pragma once

#include <chrono>
#include <vector>

#include "ddi/backend.h"

namespace ddi {

class CHeadlessBackend : public CBackend {
public:
    // frameTime given: each Present stands for the milliseconds it returns (a replay's recorded
    // frame); else frameMs > 0: that many milliseconds (the virtual clock); 0: real time.
    explicit CHeadlessBackend(double frameMs = 0.0, double (*frameTime)() = nullptr)
        : m_frameMs(frameMs), m_frameTime(frameTime) {}

    bool SetupDisplay(int32_t width, int32_t height, bool fullScreen) override { return true; }
    void Present(const CSurface& backBuffer) override;
    bool TakeDeviceReset() override { return false; }
    void SetRelativeMouse(bool wanted) override {}

    bool OpenAudio(CMixer* mixer) override;
    int32_t AudioRate() const override { return m_mixer ? kAudioRate : 0; }
    void CloseAudio() override { m_mixer = nullptr; }
    void LockAudio() override {}
    void UnlockAudio() override {}

    // Mixes the next frames samples into out; 0 without an open device.
    int32_t MixForTest(int16_t* out, int32_t frames);

private:
    double m_frameMs;
    double (*m_frameTime)() = nullptr;
    CMixer* m_mixer = nullptr;
    std::chrono::steady_clock::time_point m_last;
    double m_pendingFrames = 0.0;
    std::vector<int16_t> m_scratch;
};

}  // namespace ddi
