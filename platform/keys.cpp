/*
 * Holds one fixed table of keys and searches it from the top, by script name or by scan code. The
 * results point into that table, so they stay valid for the whole run and callers need not copy or
 * free them.
 */
#include "platform/keys.h"

#include <cctype>
#include <iterator>

namespace platform {

namespace {

// Names must be in upper case here, as the search raises only the caller's text before comparing.
const KeyInfo kKeys[] = {
    {"ESCAPE", VK_ESCAPE, 0x01},
    {"1", '1', 0x02},
    {"2", '2', 0x03},
    {"3", '3', 0x04},
    {"4", '4', 0x05},
    {"5", '5', 0x06},
    {"6", '6', 0x07},
    {"7", '7', 0x08},
    {"8", '8', 0x09},
    {"9", '9', 0x0A},
    {"0", '0', 0x0B},
    {"BACKSPACE", VK_BACK, 0x0E},
    {"Q", 'Q', 0x10},
    {"W", 'W', 0x11},
    {"E", 'E', 0x12},
    {"R", 'R', 0x13},
    {"T", 'T', 0x14},
    {"Y", 'Y', 0x15},
    {"U", 'U', 0x16},
    {"I", 'I', 0x17},
    {"O", 'O', 0x18},
    {"P", 'P', 0x19},
    {"RETURN", VK_RETURN, 0x1C},
    {"A", 'A', 0x1E},
    {"S", 'S', 0x1F},
    {"D", 'D', 0x20},
    {"F", 'F', 0x21},
    {"G", 'G', 0x22},
    {"H", 'H', 0x23},
    {"J", 'J', 0x24},
    {"K", 'K', 0x25},
    {"L", 'L', 0x26},
    {"Z", 'Z', 0x2C},
    {"X", 'X', 0x2D},
    {"C", 'C', 0x2E},
    {"V", 'V', 0x2F},
    {"B", 'B', 0x30},
    {"N", 'N', 0x31},
    {"M", 'M', 0x32},
    {"SPACE", VK_SPACE, 0x39},
    {"PAUSE", VK_PAUSE, 0xC5},
    {"UP", VK_UP, 0xC8},
    {"LEFT", VK_LEFT, 0xCB},
    {"RIGHT", VK_RIGHT, 0xCD},
    {"DOWN", VK_DOWN, 0xD0},
};

// Both texts must end together, so "U" does not match "UP". The cast is needed because toupper is
// undefined for negative char values.
bool EqualsUpperName(std::string_view a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

const KeyInfo* FindKeyByName(std::string_view name) {
    for (const KeyInfo& key : kKeys) {
        if (EqualsUpperName(name, key.name)) return &key;
    }
    return nullptr;
}

// Returns the first match, so a scan code entered twice would hide the later key.
const KeyInfo* FindKeyByScanCode(uint8_t scanCode) {
    for (const KeyInfo& key : kKeys) {
        if (key.scanCode == scanCode) return &key;
    }
    return nullptr;
}

}  // namespace platform
