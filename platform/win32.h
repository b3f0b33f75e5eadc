// The small Win32-shaped layer the game is written against, implemented over the platform's host
// (live; see host.h, platform/sdl/ on desktops) or in memory (headless). Only the calls, types and
// constants the game makes use of exist; each behaves as the game expects of it, as stated beside its
// declaration in the header of its device: windows and the message queue (window.h), clocks
// (clock.h), message boxes (message_box.h). This is the one header the game includes for them.
#pragma once

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/win32_types.h"
#include "platform/window.h"

BOOL OffsetRect(RECT* rect, int dx, int dy);

// The program's entry, called by the Linux main after the options were parsed.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
