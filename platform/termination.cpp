#include "platform/termination.h"

#include <signal.h>

#include <initializer_list>

namespace platform {

namespace {

volatile sig_atomic_t g_signal = 0;

void OnSignal(int signal) { g_signal = signal; }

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

}  // namespace platform
