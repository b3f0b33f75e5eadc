// The one call of the media library made by the program's entry, before anything else (library
// ddi_entry).
#pragma once

#include <cstdint>

// When the arguments are those of a child process the library starts itself (it asks one what kind
// of renderer the display has), does the child's work and returns its exit code; otherwise -1.
int32_t DDIExt_RunChildTask(int argc, char** argv);
