/*
 * Checks the star field by predicting its random draws and by setting star states directly. Where
 * draws matter, a test seeds csg::srand, calls the field and takes the same values from a Sequence
 * with that seed; a final csg::rand() equal to the next expected value proves that no draw was
 * added or left out. ProbeField opens the per-star arrays, which tests use after Init. The fixture
 * releases the field and compares surface counts while the display still exists.
 */
#include "sprite/star_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/random.h"
#include "ddi/ddi_test.h"
#include "sprite_test_util.h"

using namespace sprite_test;

namespace {

// The generator's sequence, computed here independently of csg::rand.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : m_state(seed) {}
    // Unsigned arithmetic wraps at 2^32; the result is bits 16 to 30 of the new state, so 0 to
    // 32767. Seed 5 gives state 3601076 and value 54.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

class ProbeField : public CStarField {
public:
    CAnimSprite& Star(int32_t i) { return m_stars[i]; }
    float& Interval(int32_t i) { return m_sparkleInterval[i]; }
    float& Timer(int32_t i) { return m_sparkleTimer[i]; }
    float& VelocityX(int32_t i) { return m_velocityX[i]; }
    float& VelocityY(int32_t i) { return m_velocityY[i]; }
};

class StarFieldTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Counted once the display exists, so TearDown's comparison measures only what the test
        // itself left behind.
        live = DDIExt_LiveSurfaceCount();
    }
    void TearDown() override {
        field.Release();
        EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
        DisplayTest::TearDown();
    }
    ProbeField field;
    int32_t live = 0;
};

TEST_F(StarFieldTest, InitDrawsPositionsAndIntervalsInOrder) {
    constexpr uint32_t kSeed = 12345;
    csg::srand(kSeed);
    ASSERT_EQ(field.Init(5, g_device), 1);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 9);  // one set of frames for all stars

    Sequence expected(kSeed);
    for (int32_t i = 0; i < 5; ++i) {
        // The draws must come in the order y, x, interval. Seed 12345 first draws 7584, so star 0
        // gets y = 7584 % 350 = 234.
        const int y = expected.Next() % 350;
        const int x = expected.Next() % 640;
        const int interval = expected.Next() % 4000 + 1000;
        EXPECT_EQ(field.Star(i).GetX(), static_cast<float>(x)) << "star " << i;
        EXPECT_EQ(field.Star(i).GetY(), static_cast<float>(y)) << "star " << i;
        EXPECT_EQ(field.Interval(i), static_cast<float>(interval)) << "star " << i;
        EXPECT_EQ(field.Star(i).GetWidth(), 16u);
        EXPECT_EQ(field.VelocityX(i), 0.0f);
    }
    EXPECT_EQ(csg::rand(), expected.Next());
}

struct WrapCase {
    float x, velocityX, ms;
    float expectedX;
};

class StarWrapTest : public StarFieldTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(StarWrapTest, WrapsAtPictureWidthAndScreenWidth) {
    const WrapCase& c = GetParam();
    ASSERT_EQ(field.Init(1, g_device), 1);
    field.Star(0).SetPosition(c.x, 123);
    field.VelocityX(0) = c.velocityX;
    field.Update(c.ms);
    EXPECT_FLOAT_EQ(field.Star(0).GetX(), c.expectedX);
    EXPECT_EQ(field.Star(0).GetY(), 123.0f);
}

// A star wraps only when it has passed an edge, not on reaching it. From -15 it moves -0.2 * 20 =
// -4 to -19, past its 16-pixel width, and reappears at 640; from -12 it lands on -16 and stays.
// 635 + 10 = 645 wraps to -16, but 630 + 10 = 640 stays.
INSTANTIATE_TEST_SUITE_P(Edges, StarWrapTest,
                         ::testing::Values(WrapCase{-15, -0.2f, 20, 640}, WrapCase{-12, -0.2f, 20, -16},
                                           WrapCase{630, 0.5f, 20, 640}, WrapCase{635, 0.5f, 20, -16},
                                           WrapCase{300, 0.5f, 0, 300}));

