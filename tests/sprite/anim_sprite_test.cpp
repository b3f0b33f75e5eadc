/*
 * Plays numbered test pictures through CAnimSprite and checks which one shows after each step of
 * time, who owns the frames' surfaces and which frame ranges load. Each picture has its own shade
 * of red, so the shown frame is read back from the surface and not from the sprite's own counters.
 * The usual order is LoadFrames, SetFrameTime, perhaps SetMode, Restart, then Animate. Ownership
 * is checked by comparing DDIExt_LiveSurfaceCount with a value taken before loading.
 */
#include "sprite/anim_sprite.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "ddi/ddi_test.h"
#include "sprite_test_util.h"

using namespace sprite_test;

namespace {

// The pictures run from TestFrame0 to TestFrame11. Red rises in steps of 16 from 16 to 192, so it
// fits a byte and no frame is black.
constexpr int32_t kTestFrames = 12;

// Frame n of "TestFrame" is a 2 x 2 block whose red level tells n.
Rgb FrameColour(int32_t n) { return Rgb{static_cast<uint8_t>((n + 1) * 16), 0, 0}; }

// The frame whose picture the animation shows, read from its surface; -1 if none matches.
int32_t ShownFrame(const CSprite& sprite) {
    const uint32_t pixel = Pixel(sprite.GetSurface(), 0, 0);
    for (int32_t n = 0; n < kTestFrames; ++n)
        if (pixel == Rgb565(FrameColour(n))) return n;
    return -1;
}

class AnimSpriteTest : public DisplayTest {
protected:
    // GoogleTest runs this for each suite derived from the class too, so the same names are added
    // again.
    static void SetUpTestSuite() {
        for (int32_t n = 0; n < kTestFrames; ++n) AddSolidBitmap("TestFrame" + std::to_string(n), 2, 2, FrameColour(n));
    }
    void SetUp() override {
        DisplayTest::SetUp();
        anim.Init(g_device);
    }
    void TearDown() override {
        // Some tests have released the sprite already, so a repeated Release must do no harm.
        anim.Release();
        DisplayTest::TearDown();
    }
    CAnimSprite anim;
};

struct SequenceCase {
    const char* name;
    int32_t frames;
    int32_t mode;
    std::vector<int32_t> shown;  // frame shown after each Animate (10) call, -1: hidden
    int32_t finished;            // after the last call
};

class AnimSequenceTest : public AnimSpriteTest, public ::testing::WithParamInterface<SequenceCase> {};

// Each call passes exactly one frame time, so it makes one step.
TEST_P(AnimSequenceTest, ShowsFramesInOrder) {
    const SequenceCase& c = GetParam();
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, c.frames), 1);
    anim.SetFrameTime(10);
    anim.SetMode(c.mode);
    anim.Restart();
    EXPECT_EQ(ShownFrame(anim), 0);
    std::vector<int32_t> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
        EXPECT_EQ(anim.Animate(10), 1);
        shown.push_back(anim.IsVisible() ? ShownFrame(anim) : -1);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(anim.IsFinished(), c.finished);
}

// With frames 0 to 2, ping-pong spends a step on turning round, hence 2, 2 and 0, 0. Playing once
// stops when the step past 2 wraps to 0, and only then reports finished. With ANIM_HIDE_AT_END
// that same step hides the sprite instead, and IsFinished stays 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, AnimSequenceTest,
    ::testing::Values(SequenceCase{"Loop", 3, ANIM_LOOP, {1, 2, 0, 1, 2, 0}, 0},
                      SequenceCase{"PingPongShowsEndsTwice", 3, ANIM_PING_PONG, {1, 2, 2, 1, 0, 0, 1, 2, 2}, 0},
                      SequenceCase{"PlayOnceStopsOnWrappedFrame", 3, ANIM_PLAY_ONCE, {1, 2, 0, 0, 0}, 1},
                      SequenceCase{
                          "PlayOnceHidesAndRunsOn", 3, ANIM_PLAY_ONCE | ANIM_HIDE_AT_END, {1, 2, -1, -1, -1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LongStepCase {
    int32_t frames;
    float frameTime;
    float ms;
    int32_t frame;      // shown after the one call
    float nextMs;       // a second call ...
    int32_t nextFrame;  // ... and what it shows, proving the carried time
};

class AnimLongStepTest : public AnimSpriteTest, public ::testing::WithParamInterface<LongStepCase> {};

TEST_P(AnimLongStepTest, CarriesFramesAcrossOneCall) {
    const LongStepCase& c = GetParam();
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, c.frames), 1);
    anim.SetFrameTime(c.frameTime);
    anim.Restart();
    anim.Animate(c.ms);
    EXPECT_EQ(ShownFrame(anim), c.frame);
    anim.Animate(c.nextMs);
    EXPECT_EQ(ShownFrame(anim), c.nextFrame);
}

// 250 ms at 30 ms a frame makes 8 steps (240 ms) and carries 10. Another 19 gives 29, still frame
// 8, while 20 gives 30 and frame 9: reaching the frame time is enough. With 3 frames, 8 steps end
// on 8 mod 3 = 2, and 100000 steps on 1.
INSTANTIATE_TEST_SUITE_P(Steps, AnimLongStepTest,
                         ::testing::Values(LongStepCase{12, 30, 250, 8, 19, 8},  // 10 ms carried
                                           LongStepCase{12, 30, 250, 8, 20, 9},
                                           LongStepCase{3, 30, 250, 2, 20, 0},     // 8 steps wrap twice
                                           LongStepCase{3, 10, 1e6f, 1, 10, 2}));  // 100000 steps

// In float arithmetic 250 minus 1e-6 is still 250, so taking off one frame time per turn of a loop
// would never end. 250000000 mod 3 is 1.
TEST_F(AnimSpriteTest, TinyFrameTimeStillEnds) {
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 3), 1);
    anim.SetFrameTime(1e-6f);
    anim.Restart();
    anim.Animate(250);  // 250000000 steps
    EXPECT_EQ(ShownFrame(anim), 1);
}

