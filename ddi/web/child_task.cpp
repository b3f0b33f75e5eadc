#include "ddi/ddi_entry.h"

int32_t DDIExt_RunChildTask(int argc, char** argv) { return -1; }  // the page starts no processes
