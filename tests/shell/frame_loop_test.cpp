/*
 * Runs the frame loop on a fake game with a virtual clock and scripted input, then checks each
 * frame from the fake's counters and the shared log. A pass delivers the frame's input, renders,
 * updates and reports the frame's end, so input for frame N already affects that frame's render
 * and update, while a change made in an update first shows in the render of N+1. Start must
 * precede Run, as it sets the options the run works under. Platform, loop and log state is global,
 * so tests with a table of cases call SetUp again for each one. The last few tests call platform
 * functions without running the loop.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "control/demo_reader.h"
#include "control/demo_session.h"
#include "control/trace.h"
#include "control/options.h"
#include "platform/sdl/sdl_host.h"
#include "tests/shell/loop_fixture.h"

namespace shell_test {
namespace {

using Frames = std::vector<float>;

TEST_F(LoopTest, VirtualClockGivesEachFrameItsTimeClampedTo250) {
    const struct {
        double frameMs;
        // The limit itself passes unchanged: 250.0 stays 250, while 250.5 and 1300.0 both arrive
        // as 250.
        float expected;
    } cases[] = {{16.0, 16.0f},         {0.5, 0.5f},     {33.3, 33.3f},   {16.6667, 16.6667f}, {16.666667, 16.666667f},
                 {0.123456, 0.123456f}, {250.0, 250.0f}, {250.5, 250.0f}, {1300.0, 250.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameMs);
        SetUp();
        Start(Headless(c.frameMs, 4));
        FakeGame game;
        EXPECT_EQ(Run(game), 0);
        EXPECT_EQ(game.ms, Frames(4, c.expected));
        ASSERT_EQ(game.counters.size(), 4u);
        // The counter must read k times its first value, so it starts from zero and grows evenly.
        // With 1300 ms frames the game is told 250, yet the counter still advances by the full
        // step: the clamp affects only the milliseconds handed to Update.
        for (int64_t k = 1; k <= 4; ++k) EXPECT_EQ(game.counters[k - 1], k * game.counters[0]);
        EXPECT_EQ(game.renders, 4);
        EXPECT_EQ(game.shutdowns, 1);
        EXPECT_EQ(shell::LastStartup(), shell::Startup::Ok);
    }
}

// A frame's input is handled before its update, so a pause at 2 and a resume at 4 give zero to
// frames 2 and 3 only. Regaining the focus ends a pause the focus began but not one the player
// began, whereas the Pause key ends either kind.
TEST_F(LoopTest, PauseByKeyAndFocusGivesZeroMs) {
    const struct {
        const char* script;
        Frames expected;
        // The key that the fake's OnKeyDown claims. The loop then does nothing more with it: a
        // claimed Pause does not pause and a claimed Esc does not reach OnEscape.
        WPARAM taken = 0;
    } cases[] = {
        {"2 key down PAUSE\n4 key down pause\n", {10, 0, 0, 10, 10}},
        {"2 key down PAUSE\n4 key down pause\n", {10, 10, 10, 10, 10}, VK_PAUSE},  // the game took it
        {"2 key down escape\n", {10, 10, 10, 10, 10}, VK_ESCAPE},
        {"2 focus lost\n4 focus gained\n", {10, 0, 0, 10, 10}},
        {"2 key down pause\n3 focus lost\n4 focus gained\n", {10, 0, 0, 0, 0}},  // the player's pause stays
        {"2 key down pause\n3 focus lost\n4 focus gained\n5 key down P\n", {10, 0, 0, 0, 10}},
        {"2 focus lost\n3 focus gained\n4 focus lost\n", {10, 0, 10, 0, 0}},  // the focus's own pause ends
        {"2 key down pause\n3 key down escape\n", {10, 0, 10, 10, 10}},       // Esc resumes
        {"2 key down pause\n2 key down pause\n", {10, 10, 10, 10, 10}},       // a repeat toggles again
        {"2 key down pause\n3 key up pause\n", {10, 0, 0, 0, 0}},             // only key-downs count
        {"2 focus lost\n3 key down pause\n4 key down pause\n", {10, 0, 10, 0, 0}},
        {"2 key down P\n4 key down P\n", {10, 0, 0, 10, 10}},  // "P" as Pause
        {"2 key down P\n4 key down pause\n", {10, 0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        Start(Headless(10, 5, c.script));
        FakeGame game;
        game.takenKey = c.taken;
        Run(game);
        EXPECT_EQ(game.ms, c.expected);
        // The milliseconds cannot show this, because an Esc that did reach OnEscape in a running
        // game would leave every frame at 10 ms as well.
        if (c.taken == VK_ESCAPE) {
            EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "escape down @2"), 0);
        }
        EXPECT_EQ(game.renders, 5) << "paused frames are drawn too";
    }
}

// While paused the game draws its picture once; the frames after flip that picture again, drawing
// nothing, until the pause ends or the back buffer no longer holds it.
TEST_F(LoopTest, APausedGameDrawsItsPictureOnceAndThenKeepsIt) {
    const struct {
        const char* name;
        const char* script;
        int64_t lostAt;     // the frame whose update loses the back buffer; 0 never
        const char* drawn;  // per frame: R drawn, r only its rules
    } cases[] = {
        {"a pause", "3 key down pause\n6 key down pause\n", 0, "RRRrrRRR"},
        {"paused by the focus", "2 focus lost\n5 focus gained\n", 0, "RRrrRRRR"},
        // Frame 5 draws into the lost buffer, whose Flip brings it back cleared: 6 draws again.
        {"the buffer lost", "3 key down pause\n", 4, "RRRrRRrr"},
        {"resumed and paused in one pass", "2 key down pause\n4 key down pause\n4 key down pause\n", 0, "RRrRrrrr"},
        {"never paused", "", 0, "RRRRRRRR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Start(Headless(10, 8, c.script));
        FakeGame game;
        // Makes the fake set up a device and really draw and flip; without it there would be no
        // back buffer to lose.
        game.draws = true;
        game.onUpdate = [&](int64_t frame) {
            // The update follows the frame's render, so losing the buffer in frame 4 leaves that
            // frame an r, and the first redraw is frame 5. Frames count from 1, so a lostAt of 0
            // never matches.
            if (frame == c.lostAt) DDIExt_MarkLost(game.backBuffer);
            return 1;
        };
        Run(game);
        std::string drawn;
        // Turns the log into one letter per frame, in order. The other entries, such as init and
        // update, are passed over.
        for (const std::string& entry : g_log) {
            if (entry.rfind("render @", 0) == 0) drawn += 'R';
            if (entry.rfind("rules @", 0) == 0) drawn += 'r';
        }
        EXPECT_EQ(drawn, c.drawn);
        // Skipping the drawing must not skip the update: all eight frames still get one.
        EXPECT_EQ(game.ms.size(), 8u);
    }
}

// A playback draws the frames somebody sees: in a window those from the demo's start, headless none
// unless pictures are written (then every frame) or --timedemo times the drawing (from the start).
TEST_F(LoopTest, APlaybackDrawsOnlyTheFramesSomebodySees) {
    const std::string demo = TempPath("unseen.dem");
    {
        std::ofstream out(demo);
        out << "citadelskyguard-demo 1\nprogram test\nseed 5\ndisplay ok\ninput ok\nsound ok\nmode headless\n";
        for (int i = 0; i < 5; ++i) out << "hiscore 1000 ABC\n";
        // Puts the demo's start at frame 4 of 6, so a timed playback draws frames 4, 5 and 6,
        // which are the three renders expected below.
        out << "start 4\n";
        for (int f = 1; f <= 6; ++f) out << f << " time 10\n";
    }
    const struct {
        const char* name;
        bool timedemo;
        bool shot;
        int renders;
    } cases[] = {
        {"headless", false, false, 0},
        {"headless with a picture", false, true, 6},
        {"timedemo", true, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        control::Options options;
        options.headless = true;
        (c.timedemo ? options.timedemoFile : options.playFile) = demo;
        // Only frame 2 is asked for as a picture, yet all six frames must then be drawn.
        if (c.shot) options.shots.push_back({2, TempPath("unseen.png")});
        Start(options);
        FakeGame game;
        Run(game);
        EXPECT_EQ(game.renders, c.renders);
        // Every frame calls exactly one of Render and RenderRules, so an undrawn frame still has
        // its rules run. The sum also shows that the playback ends with the demo's sixth frame, as
        // these options set no frame limit.
        EXPECT_EQ(game.renders + game.ruleRenders, 6);
        EXPECT_EQ(game.ms, Frames(6, 10));
        for (int64_t frame = 1; frame <= 6; ++frame) {
            const bool seen = c.shot || (c.timedemo && frame >= 4);
            EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "render @" + std::to_string(frame)), seen ? 1 : 0);
        }
    }
}

TEST_F(LoopTest, PIsALetterWhileTheGameTakesLettersAndThePlatformFollowsThePause) {
    Start(Headless(10, 5, "2 key down P\n3 key down pause\n"));
    FakeGame game;
    game.takesLetters = true;
    std::vector<bool> paused;
    game.onUpdate = [&](int64_t) {
        // Sampled inside the update, after the frame's input, so the Pause of frame 3 is already
        // visible in the third value.
        paused.push_back(platform::IsPaused());
        return 1;
    };
    Run(game);
    EXPECT_EQ(game.ms, (Frames{10, 10, 0, 0, 0})) << "only Pause pauses";
    EXPECT_EQ(paused, (std::vector<bool>{false, false, true, true, true}));
}

TEST_F(LoopTest, WhilePausedOnlyThePauseKeysAndEscReachTheGameAndNothingPresses) {
    Start(Headless(10, 5,
                   "1 mouse down left\n"
                   "2 key down pause\n"
                   "2 mouse move 5 5\n"
                   "2 mouse down right\n"
                   "2 mouse up left     # a release still comes: nothing stays held\n"
                   "2 key down return\n"
                   "3 key down P        # resumes, though the game takes letters\n"
                   "4 key down pause\n"
                   "4 key down escape   # resumes and abandons\n"));
    FakeGame game;
    // The fake both takes letters and claims P, either of which keeps P from pausing a running
    // game. Frame 3 still gets its 10 ms, so neither stops P from ending a pause.
    game.takesLetters = true;
    game.takenKey = 'P';
    game.mouseSink = [](int kind, int a, int b) {
        Log("mouse " + std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b));
    };
    std::vector<bool> returnDown;
    game.onUpdate = [&](int64_t) {
        // Return goes down in frame 2 after the pause, and must not count as held in any frame,
        // including those after the resume.
        returnDown.push_back(platform::IsScanCodeDown(0x1C));
        return 1;
    };
    Run(game);
    EXPECT_EQ(game.ms, (Frames{10, 0, 10, 10, 10}));
    EXPECT_EQ(returnDown, std::vector<bool>(5, false));
    std::vector<std::string> heard;
    std::copy_if(g_log.begin(), g_log.end(), std::back_inserter(heard),
                 [](const std::string& s) { return s.rfind("mouse", 0) == 0 || s.rfind("escape", 0) == 0; });
    // Kind 2 is a button event, followed by the button (0 for left) and 1 for pressed or 0 for
    // released. The move and the right press of frame 2 are absent because the pause came before
    // them in the same frame.
    EXPECT_EQ(heard, (std::vector<std::string>{"mouse 2 0 1 @1", "mouse 2 0 0 @2", "escape down @4"}));
    EXPECT_FALSE(platform::IsPaused());
}

// A reset drops the time since the last frame, and a demo being recorded keeps it as a gap line:
// frame times and gaps are the clock's whole time over the frames, dropped or not.
TEST_F(LoopTest, WindowHandlingResetsTheTimerAndTheDemoKeepsTheGap) {
    const struct {
        UINT message;
        WPARAM wParam;
        float third;  // the frame after five seconds spent in the handling
    } cases[] = {
        {WM_ENTERSIZEMOVE, 0, 10}, {WM_MOVING, 0, 10},        {WM_EXITSIZEMOVE, 0, 10},
        {WM_SYSCOMMAND, 0, 10},    {WM_NCLBUTTONDOWN, 0, 10}, {WM_NCRBUTTONDOWN, 0, 10},
        {WM_NCMBUTTONDOWN, 0, 10}, {WM_ACTIVATEAPP, 1, 10},   {WM_KEYUP, 0, 250},  // no reset: clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        control::Options options = Headless(10, 3);
        options.recordFile = TempPath("gaps.dem");
        Start(options);
        control::DemoSession().SetHeaderSource([](control::DemoHeader& header) { header.program = "test"; });
        FakeGame game;
        game.onUpdate = [&](int64_t frame) {
            if (frame == 2) {
                // Five seconds pass inside the update of frame 2, and the message posted next is
                // handled before frame 3. If it resets the timer, frame 3 measures its own 10 ms;
                // if not, it measures 5010 ms and is clamped to 250.
                platform::AdvanceClockForTest(5000);
                PostMessageA(FindWindowA("Citadelskyguard", "Citadelskyguard"), c.message, c.wParam, 0);
            }
            return 1;
        };
        Run(game);
        EXPECT_EQ(game.ms, (Frames{10, 10, c.third}));
        // The recording has to be finished before the file is loaded back.
        control::DemoSession().Finish();
        control::CDemoReader::Demo demo;
        std::string error;
        ASSERT_TRUE(control::CDemoReader::Load(options.recordFile, {0, 127, 1}, demo, error)) << error;
        using Gaps = std::vector<control::CDemoReader::Gap>;
        // One millisecond is 1,000,000 ticks, so the dropped 5000 ms make a gap of 5,000,000,000,
        // filed under frame 3, the first frame after the reset.
        const Gaps gaps = c.third == 10 ? Gaps{{3, 5000000000}} : Gaps{};
        EXPECT_EQ(demo.gaps, gaps);
        int64_t total = 0;
        for (const int64_t ticks : demo.frameTicks) total += ticks;
        for (const auto& gap : demo.gaps) total += gap.ticks;
        // Three frames of 10 ms and the five seconds make 5,030,000,000 ticks in every case. For
        // WM_KEYUP there is no gap, so frame 3 must be recorded with its full 5010 ms, not the
        // clamped 250 the game was given.
        EXPECT_EQ(total, 3 * 10000000 + 5000000000);
    }
}

TEST_F(LoopTest, EndsByQuitCodeCloseOrFrameLimit) {
    const struct {
        const char* name;
        // A limit of -1 lets the run go on until a quit code or a close ends it.
        int64_t frames;
        const char* script;
        int64_t quitAt;  // frame whose Update returns kQuit; 0 never
        // A quit code comes from Update, after the render, so quitting at 3 leaves three renders.
        // A close is handled with the frame's input, before the render, so closing at 3 leaves
        // two.
        int renders;
    } cases[] = {
        {"quit code", -1, "", 3, 3},
        {"quit code before the limit", 5, "", 2, 2},
        {"close button", -1, "3 close\n", 0, 2},
        {"frame limit", 4, "5 close\n", 0, 4},
        {"limit of one", 1, "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Input beyond the last frame is never delivered.
        const std::string after = std::to_string(c.renders + 1);
        Start(Headless(10, c.frames, std::string(c.script) + after + " mouse move 1 1\n" + after + " key down A\n"));
        FakeGame game;
        game.mouseSink = [](int kind, int a, int b) { Log("mouse"); };
        game.onUpdate = [&](int64_t frame) { return frame == c.quitAt ? FakeGame::kQuit : 1; };
        EXPECT_EQ(Run(game), 0);
        EXPECT_EQ(game.renders, c.renders);
        EXPECT_EQ(game.ms.size(), static_cast<size_t>(c.renders));
        ASSERT_FALSE(g_log.empty());
        EXPECT_EQ(g_log.back(), "shutdown @" + std::to_string(c.renders));
        EXPECT_EQ(game.shutdowns, 1);
        EXPECT_FALSE(platform::IsScanCodeDown(0x1E));
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "mouse @" + after), 0);
    }
}

TEST_F(LoopTest, FailedStartShowsItsTextTwiceAndDrawsNothing) {
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {4, "Insufficient memory!"},
        {20, "Unknown direct draw problem!"},
        {0, "Unknown failure during startup"},
        {21, "Unknown failure during startup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetUp();
        control::Options options = Headless(10, 5, "1 key down escape\n");
        options.traceFile = TempPath("trace.jsonl");
        Start(options);
        FakeGame game;
        // Codes 4 and 20 have texts of their own; 0 and 21 fall back to the general one.
        game.initResult = c.code;
        EXPECT_EQ(Run(game), 0);
        // Brings the trace file up to date before it is read below.
        control::FlushTrace();
        EXPECT_EQ(game.renders, 0);
        EXPECT_EQ(game.shutdowns, 1);
        // No frame runs after a failed Init, so the scripted Esc never reaches the game, but
        // Shutdown is still called.
        EXPECT_EQ(g_log, (std::vector<std::string>{"init @0", "shutdown @0"}));
        EXPECT_EQ(shell::LastStartup(), shell::Startup::SetupFailed);
        EXPECT_EQ(shell::LastInitResult(), c.code);
        // ShowCursor returns the count after its change, so -1 here means it stood at -2.
        EXPECT_EQ(ShowCursor(TRUE), -1) << "the cursor was hidden twice";
        std::ifstream trace(options.traceFile);
        std::stringstream lines;
        lines << trace.rdbuf();
        const std::string box = std::string("{\"f\":0,\"ev\":\"box\",\"text\":\"") + c.text + "\"}\n";
        EXPECT_EQ(lines.str(), box + box);
    }
}

TEST_F(LoopTest, ScriptedInputArrivesInOrderBeforeItsFrame) {
    // The lines are out of frame order on purpose: events are sorted by frame, and those of one
    // frame keep their order in the script. The press for frame 1 thus comes first, and the second
    // Esc of frame 2 comes after the mouse release.
    Start(Headless(10, 3,
                   "2 key down escape   # handled wholly before the key goes up\n"
                   "2 mouse move 3 -4\n"
                   "1 mouse down 1\n"
                   "2 key up ESCAPE\n"
                   "2 mouse up left\n"
                   "3 key down up\n"
                   "2 key down escape\n"));
    control::SetFrameEndObserver([](int64_t frame) { Log("end " + std::to_string(frame)); });
    FakeGame game;
    game.mouseSink = [](int kind, int a, int b) {
        Log("mouse " + std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b));
    };
    std::vector<bool> upHeld;
    game.onUpdate = [&](int64_t) {
        upHeld.push_back(platform::IsScanCodeDown(0xC8));
        return 1;
    };
    Run(game);
    // The first Esc of frame 2 is logged as down although its key-up belongs to the same frame, so
    // each event is handled completely before the next changes the key state. The frame-end
    // observer is also called once for frame 0, before any input.
    const std::vector<std::string> expected = {
        "init @0",        "end 0 @0",        "mouse 2 1 1 @1", "render @1",      "update @1",   "end 1 @1",
        "escape down @2", "mouse 1 3 -4 @2", "mouse 2 0 0 @2", "escape down @2", "render @2",   "update @2",
        "end 2 @2",       "render @3",       "update @3",      "end 3 @3",       "shutdown @3",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(upHeld, (std::vector<bool>{false, false, true}));
}

TEST_F(LoopTest, EscapeRepeatsCallOnEscapeEachTime) {
    // No key-up lies between the presses, so a key that is already down must still count each
    // time, both within a frame and across frames.
    Start(Headless(10, 2, "1 key down escape\n1 key down escape\n2 key down Escape\n"));
    FakeGame game;
    Run(game);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "escape down @1"), 2);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "escape down @2"), 1);
}

TEST_F(LoopTest, ClosingDestroysTheWindowAndQuitsOnceTheQueueIsEmpty) {
    Start(Headless(10, -1));
    // The window procedure is a plain function pointer and its lambda can capture nothing, so the
    // list is static. It is cleared because it outlives one run of the test.
    static std::vector<UINT> seen;
    seen.clear();
    WNDCLASSA wc{};
    wc.lpszClassName = "Probe";
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        seen.push_back(m);
        if (m == WM_DESTROY) PostQuitMessage(7);
        return DefWindowProcA(w, m, wp, lp);
    };
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, 0, 0, 648, 500, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A headless window has no SDL window behind it.
    EXPECT_EQ(platform::GetSdlWindow(window), nullptr);
    ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    // Waits in the queue behind the close, so it is still there when the quit is posted and must
    // be taken before WM_QUIT. It has no window, so dispatching it reaches no procedure and it is
    // missing from the seen list.
    ASSERT_TRUE(PostMessageA(nullptr, WM_KEYUP, 0, 0));
    MSG msg{};
    std::vector<UINT> taken;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        taken.push_back(msg.message);
        // PeekMessageA returns true for WM_QUIT as for other messages, so the loop has to look for
        // it.
        if (msg.message == WM_QUIT) break;
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_CLOSE, WM_KEYUP, WM_QUIT}));
    EXPECT_EQ(msg.wParam, 7u);
    // The default handling of WM_CLOSE destroys the window, which sends WM_DESTROY straight to the
    // procedure; it never passes through the queue and so is not among the messages taken.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0)) << "the window is gone";
    EXPECT_EQ(FindWindowA("Probe", nullptr), nullptr);
}

TEST_F(LoopTest, SeedIsTheFirstTimeReading) {
    for (uint32_t seed : {0u, 1234u, 4294967295u}) {
        SCOPED_TRACE(seed);
        SetUp();
        control::Options options = Headless(10, -1);
        options.hasSeed = true;
        options.seed = seed;
        Start(options);
        // The clock has not moved since Start, so the reading is the seed itself, including 0 and
        // the largest 32-bit value.
        EXPECT_EQ(timeGetTime(), seed);
    }
}

TEST_F(LoopTest, CursorCountAndRects) {
    // The count starts at 0 after a reset and each call returns the new value; it may go below -1,
    // so every hide needs a matching show.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    RECT r{1, 2, 11, 22};
    // Moves both corners by the same amounts and keeps the size: x goes from 1 and 11 to 6 and 16,
    // y from 2 and 22 to 0 and 20.
    EXPECT_TRUE(OffsetRect(&r, 5, -2));
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 20);
}

}  // namespace
}  // namespace shell_test
