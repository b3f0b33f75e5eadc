// SDL's scan codes mapped to the keys the game knows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>

#include "platform/sdl/sdl_keys.h"

namespace {

// Both Return keys lead to the same entry, so the game can't tell them apart. A key it doesn't
// know must give a null pointer.
TEST(SdlKeys, MapToTheGamesKeysAndKeypadEnterIsReturn) {
    const struct {
        SDL_Scancode sdl;
        const char* name;  // nullptr: not a key of the game
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, "ESCAPE"}, {SDL_SCANCODE_RETURN, "RETURN"}, {SDL_SCANCODE_KP_ENTER, "RETURN"},
        {SDL_SCANCODE_PAUSE, "PAUSE"},   {SDL_SCANCODE_A, "A"},           {SDL_SCANCODE_0, "0"},
        {SDL_SCANCODE_DOWN, "DOWN"},     {SDL_SCANCODE_F13, nullptr},     {SDL_SCANCODE_KP_1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdl);
        const platform::KeyInfo* key = platform::FindKeyBySdlScancode(c.sdl);
        if (c.name == nullptr) {
            EXPECT_EQ(key, nullptr);
        } else {
            ASSERT_NE(key, nullptr);
            EXPECT_STREQ(key->name, c.name);
        }
    }
}

// Goes both ways: collects the scan codes reached from SDL's side, then walks the game's own codes
// and looks for each among them.
TEST(SdlKeys, EveryKeyOfTheGameHasAnSdlKey) {
    std::set<uint8_t> reached;
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        if (const platform::KeyInfo* key = platform::FindKeyBySdlScancode(sdl)) reached.insert(key->scanCode);
    }
    size_t ours = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const platform::KeyInfo* key = platform::FindKeyByScanCode(static_cast<uint8_t>(code));
        if (key == nullptr) continue;
        ++ours;
        EXPECT_EQ(key->scanCode, code);
        EXPECT_TRUE(reached.count(key->scanCode)) << key->name;
    }
    EXPECT_GT(ours, 0u);
    // The set holds a code once however many SDL keys lead to it, so equal sizes rule out a code
    // outside the game's table.
    EXPECT_EQ(reached.size(), ours) << "every SDL key leads to one of ours";
}

}  // namespace
