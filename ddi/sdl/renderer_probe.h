// Whether the GPU renderer SDL would make draws with the processor (a virtual X server, a machine
// without a GPU driver), found out in a child process of our own program: a GL library, once
// loaded with a context, keeps its software rasteriser's threads and memory for as long as the
// display is open, so this process never makes one just to read its name.
#pragma once

namespace ddi {

class CRendererProbe {
public:
    // The program's entry runs RunInChild and exits when this is its only argument.
    static constexpr const char* kOption = "--probe-renderer";

    // True when the renderer would be a software one, when there is no GPU renderer at all, or
    // when the child cannot tell within 3 s (writing the window's pixels always works). The answer
    // is kept for the rest of the run.
    static bool SoftwareOnly();
    // In the child: makes a hidden window and an accelerated renderer and prints "software" or
    // "gpu" on stdout. Returns the exit code.
    static int RunInChild();
};

}  // namespace ddi
