// CAnimSprite: a sprite that steps through a numbered sequence of frames ("<base><number>").
// A template loads and owns the frames; any number of animations borrow them (ShareFrames) and keep
// their own position, timing and current frame.
#pragma once

#include <cstdint>
#include <memory>

#include "sprite/sprite.h"

// Mode flags (SetMode).
constexpr int32_t ANIM_LOOP = 0;         // after the last frame comes frame 0
constexpr int32_t ANIM_PLAY_ONCE = 1;    // stop at the end (finished)
constexpr int32_t ANIM_PING_PONG = 2;    // reverse direction at either end
constexpr int32_t ANIM_HIDE_AT_END = 4;  // with ANIM_PLAY_ONCE: hide at the end instead of stopping

class CAnimSprite : public CSprite {
public:
    static constexpr int32_t ANIM_LOOP = ::ANIM_LOOP;
    static constexpr int32_t ANIM_PLAY_ONCE = ::ANIM_PLAY_ONCE;
    static constexpr int32_t ANIM_PING_PONG = ::ANIM_PING_PONG;
    static constexpr int32_t ANIM_HIDE_AT_END = ::ANIM_HIDE_AT_END;

    CAnimSprite();

    // Loads frames first .. end - 1 (LOAD_AUTO) and shows frame 0. 1, or 0 for a refused range
    // (end <= first, or first > end - first). Needs Init before.
    int32_t LoadFrames(const char* baseName, int32_t first, int32_t end);
    // Borrows other's frames and frame time; shows their frame 0.
    void ShareFrames(CAnimSprite* other);
    void SetMode(int32_t flags) { m_modeFlags = flags; }
    // Milliseconds per frame; values of 0 or less are ignored.
    void SetFrameTime(float ms);
    // Visible, not finished, frame 0, no time carried; the direction is kept.
    void Restart();
    // Advances by ms and shows the current frame. 1.
    int32_t Animate(float ms);
    // Gives back the surfaces of the frames it owns, then the sprite part. The destructor frees the
    // frames' memory only: their surfaces go back in Release, while the device still exists.
    void Release();

    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t IsFinished() const { return m_finished; }

    ~CAnimSprite() override;

protected:
    char m_baseName[kNameSize] = {};
    int32_t m_firstNumber = 0;
    int32_t m_endNumber = 0;
    CSprite* m_frames = nullptr;  // the frames shown: its own or another's
    int32_t m_frameCount = 0;
    float m_frameTime = 10;
    float m_timeCarried = 0;
    int32_t m_currentFrame = 0;
    int32_t m_finished = 0;
    int32_t m_modeFlags = ::ANIM_LOOP;
    int32_t m_step = 1;
    CAnimSprite* m_frameOwner = nullptr;

private:
    void ReleaseOwnFrames();

    std::unique_ptr<CSprite[]> m_ownFrames;
    int32_t m_ownFrameCount = 0;
};
