#include "ddi/core/headless_backend.h"

#include <algorithm>

namespace ddi {

bool CHeadlessBackend::OpenAudio(CMixer* mixer) {
    m_mixer = mixer;
    m_last = std::chrono::steady_clock::now();
    m_pendingFrames = 0.0;
    return true;
}

void CHeadlessBackend::Present(const CSurface& backBuffer) {
    if (!m_mixer) return;
    const auto now = std::chrono::steady_clock::now();
    double ms = m_frameTime != nullptr ? m_frameTime() : m_frameMs;
    if (ms <= 0.0 && m_frameTime == nullptr)
        ms = std::min(std::chrono::duration<double, std::milli>(now - m_last).count(), 250.0);
    m_last = now;
    // Longer than any sound: a huge virtual frame ends every copy without mixing all of its time.
    m_pendingFrames += std::min(ms, 10000.0) * kAudioRate / 1000.0;
    const int32_t frames = static_cast<int32_t>(m_pendingFrames);
    m_pendingFrames -= frames;
    // Nobody hears this device: the time passes without samples (exactly as if they were mixed).
    m_mixer->Advance(frames);
}

int32_t CHeadlessBackend::MixForTest(int16_t* out, int32_t frames) {
    if (!m_mixer || frames <= 0) return 0;
    if (!out) {
        m_scratch.resize(static_cast<size_t>(frames));
        out = m_scratch.data();
    }
    m_mixer->Mix(out, frames);
    return frames;
}

}  // namespace ddi
