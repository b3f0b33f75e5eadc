/*
 * Drives an attack in fixed time steps and checks its level numbers, wave timing, limit in flight,
 * scoring, plane and ending. Tests that predict random results take the numbers from Draws, then
 * seed the generator again with the same value, so they depend on the order in which the attack
 * draws. Most tests step the attack alone and report missile ends by hand through OnMissileEnd;
 * the last one also updates the managers and plays a whole level.
 */
#include <vector>

#include "battle/attack.h"
#include "battle/managers.h"
#include "common/random.h"
#include "tests/battle/battlefield_test.h"

namespace {

class AttackTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        ASSERT_EQ(m_attack.Load(g_device), 1);
        m_attack.SetLevel(1);
    }

    void TearDown() override {
        m_attack.Release();
        BattlefieldTest::TearDown();
    }

    // Calls Update(10) until the condition holds (at most `limit` calls); returns the calls made.
    template <typename Condition>
    int32_t UpdateUntil(Condition condition, int32_t limit = 20000) {
        int32_t calls = 0;
        // The condition is tested before each update, so 0 is returned if it already holds. The
        // limit stops a condition that never comes true from hanging the test.
        while (!condition() && calls < limit) {
            m_attack.Update(10.0f);
            ++calls;
        }
        return calls;
    }

    // The next `count` draws of the generator after `skip` draws from `seed`.
    static std::vector<int32_t> Draws(uint32_t seed, int32_t skip, int32_t count) {
        // This reseeds the shared generator and leaves it advanced, so a caller has to seed again
        // before running the attack.
        csg::srand(seed);
        for (int32_t i = 0; i < skip; ++i) {
            csg::rand();
        }
        std::vector<int32_t> draws;
        for (int32_t i = 0; i < count; ++i) {
            draws.push_back(csg::rand());
        }
        return draws;
    }

    CAttack m_attack;
};

TEST(AttackTargets, SitInsideTheGunBasesAndTheCities) {
    // The outer two lie 16 pixels from either edge of a 640-wide screen, the other five 100 apart
    // from 116. The order matters, since other tests index this table with a draw modulo 7.
    const int32_t expected[kAttackTargetCount] = {16, 624, 116, 216, 316, 416, 516};
    for (int32_t i = 0; i < kAttackTargetCount; ++i) {
        EXPECT_EQ(g_attackTargetX[i], expected[i]) << i;
    }
}

TEST_F(AttackTest, LevelSetsSpeedTotalWaveSizeAndPlaneLoad) {
    struct Case {
        int32_t level;
        float speed;
        int32_t total, perWave, planeLoad;
    };
    // The rows follow simple rules: speed is 0.02 plus level / 180, at most 0.15; total is 9 + 3 *
    // level; a wave is 2 + level / 2, at most 6; the plane load is level / 3, at most 4, with
    // integer division. Level 23 gives 0.1477778, just under the speed limit, and level 24 is the
    // first held at 0.15.
    const Case cases[] = {
        {1, 0.0255556f, 12, 2, 0},  {2, 0.0311111f, 15, 3, 0}, {3, 0.0366667f, 18, 3, 1}, {4, 0.0422222f, 21, 4, 1},
        {6, 0.0533333f, 27, 5, 2},  {8, 0.0644444f, 33, 6, 2}, {9, 0.07f, 36, 6, 3},      {12, 0.0866667f, 45, 6, 4},
        {23, 0.1477778f, 78, 6, 4}, {24, 0.15f, 81, 6, 4},     {40, 0.15f, 129, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        m_attack.SetLevel(c.level);
        EXPECT_EQ(m_attack.GetLevel(), c.level);
        EXPECT_NEAR(m_attack.GetSpeed(), c.speed, 1e-6);
        EXPECT_EQ(m_attack.GetTotal(), c.total);
        EXPECT_EQ(m_attack.GetPerWave(), c.perWave);
        EXPECT_EQ(m_attack.GetPlaneLoad(), c.planeLoad);
        EXPECT_EQ(m_attack.GetMostInFlight(), 8);
    }
}

TEST_F(AttackTest, RestartAndNextLevelBeginTheLevelAfresh) {
    // Something has to be launched first, or the zero counts after the restart would prove
    // nothing.
    UpdateUntil([&] { return m_attack.GetLaunched() > 0; });
    m_attack.RestartLevel();
    EXPECT_EQ(m_attack.GetLevel(), 1);
    EXPECT_EQ(m_attack.GetLaunched(), 0);
    EXPECT_EQ(m_attack.GetInFlight(), 0);
    // Starting 2000 ms into the 3000 ms interval is what brings the first wave after 1000 ms.
    EXPECT_FLOAT_EQ(m_attack.GetWaveTimer(), 2000.0f);
    EXPECT_FALSE(m_attack.GetPlane().IsVisible());
    EXPECT_FLOAT_EQ(m_attack.GetPlane().GetX(), 640.0f);
    m_attack.NextLevel();
    EXPECT_EQ(m_attack.GetLevel(), 2);
    m_attack.Reset();
    EXPECT_EQ(m_attack.GetLevel(), 1);
}

TEST_F(AttackTest, FirstWaveComesAfter1000MsThenEvery3000Ms) {
    const std::vector<int32_t> draws = Draws(77, 0, 4);
    csg::srand(77);
    // These 100 updates take the timer from 2000 to exactly 3000. A wave needs more than 3000, so
    // it comes with the next update.
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(m_attack.Update(10.0f), 1);
    }
    EXPECT_EQ(m_attack.GetLaunched(), 0);
    m_attack.Update(10.0f);  // 1010 ms
    EXPECT_EQ(m_attack.GetLaunched(), 2);
    EXPECT_EQ(m_attack.GetInFlight(), 2);
    EXPECT_EQ(g_missileManager.GetCount(), 2);

    // Each missile draws its target, then its start on the top edge.
    for (int32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const CMissile* missile = g_missileManager.GetInFlight(m);
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->GetTargetX(), g_attackTargetX[draws[2 * m] % 7]);
        EXPECT_EQ(missile->GetTargetY(), 480);
        EXPECT_FLOAT_EQ(missile->GetX(), static_cast<float>(draws[2 * m + 1] % 640));
        EXPECT_FLOAT_EQ(missile->GetY(), 0.0f);
        EXPECT_EQ(missile->IsHittable(), 1);
        EXPECT_EQ(missile->Explodes(), 1);
        EXPECT_FLOAT_EQ(missile->GetSpeed(), m_attack.GetSpeed());
    }

    // The timer restarted at 0 with the wave, so 300 updates again reach exactly 3000 without
    // launching.
    for (int32_t i = 0; i < 300; ++i) {
        m_attack.Update(10.0f);
    }
    EXPECT_EQ(m_attack.GetLaunched(), 2);
    m_attack.Update(10.0f);
    EXPECT_EQ(m_attack.GetLaunched(), 4);
}

