#include "platform/keys.h"

#include <SDL2/SDL_scancode.h>

#include <cctype>
#include <iterator>

namespace platform {

namespace {

const KeyInfo kKeys[] = {
    {"ESCAPE", SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {"1", SDL_SCANCODE_1, '1', 0x02},
    {"2", SDL_SCANCODE_2, '2', 0x03},
    {"3", SDL_SCANCODE_3, '3', 0x04},
    {"4", SDL_SCANCODE_4, '4', 0x05},
    {"5", SDL_SCANCODE_5, '5', 0x06},
    {"6", SDL_SCANCODE_6, '6', 0x07},
    {"7", SDL_SCANCODE_7, '7', 0x08},
    {"8", SDL_SCANCODE_8, '8', 0x09},
    {"9", SDL_SCANCODE_9, '9', 0x0A},
    {"0", SDL_SCANCODE_0, '0', 0x0B},
    {"Q", SDL_SCANCODE_Q, 'Q', 0x10},
    {"W", SDL_SCANCODE_W, 'W', 0x11},
    {"E", SDL_SCANCODE_E, 'E', 0x12},
    {"R", SDL_SCANCODE_R, 'R', 0x13},
    {"T", SDL_SCANCODE_T, 'T', 0x14},
    {"Y", SDL_SCANCODE_Y, 'Y', 0x15},
    {"U", SDL_SCANCODE_U, 'U', 0x16},
    {"I", SDL_SCANCODE_I, 'I', 0x17},
    {"O", SDL_SCANCODE_O, 'O', 0x18},
    {"P", SDL_SCANCODE_P, 'P', 0x19},
    {"RETURN", SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
    {"A", SDL_SCANCODE_A, 'A', 0x1E},
    {"S", SDL_SCANCODE_S, 'S', 0x1F},
    {"D", SDL_SCANCODE_D, 'D', 0x20},
    {"F", SDL_SCANCODE_F, 'F', 0x21},
    {"G", SDL_SCANCODE_G, 'G', 0x22},
    {"H", SDL_SCANCODE_H, 'H', 0x23},
    {"J", SDL_SCANCODE_J, 'J', 0x24},
    {"K", SDL_SCANCODE_K, 'K', 0x25},
    {"L", SDL_SCANCODE_L, 'L', 0x26},
    {"Z", SDL_SCANCODE_Z, 'Z', 0x2C},
    {"X", SDL_SCANCODE_X, 'X', 0x2D},
    {"C", SDL_SCANCODE_C, 'C', 0x2E},
    {"V", SDL_SCANCODE_V, 'V', 0x2F},
    {"B", SDL_SCANCODE_B, 'B', 0x30},
    {"N", SDL_SCANCODE_N, 'N', 0x31},
    {"M", SDL_SCANCODE_M, 'M', 0x32},
    {"SPACE", SDL_SCANCODE_SPACE, VK_SPACE, 0x39},
    {"PAUSE", SDL_SCANCODE_PAUSE, VK_PAUSE, 0xC5},
    {"UP", SDL_SCANCODE_UP, VK_UP, 0xC8},
    {"LEFT", SDL_SCANCODE_LEFT, VK_LEFT, 0xCB},
    {"RIGHT", SDL_SCANCODE_RIGHT, VK_RIGHT, 0xCD},
    {"DOWN", SDL_SCANCODE_DOWN, VK_DOWN, 0xD0},
    // The keypad's Enter acts as Return.
    {nullptr, SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C},
};

bool EqualNoCase(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const KeyInfo* FindKeyByName(std::string_view name) {
    for (const KeyInfo& key : kKeys) {
        if (key.name != nullptr && EqualNoCase(name, key.name)) return &key;
    }
    return nullptr;
}

const KeyInfo* FindKeyBySdlScancode(int sdlScancode) {
    for (const KeyInfo& key : kKeys) {
        if (key.sdlScancode == sdlScancode) return &key;
    }
    return nullptr;
}

}  // namespace platform
