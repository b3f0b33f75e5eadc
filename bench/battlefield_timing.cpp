// The full-load battlefield frame (bench/battlefield_scene.h), timed with the program's own clock,
// without Google Benchmark, so that the same program runs natively and in the browser for the two
// figures side by side: battlefield_timing [FRAMES]. Prints one line:
//   battlefield frame: MS ms (median of ROUNDS rounds of 20 frames, update and draw)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/battlefield_scene.h"
#include "common/globals.h"
#include "ddi/ddi.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1]) / CBattlefieldScene::kFramesPerScene) : 100;
    // The in-memory display, as the game's headless start-up sets it up.
    DDISETTINGS settings;
    settings.headless = true;
    DDI_Configure(settings);
    DXI_Initialise(nullptr, nullptr);
    g_device = DDI_GetDevice(0);
    if (DDI_EnumerateDevices() != DDI_OK || DDIDevice_SetupFullScreen(640, 480, 16, g_device) != DDI_OK ||
        DDIDevice_GetBackBuffer(&g_backBuffer, g_device) != DDI_OK) {
        std::fprintf(stderr, "battlefield_timing: no display\n");
        return 1;
    }
    std::vector<double> perFrame;
    {
        CBattlefieldScene scene;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            for (int f = 0; f < CBattlefieldScene::kFramesPerScene; ++f) {
                scene.Update();
                scene.Draw();
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            perFrame.push_back(took.count() / CBattlefieldScene::kFramesPerScene);
            scene.Refresh();
        }
    }
    DDI_ShutDown();
    std::sort(perFrame.begin(), perFrame.end());
    std::printf("battlefield frame: %.3f ms (median of %d rounds of %d frames, update and draw)\n",
                perFrame[perFrame.size() / 2], rounds, CBattlefieldScene::kFramesPerScene);
    return 0;
}
