/*
 * Defines the shared settings, device handles and scores with their start values; the program runs
 * full screen at 640 by 480 unless changed.
 */
#include "common/globals.h"

int32_t g_fullScreen = 1;
int32_t g_screenWidth = 640;
int32_t g_screenHeight = 480;

HDDIDEVICE g_device = 0;
HDDISURFACE g_backBuffer = 0;
HDDISURFACE g_primarySurface = 0;
HIDIKEYBOARD g_keyboard = 0;
HIDIKEYBOARD g_menuKeyboard = 0;
HIDIMOUSE g_mouse = 0;
int32_t g_useVideoMemory = 0;

int32_t g_hiScore = 0;
int32_t g_playerScore[2] = {0, 0};
int32_t g_currentPlayer = 0;
int32_t g_bonusCityGiven = 0;
