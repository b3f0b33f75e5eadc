/*
 * Turns SDL scan codes, which name a key's place on the keyboard and not its letter, into the
 * game's key records. The table leads from the SDL code to a DirectInput scan code, and
 * FindKeyByScanCode leads from there to the KeyInfo, so no key data besides the code is repeated
 * here.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <cstdint>

namespace platform {

namespace {

struct SdlKey {
    SDL_Scancode sdl;
    uint8_t scanCode;  // DirectInput scan code, as KeyInfo has it
};

// Codes with the high bit set are DirectInput's extended keys: Up is 0xC8, the keypad 8's 0x48
// plus 0x80.
const SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_DOWN, 0xD0},
    // The keypad's Enter acts as Return.
    {SDL_SCANCODE_KP_ENTER, 0x1C},
};

}  // namespace

// The first matching row wins. The keypad's Enter gives 0x1C and so the very record that Return
// gives; a key without a row gives nullptr.
const KeyInfo* FindKeyBySdlScancode(int sdlScancode) {
    for (const SdlKey& key : kSdlKeys) {
        if (key.sdl == sdlScancode) return FindKeyByScanCode(key.scanCode);
    }
    return nullptr;
}

}  // namespace platform
