/*
 * Checks the two gun bases: firing, stock, smashing and what they show. Fire takes a missile from
 * the shared missile manager and is refused while the base's previous shot is in flight, when the
 * stock is empty, when the manager has no missile to give or when the base is smashed. Landing
 * missiles leave blasts in the shared explosion manager, and a base's Update tests itself against
 * those blasts. The tests therefore step missiles, blasts and bases separately, to choose which of
 * them moves.
 */
#include "battle/gun_base.h"
#include "battle/managers.h"
#include "sprite/bitmap_font.h"
#include "sprite/text_sprite.h"
#include "tests/battle/battlefield_test.h"

namespace {

// Both gun bases set up and placed as the game does it.
class GunBaseTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        // Base 0 stands at the left edge of the screen, although its picture is named
        // RightGunBase.
        const char* pictures[2] = {"RightGunBase", "LeftGunBase"};
        for (int32_t i = 0; i < 2; ++i) {
            m_bases[i].Init(g_device, &g_font);
            m_bases[i].Load(pictures[i]);
        }
        m_bases[0].SetPosition(0.0f, 466.0f - static_cast<float>(m_bases[0].GetHeight()));
        m_bases[1].SetPosition(static_cast<float>(g_screenWidth) - static_cast<float>(m_bases[1].GetWidth()),
                               466.0f - static_cast<float>(m_bases[1].GetHeight()));
    }

    void TearDown() override {
        m_bases[0].Release();
        m_bases[1].Release();
        BattlefieldTest::TearDown();
    }

    int32_t FireLeft(float x, float y) { return m_bases[0].Fire(24.0f, 456.0f, x, y, 0.5f); }

    // Runs the missiles until none is in flight.
    static void LandEverything() {
        // Missiles alone are updated, so the blasts they leave stay at their starting size and in
        // their place. The limit ends the loop if a missile never lands.
        for (int32_t i = 0; i < 10000 && g_missileManager.GetCount() > 0; ++i) {
            g_missileManager.Update(10.0f);
        }
    }

    CGunBase m_bases[2];
};

TEST_F(GunBaseTest, FiresOneCounterMissileAtATime) {
    // 466 - 401 = 65, the height of the base's picture.
    EXPECT_FLOAT_EQ(m_bases[0].GetY(), 401.0f);
    EXPECT_FLOAT_EQ(m_bases[1].GetX(), 592.0f);

    ASSERT_EQ(FireLeft(300.0f, 200.0f), 1);
    EXPECT_EQ(m_bases[0].GetAmmo(), 24);
    CMissile* shot = g_missileManager.GetInFlight(0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->IsHittable(), 0);
    EXPECT_EQ(shot->Explodes(), 1);
    EXPECT_FLOAT_EQ(shot->GetSpeed(), 0.5f);
    EXPECT_EQ(shot->GetTargetX(), 300);

    // Refused because the first shot is still flying; the stock and the missile count must not
    // change.
    EXPECT_EQ(FireLeft(100.0f, 100.0f), 0);
    EXPECT_EQ(m_bases[0].GetAmmo(), 24);
    EXPECT_EQ(g_missileManager.GetCount(), 1);
    EXPECT_EQ(m_bases[1].Fire(616.0f, 456.0f, 300.0f, 100.0f, 0.5f), 1);  // the other base is independent

    LandEverything();
    EXPECT_EQ(m_bases[0].IsShotInFlight(), 0);
    EXPECT_EQ(FireLeft(100.0f, 100.0f), 1);
    EXPECT_EQ(m_bases[0].GetAmmo(), 23);
}

TEST_F(GunBaseTest, LastMissileOfTheStockCanBeFiredOnce) {
    for (int32_t shot = 0; shot < CGunBase::kFullStock; ++shot) {
        // Straight up from the launch point, one pixel lower each time. Each shot has to land
        // before the next, or Fire would refuse it for that reason and not for the stock.
        ASSERT_EQ(FireLeft(24.0f, 200.0f + shot), 1) << "shot " << shot + 1;
        LandEverything();
    }
    EXPECT_EQ(m_bases[0].GetAmmo(), 0);
    EXPECT_EQ(FireLeft(300.0f, 200.0f), 0);
    EXPECT_EQ(g_missileManager.GetCount(), 0);
}

TEST_F(GunBaseTest, AimingAtTheLaunchPointBurstsAtTheFirstUpdate) {
    // The target equals the launch point, so the path has length zero.
    ASSERT_EQ(FireLeft(24.0f, 456.0f), 1);
    g_missileManager.Update(10.0f);
    EXPECT_EQ(g_missileManager.GetCount(), 0);
    EXPECT_EQ(m_bases[0].IsShotInFlight(), 0);
    EXPECT_EQ(g_explosionManager.HitTest(24.0f, 456.0f, 0.0f), 1);
}

