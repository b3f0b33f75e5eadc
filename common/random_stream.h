// One stream of the game's generator formula: state = state * 214013 + 2531011 (32-bit unsigned),
// Next() = (state >> 16) & 0x7FFF. The game's one generator (random.h) is one such stream; a
// challenge's attack draws from streams of its own (challenge_seed.h).
#pragma once

#include <cstdint>

class CRandomStream {
public:
    explicit CRandomStream(uint32_t seed = 1) : m_state(seed) {}

    void Seed(uint32_t seed) { m_state = seed; }
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};
