#include "ddi/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/platform.h"

// The page's side (web/page.js): Module.csg.
EM_JS(void, csg_web_setup_canvas, (int width, int height), { Module.csg.setupCanvas(width, height); });
EM_JS(void, csg_web_present, (const void* rgba, int width, int height), { Module.csg.present(rgba, width, height); });
EM_JS(void, csg_web_want_pointer_lock, (int wanted), { Module.csg.wantPointerLock(!!wanted); });
EM_JS(int, csg_web_open_audio, (int rate), { return Module.csg.openAudio(rate) ? 1 : 0; });
EM_JS(void, csg_web_close_audio, (), { Module.csg.closeAudio(); });
// Samples the output has played since it opened; -1 while it is not running.
EM_JS(double, csg_web_audio_clock, (), { return Module.csg.audioClock(); });
EM_JS(void, csg_web_play_samples, (const float* samples, int count), { Module.csg.playSamples(samples, count); });

namespace ddi {

CWebBackend::CWebBackend(double frameMs) : m_frameMs(frameMs) {}

// The page outlives this object, so the pointer lock request and the audio output are given back
// to it here.
CWebBackend::~CWebBackend() {
    SetRelativeMouse(false);
    CloseAudio();
}

bool CWebBackend::SetupDisplay(int32_t width, int32_t height, bool fullScreen) {
    m_width = width;
    m_height = height;
    m_rgba.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    m_madeStamp = 0;
    csg_web_setup_canvas(width, height);
    return true;
}

void CWebBackend::Present(const CSurface& backBuffer) {
    // The very pixels of the last Present (a paused game's kept picture), the overlay as it was: the
    // canvas's bytes are those already made.
    const bool paused = platform::IsPaused();
    const uint64_t stamp = backBuffer.Lost() ? 0 : backBuffer.Stamp();
    const bool same = stamp != 0 && stamp == m_madeStamp && paused == m_madePaused;
    m_madeStamp = stamp;
    m_madePaused = paused;
    if (!same && m_width > 0 && !backBuffer.Lost() && backBuffer.Width() == m_width &&
        backBuffer.Height() == m_height) {
        const CSurface& picture = paused ? m_overlay.Compose(backBuffer) : backBuffer;
        // RGB565 to the canvas's bytes R, G, B, A (little-endian words A B G R).
        const uint16_t* in = picture.Pixels();
        uint32_t* out = m_rgba.data();
        const size_t count = m_rgba.size();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = in[i];
            const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            out[i] = 0xFF000000u | (((b << 3) | (b >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((r << 3) | (r >> 2));
        }
    } else if (!same) {
        std::fill(m_rgba.begin(), m_rgba.end(), 0xFF000000u);
    }
    if (m_width > 0) csg_web_present(m_rgba.data(), m_width, m_height);
    FeedAudio();
}

void CWebBackend::SetRelativeMouse(bool wanted) {
    if (wanted == m_relative) return;
    m_relative = wanted;
    csg_web_want_pointer_lock(wanted ? 1 : 0);
}

bool CWebBackend::OpenAudio(CMixer* mixer) {
    // Opening again first closes the earlier output, and the pacer below starts afresh.
    CloseAudio();
    // Without an output (no Web Audio) the mix still runs by the clock, as in memory.
    csg_web_open_audio(kAudioRate);
    m_mixer = mixer;
    m_pacer = CAudioPacer(kAudioRate, 80.0);
    // A negative time marks that there is no previous frame, so the first FeedAudio counts 0 ms as
    // elapsed.
    m_lastMs = -1.0;
    return true;
}

void CWebBackend::CloseAudio() {
    if (!m_mixer) return;
    csg_web_close_audio();
    m_mixer = nullptr;
}

void CWebBackend::FeedAudio() {
    if (!m_mixer) return;
    const double now = emscripten_get_now();
    const double elapsed = m_lastMs < 0.0 ? 0.0 : now - m_lastMs;
    m_lastMs = now;
    int32_t due = m_pacer.Due(m_frameMs, csg_web_audio_clock(), elapsed);
    constexpr int32_t kChunk = 4096;
    // Mixed in pieces to bound the two buffers: 10000 samples due go out as 4096, 4096 and 1808.
    while (due > 0) {
        const int32_t n = std::min(due, kChunk);
        m_mix.resize(static_cast<size_t>(n));
        m_out.resize(static_cast<size_t>(n));
        m_mixer->Mix(m_mix.data(), n);
        // Web Audio takes floats from -1 to 1: -32768 becomes -1, and 32767 falls just short of 1.
        for (int32_t i = 0; i < n; ++i)
            m_out[static_cast<size_t>(i)] = m_mix[static_cast<size_t>(i)] * (1.0f / 32768.0f);
        csg_web_play_samples(m_out.data(), n);
        due -= n;
    }
}

}  // namespace ddi
