// Game controllers on SDL: its names mapped to ours, and a virtual controller's events taking the
// whole path to the mouse stream and the keys.
#include "platform/sdl/sdl_pads.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "control/input_script.h"
#include "platform/platform.h"

namespace {

using platform::CSdlPads;

TEST(SdlPads, EveryControllerAxisAndButtonHasOurName) {
    for (int sdl = 0; sdl < SDL_CONTROLLER_AXIS_MAX; ++sdl) {
        platform::PadAxis axis{};
        ASSERT_TRUE(CSdlPads::FromSdlAxis(sdl, axis)) << sdl;
        EXPECT_EQ(CSdlPads::ToSdlAxis(axis), sdl);
    }
    for (int sdl = 0; sdl < SDL_CONTROLLER_BUTTON_MAX; ++sdl) {
        platform::PadButton button{};
        ASSERT_TRUE(CSdlPads::FromSdlButton(sdl, button)) << sdl;
        EXPECT_EQ(CSdlPads::ToSdlButton(button), sdl);
    }
    platform::PadButton button{};
    EXPECT_FALSE(CSdlPads::FromSdlButton(SDL_CONTROLLER_BUTTON_INVALID, button));
}

std::vector<std::string> g_mouse;

TEST(SdlPads, AVirtualControllersEventsReachTheMouseStreamAndTheKeys) {
    platform::ResetForTest();
    g_mouse.clear();
    platform::SetMouseSink([](int kind, int a, int b) {
        g_mouse.push_back(std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b));
    });
    CSdlPads pads;
    ASSERT_TRUE(pads.AttachVirtual());
    // SDL's events to the pads, then a message pass that delivers what they queued.
    auto pump = [&] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.Handle(e);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) || platform::DeliverLiveInput()) {}
    };
    auto feed = [&](const char* line) {
        std::vector<control::ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(control::ParseInputScript(line, "pad", events, error)) << error;
        pads.Feed(events[0]);
        pump();
    };
    pump();  // the controller is added and opened
    feed("1 pad axis righttrigger 32767");
    feed("1 pad axis righttrigger 0");
    feed("1 pad down leftshoulder");
    feed("1 pad down start");
    EXPECT_TRUE(platform::IsScanCodeDown(0xC5)) << "Start is the Pause key";
    EXPECT_EQ(g_mouse, (std::vector<std::string>{"2 1 1", "2 1 0", "2 0 1"}));

    // Unplugged, it lets go of what it held.
    SDL_JoystickDetachVirtual(0);
    pump();
    EXPECT_FALSE(platform::IsScanCodeDown(0xC5));
    ASSERT_FALSE(g_mouse.empty());
    EXPECT_EQ(g_mouse.back(), "2 0 0");
    platform::SetMouseSink(nullptr);
    platform::ResetForTest();
}

}  // namespace
