// What the game's screen wants from the keys and controllers, as the game tells it to the platform
// layer (platform.h, SetInputModeSource); the input mapper (input_mapper.h) follows it.
#pragma once

#include <cstdint>

namespace platform {

enum class InputMode : uint8_t {
    Aim,     // play: the cross-hair and the two bases
    Prompt,  // "Hit Fire!" and the attract screens: as Aim, and Return and Space fire too
    Menu,    // a menu chosen with the arrow keys and Return (also while no game tells its mode)
    Text,    // a name typed: every letter, digit and space is the game's, and Left and Right step
};

}  // namespace platform
