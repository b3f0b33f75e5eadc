#include "frontend/logo_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/managers.h"
#include "common/globals.h"
#include "common/random.h"
#include "tests/frontend/surface_compare.h"
#include "tests/support/headless_display.h"

namespace {

// Values of the game's generator from a seed, as csg::rand would give them.
std::vector<int> Draws(uint32_t seed, int count) {
    std::vector<int> values;
    uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        values.push_back(static_cast<int>((state >> 16) & 0x7FFF));
    }
    return values;
}

class LogoScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_display = std::make_unique<CHeadlessDisplay>();
        csg::srand(4242);
        ASSERT_EQ(g_missileManager.Init(g_device), 1);
        ASSERT_EQ(g_missileManager.Load(), 1);
        g_missileManager.Clear();
        // Fix the free stack's order: launching all and clearing them stacks them in launch order,
        // so the next launches hand them out from the last one back.
        m_order.clear();
        while (CMissile* missile = g_missileManager.Launch(0, 0, 10, 10, 0, 0.1f, 0)) m_order.push_back(missile);
        ASSERT_EQ(m_order.size(), static_cast<size_t>(CMissileManager::kPoolSize));
        g_missileManager.Clear();
        ASSERT_EQ(m_logo.Init(g_device), 1);
        ASSERT_EQ(m_logo.GetLogo().GetWidth(), 400u);
    }

    void TearDown() override {
        m_logo.Release();
        g_missileManager.Clear();
        g_missileManager.Release();
        m_display.reset();
    }

    // The missile launched n-th (from 0) since SetUp.
    const CMissile& Launched(int n) const { return *m_order[m_order.size() - 1 - static_cast<size_t>(n)]; }

    // The screen keeps a stream timer across showings, so each test uses a screen of its own.
    CLogoScreen m_logo;
    std::vector<CMissile*> m_order;
    std::unique_ptr<CHeadlessDisplay> m_display;
};

TEST_F(LogoScreenTest, SalvoAtThe126thFrameAndStreamPhase188FramesLater) {
    m_logo.Start();
    for (int call = 1; call <= 125; ++call) ASSERT_EQ(m_logo.Update(16), 1);
    EXPECT_EQ(m_logo.GetPhase(), 1);
    EXPECT_EQ(g_missileManager.GetCount(), 0);

    m_logo.Update(16);  // 2016 ms > 2000
    EXPECT_EQ(m_logo.GetPhase(), 2);
    EXPECT_EQ(g_missileManager.GetCount(), 5);
    EXPECT_EQ(m_logo.GetTimer(), 0.0f);

    for (int call = 1; call <= 187; ++call) m_logo.Update(16);
    EXPECT_EQ(m_logo.GetPhase(), 2);
    m_logo.Update(16);  // 3008 ms > 3000
    EXPECT_EQ(m_logo.GetPhase(), 3);
    EXPECT_EQ(g_missileManager.GetCount(), 5);
}

// The stars draw from the same generator whenever a sparkle timer passes its (whole-millisecond)
// interval. The tests below keep every sparkle timer at 0 or at a half millisecond before the
// measured call and then advance by a quarter, so that within that call only the screen draws.

TEST_F(LogoScreenTest, SalvoDrawsHeightThenStartForEachOfFiveMissiles) {
    m_logo.Update(0.5f);  // before Start: shifts only the sparkle timers
    m_logo.Start();
    m_logo.Update(2000);
    ASSERT_EQ(m_logo.GetPhase(), 1);

    const uint32_t seed = 777;
    csg::srand(seed);
    m_logo.Update(0.25f);
    ASSERT_EQ(m_logo.GetPhase(), 2);
    ASSERT_EQ(g_missileManager.GetCount(), 5);

    const std::vector<int> r = Draws(seed, 11);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CMissile& m = Launched(i);
        EXPECT_EQ(m.GetTargetY(), r[2 * i] % 380);
        EXPECT_EQ(m.GetY(), static_cast<float>(r[2 * i] % 380));
        EXPECT_EQ(m.GetX(), static_cast<float>(-100 - r[2 * i + 1] % 100));
        EXPECT_EQ(m.GetTargetX(), 740);
        EXPECT_FLOAT_EQ(m.GetSpeed(), 0.1f);
        EXPECT_EQ(m.IsHittable(), 0);
        EXPECT_EQ(m.Explodes(), 0);
    }
    EXPECT_EQ(csg::rand(), r[10]);  // exactly ten draws
}

