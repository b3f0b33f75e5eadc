// The program's entry hands its arguments here: the renderer probe's child (ddi/sdl/renderer_probe.h).
#include <string>

#include "ddi/ddi_entry.h"
#include "ddi/sdl/renderer_probe.h"

int32_t DDIExt_RunChildTask(int argc, char** argv) {
    if (argc == 2 && argv[1] != nullptr && std::string(argv[1]) == ddi::CRendererProbe::kOption)
        return ddi::CRendererProbe::RunInChild();
    return -1;
}
