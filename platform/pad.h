// A game controller's axes and buttons in our own codes, named as SDL's game-controller interface
// names them ("leftx", "righttrigger", "a", "dpup", ...), the names scripts and demos use. Each
// platform maps its controllers to these (platform/sdl/sdl_pads.h on desktops).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc1,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    Count
};

// Stick axes run from -32768 (left, up) to 32767 (right, down); triggers from 0 (released) to 32767.
constexpr int32_t kPadAxisMin = -32768;
constexpr int32_t kPadAxisMax = 32767;
bool IsTrigger(PadAxis axis);

// The name of an axis or button ("leftx", "a", ...).
const char* PadAxisName(PadAxis axis);
const char* PadButtonName(PadButton button);
// The axis or button of that name (any case); false when there is none.
bool FindPadAxis(std::string_view name, PadAxis& axis);
bool FindPadButton(std::string_view name, PadButton& button);

}  // namespace platform
