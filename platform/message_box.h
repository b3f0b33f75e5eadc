// Message boxes: every text goes to stderr and to the reports (the trace); a modal box shows it
// when there is a display. A termination signal ends the box's wait, and during the start-up the
// run with it (nothing is kept yet).
#pragma once

#include "platform/win32_types.h"

// Reports the text (to the trace) and writes it to stderr (unless the settings say not, as in a
// verification); shows a modal box when there is a display.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Writes the text to stderr.
void OutputDebugStringA(LPCSTR text);
