/*
 * Checks a single CMissile from Start to its end: heading and picture, flight time, the end
 * callback, the blast and the smoke trail. The missile borrows its frames from g_missileManager
 * but is updated directly, so the tests see the result of each call, 1 or 0. Blasts and smoke go
 * to the global managers, which the tests count and which have to be reset between cases that
 * share one test.
 */
#include <cstdio>
#include <vector>

#include "battle/managers.h"
#include "battle/missile.h"
#include "sprite/sprite.h"
#include "tests/battle/battlefield_test.h"

namespace {

struct EndRecord {
    int32_t calls = 0;
    // Stays -1 until an end is reported; 0 then means the target was reached and 1 that a blast
    // destroyed the missile.
    int32_t hit = -1;
};

void RecordEnd(void* context, int32_t hit) {
    auto* record = static_cast<EndRecord*>(context);
    ++record->calls;
    record->hit = hit;
}

// A missile of its own that shows the manager's frames.
class MissileTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        m_missile.Init(g_device);
        m_missile.ShareFrames(&g_missileManager);
        // One registration serves several flights: the blast test below starts this missile again
        // after it has ended and still expects the report.
        m_missile.SetEndCallback(&RecordEnd, &m_end);
    }

    CMissile m_missile;
    EndRecord m_end;
};

// The heading is in degrees clockwise from straight up, with y growing downwards. The frame is the
// heading divided by 10 and truncated, so 134.98 gives 13 and the frames run from 0 to 35.
struct HeadingCase {
    int32_t x0, y0, x1, y1;
    float heading;
    int32_t frame;
};

// K is a little under the exact 57.296 degrees per radian: 44.9818 / atan(1) is about 57.273.
// Diagonals thus fall just short of their multiple of 45. Each quadrant adds its own base of 0,
// 90, 180 or 270, and a course without length gets 0.
const HeadingCase kHeadingCases[] = {
    {100, 100, 100, 400, 180.0f, 18},  // straight down
    {100, 100, 400, 100, 90.0f, 9},    // right
    {100, 100, 100, 0, 0.0f, 0},       // up
    {100, 100, 0, 100, 270.0f, 27},    // left
    {100, 100, 100, 100, 0.0f, 0},     // no course at all
    {0, 0, 100, 100, 134.9818f, 13},   // down-right: atan(1) x K + 90
    {0, 100, 100, 0, 44.9818f, 4},     // up-right
    {100, 0, 0, 100, 224.9818f, 22},   // down-left
    {100, 100, 0, 0, 314.9818f, 31},   // up-left
    {1, 1000, 0, 0, 359.9065f, 35},    // almost straight up from the right: stays below 360
    {0, 0, 1, 1000, 179.9065f, 17},    // almost straight down
};

TEST_F(MissileTest, HeadingAndDirectionPictureFollowTheCourse) {
    for (const HeadingCase& c : kHeadingCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << ", " << c.y0 << ") -> (" << c.x1 << ", " << c.y1 << ")");
        // Each case needs a new missile, because Start is ignored by one that is still flying.
        CMissile missile;
        missile.Init(g_device);
        missile.ShareFrames(&g_missileManager);
        missile.Start(c.x0, c.y0, c.x1, c.y1, 0, 0.5f, 0);
        EXPECT_NEAR(missile.GetHeading(), c.heading, 1e-3);
        EXPECT_EQ(missile.GetFrame(), c.frame);

        missile.Update(0.0f);
        char name[16];
        // The frame number is also the picture's name suffix, so the shared frame can be compared
        // pixel by pixel with a separately loaded picture.
        std::snprintf(name, sizeof name, "Missile%d", c.frame);
        CSprite picture;
        picture.Init(g_device);
        ASSERT_EQ(picture.Load(name, LOAD_SYSTEM), 1);
        EXPECT_EQ(ReadPixels(missile.GetSurface()), ReadPixels(picture.GetSurface()));
        picture.Release();
    }
}

