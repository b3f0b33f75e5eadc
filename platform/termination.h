// Termination signals (SIGTERM, SIGINT, SIGHUP): they ask the run to end in order instead of killing
// it, so that the window is closed and the high scores are written as at any other exit.
#pragma once

namespace platform {

// From now on the three signals set a flag and nothing else (safe at any moment). The message
// pass turns it into a close of the game's window; a message box that waits gives up at once.
void CatchTerminationSignals();
// The signal that asked the run to end, 0 if none did.
int TerminationSignal();
// For tests: as if that signal had arrived (0 forgets it).
void SetTerminationSignalForTest(int signal);

}  // namespace platform