// Restart goes back to frame 0 but keeps the direction. The first step therefore only turns round
// at the low end and shows 0 again.
TEST_F(AnimSpriteTest, PingPongRestartedBackwardsShowsFrameZeroTwice) {
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 3), 1);
    anim.SetFrameTime(10);
    anim.SetMode(ANIM_PING_PONG);
    anim.Restart();
    for (int i = 0; i < 3; ++i) anim.Animate(10);  // 1, 2, 2: now running backwards
    anim.Restart();
    std::vector<int32_t> shown{ShownFrame(anim)};
    for (int i = 0; i < 3; ++i) {
        anim.Animate(10);
        shown.push_back(ShownFrame(anim));
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 2}));
}

// The frames' surfaces come back with Release, also those of a set loaded over an earlier one, and a
// borrower gives back none of the owner's.
TEST_F(AnimSpriteTest, ReleaseGivesBackEveryOwnFrameAndNoBorrowedOne) {
    static_assert(!std::is_copy_constructible_v<CAnimSprite> && !std::is_copy_assignable_v<CAnimSprite>);
    const int32_t live = DDIExt_LiveSurfaceCount();
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 3), 1);
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 4), 1);
    // 4 and not 7: the second load gave back the first three.
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 4);

    CAnimSprite borrower;
    borrower.Init(g_device);
    borrower.ShareFrames(&anim);
    borrower.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 4);

    anim.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
}

TEST_F(AnimSpriteTest, NonPositiveFrameTimeIsIgnored) {
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 3), 1);
    anim.SetFrameTime(10);
    // NaN fails every ordered comparison, so a test for "zero or less" alone would let it through.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) anim.SetFrameTime(bad);
    anim.Restart();
    // With the 10 ms kept, 15 ms makes one step.
    anim.Animate(15);
    EXPECT_EQ(ShownFrame(anim), 1);
}

struct RangeCase {
    int32_t first, end, accepted;
};

class AnimRangeTest : public AnimSpriteTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AnimRangeTest, RefusedRangesLoadNothing) {
    const RangeCase& c = GetParam();
    const int32_t live = DDIExt_LiveSurfaceCount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(anim.LoadFrames("TestFrame", c.first, c.end), c.accepted);
    testing::internal::GetCapturedStderr();
    // The difference is worked out for accepted ranges only, as INT32_MAX - INT32_MIN would
    // overflow.
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + (c.accepted ? c.end - c.first : 0));
    EXPECT_EQ(anim.GetFrameCount(), c.accepted ? c.end - c.first : 0);
    if (c.accepted) {
        EXPECT_EQ(ShownFrame(anim), c.first);
    }
}

// The end is exclusive. 4 to 8 loads but 5 to 9 does not, though both name four existing pictures,
// so the start matters as well as the length.
INSTANTIATE_TEST_SUITE_P(Ranges, AnimRangeTest,
                         ::testing::Values(RangeCase{0, 12, 1}, RangeCase{4, 8, 1}, RangeCase{5, 9, 0},
                                           RangeCase{3, 3, 0}, RangeCase{6, 2, 0}, RangeCase{-3, -5, 0},
                                           RangeCase{INT32_MIN, INT32_MAX, 0}));

TEST_F(AnimSpriteTest, MissingFrameKeepsTheAnimationRunning) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(anim.LoadFrames("TestFrame", 4, 13), 1);  // TestFrame12 does not exist
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed TestFrame12"), std::string::npos) << log;
    anim.SetFrameTime(10);
    anim.Restart();
    // Seven steps from TestFrame4 reach TestFrame11; the next lands on the missing picture, which
    // is neither skipped nor ends the animation.
    anim.Animate(70);
    EXPECT_EQ(ShownFrame(anim), 11);
    anim.Animate(10);
    EXPECT_EQ(ShownFrame(anim), -1);
}

TEST_F(AnimSpriteTest, BorrowersShareFramesAndFreeNothing) {
    const int32_t live = DDIExt_LiveSurfaceCount();
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 4), 1);
    anim.SetFrameTime(20);
    CAnimSprite borrower;
    borrower.Init(g_device);
    borrower.ShareFrames(&anim);
    EXPECT_EQ(ShownFrame(borrower), 0);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 4);
    borrower.Restart();
    borrower.Animate(20);  // the template's frame time came along
    EXPECT_EQ(ShownFrame(borrower), 1);
    EXPECT_EQ(ShownFrame(anim), 0);  // the template keeps its own frame
    borrower.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 4);
    anim.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
    anim.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
}

TEST_F(AnimSpriteTest, DrawShowsTheCurrentFrame) {
    ASSERT_EQ(anim.LoadFrames("TestFrame", 0, 3), 1);
    anim.SetFrameTime(10);
    anim.Restart();
    anim.SetPosition(30, 40);
    anim.Animate(10);
    anim.Draw();
    // The 2 x 2 block at (30, 40) has its last pixel here.
    EXPECT_EQ(Pixel(g_backBuffer, 31, 41), Rgb565(FrameColour(1)));
}

}  // namespace
