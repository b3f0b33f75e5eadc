// The game as a verification's frame loop drives it: every call as in a playback, but Render does
// only what decides the game (CGame::RenderRules), with nothing drawn.
#pragma once

#include <cstdint>

#include "game/game.h"

class CVerifiedGame {
public:
    static constexpr int32_t kQuit = CGame::kQuit;

    int32_t Init() { return g_game.Init(); }
    void Render() { g_game.RenderRules(); }
    void RenderRules() { g_game.RenderRules(); }
    int32_t Update(float ms) { return g_game.Update(ms); }
    void OnEscape() { g_game.OnEscape(); }
    void Shutdown() { g_game.Shutdown(); }
    bool OnKeyDown(WPARAM key, bool repeat) { return g_game.OnKeyDown(key, repeat); }
    bool TakesLetters() const { return g_game.TakesLetters(); }
};
