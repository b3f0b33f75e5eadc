// Program-wide values shared by every layer: the fixed screen settings, the device handles filled at
// display set-up, and the scores.
#pragma once

#include <cstdint>

#include "ddi/ddi.h"

// Settings, fixed in the program (--window sets g_fullScreen to 0 for one run).
extern int32_t g_fullScreen;
extern int32_t g_screenWidth;
extern int32_t g_screenHeight;

// Filled by the display set-up; zero until then.
extern HDDIDEVICE g_device;
extern HDDISURFACE g_backBuffer;
extern HDDISURFACE g_primarySurface;
extern HIDIKEYBOARD g_keyboard;
extern HIDIKEYBOARD g_menuKeyboard;
extern HIDIMOUSE g_mouse;
extern int32_t g_useVideoMemory;

// Scores.
extern int32_t g_hiScore;
extern int32_t g_playerScore[2];
extern int32_t g_currentPlayer;
extern int32_t g_bonusCityGiven;