TEST_F(StarFieldTest, SetVelocityDrawsOncePerStarWithinRange) {
    ASSERT_EQ(field.Init(50, g_device), 1);
    csg::srand(777);
    field.SetVelocity(-0.01f, -0.3f, 0, 0);
    Sequence expected(777);
    for (int32_t i = 0; i < 50; ++i) {
        // The factor is about 1/32767 and scales a draw to 0..1. Seed 777 first draws 2575: 0.0786
        // * -0.29 - 0.01 is about -0.0328.
        const float vx = static_cast<float>(expected.Next()) * 3.0518509e-05f * (-0.3f - -0.01f) + -0.01f;
        EXPECT_FLOAT_EQ(field.VelocityX(i), vx);
        EXPECT_LE(field.VelocityX(i), -0.01f);
        EXPECT_GE(field.VelocityX(i), -0.3f);
        EXPECT_EQ(field.VelocityY(i), 0.0f);
    }
    // Exactly 50 draws for 50 stars: the y range of 0 to 0 must not use one.
    EXPECT_EQ(csg::rand(), expected.Next());

    // A range of width 0 keeps the velocity as it was.
    const float vx0 = field.VelocityX(0);
    field.SetVelocity(0.5f, 0.5f, 0.1f, 0.2f);
    EXPECT_EQ(field.VelocityX(0), vx0);
    EXPECT_GE(field.VelocityY(0), 0.1f);
    EXPECT_LE(field.VelocityY(0), 0.2f);
}

TEST_F(StarFieldTest, SparkleRestartsWhenTimerPassesInterval) {
    ASSERT_EQ(field.Init(1, g_device), 1);
    field.Interval(0) = 1000;
    for (int i = 0; i < 10; ++i) field.Update(100);  // sparkle over after 900 ms, timer at 1000
    CAnimSprite& star = field.Star(0);
    EXPECT_EQ(star.IsFinished(), 1);
    EXPECT_EQ(star.GetCurrentFrame(), 0);

    // The timer now equals the interval, which does not restart the sparkle; 1 ms more does.
    // Seeding here makes the new interval the first draw: 361 % 4000 + 1000 = 1361.
    csg::srand(99);
    field.Update(1);
    EXPECT_EQ(star.IsFinished(), 0);
    EXPECT_EQ(field.Timer(0), 0.0f);
    EXPECT_EQ(field.Interval(0), static_cast<float>(Sequence(99).Next() % 4000 + 1000));
    field.Update(100);
    EXPECT_EQ(star.GetCurrentFrame(), 1);
}

TEST_F(StarFieldTest, UpdateOfZeroChangesNothing) {
    ASSERT_EQ(field.Init(3, g_device), 1);
    field.SetVelocity(-0.2f, 0.2f, -0.1f, 0.1f);
    // Seeded after SetVelocity, which draws values itself, so the last check catches a draw made
    // by Update(0).
    csg::srand(5);
    std::vector<float> before;
    for (int32_t i = 0; i < 3; ++i) before.insert(before.end(), {field.Star(i).GetX(), field.Star(i).GetY()});
    field.Update(0);
    std::vector<float> after;
    for (int32_t i = 0; i < 3; ++i) after.insert(after.end(), {field.Star(i).GetX(), field.Star(i).GetY()});
    EXPECT_EQ(after, before);
    EXPECT_EQ(csg::rand(), Sequence(5).Next());
}

TEST_F(StarFieldTest, DrawShowsStarsInTheBackBuffer) {
    ASSERT_EQ(field.Init(2, g_device), 1);
    field.Star(0).SetPosition(10, 10);
    field.Star(1).SetPosition(400, 300);
    field.Update(400);  // mid-sparkle: frame 4
    field.Draw();
    const Box box = NonBlackBox(g_backBuffer);
    EXPECT_GT(box.count, 0);
    EXPECT_GE(box.left, 10);
    // The second star spans x 400 to 415 and y 300 to 315, as its 16 pixels include the position
    // itself.
    EXPECT_LE(box.right, 415);
    EXPECT_LE(box.bottom, 315);
}

}  // namespace
