#include "platform/pad.h"

#include <cctype>
#include <iterator>

namespace platform {

namespace {

// In the order of the enums.
const char* const kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
const char* const kButtonNames[] = {"a",
                                    "b",
                                    "x",
                                    "y",
                                    "back",
                                    "guide",
                                    "start",
                                    "leftstick",
                                    "rightstick",
                                    "leftshoulder",
                                    "rightshoulder",
                                    "dpup",
                                    "dpdown",
                                    "dpleft",
                                    "dpright",
                                    "misc1",
                                    "paddle1",
                                    "paddle2",
                                    "paddle3",
                                    "paddle4",
                                    "touchpad"};
static_assert(std::size(kAxisNames) == static_cast<size_t>(PadAxis::Count));
static_assert(std::size(kButtonNames) == static_cast<size_t>(PadButton::Count));

bool EqualsLowerName(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

template <typename Enum, size_t N>
bool FindNamed(std::string_view name, const char* const (&names)[N], Enum& out) {
    for (size_t i = 0; i < N; ++i) {
        if (EqualsLowerName(name, names[i])) {
            out = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsTrigger(PadAxis axis) { return axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger; }

const char* PadAxisName(PadAxis axis) { return axis < PadAxis::Count ? kAxisNames[static_cast<size_t>(axis)] : "?"; }

const char* PadButtonName(PadButton button) {
    return button < PadButton::Count ? kButtonNames[static_cast<size_t>(button)] : "?";
}

bool FindPadAxis(std::string_view name, PadAxis& axis) { return FindNamed(name, kAxisNames, axis); }
bool FindPadButton(std::string_view name, PadButton& button) { return FindNamed(name, kButtonNames, button); }

}  // namespace platform
