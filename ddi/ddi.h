// DDI: the game's media library. Display device and 16-bit (RGB565) surfaces with blits, keyboard,
// mouse and wave sounds; each subsystem's calls, with their contracts, in a header of its own. What
// only tests and the program's entry use is apart: ddi/ddi_test.h and ddi/ddi_entry.h.
#pragma once

#include "ddi/display.h"
#include "ddi/input.h"
#include "ddi/library.h"
#include "ddi/sound.h"
#include "ddi/surfaces.h"
#include "ddi/types.h"
