// A challenge: its id (what the board hands out, e.g. the day's), and the seeds of the attack's own
// generator streams, the same on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace csg {

constexpr size_t kChallengeIdMaxLength = 64;

// 1 to 64 characters, each a letter A-Z or a-z, a digit, '-' or '_'.
bool IsChallengeId(std::string_view id);

// The attack's streams: the waves (per missile a target, then its start x), the plane's appearances
// (its height, then its release point) and the plane's drops (per missile a target).
enum class AttackStream { Waves, Plane, Drops };
const char* AttackStreamName(AttackStream stream);  // "waves", "plane", "drops"

// The first four bytes, big-endian, of the SHA-256 of the text "ID/LEVEL/STREAM" (level in decimal,
// the stream by its name: "daily-2027-01-02/3/waves").
uint32_t ChallengeSeed(std::string_view id, int32_t level, AttackStream stream);

}  // namespace csg
