// CStarField: stars (16 x 16 sparkles "star0".."star8", played once) that sparkle at random moments
// and optionally drift sideways, wrapping around the screen's width.
#pragma once

#include <cstdint>
#include <memory>

#include "sprite/anim_sprite.h"

class CStarField {
public:
    CStarField() = default;
    CStarField(const CStarField&) = delete;
    CStarField& operator=(const CStarField&) = delete;

    // Creates and places count stars; star 0 loads the frames, the others borrow them. 1.
    int32_t Init(int32_t count, HDDIDEVICE device);
    // Random drift velocities in pixels per millisecond; a range of width 0 leaves that axis as is.
    void SetVelocity(float minX, float maxX, float minY, float maxY);
    // Sparkles, drifts and wraps every star. 1.
    int32_t Update(float ms);
    void Draw();
    // Releases the stars (star 0 frees the frames) and frees the arrays. The destructor frees the
    // arrays only: the frames' surfaces go back in Release, while the device still exists.
    void Release();

    int32_t GetStarCount() const { return m_starCount; }

    virtual ~CStarField();

protected:
    int32_t m_starCount = 0;
    std::unique_ptr<CAnimSprite[]> m_stars;
    std::unique_ptr<float[]> m_sparkleInterval;
    std::unique_ptr<float[]> m_sparkleTimer;
    std::unique_ptr<float[]> m_velocityX;
    std::unique_ptr<float[]> m_velocityY;
};
