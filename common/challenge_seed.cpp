/*
 * Hashes a challenge's id, level and stream name into a 32-bit seed, so that each stream can be
 * seeded apart from the others.
 */
#include "common/challenge_seed.h"

#include <string>

#include "common/sha256.h"

namespace csg {

const char* AttackStreamName(AttackStream stream) {
    switch (stream) {
        case AttackStream::Waves: return "waves";
        case AttackStream::Plane: return "plane";
        case AttackStream::Drops: return "drops";
    }
    return "";
}

uint32_t ChallengeSeed(std::string_view id, int32_t level, AttackStream stream) {
    std::string text(id);
    text += '/';
    text += std::to_string(level);
    text += '/';
    text += AttackStreamName(stream);
    const CSha256::Digest digest = CSha256::Of(text);
    // Shifts fix the byte order on any machine: 01 02 03 04 gives 0x01020304.
    return (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) | digest[3];
}

}  // namespace csg
