// What the game's entry and the verifier share around a demo: what only the program knows for a
// demo's header, what a header must fit, and a playback's set-up.
#pragma once

#include <string>

#include "control/demo_header.h"
#include "control/demo_reader.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/platform.h"

namespace shell {

// The high-score table's size and name length, and the rules this program plays.
control::CDemoReader::Fit DemoFit();

// Program version, rules, device results and the high-score table as read at start-up.
void FillDemoHeader(control::DemoHeader& header);

// A playback runs with the demo's set-up results, high scores and challenge, and writes no file of
// the player's. `warnVersion`: one line on stderr when another program version recorded it.
void SetUpPlayback(const control::Options& options, bool warnVersion);

}  // namespace shell
