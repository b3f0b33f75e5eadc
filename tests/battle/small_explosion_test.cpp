/*
 * Follows small explosions through g_smallExplosionManager, from Add through timed updates to
 * their removal from the list of playing ones. The tests fetch explosions with Playing right after
 * adding them and keep the references, which stay usable after the animation ends because the
 * objects belong to the pool. Indexes shift when an older explosion is removed, so the references
 * are taken first.
 */
#include <set>

#include "battle/managers.h"
#include "sprite/sprite.h"
#include "tests/battle/battlefield_test.h"

namespace {

using SmallExplosionTest = BattlefieldTest;

// The index-th playing small explosion, oldest first.
CAnimSprite& Playing(int32_t index) {
    CAnimSprite* explosion = g_smallExplosionManager.GetActive(index);
    EXPECT_NE(explosion, nullptr);
    // A failed EXPECT does not leave the function, so a missing explosion falls back to the pool's
    // first object and the test fails without dereferencing null.
    return explosion != nullptr ? *explosion : g_smallExplosionManager.GetExplosion(0);
}

TEST_F(SmallExplosionTest, PlaysTwelveFramesAndGoesAwayAfter1080Ms) {
    g_smallExplosionManager.Add(200.0f, 200.0f);
    CAnimSprite& explosion = Playing(0);
    // Frame 0 is noted before time passes. The set drops repeats, as each of the twelve frames
    // lasts 1080 / 12 = 90 ms, or nine updates.
    std::set<int32_t> shown{explosion.GetCurrentFrame()};
    for (int32_t update = 1; update < 108; ++update) {
        g_smallExplosionManager.Update(10.0f);
        ASSERT_EQ(g_smallExplosionManager.GetCount(), 1) << "update " << update;
        shown.insert(explosion.GetCurrentFrame());
    }
    EXPECT_EQ(shown.size(), 12u);
    g_smallExplosionManager.Update(10.0f);  // 1080 ms in all
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 0);
    EXPECT_FALSE(explosion.IsVisible());
}

TEST_F(SmallExplosionTest, OneLongUpdateEndsItAtOnce) {
    g_smallExplosionManager.Add(200.0f, 200.0f);
    g_smallExplosionManager.Update(2000.0f);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 0);
}

TEST_F(SmallExplosionTest, FullPoolIgnoresAddsAndReusesTheOneFinishedLast) {
    g_smallExplosionManager.Add(10.0f, 10.0f);
    CAnimSprite& oldest = Playing(0);
    // The head start lets the first explosion finish alone later on, so exactly one object becomes
    // free.
    g_smallExplosionManager.Update(500.0f);
    for (int32_t i = 1; i < CSmallExplosionManager::kPoolSize; ++i) {
        g_smallExplosionManager.Add(20.0f + i, 20.0f);
    }
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 32);
    g_smallExplosionManager.Add(600.0f, 400.0f);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 32);

    g_smallExplosionManager.Update(600.0f);  // the oldest reaches 1100 ms, the others 600
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 31);
    g_smallExplosionManager.Add(600.0f, 400.0f);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 32);
    // The reused object joins at the end of the list, at index 31, as the youngest, and starts
    // again from frame 0.
    EXPECT_EQ(g_smallExplosionManager.GetActive(31), &oldest);
    EXPECT_TRUE(oldest.IsVisible());
    EXPECT_EQ(oldest.GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(oldest.GetX(), 600.0f);
}

TEST_F(SmallExplosionTest, SeveralEndingTogetherLeaveTheOthersAdvancedOnce) {
    for (int32_t i = 0; i < 3; ++i) {
        g_smallExplosionManager.Add(100.0f * (i + 1), 100.0f);
    }
    CAnimSprite& first = Playing(0);
    CAnimSprite& middle = Playing(1);
    CAnimSprite& last = Playing(2);
    // Animating past the manager leaves both in its list, 5 ms short of their end. The update then
    // finishes them and gives the middle one 90 ms, which is frame 1; skipping it would leave
    // frame 0 and advancing it twice would give 2.
    first.Animate(1075.0f);
    last.Animate(1075.0f);
    g_smallExplosionManager.Update(90.0f);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);
    EXPECT_TRUE(middle.IsVisible());
    EXPECT_EQ(middle.GetCurrentFrame(), 1);
}

TEST_F(SmallExplosionTest, DrawnCentredOnItsPoint) {
    ExpectDrawnCentred("SmallExplosion1", 64, 320.0f, 240.0f, [](float x, float y) {
        g_smallExplosionManager.Add(x, y);
        g_smallExplosionManager.Draw();
    });
}

}  // namespace
