/*
 * Turns what changed in the game between frame ends into trace lines. Install registers two
 * callbacks: OnFrameEnd, which has one lasting observer compare the game with its stored copy of
 * the last frame, and OnLaunch, which writes its line at once without any comparison. The stored
 * copy is replaced only after all the comparisons, since the turn test still needs the previous
 * state. Lines are formatted in fixed stack buffers, so a longer format must still fit.
 */
#include "game/game_trace.h"

#include <cstdio>

#include "battle/attack.h"
#include "control/frame_steps.h"
#include "control/trace.h"
#include "game/game.h"
#include "common/globals.h"

CGameTrace::CGameTrace(const CGame& game, Writer writer) : m_game(game), m_writer(writer) {}

void CGameTrace::Observe() {
    char body[160];
    const int32_t state = m_game.GetState();
    const int32_t screen = m_game.GetFrontEndScreen();
    if (m_first || state != m_state || screen != m_screen) {
        std::snprintf(body, sizeof body, "\"ev\":\"state\",\"state\":%d,\"screen\":%d", state, screen);
        m_writer(body);
    }

    const int32_t scores[3] = {g_playerScore[0], g_playerScore[1], g_hiScore};
    if (m_first || scores[0] != m_scores[0] || scores[1] != m_scores[1] || scores[2] != m_scores[2]) {
        std::snprintf(body, sizeof body, "\"ev\":\"score\",\"p1\":%d,\"p2\":%d,\"hi\":%d", scores[0], scores[1],
                      scores[2]);
        m_writer(body);
    }

    // A turn's banner starts whenever the game enters the banner state: every turn begins there
    // from another state (the menu, the tally, the bow-out or the name entry).
    if (state == CGame::kBanner && (m_first || m_state != CGame::kBanner)) {
        // Players count from 0 in the game but from 1 in the trace.
        std::snprintf(body, sizeof body, "\"ev\":\"turn\",\"player\":%d,\"level\":%d", m_game.GetPlayer() + 1,
                      m_game.GetLevel());
        m_writer(body);
    }

    for (int32_t base = 0; base < 2; ++base) {
        const int64_t shots = m_game.GetShots(base);
        // The first call gets no special treatment here: the stored counts start at 0, so a base
        // that has not fired writes nothing. If the count goes from 7 to 9 within a frame, one
        // line says 2 and gives only the second shot's target.
        if (shots == m_shots[base]) continue;
        std::snprintf(body, sizeof body, "\"ev\":\"fire\",\"base\":\"%s\",\"count\":%lld,\"x\":%d,\"y\":%d",
                      base == 0 ? "left" : "right", static_cast<long long>(shots - m_shots[base]),
                      m_game.GetLastTargetX(base), m_game.GetLastTargetY(base));
        m_writer(body);
        m_shots[base] = shots;
    }

    m_first = false;
    m_state = state;
    m_screen = screen;
    for (int32_t i = 0; i < 3; ++i) m_scores[i] = scores[i];
}

namespace {

void WriteTraceLine(const std::string& body) { control::TraceLine(body); }

CGameTrace& GameTrace() {
    static CGameTrace trace(g_game, &WriteTraceLine);
    return trace;
}

void (*g_alsoAtFrameEnd)(int64_t) = nullptr;

}  // namespace

// Flushed at every frame end, so that a watcher of a live run sees each frame's lines (flushing an
// empty buffer costs nothing).
void CGameTrace::OnFrameEnd(int64_t frame) {
    GameTrace().Observe();
    // Runs before the flush, so trace lines the hook adds go out with this frame's.
    if (g_alsoAtFrameEnd != nullptr) g_alsoAtFrameEnd(frame);
    control::FlushTrace();
}

void CGameTrace::OnLaunch(int32_t level, csg::AttackStream stream, int32_t startX, int32_t targetX) {
    char body[128];
    std::snprintf(body, sizeof body, "\"ev\":\"launch\",\"level\":%d,\"stream\":\"%s\",\"x\":%d,\"target\":%d", level,
                  csg::AttackStreamName(stream), startX, targetX);
    control::TraceLine(body);
}

void CGameTrace::Install(void (*alsoAtFrameEnd)(int64_t frame)) {
    // A later Install replaces the hook, and null removes it.
    g_alsoAtFrameEnd = alsoAtFrameEnd;
    control::SetFrameEndObserver(&CGameTrace::OnFrameEnd);
    CAttack::SetLaunchObserver(&CGameTrace::OnLaunch);
}
