/*
 * Drives SetupDisplay and ReleaseDevices through good, failing and replayed set-ups on headless
 * runs, and checks the global handles, the return code and the message boxes in the trace. Each
 * case starts a run of its own, calls DXI_Initialise before SetupDisplay, and releases the devices
 * before the next case. The handles and the screen settings are globals that outlive a case, so
 * the tests clear or restore them by hand.
 */
#include "control/trace.h"
#include "control/options.h"
#include "game/display_setup.h"

#include <fstream>
#include <sstream>

#include "common/globals.h"
#include "ddi/ddi_test.h"
#include "tests/shell/loop_fixture.h"

namespace shell_test {
namespace {

class DisplaySetupTest : public LoopTest {
protected:
    // A fresh headless start whose trace goes to a file; returns its options.
    control::Options StartTraced() {
        // The test framework calls SetUp once per test, but these tests loop over several runs, so
        // each run repeats it.
        SetUp();
        control::Options options = Headless(10, -1);
        options.traceFile = TempPath("trace.jsonl");
        Start(options);
        return options;
    }
    // Everything the run has traced so far.
    static std::string TraceText(const control::Options& options) {
        // Flushed first, so that lines still buffered by the running program are in the file when
        // it is read.
        control::FlushTrace();
        std::ifstream trace(options.traceFile);
        std::stringstream text;
        text << trace.rdbuf();
        return text.str();
    }
    // Forgets the surfaces and the device, which went with the library.
    static void ForgetDisplay() {
        // ReleaseDevices leaves these values standing; without the reset, the non-zero checks of
        // the next case could pass on old handles.
        g_backBuffer = g_primarySurface = 0;
        g_device = 0;
    }
};

TEST_F(DisplaySetupTest, FillsTheHandlesAndDecidesVideoMemory) {
    // The boundary lies between 3000000 and 3000001 bytes in either screen mode. 0xFFFFFFFF would
    // be -1 as a signed number, so that row also catches a signed comparison.
    const struct {
        int32_t fullScreen;
        uint32_t budget;
        int32_t useVideoMemory;
    } cases[] = {
        {1, 3000000, 0}, {0, 3000000, 0}, {1, 3000001, 1}, {0, 8u << 20, 1}, {1, 0xFFFFFFFFu, 1}, {1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        const control::Options options = StartTraced();
        g_fullScreen = c.fullScreen;
        DXI_Initialise(nullptr, nullptr);
        DDIExt_SetVidMemBudget(c.budget);
        // Starts from the opposite of the expected value, so the check below passes only if
        // SetupDisplay wrote the variable.
        g_useVideoMemory = 1 - c.useVideoMemory;
        ASSERT_EQ(SetupDisplay(), 1);
        EXPECT_NE(g_device, 0u);
        EXPECT_NE(g_backBuffer, 0u);
        EXPECT_NE(g_primarySurface, 0u);
        EXPECT_NE(g_keyboard, 0u);
        EXPECT_EQ(g_menuKeyboard, g_keyboard);
        EXPECT_NE(g_mouse, 0u);
        EXPECT_EQ(g_useVideoMemory, c.useVideoMemory);
        EXPECT_EQ(DDISurface_GetWidth(g_backBuffer), 640u);
        EXPECT_EQ(DDISurface_GetHeight(g_backBuffer), 480u);

        ReleaseDevices();
        EXPECT_EQ(g_keyboard, 0u);
        EXPECT_EQ(g_menuKeyboard, 0u);
        EXPECT_EQ(g_mouse, 0u);
        EXPECT_EQ(DDISurface_GetWidth(g_backBuffer), 0u) << "the library is shut down";
        EXPECT_EQ(TraceText(options), "") << "no box on a good set-up";
        ForgetDisplay();
    }
    g_fullScreen = 1;
    g_useVideoMemory = 0;
}

TEST_F(DisplaySetupTest, DisplayFailureReturnsItsCodeBeforeInputIsSetUp) {
    const struct {
        int32_t fullScreen;
        int32_t width;
    } cases[] = {{1, 9000}, {0, 9000}, {1, 0}, {0, -640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SetUp();
        Start(Headless(10, -1));
        g_fullScreen = c.fullScreen;
        g_screenWidth = c.width;
        DXI_Initialise(nullptr, nullptr);
        EXPECT_EQ(SetupDisplay(), DDIERR_DISPLAY);
        // The device exists even though the display failed, while the back buffer and the input
        // handles are still 0. It is therefore cleared by hand after the release.
        EXPECT_NE(g_device, 0u);
        EXPECT_EQ(g_backBuffer, 0u);
        EXPECT_EQ(g_keyboard, 0u);
        EXPECT_EQ(g_mouse, 0u);
        ReleaseDevices();
        g_device = 0;
    }
    g_fullScreen = 1;
    g_screenWidth = 640;
}

TEST_F(DisplaySetupTest, AReplayFailsTheRecordedFailuresAgainAndRecordsWhatCameUp) {
    // The recorded results stand in the order display, input, sound, with 1 for success. A failed
    // input or sound still lets SetupDisplay return 1 and shows boxes; a failed display returns
    // its own code, here 20, and shows none.
    const struct {
        DeviceResults recorded;
        int32_t setup;
        const char* boxes;  // the trace's box lines
    } cases[] = {
        {{1, 1, 1}, 1, ""},
        {{1, 1, 0}, 1, "create sound  failed = 0|"},
        {{1, 7, 1}, 1, "idi init failed = 7|create key failed = 0|create mouse failed = 0|"},
        {{20, 1, 1}, 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxes);
        const control::Options options = StartTraced();
        DXI_Initialise(nullptr, nullptr);
        const DeviceReplay replay{c.recorded, nullptr};
        SetDeviceReplay(&replay);
        EXPECT_EQ(SetupDisplay(), c.setup);
        // Taken back at once, because the replay is a local of this loop pass and the pointer must
        // not outlive it.
        SetDeviceReplay(nullptr);
        const DeviceResults results = LastDeviceResults();
        EXPECT_EQ(results.display, c.recorded.display);
        // After a display failure input and sound are expected to read 1, not a failure code.
        EXPECT_EQ(results.input, c.recorded.display == 1 ? c.recorded.input : 1);
        EXPECT_EQ(results.sound, c.recorded.display == 1 ? c.recorded.sound : 1);
        if (c.setup == 1) {
            EXPECT_EQ(DDIExt_AudioRate() != 0, c.recorded.sound == 1);
        }
        ReleaseDevices();
        std::istringstream trace(TraceText(options));
        std::string line, boxes;
        while (std::getline(trace, line)) {
            const size_t at = line.find("\"text\":\"");
            // Skips the 8 characters of the key and its opening quote, and drops the closing quote
            // and brace: 8 + 2 = 10. This relies on the text being the line's last field. For
            // {"text":"ab"}, 13 characters with the match at 1, it takes 13 - 1 - 10 = 2
            // characters.
            if (at != std::string::npos) boxes += line.substr(at + 8, line.size() - at - 10) + "|";
        }
        EXPECT_EQ(boxes, c.boxes);
        ForgetDisplay();
    }
}

}  // namespace
}  // namespace shell_test