TEST_F(AttackTest, NoWaveWhileEightAreInFlightAndTheNextTryIsAWholeIntervalLater) {
    m_attack.SetLevel(2);  // waves of 3, no plane
    UpdateUntil([&] { return m_attack.GetLaunched() == 8; });
    EXPECT_EQ(m_attack.GetInFlight(), 8);  // 3 + 3 + 2
    // The launch left the timer at 0, which would end the wait below at once; this update moves it
    // to 10. 300 more reach 3010, where the timer resets although nothing could be launched.
    m_attack.Update(10.0f);
    const int32_t calls = UpdateUntil([&] { return m_attack.GetWaveTimer() == 0.0f; }, 400);
    EXPECT_EQ(calls, 300);
    EXPECT_EQ(m_attack.GetLaunched(), 8);

    CAttack::OnMissileEnd(&m_attack, 0);
    // One place is free, but the timer has just been reset, so the launch takes 301 updates; only
    // one missile of the wave of 3 fits.
    EXPECT_EQ(UpdateUntil([&] { return m_attack.GetLaunched() == 9; }, 400), 301);
}

TEST_F(AttackTest, MissileEndsLowerTheCountAndOnlyHitsScore) {
    struct Case {
        int32_t hit;
        int32_t points;
    };
    const Case cases[] = {{0, 0}, {1, 100}};
    // Playing as player 1 shows that points go to the current player, while player 0 stays at 0.
    g_currentPlayer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        m_attack.SetLevel(1);
        UpdateUntil([&] { return m_attack.GetLaunched() > 0; });
        const int32_t before = g_playerScore[1];
        CAttack::OnMissileEnd(&m_attack, c.hit);
        // A level 1 wave has two missiles, so one end leaves one, hit or not.
        EXPECT_EQ(m_attack.GetInFlight(), 1);
        EXPECT_EQ(g_playerScore[1] - before, c.points);
        EXPECT_EQ(g_playerScore[0], 0);
        // OnMissileEnd was called directly, so the launched missiles are removed here before the
        // next case.
        g_missileManager.Clear();
    }
}