TEST_F(MissileTest, FlightOf300PixelsBurstsInThe61stCallAtTheTarget) {
    // 300 px at 0.5 px per ms take 600 ms. The 60th call reaches exactly 600 and still counts as
    // flying; only going past the flight time ends it.
    m_missile.Start(100, 200, 400, 200, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(m_missile.GetFlightTime(), 600.0f);
    EXPECT_TRUE(m_missile.IsVisible());
    EXPECT_FLOAT_EQ(m_missile.GetX(), 100.0f);

    for (int32_t call = 1; call <= 60; ++call) {
        ASSERT_EQ(m_missile.Update(10.0f), 1) << "call " << call;
    }
    EXPECT_FLOAT_EQ(m_missile.GetX(), 400.0f);
    EXPECT_FLOAT_EQ(m_missile.GetY(), 200.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 0);

    EXPECT_EQ(m_missile.Update(10.0f), 0);
    EXPECT_FALSE(m_missile.IsVisible());
    EXPECT_EQ(m_end.calls, 1);
    EXPECT_EQ(m_end.hit, 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 1);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);
    EXPECT_EQ(g_explosionManager.HitTest(400.0f, 200.0f, 0.0f), 1);  // blast centred on the target
    EXPECT_EQ(g_explosionManager.HitTest(406.0f, 200.0f, 0.0f), 0);

    // An idle missile also returns 1 and reports nothing, so 1 does not prove that a flight is
    // under way. The 0 comes once, in the call that ends it.
    EXPECT_EQ(m_missile.Update(10.0f), 1);  // idle again
    EXPECT_EQ(m_end.calls, 1);
}

TEST_F(MissileTest, MissileThatDoesNotExplodeEndsWithoutBlast) {
    m_missile.Start(10, 10, 20, 10, 0, 1.0f, 0);
    int32_t calls = 0;
    // The flight lasts 10 ms, so the third call, at 15 ms, ends it. The limit of 100 keeps a
    // missile that never ends from hanging the test.
    while (m_missile.Update(5.0f) == 1 && calls < 100) {
        ++calls;
    }
    EXPECT_EQ(m_end.calls, 1);
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 0);
}

TEST_F(MissileTest, ZeroLengthFlightBurstsAtFirstUpdateWithTime) {
    m_missile.Start(50, 60, 50, 60, 0, 0.5f, 1);
    // Zero elapsed is not past a flight time of zero, so the missile survives this call. Its
    // position has to stay at the start even though there is no distance to divide by.
    EXPECT_EQ(m_missile.Update(0.0f), 1);
    EXPECT_FLOAT_EQ(m_missile.GetX(), 50.0f);
    EXPECT_FLOAT_EQ(m_missile.GetY(), 60.0f);
    EXPECT_EQ(m_end.calls, 0);

    EXPECT_EQ(m_missile.Update(1.0f), 0);
    EXPECT_EQ(m_end.calls, 1);
    EXPECT_EQ(g_explosionManager.HitTest(50.0f, 60.0f, 0.0f), 1);
}

