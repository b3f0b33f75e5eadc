/*
 * Feeds messages fixed slices of time and checks when they blink, beep and report their end. Two
 * timers are at work: one flips the visibility when it passes the period, the other makes Update
 * return 0 when it passes the duration. Both must be exceeded, not just reached, and Start sets
 * both back.
 */
#include "sprite/message_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddi/ddi_test.h"
#include "sprite_test_util.h"

using namespace sprite_test;

namespace {

// Stops the beep after each showing, so that every beep finds a free copy.
class ProbeMessage : public CMessageSprite {
public:
    void StopBeep() { SDI_Stop(m_beep); }
};

struct BlinkCase {
    const char* name;
    float period, duration;
    bool startVisible;
    int32_t calls;                 // Update (16) calls
    std::vector<int32_t> toggles;  // calls (from 1) at which the visibility changed
    int32_t firstZero;             // first call returning 0 (0: none)
};

class MessageBlinkTest : public DisplayTest, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(MessageBlinkTest, TogglesAndEndsOnTime) {
    const BlinkCase& c = GetParam();
    ProbeMessage message;
    message.Init(g_device);
    ASSERT_EQ(message.LoadSound("Beep"), 1);
    message.SetVisible(c.startVisible ? 1 : 0);
    message.Start(c.period, c.duration);
    // Taken after Start, so only sounds begun by Update count.
    const int64_t beepsBefore = DDIExt_StartCount();

    std::vector<int32_t> toggles;
    int32_t shows = 0, firstZero = 0;
    int32_t visible = message.IsVisible();
    for (int32_t call = 1; call <= c.calls; ++call) {
        const int32_t result = message.Update(16);
        if (result == 0 && firstZero == 0) firstZero = call;
        // Once over, a message must go on returning 0.
        if (firstZero != 0) {
            EXPECT_EQ(result, 0) << "call " << call;
        }
        if (message.IsVisible() != visible) {
            toggles.push_back(call);
            visible = message.IsVisible();
            // Only a change from hidden to shown adds one, so hiding must make no beep.
            shows += visible;
            message.StopBeep();
        }
    }
    EXPECT_EQ(toggles, std::vector<int32_t>(c.toggles.begin(), c.toggles.end()));
    EXPECT_EQ(firstZero, c.firstZero);
    EXPECT_EQ(DDIExt_StartCount() - beepsBefore, shows);
    message.Release();
}

// At 16 ms a call, 12 calls give 192 and 13 give 208, the first above 200. The blink timer then
// starts from 0: if it carried the extra 8 ms, the third toggle would come at call 38, not 39. The
// banner ends at call 188 (3008 ms) yet still blinks at 195.
INSTANTIATE_TEST_SUITE_P(Timings, MessageBlinkTest,
                         ::testing::Values(BlinkCase{"LevelBanner",
                                                     200,
                                                     3000,
                                                     true,
                                                     200,
                                                     {13, 26, 39, 52, 65, 78, 91, 104, 117, 130, 143, 156, 169, 182,
                                                      195},
                                                     188},
                                           BlinkCase{"HiddenStartShowsFirst", 200, 3000, false, 30, {13, 26}, 0},
                                           BlinkCase{"NoBlink", 0, 5000, true, 320, {}, 313},
                                           BlinkCase{"NegativePeriodIsNoBlink", -5, 100, true, 10, {}, 7},
                                           BlinkCase{"ReachingDurationIsNotOver", 0, 160, true, 12, {}, 11},
                                           BlinkCase{"ZeroDurationEndsAtOnce", 100, 0, true, 8, {7}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageSpriteState, InactiveOrStoppedMessageCarriesOn) {
    CMessageSprite message;
    EXPECT_EQ(message.Update(10000), 1);  // never started
    message.Start(100, 50);
    EXPECT_EQ(message.Update(60), 0);
    message.Stop();
    const int32_t visible = message.IsVisible();
    // Five is odd, so a message that still blinked at each call would end with the other
    // visibility.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(message.Update(200), 1);
    EXPECT_EQ(message.IsVisible(), visible);
}

TEST(MessageSpriteState, StartRestartsBothTimers) {
    CMessageSprite message;
    message.Start(100, 1000);
    for (int i = 0; i < 9; ++i) message.Update(100);  // 900 ms, timers near their limits
    // Had the timers run on, from 100 and 900, the next call would hide the message at 200 and the
    // one after would end it at 1001.
    message.Start(100, 1000);
    EXPECT_EQ(message.Update(100), 1);
    EXPECT_EQ(message.IsVisible(), 1);  // 100 is not more than 100
    EXPECT_EQ(message.Update(1), 1);
    EXPECT_EQ(message.IsVisible(), 0);
}

}  // namespace