TEST_F(AttackTest, PlaneWaitsForTheAllowanceAndReleasesOncePerPass) {
    constexpr uint32_t kSeed = 12345;
    // Waves of 6 and then 2 take 16 draws before the plane's height and release x.
    const std::vector<int32_t> draws = Draws(kSeed, 16, 4);
    const int32_t planeY = draws[0] % 200;
    const int32_t releaseX = draws[1] % 640;
    // The plane flies left and goes on past its release x; a value too near 0 would leave no room
    // for the steps below.
    ASSERT_GT(releaseX, 3);
    csg::srand(kSeed);
    m_attack.SetLevel(12);

    UpdateUntil([&] { return m_attack.GetPlane().IsVisible() != 0; });
    EXPECT_EQ(m_attack.GetLaunched(), 8);
    EXPECT_FLOAT_EQ(m_attack.GetPlane().GetX(), 704.0f);
    EXPECT_FLOAT_EQ(m_attack.GetPlane().GetY(), static_cast<float>(planeY));
    EXPECT_EQ(m_attack.GetReleaseX(), releaseX);

    // Past its release x with nothing allowed, it keeps trying.
    UpdateUntil([&] { return m_attack.GetPlane().GetX() < static_cast<float>(releaseX); });
    m_attack.Update(10.0f);
    EXPECT_EQ(m_attack.GetLaunched(), 8);
    EXPECT_EQ(m_attack.GetReleaseX(), releaseX);

    // Two missiles down: the plane releases two of its four, from where it is.
    CAttack::OnMissileEnd(&m_attack, 0);
    CAttack::OnMissileEnd(&m_attack, 0);
    // Two more updates follow, 20 ms in all. A wave falling due within them would mix its missiles
    // with the plane's in the counts.
    ASSERT_LE(m_attack.GetWaveTimer() + 20.0f, 3000.0f);
    m_attack.Update(10.0f);
    const float px = m_attack.GetPlane().GetX();
    ASSERT_GT(px, 0.0f);
    EXPECT_EQ(m_attack.GetLaunched(), 10);
    EXPECT_EQ(m_attack.GetInFlight(), 8);
    for (int32_t m = 0; m < 2; ++m) {
        // The first eight are still in the manager, because the direct OnMissileEnd calls lowered
        // the attack's count alone; the plane's missiles therefore start at index 8.
        const CMissile* missile = g_missileManager.GetInFlight(8 + m);
        ASSERT_NE(missile, nullptr);
        // A plane's missile takes one draw, for its target, because its start is the plane's own
        // position.
        EXPECT_EQ(missile->GetTargetX(), g_attackTargetX[draws[2 + m] % 7]);
        // The start x is cut to whole pixels: a plane at 300.7 releases at 300.
        EXPECT_FLOAT_EQ(missile->GetX(), static_cast<float>(static_cast<int32_t>(px)));
        EXPECT_FLOAT_EQ(missile->GetY(), static_cast<float>(planeY));
    }

    // Room again, but the plane has released on this pass.
    CAttack::OnMissileEnd(&m_attack, 0);
    CAttack::OnMissileEnd(&m_attack, 0);
    m_attack.Update(10.0f);
    EXPECT_EQ(m_attack.GetLaunched(), 10);
    EXPECT_TRUE(m_attack.GetPlane().IsVisible());
}

TEST_F(AttackTest, PlaneShotDownScores200WithoutBlast) {
    m_attack.SetLevel(3);
    UpdateUntil([&] { return m_attack.GetPlane().IsVisible() != 0; });
    g_explosionManager.AddBlast(m_attack.GetPlane().GetX() - 30.0f, m_attack.GetPlane().GetY());
    m_attack.Update(10.0f);  // the plane's radius of 32 and the blast's 5 overlap
    EXPECT_FALSE(m_attack.GetPlane().IsVisible());
    EXPECT_EQ(g_playerScore[0], 200);
    // The single blast is the one added above, so the plane left only a small explosion.
    EXPECT_EQ(g_explosionManager.GetCount(), 1);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);

    // The next plane comes more than 5000 ms after this one left.
    EXPECT_EQ(UpdateUntil([&] { return m_attack.GetPlane().IsVisible() != 0; }), 501);
}

TEST_F(AttackTest, WholeLevelEndsWithBlastsBurningThenOver) {
    const float ms = 20.0f;
    std::vector<int32_t> results;
    for (int32_t frame = 0; frame < 20000; ++frame) {
        // The managers run before the attack, so missiles that end in this frame are already
        // counted when its Update decides the result.
        g_explosionManager.Update(ms);
        g_smallExplosionManager.Update(ms);
        g_smokeManager.Update(ms);
        g_missileManager.Update(ms);
        const int32_t result = m_attack.Update(ms);
        // Only changes are recorded, so the list shows the order of the phases and would also
        // reveal a step back to an earlier one.
        if (results.empty() || results.back() != result) {
            results.push_back(result);
        }
        if (result == CAttack::kOver) {
            break;
        }
    }
    // 1002 is kOver, where the loop stops; 1001 is the phase between the last missile and the last
    // blast.
    EXPECT_EQ(results, (std::vector<int32_t>{1, 1001, 1002}));
    EXPECT_EQ(m_attack.GetLaunched(), 12);
    EXPECT_EQ(m_attack.GetInFlight(), 0);
    EXPECT_EQ(g_missileManager.GetCount(), 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
}

}  // namespace
