/*
 * Plays a numbered series of pictures as one sprite. Each frame is a CSprite of its own, and this
 * sprite shows one by sharing that frame's surface. m_frames points either to the sprite's own
 * array, filled by LoadFrames, or to one borrowed through ShareFrames; Animate and Restart treat
 * both alike. A lender must keep its frames as long as a borrower uses them.
 */
#include "sprite/anim_sprite.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <new>
#include <utility>

CAnimSprite::CAnimSprite() = default;

CAnimSprite::~CAnimSprite() = default;

int32_t CAnimSprite::LoadFrames(const char* baseName, int32_t first, int32_t end) {
    if (baseName == nullptr) return 0;
    // Subtracted in 64 bits, since the difference of two 32-bit numbers can overflow 32.
    const int64_t count = static_cast<int64_t>(end) - first;
    if (count <= 0 || count > INT32_MAX || first > count) return 0;
    std::unique_ptr<CSprite[]> frames(new (std::nothrow) CSprite[static_cast<size_t>(count)]);
    if (frames == nullptr) return 0;

    // The end number is left out: first 1 and end 4 load the base name followed by 1, 2 and 3.
    for (int64_t i = 0; i < count; ++i) {
        char name[kNameSize];
        std::snprintf(name, sizeof name, "%s%d", baseName, static_cast<int32_t>(first + i));
        frames[i].Init(m_device);
        frames[i].Load(name, LOAD_AUTO);
    }
    // The old frames go only after the new array exists, so a refused call or a failed allocation
    // leaves the sprite as it was.
    ReleaseOwnFrames();
    m_ownFrames = std::move(frames);
    m_ownFrameCount = static_cast<int32_t>(count);
    m_frames = m_ownFrames.get();
    m_frameCount = m_ownFrameCount;
    ShareSurface(&m_frames[0]);
    std::snprintf(m_baseName, sizeof m_baseName, "%s", baseName);
    m_firstNumber = first;
    m_endNumber = end;
    return 1;
}

void CAnimSprite::ShareFrames(CAnimSprite* other) {
    if (other == nullptr || other == this) return;
    m_frameCount = other->m_frameCount;
    m_frames = other->m_frames;
    m_frameTime = other->m_frameTime;
    if (m_frames != nullptr && m_frameCount > 0) ShareSurface(&m_frames[0]);
    m_frameOwner = other;
}

// A time of zero would keep the subtracting loop in Animate from ever ending, so such a value
// leaves the old time in place.
void CAnimSprite::SetFrameTime(float ms) {
    if (ms > 0) m_frameTime = ms;  // also refuses NaN
}

void CAnimSprite::Restart() {
    m_visible = 1;
    m_finished = 0;
    m_currentFrame = 0;
    m_timeCarried = 0;
    if (m_frames != nullptr && m_frameCount > 0) ShareSurface(&m_frames[0]);
}

int32_t CAnimSprite::Animate(float ms) {
    if (m_finished == 1 || m_frames == nullptr || m_frameCount <= 0) return 1;

    // Time short of a whole frame is carried over: with 100 ms a frame, 30 carried and 250 passed,
    // t is 280, which gives two steps and carries 80.
    float t = ms + m_timeCarried;
    const int32_t old = m_currentFrame;
    int64_t steps = 0;
    // Frame by frame for the elapsed times of a frame; all at once where that would take long or
    // where the frame time no longer changes t.
    constexpr float kStepLimit = 4096.0f;
    if (t >= m_frameTime * kStepLimit) {
        const double n = std::floor(static_cast<double>(t) / m_frameTime);
        // The cap keeps the conversion to an integer in range however large the elapsed time is.
        steps = n < 1e15 ? static_cast<int64_t>(n) : static_cast<int64_t>(1e15);
        t = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(m_frameTime)));
    } else {
        while (t >= m_frameTime) {
            t -= m_frameTime;
            ++steps;
        }
    }
    m_timeCarried = t;

    const int64_t count = m_frameCount;
    int64_t frame = old + steps * m_step;
    // Only an index that was inside the set and has now left it counts as reaching the end.
    if (old < count && frame >= count) {
        // Without ANIM_HIDE_AT_END the animation is marked finished, and later calls return at the
        // top until Restart clears the mark.
        if (m_modeFlags & ANIM_PLAY_ONCE) {
            if (m_modeFlags & ANIM_HIDE_AT_END)
                SetVisible(0);
            else
                m_finished = 1;
        }
        // Ping-pong turns round on the last frame and drops the overshoot: of 4 frames, index 2
        // plus 3 steps gives 3. Otherwise the count wraps, and the same 5 becomes 1.
        if (m_modeFlags & ANIM_PING_PONG) {
            m_step = -m_step;
            frame = count - 1;
        } else {
            frame %= count;
        }
    }
    if (frame < 0) {
        if (m_modeFlags & ANIM_PING_PONG) {
            frame = 0;
            m_step = -m_step;
        } else {
            frame = count - 1;
        }
    }
    // A frame left over from a longer set of frames shared before.
    if (frame >= count) frame %= count;
    m_currentFrame = static_cast<int32_t>(frame);
    ShareSurface(&m_frames[m_currentFrame]);
    return 1;
}

// Leaves m_frames alone, which may still point into the freed array; both callers set it anew
// straight afterwards.
void CAnimSprite::ReleaseOwnFrames() {
    for (int32_t i = 0; i < m_ownFrameCount; ++i) m_ownFrames[i].Release();
    m_ownFrames.reset();
    m_ownFrameCount = 0;
}

// Borrowed frames are only forgotten here, not released, as they belong to the lender.
void CAnimSprite::Release() {
    ReleaseOwnFrames();
    m_frames = nullptr;
    m_frameCount = 0;
    CSprite::Release();
}
