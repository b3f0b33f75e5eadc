#include "ddi/core/headless_backend.h"

#include <algorithm>

#include "platform/platform.h"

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
    double ms = platform::GetOptions().frameMs;
    if (ms <= 0.0) ms = std::chrono::duration<double, std::milli>(now - m_last).count();
    m_last = now;
    m_pendingFrames += std::min(ms, 250.0) * kAudioRate / 1000.0;
    const int32_t frames = static_cast<int32_t>(m_pendingFrames);
    m_pendingFrames -= frames;
    MixForTest(nullptr, frames);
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
