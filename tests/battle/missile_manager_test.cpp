/*
 * Runs whole flights through g_missileManager: launches take missiles from a fixed pool, updates
 * move them and retire finished ones, and the endings are checked by their reports and by the
 * blasts left in the explosion managers. RecordEnd writes those reports into g_ends, which the
 * fixture empties before each test, so the list shows one test's endings in order. A callback is
 * attached after its launch and lasts for that flight alone.
 */
#include <vector>

#include "battle/managers.h"
#include "tests/battle/battlefield_test.h"

namespace {

// Records the order in which flights end.
std::vector<int32_t> g_ends;

// The context is a number carried in the pointer's bits, so it is cast back through intptr_t and
// never dereferenced. A null context would record 0.
void RecordEnd(void* context, int32_t hit) {
    g_ends.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(context)));
}

// LaunchLong covers about 707 px at 0.01 px per ms, some 70,700 ms, so a few 10 ms updates cannot
// end it. LaunchShort starts on its own target, so its flight time is zero.
class MissileManagerTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        g_ends.clear();
    }

    // A missile that stays in the air for a long while.
    static CMissile* LaunchLong() { return g_missileManager.Launch(10.0f, 10.0f, 600.0f, 400.0f, 0, 0.01f, 0); }
    // A missile whose flight ends at its first update with time.
    static CMissile* LaunchShort(float x) { return g_missileManager.Launch(x, 50.0f, x, 50.0f, 0, 0.5f, 1); }
};

TEST_F(MissileManagerTest, The201stLaunchFindsNoMissileAndTheRetiredOneIsReusedNext) {
    CMissile* first = LaunchShort(100.0f);
    first->SetEndCallback(&RecordEnd, reinterpret_cast<void*>(intptr_t{1}));
    // Starts at 1 because the short flight above already holds one of the 200 missiles.
    for (int32_t i = 1; i < CMissileManager::kPoolSize; ++i) {
        ASSERT_NE(LaunchLong(), nullptr) << "launch " << i + 1;
    }
    EXPECT_EQ(g_missileManager.GetCount(), 200);
    // A full pool answers with null and leaves the count alone, so a caller has to check the
    // result before attaching a callback.
    EXPECT_EQ(LaunchLong(), nullptr);
    EXPECT_EQ(g_missileManager.GetCount(), 200);

    g_missileManager.Update(10.0f);
    EXPECT_EQ(g_ends, std::vector<int32_t>{1});
    EXPECT_EQ(g_missileManager.GetCount(), 199);

    // The other 199 are still flying, so the missile just retired is the one free object and must
    // come back at the same address.
    CMissile* again = LaunchShort(200.0f);
    EXPECT_EQ(again, first);
    g_missileManager.Update(10.0f);  // no callback is left over from the last flight
    EXPECT_EQ(g_ends, std::vector<int32_t>{1});
    EXPECT_EQ(g_missileManager.GetCount(), 199);
}

