// Times as the API writes them, and the day's challenge: its id derives from the board's secret
// and the UTC date, so nobody knows a day's attack before that day begins.
#pragma once

#include <cstdint>
#include <string>

namespace board {

// "2026-12-18T21:04:05.123Z"
std::string iso_time(int64_t ms);

// "2026-12-18": the UTC day of a time.
std::string utc_date(int64_t ms);

// The challenge id of a day: "2026-12-18-" and 16 hex digits of HMAC-SHA256(secret, "daily DATE").
std::string daily_challenge_id(const std::string& secret, const std::string& date);

// Whether a text begins with a date as utc_date() writes it: the days' challenges are named so,
// and no other challenge may be.
bool begins_with_date(const std::string& text);

}  // namespace board