TEST_F(GunBaseTest, UpdateReportsIntactInTheFrameOfTheSmashingAndNotAfter) {
    ASSERT_EQ(FireLeft(300.0f, 100.0f), 1);
    // The middle of base 0, so a blast of the starting size is enough to hit it.
    g_explosionManager.AddBlast(24.0f, 433.0f);

    // Update returns 1 although the base is smashed by this very call; a caller learns of the loss
    // from the next result or from GetState.
    EXPECT_EQ(m_bases[0].Update(10.0f), 1);
    EXPECT_EQ(m_bases[0].GetState(), CGunBase::kSmashed);
    EXPECT_EQ(m_bases[0].GetAmmo(), 0);
    // The blast placed above and the base's own.
    EXPECT_EQ(g_explosionManager.GetCount(), 2);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);
    EXPECT_EQ(m_bases[0].Update(10.0f), 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 2);
    EXPECT_EQ(m_bases[1].Update(10.0f), 1);  // far from the blast

    // The counter-missile already in the air flies on and bursts as usual.
    EXPECT_EQ(g_missileManager.GetCount(), 1);
    LandEverything();
    EXPECT_EQ(g_explosionManager.HitTest(300.0f, 100.0f, 0.0f), 1);
    // Refused for the smashed base, since its earlier shot has landed by now.
    EXPECT_EQ(FireLeft(300.0f, 100.0f), 0);
    EXPECT_EQ(m_bases[0].GetAmmo(), 0);

    m_bases[0].Reset();
    EXPECT_EQ(m_bases[0].GetAmmo(), 25);
    EXPECT_EQ(FireLeft(300.0f, 100.0f), 1);
}

TEST_F(GunBaseTest, StockNumberIsShownUnderTheBase) {
    struct Case {
        bool smash;
        int32_t shown;
    };
    // One shot takes the full stock of 25 to 24; smashing takes it to 0 at once.
    const Case cases[] = {{false, 24}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ResetBattlefield();
        // Without this the second case would start with the stock left by the first.
        m_bases[0].Reset();
        if (c.smash) {
            g_explosionManager.AddBlast(24.0f, 433.0f);
        } else {
            ASSERT_EQ(FireLeft(300.0f, 100.0f), 1);
        }
        m_bases[0].Update(10.0f);

        // The same number written with the same font on a surface of the same size, so that equal
        // pixels mean equal text.
        CTextSprite expected;
        expected.Init(g_device);
        expected.SetFont(&g_font);
        ASSERT_NE(expected.Create(CGunBase::kStockTextWidth, g_font.GetCellHeight()), 0);
        expected.SetNumber(c.shown);
        EXPECT_EQ(ReadPixels(m_bases[0].GetStockText().GetSurface()), ReadPixels(expected.GetSurface()));
        EXPECT_FLOAT_EQ(m_bases[0].GetStockText().GetX(), 0.0f);
        EXPECT_FLOAT_EQ(m_bases[0].GetStockText().GetY(), 466.0f);
        expected.Release();
    }
}

TEST_F(GunBaseTest, NoFreeMissileMeansNoShotAndNoStockTaken) {
    // Uses up the pool: nothing updates the missiles here, so none of them lands and frees its
    // place.
    while (g_missileManager.Launch(0.0f, 0.0f, 600.0f, 0.0f, 0, 0.01f, 0) != nullptr) {}
    EXPECT_EQ(FireLeft(300.0f, 100.0f), 0);
    EXPECT_EQ(m_bases[0].GetAmmo(), 25);
    // Had the failed shot been noted as in flight, the base would be blocked with no missile to
    // wait for.
    EXPECT_EQ(m_bases[0].IsShotInFlight(), 0);
}

TEST_F(GunBaseTest, DrawShowsTheRuinOnceSmashed) {
    CSprite ruin;
    ruin.Init(g_device);
    ASSERT_EQ(ruin.Load("SmashedGun", LOAD_SYSTEM), 1);
    m_bases[1].Draw();
    // Shows that the intact base differs from the ruin, so that the equality below means
    // something.
    EXPECT_NE(ReadPixels(m_bases[1].GetSurface()), ReadPixels(ruin.GetSurface()));
    g_explosionManager.AddBlast(616.0f, 433.0f);
    m_bases[1].Update(10.0f);
    m_bases[1].Draw();
    EXPECT_EQ(ReadPixels(m_bases[1].GetSurface()), ReadPixels(ruin.GetSurface()));
    ruin.Release();
}

}  // namespace
