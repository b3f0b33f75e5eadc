/*
 * Runs a set of sparkling stars held in parallel arrays, where index i is the same star in each.
 * Init builds the arrays and zeroes the velocities, so SetVelocity has an effect only after it.
 * Update then animates, restarts and moves the stars, and Draw shows them.
 */
#include "sprite/star_field.h"

#include <cstddef>
#include <new>

#include "common/random.h"

namespace {

constexpr int32_t kSkyHeight = 350;  // stars start in the rows above the cities
constexpr float kSparkleFrameMs = 100;
constexpr float kRandScale = 1.0f / 32767.0f;

// The fallback also keeps Init from taking a remainder by 0.
int32_t ScreenWidth() { return g_screenWidth > 0 ? g_screenWidth : 640; }

float NewSparkleInterval() { return static_cast<float>(csg::rand() % 4000 + 1000); }

}  // namespace

CStarField::~CStarField() = default;

int32_t CStarField::Init(int32_t count, HDDIDEVICE device) {
    // A second Init has to give back the old frames' surfaces, which destroying the stars would
    // not do.
    if (m_stars != nullptr) Release();
    if (count <= 0) return 1;
    const size_t size = static_cast<size_t>(count);
    m_stars.reset(new (std::nothrow) CAnimSprite[size]);
    m_sparkleInterval.reset(new (std::nothrow) float[size]);
    m_sparkleTimer.reset(new (std::nothrow) float[size]);
    m_velocityX.reset(new (std::nothrow) float[size]);
    m_velocityY.reset(new (std::nothrow) float[size]);
    if (!m_stars || !m_sparkleInterval || !m_sparkleTimer || !m_velocityX || !m_velocityY) {
        // m_starCount is still 0 here, so Release touches no star and just frees the arrays that
        // were allocated.
        Release();
        return DDIERR_OUTOFMEMORY;
    }
    m_starCount = count;

    const int32_t width = ScreenWidth();
    for (int32_t i = 0; i < count; ++i) {
        CAnimSprite& star = m_stars[i];
        star.Init(device);
        // Star 0 has to load before the others borrow its frames.
        if (i == 0)
            star.LoadFrames("star", 0, 9);
        else
            star.ShareFrames(&m_stars[0]);
        star.SetMode(ANIM_PLAY_ONCE);
        const int32_t y = csg::rand() % kSkyHeight;
        const int32_t x = csg::rand() % width;
        star.SetPosition(static_cast<float>(x), static_cast<float>(y));
        star.Restart();
        star.SetFrameTime(kSparkleFrameMs);
        m_sparkleInterval[i] = NewSparkleInterval();
        m_sparkleTimer[i] = 0;
        m_velocityX[i] = 0;
        m_velocityY[i] = 0;
    }
    return 1;
}

void CStarField::SetVelocity(float minX, float maxX, float minY, float maxY) {
    for (int32_t i = 0; i < m_starCount; ++i) {
        // A draw of 0 gives minX and 32767 gives maxX.
        if (maxX - minX != 0) m_velocityX[i] = static_cast<float>(csg::rand()) * kRandScale * (maxX - minX) + minX;
        if (maxY - minY != 0) m_velocityY[i] = static_cast<float>(csg::rand()) * kRandScale * (maxY - minY) + minY;
    }
}

int32_t CStarField::Update(float ms) {
    const float width = static_cast<float>(ScreenWidth());
    for (int32_t i = 0; i < m_starCount; ++i) {
        CAnimSprite& star = m_stars[i];
        star.Animate(ms);
        m_sparkleTimer[i] += ms;
        if (m_sparkleTimer[i] > m_sparkleInterval[i]) {
            m_sparkleInterval[i] = NewSparkleInterval();
            m_sparkleTimer[i] = 0;
            star.Restart();
        }
        star.Move(ms * m_velocityX[i], ms * m_velocityY[i]);
        const float w = static_cast<float>(star.GetWidth());
        // A star wraps once it is wholly off one side and reappears just beyond the other: 16 wide
        // at x -16.5, it moves to 640 on a 640-wide screen.
        if (star.GetX() < -w)
            star.SetPosition(width, star.GetY());
        else if (star.GetX() > width)
            star.SetPosition(-w, star.GetY());
    }
    return 1;
}

void CStarField::Draw() {
    for (int32_t i = 0; i < m_starCount; ++i) m_stars[i].Draw();
}

void CStarField::Release() {
    // Surfaces go back while the stars still exist; the count drops to 0 afterwards, so later
    // Update and Draw calls do nothing.
    for (int32_t i = 0; i < m_starCount; ++i) m_stars[i].Release();
    m_stars.reset();
    m_sparkleInterval.reset();
    m_sparkleTimer.reset();
    m_velocityX.reset();
    m_velocityY.reset();
    m_starCount = 0;
}
