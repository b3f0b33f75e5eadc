// Keyboard and mouse: the keys as the platform layer holds them, the mouse's events forwarded to
// the game's callback, and the pointer held while a mouse device exists.
#include "ddi/input.h"

#include "ddi/library_state.h"
#include "platform/platform.h"

using ddi::kKeyboard;
using ddi::kMouse;
using ddi::Lib;
using ddi::Settings;

namespace {

void ForwardMouse(int kind, int a, int b) {
    ddi::LibraryState& l = Lib();
    if (!l.mouse || !l.mouseCallback) return;
    // The record lives on the stack, so a callback that needs it later must copy it.
    DDIMOUSEEVENT event{kind, l.mouseUser, a, b};
    l.mouseCallback(&event);
}

}  // namespace

DDIRESULT IDI_Initialise() {
    Lib().input = true;
    return DDI_OK;
}

DDIRESULT IDIKeyboard_CreateDevice(HIDIKEYBOARD* keyboard) {
    if (!keyboard) return 0;
    *keyboard = 0;
    // The handle is already 0 here, so a caller that ignores the result still holds no usable
    // device.
    if (!Lib().input) return 0;
    Lib().keyboard = true;
    *keyboard = kKeyboard;
    return DDI_OK;
}

DDIRESULT IDIMouse_CreateDevice(HIDIMOUSE* mouse) {
    if (!mouse) return 0;
    *mouse = 0;
    if (!Lib().input) return 0;
    Lib().mouse = true;
    platform::SetMouseSink(&ForwardMouse);
    // This may be the first use of Backend(), which then picks the live or in-memory device, so
    // window and settings must be in place by now.
    ddi::Backend().SetRelativeMouse(Settings().capturePointer && platform::WantsPointer());
    *mouse = kMouse;
    return DDI_OK;
}

int32_t IDIKeyboard_IsPressed(uint8_t key, HIDIKEYBOARD keyboard) {
    // The handle is one fixed value, so a copy kept after release still matches it; the flag is
    // what rejects that copy.
    if (keyboard != kKeyboard || !Lib().keyboard) return 0;
    return platform::IsScanCodeDown(key) ? 1 : 0;
}

DDIRESULT IDIMouse_SetCallBack(IDIMOUSECALLBACK callback, void* user, HIDIMOUSE mouse) {
    if (mouse != kMouse || !Lib().mouse) return 0;
    // A null callback is accepted and stops delivery: ForwardMouse then drops the events while the
    // device stays held.
    Lib().mouseCallback = callback;
    Lib().mouseUser = user;
    return DDI_OK;
}

DDIRESULT IDIMouse_ReleaseDevice(HIDIMOUSE* mouse) {
    if (!mouse || *mouse != kMouse || !Lib().mouse) return 0;
    ddi::LibraryState& l = Lib();
    l.mouse = false;
    l.mouseCallback = nullptr;
    l.mouseUser = nullptr;
    platform::SetMouseSink(nullptr);
    ddi::Backend().SetRelativeMouse(false);
    *mouse = 0;
    return DDI_OK;
}

DDIRESULT IDIKeyboard_ReleaseDevice(HIDIKEYBOARD* keyboard) {
    if (!keyboard || *keyboard != kKeyboard || !Lib().keyboard) return 0;
    Lib().keyboard = false;
    *keyboard = 0;
    return DDI_OK;
}

void IDI_Release() {
    ddi::LibraryState& l = Lib();
    if (l.mouse) {
        HIDIMOUSE mouse = kMouse;
        // Goes through the release call because the mouse has a sink and the held pointer to undo;
        // the keyboard is just a flag.
        IDIMouse_ReleaseDevice(&mouse);
    }
    l.keyboard = false;
    l.input = false;
}
