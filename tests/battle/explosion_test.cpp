/*
 * Checks the life of a blast and the pool that holds it. AddBlast takes an idle blast, starts the
 * sound and lists it last; the manager's Update grows it by 0.08 per ms until it passes 100,
 * shrinks it at the same rate and drops it one update after it has reached zero. HitTest and Draw
 * work on the listed blasts, so the tests drive time with hand-picked steps and then look at size,
 * phase, count and pixels.
 */
#include "battle/explosion.h"
#include "battle/managers.h"
#include "ddi/ddi_test.h"
#include "tests/battle/battlefield_test.h"

namespace {

using ExplosionTest = BattlefieldTest;

// The index-th running blast, oldest first.
CExplosion& Blast(int32_t index) {
    CExplosion* blast = g_explosionManager.GetActive(index);
    // ASSERT_NE needs a function returning void, so a missing blast is recorded as a failure and
    // the pool's first blast is handed back to have something to refer to.
    EXPECT_NE(blast, nullptr);
    return blast != nullptr ? *blast : g_explosionManager.GetBlast(0);
}

TEST_F(ExplosionTest, NothingRunningHitsNothing) {
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
    // A radius of 1000 would reach a blast anywhere on the screen.
    EXPECT_EQ(g_explosionManager.HitTest(320.0f, 240.0f, 1000.0f), 0);
}

TEST_F(ExplosionTest, BlastGrowsPast100ThenShrinksAndEndsOneUpdateAfterReachingZero) {
    g_explosionManager.AddBlast(320.0f, 200.0f);
    CExplosion& blast = Blast(0);
    EXPECT_FLOAT_EQ(blast.GetSize(), 10.0f);
    EXPECT_EQ(blast.GetPhase(), CExplosion::kGrowing);

    int32_t update = 0;
    // The cap of 1000 updates ends the loop if the phase never changes. After 112 steps the size
    // is 99.6 and still growing, so one more is needed.
    while (blast.GetPhase() == CExplosion::kGrowing && update < 1000) {
        g_explosionManager.Update(10.0f);
        ++update;
    }
    EXPECT_EQ(update, 113);  // 10 + 113 x 0.8 = 100.4
    EXPECT_NEAR(blast.GetSize(), 100.4f, 1e-3);
    while (blast.GetPhase() == CExplosion::kShrinking && update < 1000) {
        g_explosionManager.Update(10.0f);
        ++update;
    }
    // 100.4 / 0.8 = 125.5, so the 126th shrinking step is the one that goes below zero.
    EXPECT_EQ(update, 113 + 126);
    EXPECT_LE(blast.GetSize(), 0.0f);
    // Finished but still listed: counted and tested until the next update.
    EXPECT_EQ(g_explosionManager.GetCount(), 1);
    EXPECT_EQ(g_explosionManager.HitTest(320.0f, 200.0f, 1.0f), 1);
    g_explosionManager.Update(10.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
    EXPECT_EQ(g_explosionManager.HitTest(320.0f, 200.0f, 1.0f), 0);
}

TEST_F(ExplosionTest, LongStepCarriesTheSizePastTheMaximum) {
    g_explosionManager.AddBlast(320.0f, 200.0f);
    CExplosion& blast = Blast(0);
    g_explosionManager.Update(2000.0f);
    // 10 + 2000 x 0.08 = 170: the size is not cut back to 100 when a step overshoots.
    EXPECT_FLOAT_EQ(blast.GetSize(), 170.0f);
    EXPECT_EQ(blast.GetPhase(), CExplosion::kShrinking);
    g_explosionManager.Update(10.0f);
    EXPECT_FLOAT_EQ(blast.GetSize(), 169.2f);
}

TEST_F(ExplosionTest, HitTestCountsTouchingEdges) {
    g_explosionManager.AddBlast(200.0f, 200.0f);  // 10 across
    struct Case {
        float x, y, radius;
        int32_t hit;
    };
    // The diagonal cases are 12 across and 16 down, which makes 20 = 5 + 15: radius 15 just
    // touches and 14.9 falls short.
    const Case cases[] = {
        {221.0f, 200.0f, 16.0f, 1},  // edge to edge: 21 = 5 + 16
        {222.0f, 200.0f, 16.0f, 0}, {200.0f, 179.0f, 16.0f, 1}, {212.0f, 216.0f, 15.0f, 1},  // 20 away diagonally
        {212.0f, 216.0f, 14.9f, 0}, {200.0f, 200.0f, 0.0f, 1},                               // inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_explosionManager.HitTest(c.x, c.y, c.radius), c.hit) << c.x << ", " << c.y << " r " << c.radius;
    }
}

TEST_F(ExplosionTest, FullPoolIgnoresFurtherBlastsAndReusesTheOneFinishedLast) {
    const HSDISOUND sound = g_explosionManager.GetSound();
    ASSERT_NE(sound, 0u);
    g_explosionManager.AddBlast(100.0f, 100.0f);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
    CExplosion& oldest = Blast(0);
    // Done before the others are added, so that this blast is a phase ahead and finishes alone.
    g_explosionManager.Update(2000.0f);  // 170, shrinking
    for (int32_t i = 1; i < CExplosionManager::kPoolSize; ++i) {
        g_explosionManager.AddBlast(100.0f + i, 100.0f);
    }
    EXPECT_EQ(g_explosionManager.GetCount(), 128);

    // With the pool's own sounds silenced, a count of 0 below shows that a refused blast makes no
    // sound either.
    SDI_Stop(sound);
    g_explosionManager.AddBlast(500.0f, 400.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 128);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 0);
    EXPECT_EQ(g_explosionManager.HitTest(500.0f, 400.0f, 0.0f), 0);

    g_explosionManager.Update(2200.0f);  // the oldest falls below 0, the others grow past 100
    // The step before took the oldest to 170 - 176 = -6 but left it listed; this one retires it.
    g_explosionManager.Update(1.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 127);
    // Read while the blast is idle, to compare once it has been taken again.
    const int32_t frame = oldest.GetCurrentFrame();

    g_explosionManager.AddBlast(500.0f, 400.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 128);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
    EXPECT_EQ(g_explosionManager.GetActive(127), &oldest);
    EXPECT_EQ(oldest.GetPhase(), CExplosion::kGrowing);
    EXPECT_FLOAT_EQ(oldest.GetSize(), 10.0f);
    EXPECT_FLOAT_EQ(oldest.GetX(), 500.0f);
    EXPECT_EQ(oldest.GetCurrentFrame(), frame);  // the frame cycle goes on where it stood
}

TEST_F(ExplosionTest, BlastsFinishingTogetherLeaveTheOthersAdvancedOnce) {
    for (int32_t i = 0; i < 3; ++i) {
        g_explosionManager.AddBlast(100.0f * (i + 1), 100.0f);
    }
    // The first and the last of the list are taken to their finished phase directly.
    for (CExplosion* blast : {&Blast(0), &Blast(2)}) {
        // Updating the blasts themselves, past the manager, finishes them (10, 170, -6) while they
        // stay listed and the middle one stays at 10.
        blast->Update(2000.0f);
        blast->Update(2200.0f);
        ASSERT_EQ(blast->GetPhase(), CExplosion::kFinished);
    }
    g_explosionManager.Update(10.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 1);
    // 10.8 is exactly one step of 10 ms: 10 would mean that the removal of its neighbour skipped
    // it, 11.6 that it was advanced twice.
    EXPECT_FLOAT_EQ(Blast(0).GetSize(), 10.8f);  // the middle one, now first
    EXPECT_EQ(g_explosionManager.HitTest(200.0f, 100.0f, 0.0f), 1);
    EXPECT_EQ(g_explosionManager.HitTest(100.0f, 100.0f, 0.0f), 0);
}

TEST_F(ExplosionTest, DrawnScaledToTheSizeOfThePreviousUpdate) {
    g_explosionManager.AddBlast(320.0f, 240.0f);
    g_explosionManager.Update(1000.0f);  // size 90, drawn at 10
    g_explosionManager.Draw();
    EXPECT_GT(CountLit(315, 235, 325, 245), 0);
    // Equal counts mean that no pixel is lit outside the 10 x 10 box around the centre.
    EXPECT_EQ(CountLit(0, 0, 640, 480), CountLit(315, 235, 325, 245));

    ClearBackBuffer();
    // No time passes, so the size stays at 90, but the scale used for drawing catches up with it.
    g_explosionManager.Update(0.0f);  // drawn at 90
    g_explosionManager.Draw();
    EXPECT_GT(CountLit(275, 195, 365, 285), 30 * 30);
    EXPECT_EQ(CountLit(0, 0, 640, 480), CountLit(275, 195, 365, 285));
}

}  // namespace
