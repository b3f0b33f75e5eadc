// Keyboard and mouse through the library, driven by the platform's key state and input script; and
// the trace record of a started sound.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/frame_steps.h"
#include "control/options.h"
#include "control/trace.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "platform/platform.h"
#include "res/resources.h"
#include "common/globals.h"
#include "tests/support/media_files.h"
#include "tests/support/headless_display.h"

namespace {

// Drives the keyboard, mouse and sound calls on a headless display and checks what comes back
// through the key state, a callback or a trace. The mouse tests name a script file in the options,
// build the display, call StartRun, register Record and then pump, so that events land in
// g_events. The sound tests play a wave added in memory and read its records from a trace file or
// from g_records. Both vectors are shared globals and are cleared before the calls under test.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which closes the file, so the
    // text is written out before the path is returned.
    std::ofstream(path) << text;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Runs the message pass before frame 1: its messages taken, its input delivered.
void PumpOnce() {
    MSG msg{};
    // Input is delivered only when the queue is empty, so messages posted by a delivery are taken
    // before the next one; the loop ends once both calls report nothing left.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) || control::DeliverInput()) {}
}

TEST(Keyboard, AnswersFromTheKeyStateAndTheZeroHandleAnswersZero) {
    CHeadlessDisplay display;
    platform::SetScanCodeDownForTest(0x39, true);
    EXPECT_EQ(IDIKeyboard_IsPressed(0x39, g_keyboard), 1);
    EXPECT_EQ(IDIKeyboard_IsPressed(0x39, g_menuKeyboard), 1);
    EXPECT_EQ(IDIKeyboard_IsPressed(0x1C, g_keyboard), 0);
    EXPECT_EQ(IDIKeyboard_IsPressed(0x39, 0), 0);
    platform::SetScanCodeDownForTest(0x39, false);
    EXPECT_EQ(IDIKeyboard_IsPressed(0x39, g_keyboard), 0);
}

std::vector<DDIMOUSEEVENT> g_events;
void Record(DDIMOUSEEVENT* event) { g_events.push_back(*event); }

TEST(Mouse, EveryMovementAndButtonChangeReachesTheCallback) {
    control::Options options;
    options.headless = true;
    options.inputFile = WriteFile("ddi_mouse.txt",
                                  "1 mouse move 3 -4\n1 mouse down left\n1 mouse down right\n"
                                  "1 mouse move -7 0\n1 mouse up left\n");
    CHeadlessDisplay display(options);
    std::string error;
    ASSERT_TRUE(control::StartRun(options, error)) << error;
    int user = 0;
    g_events.clear();
    ASSERT_EQ(IDIMouse_SetCallBack(&Record, &user, g_mouse), DDI_OK);
    PumpOnce();
    // Type 1 is a movement, with a and b as the x and y steps; type 2 is a button, with a = 0 for
    // left or 1 for right and b = 1 for down or 0 for up. So "mouse up left" becomes {2, 0, 0}.
    const struct { int32_t type, a, b; } expected[] = {{1, 3, -4}, {2, 0, 1}, {2, 1, 1}, {1, -7, 0}, {2, 0, 0}};
    ASSERT_EQ(g_events.size(), std::size(expected));
    for (size_t i = 0; i < g_events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_events[i].type, expected[i].type);
        EXPECT_EQ(g_events[i].user, &user);
        EXPECT_EQ(g_events[i].a, expected[i].a);
        EXPECT_EQ(g_events[i].b, expected[i].b);
    }
}

TEST(Mouse, ReleasedDeviceDeliversNothing) {
    control::Options options;
    options.headless = true;
    options.inputFile = WriteFile("ddi_mouse_released.txt", "1 mouse move 1 1\n");
    CHeadlessDisplay display(options);
    std::string error;
    ASSERT_TRUE(control::StartRun(options, error)) << error;
    g_events.clear();
    ASSERT_EQ(IDIMouse_SetCallBack(&Record, nullptr, g_mouse), DDI_OK);
    // The release sets the handle it is given to 0. Passing a copy keeps the old value in g_mouse,
    // which the last check uses to show that a released handle is refused.
    HIDIMOUSE mouse = g_mouse;
    ASSERT_EQ(IDIMouse_ReleaseDevice(&mouse), DDI_OK);
    EXPECT_EQ(mouse, 0u);
    PumpOnce();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(IDIMouse_SetCallBack(&Record, nullptr, g_mouse), 0);
}

TEST(SoundTrace, EachRequestWritesOneLineWithTheNameAsGivenFreeCopyOrNot) {
    control::Options options;
    options.headless = true;
    options.traceFile = ::testing::TempDir() + "ddi_trace.txt";
    CHeadlessDisplay display(options);
    std::string error;
    ASSERT_TRUE(control::StartRun(options, error)) << error;
    res::AddForTest(res::Kind::Wave, "LAUNCH", media_files::Wave(11025, 8, std::vector<int32_t>(100, 128)));
    HSDISOUND sound = 0;
    // With one copy and no time mixed between the plays, the second finds it still busy. The
    // resource is stored as LAUNCH but found as Launch, and the trace keeps the caller's spelling.
    ASSERT_EQ(SDI_LoadWav("Launch", 1, &sound), DDI_OK);
    SDI_Play(sound, 0);
    SDI_Play(sound, 0);  // no free copy: silent, but asked for all the same
    EXPECT_EQ(DDIExt_PlayingCopies(sound), 1);
    control::FlushTrace();
    EXPECT_EQ(ReadFile(options.traceFile),
              "{\"f\":0,\"ev\":\"sound\",\"name\":\"Launch\"}\n"
              "{\"f\":0,\"ev\":\"sound\",\"name\":\"Launch\"}\n");
}

std::vector<std::string> g_records;
void Capture(const std::string& body) { g_records.push_back(body); }

TEST(SoundTrace, RecordsGoToTheSinkHandedInAndTheSettingsOutliveAShutDown) {
    CHeadlessDisplay display;
    res::AddForTest(res::Kind::Wave, "LAUNCH", media_files::Wave(11025, 8, std::vector<int32_t>(100, 128)));
    DDISETTINGS settings;
    settings.headless = true;
    settings.trace = &Capture;
    DDI_Configure(settings);
    // The library anew, as a second start-up makes it: the settings are still the ones handed in.
    DDI_ShutDown();
    DXI_Initialise(nullptr, nullptr);
    ASSERT_EQ(SDI_Initialise(0), DDI_OK);
    HSDISOUND sound = 0;
    ASSERT_EQ(SDI_LoadWav("launch", 2, &sound), DDI_OK);
    g_records.clear();
    SDI_Play(sound, 0);
    SDI_Play(sound, 1);
    SDI_Play(sound, 0);  // no free copy: recorded all the same
    // The sink gets the bare fields, without the braces and frame number seen in the trace file
    // above. The loop flag of the second play leaves no mark either.
    const std::string record = "\"ev\":\"sound\",\"name\":\"launch\"";
    EXPECT_EQ(g_records, (std::vector<std::string>{record, record, record}));
}

}  // namespace
