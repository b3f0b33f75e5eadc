// The verifier's report: one JSON object on one line (its fields are documented in the README),
// valid UTF-8 whatever the demo held: every byte outside printable ASCII is written as \u00XX, its
// Latin-1 reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_log.h"

struct VerifyReport {
    static constexpr int32_t kReportVersion = 1;

    std::string program;  // the verifier's program version
    int32_t rules = 1;    // the rules version it plays

    int32_t demoFormat = 1;
    std::string demoProgram;
    int32_t demoRules = 1;
    uint32_t seed = 0;
    std::string challenge;         // empty: the classic game
    std::optional<int64_t> start;  // the demo's `start` item
    int64_t frames = 0;            // frames played (or in the file, without a run)
    int64_t frameNs = 0;           // sum of the recorded frame times
    int64_t gapNs = 0;             // sum of the recorded gaps
    std::vector<CGameLog::Game> games;
    std::vector<int64_t> gameElapsedNs;  // per game: frame times and gaps from start-up through its last frame
    bool inGame = false;
    std::string traceSha256;  // empty: null (nothing was run)

    std::string Json() const;
};

// A JSON string of any bytes: quotes and backslashes escaped, every byte below 0x20 or from 0x7F on
// as \u00XX.
std::string JsonText(std::string_view text);
// Nanoseconds as milliseconds with six decimals, exactly.
std::string Milliseconds(int64_t ns);
