// Time the frame loop drops on purpose (its timer reset) is kept in a recorded demo as gap lines, so
// that frame times and gaps add up to the time since the first frame.
#include <fstream>
#include <sstream>
#include <string>

#include "control/demo_reader.h"
#include "control/demo_session.h"
#include "tests/shell/loop_fixture.h"

namespace shell_test {
namespace {

TEST_F(LoopTest, DroppedTimeIsRecordedAsGaps) {
    const struct {
        UINT message;
        WPARAM wParam;
        bool dropped;
    } cases[] = {
        {WM_ACTIVATEAPP, 0, true}, {WM_EXITSIZEMOVE, 0, true}, {WM_NCLBUTTONDOWN, 0, true}, {WM_KEYUP, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        control::Options options = Headless(10, 4);
        options.recordFile = TempPath("gaps.dem");
        Start(options);
        control::DemoSession().SetHeaderSource([](control::DemoHeader& header) { header.program = "test"; });
        FakeGame game;
        game.onUpdate = [&](int64_t frame) {
            if (frame == 2) {
                platform::AdvanceClockForTest(5000);
                PostMessageA(FindWindowA("Citadelskyguard", "Citadelskyguard"), c.message, c.wParam, 0);
            }
            return 1;
        };
        Run(game);
        control::DemoSession().Finish();
        control::CDemoReader::Demo demo;
        std::string error;
        ASSERT_TRUE(control::CDemoReader::Load(options.recordFile, {0, 127, 1}, demo, error)) << error;
        if (c.dropped) {
            ASSERT_EQ(demo.gaps.size(), 1u);
            EXPECT_EQ(demo.gaps[0].frame, 3);
            EXPECT_EQ(demo.gaps[0].ticks, 5000000000);
        } else {
            EXPECT_TRUE(demo.gaps.empty());
        }
        // Frame times and gaps, dropped or not: the virtual clock's whole time over the four frames.
        int64_t total = 0;
        for (const int64_t ticks : demo.frameTicks) total += ticks;
        for (const auto& gap : demo.gaps) total += gap.ticks;
        EXPECT_EQ(total, 4 * 10000000 + 5000000000);
    }
}

}  // namespace
}  // namespace shell_test
