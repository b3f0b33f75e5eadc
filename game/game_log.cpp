#include "game/game_log.h"

#include "common/globals.h"
#include "game/game.h"

CGameLog::View CGameLog::ViewOf(const CGame& game) {
    View view;
    view.state = game.GetState();
    view.screen = game.GetFrontEndScreen();
    view.twoPlayers = game.IsTwoPlayers();
    view.player = game.GetPlayer() & 1;
    view.level = game.GetLevel();
    view.scores[0] = g_playerScore[0];
    view.scores[1] = g_playerScore[1];
    view.name = game.GetNameEntry().GetName();
    return view;
}

void CGameLog::Observe(int64_t frame, const View& view) {
    // A game runs from the menu choice until the game is back in the front end.
    const bool inGame = view.state != 0 && view.state != CGame::kFrontEnd;
    if (inGame && !m_inGame) {
        m_current = Game{};
        m_current.firstFrame = frame;
        m_current.players = view.twoPlayers == 1 ? 2 : 1;
    }
    // A name entry left other than by Esc (which goes back to the logo) has taken its name.
    if (m_inGame && m_last.state == CGame::kNameEntry && view.state != CGame::kNameEntry &&
        !(view.state == CGame::kFrontEnd && view.screen == CGame::kLogo)) {
        m_current.named[m_last.player] = true;
        m_current.names[m_last.player] = view.name;
    }
    if (inGame) m_current.levels[view.player] = view.level;
    if (!inGame && m_inGame) {
        m_current.lastFrame = frame;
        m_current.abandoned = view.screen == CGame::kLogo;
        for (int32_t p = 0; p < m_current.players; ++p) m_current.scores[p] = view.scores[p];
        m_games.push_back(m_current);
    }
    m_inGame = inGame;
    m_last = view;
}
