/*
 * Checks how cities meet blasts. A city's Update asks the shared explosion manager whether a blast
 * touches it; if so the city turns to its ruin and adds a blast and a small explosion of its own,
 * which can take the neighbours in later frames. The tests place blasts by hand, update the cities
 * and read the result from the managers' counts, the sound copies and the pictures. City 0 loads
 * the surfaces and the other four borrow them, which fixes the order of set-up and release.
 */
#include "battle/city.h"
#include "battle/managers.h"
#include "ddi/ddi_test.h"
#include "sprite/sprite.h"
#include "tests/battle/battlefield_test.h"

namespace {

// Five cities placed as at the start of a level; city 0 owns the pictures.
class CityTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        for (int32_t i = 0; i < 5; ++i) {
            m_cities[i].Init(g_device);
            if (i == 0) {
                m_cities[i].Load();
            } else {
                m_cities[i].ShareFrom(m_cities[0]);
            }
            // The bottom edge rests on y = 468: with a picture 31 high the top is at 437. Left
            // edges are 100 pixels apart, from 100 to 500.
            m_cities[i].SetPosition(100.0f + 100.0f * i, 468.0f - static_cast<float>(m_cities[i].GetHeight()));
        }
    }

    void TearDown() override {
        // Backwards, so that the borrowers let go before city 0 frees the pictures.
        for (int32_t i = 4; i >= 0; --i) {
            m_cities[i].Release();
        }
        BattlefieldTest::TearDown();
    }

    void UpdateAll() {
        for (CCity& city : m_cities) {
            city.Update(10.0f);
        }
    }

    // Bit i stands for city i, so 0b11101 means that city 1 alone is smashed.
    int32_t IntactMask() const {
        int32_t mask = 0;
        for (int32_t i = 0; i < 5; ++i) {
            mask |= m_cities[i].IsIntact() << i;
        }
        return mask;
    }

    CCity m_cities[5];
};

TEST_F(CityTest, PlacedOnTheGroundWithItsCentreInsideTheAimedColumn) {
    EXPECT_EQ(m_cities[0].GetWidth(), 48u);
    EXPECT_FLOAT_EQ(m_cities[0].GetY(), 437.0f);
    EXPECT_EQ(IntactMask(), 0b11111);
}

TEST_F(CityTest, BlastEdgeAtExactlyTheRadiusSmashes) {
    // City 0's centre is (124, 452) and its radius 24; a new blast reaches 5 pixels.
    struct Case {
        float blastX;
        int32_t smashed;
    };
    // The limit is 24 + 5 = 29 pixels from x = 124: 153 and 95 are exactly 29 away and hit, 153.5
    // and 94 are 29.5 and 30 away and miss.
    const Case cases[] = {{153.0f, 1}, {153.5f, 0}, {95.0f, 1}, {94.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blastX);
        ResetBattlefield();
        m_cities[0].Reset();
        g_explosionManager.AddBlast(c.blastX, 452.0f);
        m_cities[0].Update(10.0f);
        EXPECT_EQ(m_cities[0].IsIntact(), 1 - c.smashed);
        // A smashed city adds its own blast to the one placed here.
        EXPECT_EQ(g_explosionManager.GetCount(), 1 + c.smashed);
        EXPECT_EQ(g_smallExplosionManager.GetCount(), c.smashed);
    }
}

TEST_F(CityTest, TwoBlastsSmashOnceAndSmashedCitiesAreNotTestedAgain) {
    const HSDISOUND sound = g_explosionManager.GetSound();
    g_explosionManager.AddBlast(120.0f, 450.0f);
    g_explosionManager.AddBlast(128.0f, 455.0f);
    // Silences the copies started by the two blasts above, so that the count after the update is
    // the city's own sound.
    SDI_Stop(sound);
    m_cities[0].Update(10.0f);
    EXPECT_EQ(m_cities[0].IsIntact(), 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 3);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
    // The city's own blast sits at its centre.
    ASSERT_NE(g_explosionManager.GetActive(2), nullptr);
    EXPECT_FLOAT_EQ(g_explosionManager.GetActive(2)->GetX(), 124.0f);
    EXPECT_FLOAT_EQ(g_explosionManager.GetActive(2)->GetY(), 452.0f);

    SDI_Stop(sound);
    m_cities[0].Update(10.0f);
    EXPECT_EQ(g_explosionManager.GetCount(), 3);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 1);
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 0);
}

TEST_F(CityTest, DestructionChainsFromCityToCity) {
    g_explosionManager.AddBlast(224.0f, 452.0f);  // on city 1
    UpdateAll();
    EXPECT_EQ(IntactMask(), 0b11101);

    // A long frame carries every blast to 170 pixels: city 1's blast reaches cities 0 and 2.
    g_explosionManager.Update(2000.0f);
    // 170 across is a reach of 85, and 85 + 24 = 109 covers the 100 pixels to a neighbour but not
    // the 200 to the next city. The blasts that cities 0 and 2 add here are still 10 across, so
    // the chain waits for the next long frame.
    UpdateAll();
    EXPECT_EQ(IntactMask(), 0b11000);

    // City 2's blast grows in turn and takes city 3.
    g_explosionManager.Update(2000.0f);
    UpdateAll();
    EXPECT_EQ(IntactMask(), 0b10000);
}

TEST_F(CityTest, SmashShowsTheRuinWithoutBlastAndResetShowsTheCityAtOnce) {
    CSprite ruin;
    ruin.Init(g_device);
    ASSERT_EQ(ruin.Load("SmashedCity", LOAD_SYSTEM), 1);

    m_cities[2].Smash();
    EXPECT_EQ(m_cities[2].IsIntact(), 0);
    EXPECT_EQ(g_explosionManager.GetCount(), 0);
    EXPECT_EQ(g_smallExplosionManager.GetCount(), 0);
    m_cities[2].Draw();
    EXPECT_EQ(ReadPixels(m_cities[2].GetSurface()), ReadPixels(ruin.GetSurface()));
    EXPECT_EQ(m_cities[2].GetHeight(), 30u);
    // The place of city 2: 48 pixels from x = 300 and 31 from y = 437.
    EXPECT_GT(CountLit(300, 437, 348, 468), 0);

    m_cities[2].Reset();
    EXPECT_EQ(m_cities[2].IsIntact(), 1);
    // Read without a Draw in between, so Reset itself has to bring back the intact picture, one
    // pixel higher than the ruin.
    EXPECT_EQ(m_cities[2].GetHeight(), 31u);
    ruin.Release();
}

TEST_F(CityTest, OnlyTheLoadingCityFreesThePictures) {
    const int32_t before = DDIExt_LiveSurfaceCount();
    m_cities[3].Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), before);
    m_cities[0].Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), before - 2);
    // Load again so that TearDown's releases meet a set-up city.
    m_cities[0].Init(g_device);
    m_cities[0].Load();
    // City 3 was released above as well, so it has to borrow again.
    m_cities[3].ShareFrom(m_cities[0]);
}

}  // namespace
