// SDL's scan codes of the keys the game knows.
#pragma once

#include "platform/keys.h"

namespace platform {

// The key of that SDL scan code (the keypad's Enter is Return), or nullptr.
const KeyInfo* FindKeyBySdlScancode(int sdlScancode);

}  // namespace platform
