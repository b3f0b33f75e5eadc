/*
 * Gives the battle tests one headless display with the shared managers and font loaded on it, and
 * wipes the shared state around each fixture test. main registers the environment, so googletest
 * runs its SetUp before the first test and its TearDown after the last, while the fixture calls
 * ResetBattlefield on both sides of a test.
 */
#include "tests/battle/battlefield_test.h"

#include <memory>

#include "common/random.h"
#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"
#include "tests/support/headless_display.h"

namespace {

class BattlefieldEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_display = std::make_unique<CHeadlessDisplay>();
        ASSERT_NE(g_device, 0u);
        g_smokeManager.Init(g_device);
        g_explosionManager.Init(g_device);
        g_smallExplosionManager.Init(g_device);
        g_missileManager.Init(g_device);
        ASSERT_EQ(g_smokeManager.Load(), 1);
        ASSERT_EQ(g_explosionManager.Load(), 1);
        ASSERT_EQ(g_missileManager.Load(), 1);
        ASSERT_EQ(g_smallExplosionManager.Load(), 1);
        g_smokeManager.Clear();
        g_font.Init(g_device);
        ASSERT_EQ(g_font.Load("Font"), 1);
    }

    void TearDown() override {
        g_explosionManager.Release();
        g_smallExplosionManager.Release();
        g_smokeManager.Release();
        g_missileManager.Release();
        g_font.Release();
        // Goes last, because everything released above was set up on this display's device.
        m_display.reset();
    }

private:
    std::unique_ptr<CHeadlessDisplay> m_display;
};

}  // namespace

int32_t CountLit(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return CHeadlessDisplay::CountNonZero(RECT{x0, y0, x1, y1});
}

void ClearBackBuffer() { DDISurface_ColourBlit(0, nullptr, g_backBuffer); }

void ExpectDrawnCentred(const char* name, int32_t size, float x, float y, void (*draw)(float x, float y)) {
    // The integer halving drops the odd pixel: a picture 31 wide centred on x = 100 starts at 85,
    // not 84.5.
    const float left = x - static_cast<float>(size / 2);
    const float top = y - static_cast<float>(size / 2);
    CSprite reference;
    reference.Init(g_device);
    ASSERT_EQ(reference.Load(name, LOAD_SYSTEM), 1) << name;
    reference.SetPosition(left, top);
    reference.Draw();
    // The whole buffer is compared later, so it must be clear on entry, or old pixels would end up
    // in the expected picture.
    const SurfacePixels expected = ReadPixels(g_backBuffer);
    reference.Release();
    const int32_t l = static_cast<int32_t>(left), t = static_cast<int32_t>(top);
    // A blank reference would let a draw that shows nothing pass.
    ASSERT_GT(CountLit(l, t, l + size, t + size), 0) << name;

    ClearBackBuffer();
    draw(x, y);
    EXPECT_EQ(ReadPixels(g_backBuffer), expected) << name;
}

void ResetBattlefield() {
    g_missileManager.Clear();
    g_smokeManager.Clear();
    // One long update is not enough: at 0.08 per ms a fresh blast goes from 10 to 8010, back to
    // about 10, then below 0, and leaves the list one update later. The limit of 10 keeps a stuck
    // blast from hanging the run.
    for (int32_t i = 0; i < 10 && g_explosionManager.GetCount() > 0; ++i) {
        g_explosionManager.Update(100000.0f);
    }
    g_smallExplosionManager.Update(100000.0f);
    SDI_Stop(g_explosionManager.GetSound());
    g_playerScore[0] = g_playerScore[1] = 0;
    g_currentPlayer = 0;
    csg::srand(1);
    ClearBackBuffer();
}

void BattlefieldTest::SetUp() { ResetBattlefield(); }

void BattlefieldTest::TearDown() { ResetBattlefield(); }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new BattlefieldEnvironment);
    return RUN_ALL_TESTS();
}
