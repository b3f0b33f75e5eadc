// The seeds of a challenge's own generator streams for the attack (the id as the run's control layer
// checks it: 1 to 64 letters, digits, '-' and '_'), the same on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace csg {

// The attack's streams: the waves (per missile a target, then its start x), the plane's appearances
// (its height, then its release point) and the plane's drops (per missile a target).
enum class AttackStream { Waves, Plane, Drops };
const char* AttackStreamName(AttackStream stream);  // "waves", "plane", "drops"

// The first four bytes, big-endian, of the SHA-256 of the text "ID/LEVEL/STREAM" (level in decimal,
// the stream by its name: "daily-2027-01-02/3/waves").
uint32_t ChallengeSeed(std::string_view id, int32_t level, AttackStream stream);

}  // namespace csg
