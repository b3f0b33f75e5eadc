// The keys the game knows: their script name, SDL scan code, virtual-key code and DirectInput scan code.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32.h"

namespace platform {

struct KeyInfo {
    const char* name;  // upper case, as written in input scripts
    int sdlScancode;   // SDL_Scancode
    WPARAM vk;         // virtual-key code of WM_KEYDOWN / WM_KEYUP
    uint8_t scanCode;  // DirectInput scan code answered by IsScanCodeDown
};

// The key of that script name (any case), or nullptr.
const KeyInfo* FindKeyByName(std::string_view name);
// The key of that SDL scan code, or nullptr.
const KeyInfo* FindKeyBySdlScancode(int sdlScancode);

}  // namespace platform
