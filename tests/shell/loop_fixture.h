// A stand-in game for the frame loop and a fixture that runs it headless through the platform layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/options.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "platform/platform.h"
#include "shell/frame_loop.h"

namespace shell_test {

// Everything the loop and the input did, in order, each entry tagged with the trace frame.
inline std::vector<std::string> g_log;

inline void Log(const std::string& what) { g_log.push_back(what + " @" + std::to_string(control::TraceFrame())); }

struct FakeGame {
    static constexpr int32_t kQuit = 50002;  // as the game's

    int32_t initResult = 1;
    platform::MouseSink mouseSink = nullptr;         // hooked up in Init, as the game's mouse set-up does
    std::function<int32_t(int64_t frame)> onUpdate;  // Update's result; 1 when unset
    std::vector<float> ms;                           // every Update's milliseconds
    std::vector<int64_t> counters;                   // the counter read at each Update
    int renders = 0;
    int ruleRenders = 0;
    int shutdowns = 0;
    bool takesLetters = false;  // as the game's name entry
    bool draws = false;         // Render draws a band into the back buffer and flips it, RenderRules flips
    HDDISURFACE backBuffer = 0;

    int32_t Init() {
        Log("init");
        if (mouseSink != nullptr) platform::SetMouseSink(mouseSink);
        if (draws) {
            const int32_t size[2] = {640, 480};
            DDIDevice_SetupWindowed(nullptr, size, 1, DDI_GetDevice(0));
            DDIDevice_GetBackBuffer(&backBuffer, DDI_GetDevice(0));
        }
        return initResult;
    }
    void Render() {
        ++renders;
        Log("render");
        if (!draws) return;
        const RECT band{0, 0, 640, static_cast<LONG>(1 + renders % 400)};
        DDISurface_ColourBlit(0xFFFF, &band, backBuffer);
        DDIDevice_Flip(DDI_GetDevice(0), 1);
    }
    void RenderRules() {
        ++ruleRenders;
        Log("rules");
        if (draws) DDIDevice_Flip(DDI_GetDevice(0), 1);
    }
    int32_t Update(float frameMs) {
        ms.push_back(frameMs);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        counters.push_back(now.QuadPart);
        Log("update");
        return onUpdate ? onUpdate(platform::FrameNumber()) : 1;
    }
    WPARAM takenKey = 0;  // the key OnKeyDown takes, as the game takes what is typed into a name
    bool OnKeyDown(WPARAM key, bool repeat) { return key == takenKey; }
    bool TakesLetters() const { return takesLetters; }
    void OnEscape() { Log(std::string("escape ") + (platform::IsScanCodeDown(0x01) ? "down" : "up")); }
    void Shutdown() {
        ++shutdowns;
        Log("shutdown");
    }
};

class LoopTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ResetForTest();
        shell::ResetLoopForTest();
        g_log.clear();
        g_fullScreen = 1;
        g_screenWidth = 640;
        g_screenHeight = 480;
    }
    void TearDown() override {
        platform::SetMouseSink(nullptr);
        control::SetFrameEndObserver(nullptr);
        std::string error;
        control::StartRun(control::Options{}, error);  // closes any trace
        platform::ResetForTest();
    }

    static std::string TempPath(const std::string& name) {
        return testing::TempDir() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    }

    // A headless run with the virtual clock; `script` becomes the --input file when not empty.
    control::Options Headless(double frameMs, int64_t frames, const std::string& script = "") {
        control::Options o;
        o.headless = true;
        o.frameMs = frameMs;
        o.frames = frames;
        if (!script.empty()) {
            o.inputFile = TempPath("input.txt");
            std::ofstream(o.inputFile) << script;
        }
        return o;
    }

    void Start(const control::Options& options) {
        std::string error;
        ASSERT_TRUE(control::StartRun(options, error)) << error;
    }

    static int Run(FakeGame& game) { return shell::RunWinMain(game, nullptr, SW_SHOWNORMAL); }
};

}  // namespace shell_test
