/*
 * Flies a missile in a straight line at constant speed. Start works out heading, velocity and
 * flight time once, and Update moves the missile until the time is up or a blast hits it.
 * Visibility doubles as the in-flight flag: Start ignores a visible missile and Update skips a
 * hidden one.
 */
#include "battle/missile.h"

#include <cmath>
#include <cstdlib>

#include "battle/managers.h"

CMissile::CMissile() { SetVisible(0); }

CMissile::~CMissile() = default;

int32_t CMissile::LoadFrames() { return CAnimSprite::LoadFrames("Missile", 0, kFrameCount); }

// Degrees clockwise from straight up, with y growing downwards: (0, 0) to (100, 100) gives atan(1)
// + 90 = 135. For horizontal or vertical flight the ratios stay 0, which avoids a division by zero
// and leaves exactly 0, 90, 180 or 270.
float CMissile::Heading(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const float adx = static_cast<float>(std::abs(x0 - x1));
    const float ady = static_cast<float>(std::abs(y0 - y1));
    float p = 0.0f;
    float q = 0.0f;
    if (adx != 0.0f && ady != 0.0f) {
        p = adx / ady;
        q = ady / adx;
    }
    double heading = 0.0;
    if (x1 > x0) {
        heading = (y1 < y0) ? std::atan(p) * kDegreesPerRadian : std::atan(q) * kDegreesPerRadian + 90.0;
    } else if (x1 < x0) {
        heading = (y1 > y0) ? std::atan(p) * kDegreesPerRadian + 180.0 : std::atan(q) * kDegreesPerRadian + 270.0;
    } else {
        heading = (y1 > y0) ? 180.0 : 0.0;
    }
    return static_cast<float>(heading);
}

int32_t CMissile::FrameForHeading(float heading) {
    // One frame per 10 degrees: 202.6 becomes 202 and then frame 20. The remainder turns 360 into
    // frame 0.
    const int32_t degrees = static_cast<int32_t>(std::floor(heading)) % 360;
    return static_cast<int32_t>(degrees * 0.1);
}

void CMissile::Start(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hittable, float speed, int32_t explodes) {
    if (IsVisible()) {
        return;
    }
    m_startX = x0;
    m_startY = y0;
    m_targetX = x1;
    m_targetY = y1;
    m_heading = Heading(x0, y0, x1, y1);

    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // In milliseconds: an offset of (300, 400) is 500 pixels, which at speed 0.1 takes 5000 ms
    // with velocity (0.06, 0.08).
    m_flightTime = distance / speed;
    if (m_flightTime > 0.0f) {
        m_velocityX = dx / m_flightTime;
        m_velocityY = dy / m_flightTime;
    } else {
        m_velocityX = 0.0f;
        m_velocityY = 0.0f;
    }

    m_speed = speed;
    m_frame = FrameForHeading(m_heading);
    m_elapsed = 0.0f;
    SetVisible(1);
    SetPosition(static_cast<float>(x0), static_cast<float>(y0));
    CentreHotSpot();
    m_hittable = hittable;
    m_explodes = explodes;
    // One puff for about every 20 pixels flown, whatever the speed.
    m_smokeInterval = 20.0f / speed;
}

void CMissile::SetSpeed(float speed) {
    // Start would ignore a visible missile. The flight restarts from the present position, cut to
    // whole pixels, and keeps its end callback.
    SetVisible(0);
    Start(static_cast<int32_t>(GetX()), static_cast<int32_t>(GetY()), m_targetX, m_targetY, m_hittable, speed,
          m_explodes);
}

void CMissile::SetEndCallback(MissileEndCallback callback, void* context) {
    m_endCallback = callback;
    m_callbackContext = context;
}

int32_t CMissile::Update(float ms) {
    if (!IsVisible() || m_frames == nullptr) {
        return 1;
    }
    m_smokeTimer += ms;
    m_elapsed += ms;

    const float x = GetX();
    const float y = GetY();
    if (m_smokeTimer > m_smokeInterval) {
        g_smokeManager.Add(x, y);
        m_smokeTimer = 0.0f;
    }

    int32_t hit = 0;
    if (m_hittable == 1 && g_explosionManager.HitTest(x, y, static_cast<float>(GetWidth() / 2)) == 1) {
        hit = 1;
    }

    if (m_elapsed <= m_flightTime && hit == 0) {
        Move(ms * m_velocityX, ms * m_velocityY);
        ShareSurface(&m_frames[m_frame]);
        return 1;
    }

    // The blast is added before the callback lowers the attack's count, so CAttack::Update finds
    // it burning when the last missile ends.
    if (m_explodes == 1) {
        g_explosionManager.AddBlast(x, y);
        g_smallExplosionManager.Add(x, y);
    }
    SetVisible(0);
    if (m_endCallback != nullptr) {
        m_endCallback(m_callbackContext, hit);
    }
    return 0;
}