TEST_F(MissileManagerTest, OneFlightIsRetiredPerFrameAndYoungerMissilesWait) {
    CMissile* older = LaunchShort(100.0f);
    CMissile* younger = LaunchShort(200.0f);
    older->SetEndCallback(&RecordEnd, reinterpret_cast<void*>(intptr_t{1}));
    younger->SetEndCallback(&RecordEnd, reinterpret_cast<void*>(intptr_t{2}));

    g_missileManager.Update(10.0f);
    EXPECT_EQ(g_ends, std::vector<int32_t>{1});
    EXPECT_EQ(g_missileManager.GetCount(), 1);
    // The update stops once it has retired the older flight. The younger one therefore keeps its
    // whole flight for the next call.
    EXPECT_FLOAT_EQ(younger->GetElapsed(), 0.0f);  // not advanced in that frame
    EXPECT_EQ(g_explosionManager.GetCount(), 1);

    g_missileManager.Update(10.0f);
    EXPECT_EQ(g_ends, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(g_missileManager.GetCount(), 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 2);
}

TEST_F(MissileManagerTest, LaunchTruncatesTheCoordinatesAndPassesTheFlags) {
    // Truncation goes towards zero, so -0.7 becomes 0 where rounding down would give -1.
    CMissile* missile = g_missileManager.Launch(10.9f, -0.7f, 300.99f, 480.5f, 1, 0.25f, 1);
    ASSERT_NE(missile, nullptr);
    EXPECT_FLOAT_EQ(missile->GetX(), 10.0f);
    EXPECT_FLOAT_EQ(missile->GetY(), 0.0f);
    EXPECT_EQ(missile->GetTargetX(), 300);
    EXPECT_EQ(missile->GetTargetY(), 480);
    EXPECT_EQ(missile->IsHittable(), 1);
    EXPECT_EQ(missile->Explodes(), 1);
    EXPECT_FLOAT_EQ(missile->GetSpeed(), 0.25f);
    EXPECT_TRUE(missile->IsVisible());
}

TEST_F(MissileManagerTest, ClearRetiresEverythingWithoutCallbacksOrBlasts) {
    for (int32_t i = 0; i < 3; ++i) {
        LaunchLong()->SetEndCallback(&RecordEnd, nullptr);
    }
    CMissile* shortFlight = LaunchShort(300.0f);
    shortFlight->SetEndCallback(&RecordEnd, nullptr);

    g_missileManager.Clear();
    EXPECT_EQ(g_missileManager.GetCount(), 0);
    EXPECT_EQ(g_missileManager.GetFreeCount(), CMissileManager::kPoolSize);
    EXPECT_FALSE(shortFlight->IsVisible());
    EXPECT_EQ(g_missileManager.GetInFlight(0), nullptr);

    // A missile still in flight would end here and record a 0 or leave a blast.
    g_missileManager.Update(10.0f);
    EXPECT_TRUE(g_ends.empty());
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 0);
}

TEST_F(MissileManagerTest, SetSpeedAllReaimsEveryMissileInFlight) {
    CMissile* a = LaunchLong();
    CMissile* b = g_missileManager.Launch(600.0f, 0.0f, 100.0f, 480.0f, 1, 0.05f, 1);
    // After 50 ms both missiles have left their starts, by 0.5 px and 2.5 px, so the zero elapsed
    // time below can only come from SetSpeedAll.
    for (int32_t i = 0; i < 5; ++i) {
        g_missileManager.Update(10.0f);
    }
    g_missileManager.SetSpeedAll(1.0f);
    for (CMissile* missile : {a, b}) {
        EXPECT_FLOAT_EQ(missile->GetSpeed(), 1.0f);
        EXPECT_FLOAT_EQ(missile->GetElapsed(), 0.0f);
        EXPECT_TRUE(missile->IsVisible());
    }
    EXPECT_EQ(g_missileManager.GetInFlight(0), a);
    EXPECT_EQ(g_missileManager.GetInFlight(1), b);
    EXPECT_EQ(g_missileManager.GetCount(), 2);
}

TEST_F(MissileManagerTest, DrawShowsEveryMissileInFlight) {
    g_missileManager.Launch(100.0f, 100.0f, 100.0f, 400.0f, 0, 0.5f, 0);
    g_missileManager.Launch(400.0f, 100.0f, 400.0f, 400.0f, 0, 0.5f, 0);
    // No time passes, so both are drawn at their starts: 100 - 16 = 84 up to 116.
    g_missileManager.Update(0.0f);
    g_missileManager.Draw();
    // Each 32 x 32 picture is centred on its missile.
    EXPECT_GT(CountLit(84, 84, 116, 116), 0);
    EXPECT_GT(CountLit(384, 84, 416, 116), 0);
    EXPECT_EQ(CountLit(0, 0, 640, 84), 0);
    EXPECT_EQ(CountLit(0, 116, 640, 480), 0);
}

}  // namespace
