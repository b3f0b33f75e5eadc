// The --trace observer of the game: after set-up and after each frame's update it compares the game's
// state, front-end screen, scores, turn and shots with what it saw last and writes one trace line
// per change: state first, then score, then turn, then the shots of each base ("fire": the base, how
// many, the last one's target). It only reads the game from outside.
#pragma once

#include <cstdint>
#include <string>

#include "common/challenge_seed.h"

class CGame;

class CGameTrace {
public:
    // Receives the body of one line: a compact JSON object without braces and frame number.
    using Writer = void (*)(const std::string& body);

    CGameTrace(const CGame& game, Writer writer);

    // Writes the lines for what changed since the last call (the first call writes state and score).
    void Observe();

    // Hooks an observer of g_game to the platform's frame-end call; lines go to the trace file, and
    // a challenge's launches are traced ("launch": level, stream, start x, target x). `alsoAtFrameEnd`
    // (if any) is called after each frame's lines, with the frame.
    static void Install(void (*alsoAtFrameEnd)(int64_t frame) = nullptr);

private:
    static void OnFrameEnd(int64_t frame);
    static void OnLaunch(int32_t level, csg::AttackStream stream, int32_t startX, int32_t targetX);

    const CGame& m_game;
    Writer m_writer;
    bool m_first = true;
    int32_t m_state = 0;
    int32_t m_screen = 0;
    int32_t m_scores[3] = {0, 0, 0};
    int64_t m_shots[2] = {0, 0};
};
