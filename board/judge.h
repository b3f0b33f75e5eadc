// The board's rules for one verified replay: what the verifier reported against what the session
// issued and the client claimed. Scores come from the report, never from the client.
#pragma once

#include "board/store.h"
#include "board/verifier.h"

#include <optional>

namespace board {

constexpr int64_t time_margin_ms = 5000;          // recorded time may exceed the wall clock by this
constexpr int64_t sending_allowance_ms = 600000;  // wall time allowed for sending, retries included
constexpr double least_pace = 0.65;               // recorded time at least this of the wall clock

// The verdict on a claimed run, or none when the verifier itself failed (no report, an I/O
// error): the run is then handed out again once its lease expires.
std::optional<Verdict> judge(const Claim& claim, const VerifierResult& result, int rules);

}  // namespace board
