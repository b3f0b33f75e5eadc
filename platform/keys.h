// The keys the game knows, in our own codes: their script name, virtual-key code and DirectInput scan
// code. Each platform maps its own key codes to these (platform/sdl/sdl_keys.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32.h"

namespace platform {

struct KeyInfo {
    const char* name;  // upper case, as written in input scripts
    WPARAM vk;         // virtual-key code of WM_KEYDOWN / WM_KEYUP
    uint8_t scanCode;  // DirectInput scan code answered by IsScanCodeDown
};

// The key of that script name (any case), or nullptr.
const KeyInfo* FindKeyByName(std::string_view name);
// The key of that DirectInput scan code, or nullptr.
const KeyInfo* FindKeyByScanCode(uint8_t scanCode);

}  // namespace platform
