// A challenge's id, as --challenge takes it and a demo records it: what the board hands out (the
// day's, for instance).
#pragma once

#include <cstddef>
#include <string_view>

namespace control {

constexpr size_t kChallengeIdMaxLength = 64;

// 1 to 64 characters, each a letter A-Z or a-z, a digit, '-' or '_'.
inline bool IsChallengeId(std::string_view id) {
    if (id.empty() || id.size() > kChallengeIdMaxLength) return false;
    for (const char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace control
