// Exits: termination signals (SIGTERM, SIGINT, SIGHUP) ask the run to end in order instead of
// killing it, so that the window is closed and the high scores are written as at any other exit;
// a display lost for good, or a signal while a start-up box waits, ends the process at once.
#pragma once

namespace platform {

// From now on the three signals set a flag and nothing else (safe at any moment). The frame loop
// turns it into a close of the game's window; a message box that waits gives up at once.
void CatchTerminationSignals();
// The signal that asked the run to end, 0 if none did.
int TerminationSignal();
// For tests: as if that signal had arrived (0 forgets it).
void SetTerminationSignalForTest(int signal);

// Runs when the display connection is lost for good (a logout, the X server gone), just before the
// process ends with 1: the place to write what must not be lost. At most one; nullptr for none.
void SetDisplayLostHandler(void (*handler)());

}  // namespace platform
