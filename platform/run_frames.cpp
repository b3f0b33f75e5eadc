// The frames of a native run: one after the other on the program's thread.
#include "platform/platform.h"

namespace platform {

void RunFrames(bool (*step)(), void (*finish)()) {
    while (step()) {}
    finish();
}

void EndOfRun(int exitCode) {}

}  // namespace platform