TEST_F(MissileTest, OnlyHittableMissilesAreDestroyedByBlasts) {
    struct Case {
        int32_t hittable;
        float ms;  // 10: mid-flight; 3000: the flight time (2200) runs out in the same call
        int32_t result;
        int32_t hit;
    };
    // The second case shows the order inside Update: the blast is tested before the flight time,
    // so the end is reported as a hit (1) and not as an arrival (0). In the third no end is
    // reported and the record keeps its -1.
    const Case cases[] = {{1, 10.0f, 0, 1}, {1, 3000.0f, 0, 1}, {0, 10.0f, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hittable " << c.hittable << ", ms " << c.ms);
        ResetBattlefield();
        m_end = EndRecord{};
        g_explosionManager.AddBlast(300.0f, 100.0f);
        // Start takes effect in each round because the first two cases end their flights. A case
        // that leaves the missile flying has to stay last.
        m_missile.Start(300, 80, 300, 300, c.hittable, 0.1f, 1);
        EXPECT_EQ(m_missile.Update(c.ms), c.result);
        EXPECT_EQ(m_end.hit, c.hit);
        if (c.result == 0) {
            EXPECT_FLOAT_EQ(m_missile.GetY(), 80.0f);  // burst where it stood
            // The blast added above plus the missile's own.
            EXPECT_EQ(g_explosionManager.GetCount(), 2);
        } else {
            // 10 ms at 0.1 px per ms is one pixel below the start at 80.
            EXPECT_FLOAT_EQ(m_missile.GetY(), 81.0f);  // flew through the blast
        }
    }
}

TEST_F(MissileTest, StartInFlightChangesNothing) {
    m_missile.Start(0, 0, 100, 0, 1, 0.5f, 1);
    m_missile.Update(10.0f);
    // Every argument differs from the first Start, so a partly applied second one would show in
    // the values below.
    m_missile.Start(300, 300, 0, 300, 0, 2.0f, 0);
    EXPECT_EQ(m_missile.GetTargetX(), 100);
    EXPECT_FLOAT_EQ(m_missile.GetSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(m_missile.GetX(), 5.0f);
    EXPECT_FLOAT_EQ(m_missile.GetElapsed(), 10.0f);
    EXPECT_EQ(m_missile.IsHittable(), 1);
}

TEST_F(MissileTest, SetSpeedRestartsFromTheTruncatedPosition) {
    m_missile.Start(0, 0, 100, 100, 1, 0.3f, 1);
    m_missile.Update(10.0f);
    m_missile.Update(10.0f);  // about (4.24, 4.24)
    // Even an unchanged speed begins a new flight: 20 ms at 0.3 is 6 px along the diagonal, 4.24
    // on each axis, cut to 4. From there 96 x 1.414 px remain, about 452.5 ms, while the target
    // and both flags are kept.
    m_missile.SetSpeed(0.3f);
    EXPECT_TRUE(m_missile.IsVisible());
    EXPECT_FLOAT_EQ(m_missile.GetX(), 4.0f);
    EXPECT_FLOAT_EQ(m_missile.GetY(), 4.0f);
    EXPECT_FLOAT_EQ(m_missile.GetElapsed(), 0.0f);
    EXPECT_NEAR(m_missile.GetFlightTime(), 96.0f * 1.41421356f / 0.3f, 1e-2);
    EXPECT_EQ(m_missile.GetTargetX(), 100);
    EXPECT_EQ(m_missile.IsHittable(), 1);
    EXPECT_EQ(m_missile.Explodes(), 1);

    m_missile.SetSpeed(1.0f);
    EXPECT_FLOAT_EQ(m_missile.GetSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(m_missile.GetSmokeInterval(), 20.0f);
}

// The interval is 20 px divided by the speed, and a puff falls only once the time since the start
// exceeds it. At speed 1 the calls reach 10 and 20 ms without one and the third, at 30, drops it;
// at 0.5 it is the fifth, at 50.
TEST_F(MissileTest, SmokeFallsEveryTwentyPixelsOfTravel) {
    struct Case {
        float speed;
        float interval;
        int32_t callsBeforePuff;  // 10 ms calls that do not yet exceed the interval
    };
    const Case cases[] = {{1.0f, 20.0f, 2}, {0.5f, 40.0f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        ResetBattlefield();
        CMissile missile;
        missile.Init(g_device);
        missile.ShareFrames(&g_missileManager);
        missile.Start(100, 100, 100, 400, 0, c.speed, 0);
        EXPECT_FLOAT_EQ(missile.GetSmokeInterval(), c.interval);
        for (int32_t i = 0; i < c.callsBeforePuff; ++i) {
            missile.Update(10.0f);
        }
        EXPECT_EQ(g_smokeManager.GetCount(), 0);
        // Read before the call that drops the puff, since that call also moves the missile on.
        const float y = missile.GetY();
        missile.Update(10.0f);
        ASSERT_EQ(g_smokeManager.GetCount(), 1);
        // Dropped where the missile stood before this call's move.
        ASSERT_NE(g_smokeManager.GetActive(0), nullptr);
        EXPECT_FLOAT_EQ(g_smokeManager.GetActive(0)->GetFirstPhase().GetY(), y);
    }
}

}  // namespace
