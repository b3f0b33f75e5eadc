#include "platform/termination.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/internal.h"
#include "platform/settings.h"

namespace platform {

namespace {

volatile sig_atomic_t g_signal = 0;
void (*g_displayLost)() = nullptr;

void OnSignal(int signal) { g_signal = signal; }

// What is kept is written out, then the process ends with that status.
[[noreturn]] void ExitAtOnce(int status) {
    if (const auto report = CurrentReports().suddenExit) report();
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in progress returns, so the flag is seen at once
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int TerminationSignal() { return g_signal; }

void SetTerminationSignalForTest(int signal) { g_signal = signal; }

void SetDisplayLostHandler(void (*handler)()) { g_displayLost = handler; }

namespace detail {

void DisplayLost() {
    std::fprintf(stderr, "citadelskyguard: the connection to the display is lost\n");
    if (g_displayLost != nullptr) g_displayLost();
    ExitAtOnce(1);
}

void EndAtOnce(int signal) {
    CloseNativeWindows();
    ExitAtOnce(128 + signal);
}

}  // namespace detail

}  // namespace platform
