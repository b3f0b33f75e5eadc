// The media library's keyboard and mouse. The keyboard is read by polling; the mouse reports each
// movement and button change through a callback.
#pragma once

#include <cstdint>

#include "ddi/types.h"

// One mouse event as handed to the registered callback.
struct DDIMOUSEEVENT {
    int32_t type;  // 1 movement, 2 button
    void* user;    // the value given to IDIMouse_SetCallBack
    int32_t a;     // movement: dx; button: index (0 left, 1 right)
    int32_t b;     // movement: dy; button: state (1 pressed, 0 released)
};
using IDIMOUSECALLBACK = void (*)(DDIMOUSEEVENT* event);

// Makes the devices below available until IDI_Release.
DDIRESULT IDI_Initialise();
// The keyboard and the mouse; 0 (and a 0 handle) before IDI_Initialise. While the mouse device
// exists, the window holds the pointer (relative movement, no cursor) whenever the platform layer
// wants it and the settings let it (capturePointer).
DDIRESULT IDIKeyboard_CreateDevice(HIDIKEYBOARD* keyboard);
DDIRESULT IDIMouse_CreateDevice(HIDIMOUSE* mouse);
// 1 while the key (a DirectInput scan code) is down; 0 otherwise and for the 0 handle.
int32_t IDIKeyboard_IsPressed(uint8_t key, HIDIKEYBOARD keyboard);
// Every movement and button change from now on calls `callback` on the program's thread, while
// messages are pumped, with `user` in the record.
DDIRESULT IDIMouse_SetCallBack(IDIMOUSECALLBACK callback, void* user, HIDIMOUSE mouse);
// Ends the device (and, for the mouse, its callback) and sets the handle to 0.
DDIRESULT IDIMouse_ReleaseDevice(HIDIMOUSE* mouse);
DDIRESULT IDIKeyboard_ReleaseDevice(HIDIKEYBOARD* keyboard);
// Releases whatever device is still held.
void IDI_Release();