TEST_F(LogoScreenTest, StreamMissileDrawsHeightSpeedThenStartAfter300Ms) {
    m_logo.Start();
    m_logo.Update(2001);     // salvo
    m_logo.Update(3000.5f);  // phase 3; the half millisecond lands in every sparkle timer
    ASSERT_EQ(m_logo.GetPhase(), 3);
    m_logo.Update(300);  // stream timer 300: not yet over
    ASSERT_EQ(g_missileManager.GetCount(), 5);

    const uint32_t seed = 99;
    csg::srand(seed);
    m_logo.Update(0.25f);
    ASSERT_EQ(g_missileManager.GetCount(), 6);
    EXPECT_EQ(m_logo.GetStreamTimer(), 0.0f);

    const std::vector<int> r = Draws(seed, 4);
    const CMissile& m = Launched(5);
    EXPECT_EQ(m.GetTargetY(), r[0] % 380);
    EXPECT_FLOAT_EQ(m.GetSpeed(), static_cast<float>(r[1] % 10) * 0.01f + 0.05f);
    EXPECT_EQ(m.GetX(), static_cast<float>(-100 - r[2] % 100));
    EXPECT_EQ(csg::rand(), r[3]);
}

TEST_F(LogoScreenTest, StreamTimerCarriesOverToTheNextShowing) {
    m_logo.Start();
    m_logo.Update(2001);
    m_logo.Update(3001);
    m_logo.Update(200);  // phase 3: stream timer 200
    ASSERT_EQ(m_logo.GetStreamTimer(), 200.0f);

    g_missileManager.Clear();
    m_logo.Start();
    EXPECT_EQ(m_logo.GetPhase(), 1);
    EXPECT_EQ(m_logo.GetStreamTimer(), 200.0f);
    m_logo.Update(2001);
    m_logo.Update(3001);
    g_missileManager.Clear();
    m_logo.Update(101);  // 301 ms since the last stream missile
    EXPECT_EQ(g_missileManager.GetCount(), 1);
}

TEST_F(LogoScreenTest, LogoSlidesInThenRestsFifteenSeconds) {
    m_logo.Start();
    EXPECT_EQ(m_logo.GetLogo().GetX(), -520.0f);
    EXPECT_EQ(m_logo.GetLogo().GetY(), 100.0f);
    m_logo.Update(2001);
    m_logo.Update(3001);
    m_logo.Update(10001);
    ASSERT_EQ(m_logo.GetPhase(), 4);
    EXPECT_EQ(m_logo.GetLogo().GetX(), -520.0f);
    g_missileManager.Clear();

    // 12.5 pixels per 250 ms: 49 steps reach 92.5, the 50th 105 (not corrected back to 100).
    for (int step = 1; step <= 50; ++step) ASSERT_EQ(m_logo.Update(250), 1);
    EXPECT_EQ(m_logo.GetLogo().GetX(), 105.0f);
    EXPECT_EQ(m_logo.GetTimer(), 0.0f);
    EXPECT_EQ(g_missileManager.GetCount(), 0);  // no stream while the logo moves

    for (int step = 1; step <= 60; ++step) ASSERT_EQ(m_logo.Update(250), 1) << step;  // 15000 ms
    EXPECT_EQ(m_logo.GetLogo().GetX(), 105.0f);
    EXPECT_GT(g_missileManager.GetCount(), 0);  // the stream goes on while it rests
    EXPECT_EQ(m_logo.Update(250), 0);
    EXPECT_EQ(m_logo.Update(16), 0);
    EXPECT_EQ(m_logo.GetPhase(), 4);
}

TEST_F(LogoScreenTest, DrawClearsTheSkyAndShowsTheLogoOpaqueInPhaseFour) {
    m_logo.Start();
    DDISurface_ColourBlit(0xFFFF, nullptr, g_backBuffer);
    m_logo.Draw();
    // Only the 100 stars (16 x 16 each at most) may be left.
    EXPECT_LE(CHeadlessDisplay::CountNonZero({0, 0, 640, 480}), 100 * 16 * 16);

    m_logo.Update(2001);
    m_logo.Update(3001);
    m_logo.Update(10001);
    while (m_logo.GetLogo().GetX() < 100) m_logo.Update(250);
    m_logo.Draw();
    // Opaque: the logo's pixels, black included, cover the stars and missiles behind it.
    EXPECT_TRUE(
        RegionEquals(g_backBuffer, static_cast<int32_t>(m_logo.GetLogo().GetX()), 100, m_logo.GetLogo().GetSurface()));
}

}  // namespace
