// The frame loop's program-wide state and the start-up record.
#include "shell/frame_loop.h"

int32_t g_paused = 0;
LONGLONG g_lastCounter = 0;
char g_errorText[256] = "";

namespace shell {

namespace {

Startup g_startup = Startup::Ok;
int32_t g_initResult = 0;
void (*g_runEnd)() = nullptr;

}  // namespace

Startup LastStartup() { return g_startup; }
int32_t LastInitResult() { return g_initResult; }

void RecordStartup(Startup startup, int32_t initResult) {
    g_startup = startup;
    g_initResult = initResult;
}

const char* StartupFailureText(int32_t code) {
    switch (code) {
        case DDIERR_OUTOFMEMORY: return "Insufficient memory!";
        case DDIERR_DISPLAY: return "Unknown direct draw problem!";
        default: return "Unknown failure during startup";
    }
}

void SetRunEnd(void (*handler)()) { g_runEnd = handler; }

void RunEnded() {
    // Without a handler the end of the run passes silently.
    if (g_runEnd != nullptr) g_runEnd();
}

void ResetLoopForTest() {
    // Set directly, since shell::SetPaused would write a pause line to the trace on a change. The
    // causes are cleared too, or the next focus change would bring back an old player pause.
    g_paused = 0;
    g_pauseCauses = PauseCauses{};
    platform::SetPaused(false);
    // Zero tells ResetTimer that no frame has been measured, so it reports no dropped time.
    g_lastCounter = 0;
    g_errorText[0] = '\0';
    RecordStartup(Startup::Ok, 0);
}

}  // namespace shell
