// --verify: a demo replayed headless doing only what decides the game (every Update and every input
// in its pass, Render with nothing drawn, no sound mixed, no pictures), then one JSON report on
// stdout (see the README). Shared by the game and citadelskyguard-verify.
#pragma once

#include <cstdint>

#include "control/options.h"
#include "control/trace.h"
#include "platform/platform.h"

namespace shell {

// Exit statuses (the README lists them).
enum VerifyStatus : int {
    kVerified = 0,
    kCouldNotRun = 1,    // I/O error, out of memory, an output not writable
    kBadDemo = 2,        // bad usage, or the demo does not parse
    kTooManyFrames = 3,  // more frames than --max-frames
    kOtherFormat = 4,    // another demo format version
    kOtherRules = 5,     // another rules version
    kTooLarge = 6,       // larger than kMaxVerifiedBytes
};

// The largest demo verified.
constexpr uint64_t kMaxVerifiedBytes = 32u << 20;

// Verifies options.verifyFile with the options --verify takes (--max-frames, --trace, --demo-out,
// --parse-only). On a non-zero status one line on stderr says why, and nothing is on stdout.
// `runFrames` runs the frame loop over a CVerifiedGame (nullptr: as it is), for a benchmark that
// times its parts.
int RunVerify(const control::Options& options, void (*runFrames)() = nullptr);

}  // namespace shell
