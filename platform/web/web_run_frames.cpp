// The frames of a run in the browser: each animation frame of the page runs one step and gives the
// browser back its thread. With a virtual clock (--frame-ms) nothing needs the display's pace, so
// an animation frame runs as many steps as fit in a few milliseconds; a headless playback, shown to
// no one, runs as fast as natively, giving the browser its thread back a few times a second.
#include <emscripten.h>

#include "platform/platform.h"

EM_JS(void, csg_web_exited, (int code), { Module.csg.exited(code); });

namespace platform {

namespace {

bool (*g_step)() = nullptr;
void (*g_finish)() = nullptr;
bool g_running = false;

void End() {
    g_running = false;
    emscripten_cancel_main_loop();
    g_finish();
}

void AnimationFrame() {
    if (!g_running) return;
    const Settings& settings = CurrentSettings();
    const double budgetMs = settings.playback && settings.headless ? 250.0 : settings.frameMs > 0.0 ? 12.0 : 0.0;
    const double start = emscripten_get_now();
    do {
        if (!g_step()) {
            End();
            return;
        }
    } while (emscripten_get_now() - start < budgetMs);
}

}  // namespace

void RunFrames(bool (*step)(), void (*finish)()) {
    g_step = step;
    g_finish = finish;
    g_running = true;
    // 0: at the browser's own frame rate (requestAnimationFrame); never returns to the caller.
    emscripten_set_main_loop(&AnimationFrame, 0, 1);
}

void EndOfRun(int exitCode) { csg_web_exited(exitCode); }

// The page is going away (pagehide) and has queued a close: a browser has no orderly exit, so the
// run's remaining steps (the close, the game's shut-down that writes its files) run here, at once.
extern "C" EMSCRIPTEN_KEEPALIVE void csg_web_page_hide() {
    for (int i = 0; i < 100 && g_running; ++i) {
        if (!g_step()) End();
    }
}

}  // namespace platform
