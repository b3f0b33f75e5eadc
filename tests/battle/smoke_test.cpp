/*
 * Follows smoke puffs through g_smokeManager: they billow and rise, change to a dissolving second
 * phase and then leave the list. Time normally enters through the manager's Update, and one test
 * drives puffs directly so that two finish before the manager sees them.
 */
#include "battle/managers.h"
#include "battle/smoke.h"
#include "sprite/sprite.h"
#include "tests/battle/battlefield_test.h"

namespace {

using SmokeTest = BattlefieldTest;

// The index-th living puff, oldest first.
CSmoke& Puff(int32_t index) {
    CSmoke* puff = g_smokeManager.GetActive(index);
    EXPECT_NE(puff, nullptr);
    // The fallback keeps a failed lookup from dereferencing null, as the EXPECT lets the function
    // go on.
    return puff != nullptr ? *puff : g_smokeManager.GetPuff(0);
}

TEST_F(SmokeTest, BillowsRisingUntilPast1500MsThenDissolvesFromWhereItRose) {
    g_smokeManager.Add(100.0f, 300.0f);
    CSmoke& puff = Puff(0);
    // The first phase rises 0.01 px per ms: 1500 ms take it from 300 to 285.
    g_smokeManager.Update(1500.0f);
    EXPECT_EQ(puff.GetPhase(), CSmoke::kBillowing);  // exactly 1500 is not past it
    EXPECT_FLOAT_EQ(puff.GetFirstPhase().GetY(), 285.0f);

    // The update that changes the phase gives the second one no time, so its 100 ms add neither
    // height nor animation.
    g_smokeManager.Update(100.0f);
    EXPECT_EQ(puff.GetPhase(), CSmoke::kDissolving);
    EXPECT_FLOAT_EQ(puff.GetSecondPhase().GetX(), 100.0f);
    EXPECT_FLOAT_EQ(puff.GetSecondPhase().GetY(), 285.0f);  // where the first phase had risen to

    g_smokeManager.Update(100.0f);
    EXPECT_FLOAT_EQ(puff.GetSecondPhase().GetY(), 283.0f);  // 0.02 px per ms upwards

    int32_t updates = 0;
    while (puff.GetPhase() == CSmoke::kDissolving && updates < 100) {
        g_smokeManager.Update(10.0f);
        ++updates;
    }
    EXPECT_EQ(updates, 25);  // seven frames of 50 ms, 100 of them already gone
    // A puff stays in the list during the update that finishes it; the next update removes it.
    EXPECT_EQ(g_smokeManager.GetCount(), 1);
    g_smokeManager.Update(10.0f);
    EXPECT_EQ(g_smokeManager.GetCount(), 0);
}

TEST_F(SmokeTest, FullPoolIgnoresAddsUntilCleared) {
    for (int32_t i = 0; i < CSmokeManager::kPoolSize; ++i) {
        g_smokeManager.Add(static_cast<float>(i % 640), 100.0f);
    }
    EXPECT_EQ(g_smokeManager.GetCount(), 1000);
    g_smokeManager.Add(5.0f, 5.0f);
    EXPECT_EQ(g_smokeManager.GetCount(), 1000);

    g_smokeManager.Clear();
    EXPECT_EQ(g_smokeManager.GetCount(), 0);
    g_smokeManager.Draw();
    EXPECT_EQ(CountLit(0, 0, 640, 480), 0);
    // Filling the whole pool again shows that Clear gave back every puff.
    for (int32_t i = 0; i < CSmokeManager::kPoolSize; ++i) {
        g_smokeManager.Add(50.0f, 50.0f);
    }
    EXPECT_EQ(g_smokeManager.GetCount(), 1000);
}

TEST_F(SmokeTest, SeveralEndingTogetherLeaveTheOthersUpdatedOnce) {
    for (int32_t i = 0; i < 3; ++i) {
        g_smokeManager.Add(100.0f * (i + 1), 100.0f);
    }
    for (CSmoke* puff : {&Puff(0), &Puff(2)}) {
        // 1600 ms starts the dissolving and 400 exceeds its 350, so two calls are needed to finish
        // a puff.
        puff->Update(1600.0f);
        puff->Update(400.0f);
        ASSERT_EQ(puff->GetPhase(), CSmoke::kFinished);
    }
    g_smokeManager.Update(10.0f);
    EXPECT_EQ(g_smokeManager.GetCount(), 1);
    // Exactly 10 ms: the removal on either side neither skipped it nor updated it twice.
    EXPECT_FLOAT_EQ(Puff(0).GetElapsed(), 10.0f);  // the middle one, now first
}

TEST_F(SmokeTest, DrawnCentredOnItsPoint) {
    ExpectDrawnCentred("Smoke1", 32, 200.0f, 200.0f, [](float x, float y) {
        g_smokeManager.Add(x, y);
        g_smokeManager.Draw();
    });
}

}  // namespace
