/*
 * Feeds CGameLog hand-written views of a game, frame by frame, and compares the list of games it
 * builds with the expected one. Play turns each Step into a View and passes it to Observe in the
 * order given, then returns the log for the test to question. The steps name just the frames where
 * something changes, so the log has to work from transitions and the latest values seen.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_log.h"

namespace {

// kFront goes in a step's state column, the other three in its screen column. During a game the
// screen column stays at kMenu, the screen the game was chosen from.
constexpr int32_t kFront = CGame::kFrontEnd;
constexpr int32_t kLogo = CGame::kLogo;
constexpr int32_t kHi = CGame::kHiScores;
constexpr int32_t kMenu = CGame::kMainMenu;

// The rows below are filled by position, so the order of these fields matters. Players count from
// 0 here, and level belongs to the player whose turn it is, while both scores are given in each
// row.
struct Step {
    int64_t frame;
    int32_t state;
    int32_t screen;
    int32_t player;
    int32_t level;
    int32_t p1;
    int32_t p2;
    const char* name;
};

// The games as one line each, for failure messages.
std::string Text(const std::vector<CGameLog::Game>& games) {
    std::ostringstream text;
    for (const CGameLog::Game& g : games) {
        text << '\n'
             << g.firstFrame << '-' << g.lastFrame << " players " << g.players << (g.abandoned ? " abandoned" : "");
        // Covers just the players who took part, so the unused second slot of a one-player game is
        // not printed.
        for (int32_t p = 0; p < g.players; ++p)
            text << " | " << g.scores[p] << " L" << g.levels[p] << ' ' << (g.named[p] ? g.names[p] : "(no name)");
    }
    return text.str();
}

CGameLog Play(int32_t twoPlayers, const std::vector<Step>& steps) {
    CGameLog log;
    for (const Step& s : steps) {
        // A new View for each step, so nothing carries over from one frame to the next except what
        // the log itself remembers.
        CGameLog::View view;
        view.state = s.state;
        view.screen = s.screen;
        view.twoPlayers = twoPlayers;
        view.player = s.player;
        view.level = s.level;
        view.scores[0] = s.p1;
        view.scores[1] = s.p2;
        view.name = s.name;
        log.Observe(s.frame, view);
    }
    return log;
}

// One player to the bow-out and a name whose last letter comes in the frame that ends the entry,
// then a second game abandoned with Esc from its name entry (no name taken).
TEST(GameLog, OnePlayerGamesEndedAndAbandoned) {
    // The first game runs from the banner in frame 9 to the return to the front end in frame 46.
    // Its name is still "AB" in frame 45, so "ABC" has to be read from the closing view. That
    // return shows the high scores; the one in frame 71 shows the logo, which marks the second
    // game as abandoned and leaves its "X" out.
    const CGameLog log = Play(0, {
                                     {1, kFront, kLogo, 0, 1, 0, 0, ""},
                                     {5, kFront, kMenu, 0, 1, 0, 0, ""},
                                     {9, CGame::kBanner, kMenu, 0, 1, 0, 0, ""},
                                     {20, CGame::kPlay, kMenu, 0, 1, 900, 0, ""},
                                     {30, CGame::kLevelEnd, kMenu, 0, 1, 1400, 0, ""},
                                     {31, CGame::kBanner, kMenu, 0, 2, 1400, 0, ""},
                                     {40, CGame::kPlayerOut, kMenu, 0, 2, 2000, 0, ""},
                                     {41, CGame::kNameEntry, kMenu, 0, 2, 2000, 0, ""},
                                     {45, CGame::kNameEntry, kMenu, 0, 2, 2000, 0, "AB"},
                                     {46, kFront, kHi, 0, 2, 2000, 0, "ABC"},
                                     {60, kFront, kMenu, 0, 2, 2000, 0, "ABC"},
                                     {61, CGame::kBanner, kMenu, 0, 1, 0, 0, "ABC"},
                                     {70, CGame::kNameEntry, kMenu, 0, 1, 800, 0, "X"},
                                     {71, kFront, kLogo, 0, 1, 800, 0, "X"},
                                 });
    const std::vector<CGameLog::Game> expected = {
        {9, 46, 1, false, {2000, 0}, {2, 0}, {true, false}, {"ABC", ""}},
        {61, 71, 1, true, {800, 0}, {1, 0}, {false, false}, {"", ""}},
    };
    // Compared with == inside EXPECT_TRUE so that a failure prints both lists through Text.
    EXPECT_TRUE(log.Games() == expected) << Text(log.Games()) << "\nexpected:" << Text(expected);
    EXPECT_FALSE(log.InGame());
}

// Two players taking turns: each keeps his own last level and score; only player 2 enters a name,
// after player 1's last turn. A game still running when the views stop is not listed.
TEST(GameLog, TwoPlayersTakingTurnsAndAGameStillRunning) {
    // Banners in frames 10, 20, 31 and 40 change the turn or level without opening a new game.
    // Player 0 is last seen on level 2 with 600 points and player 1 on level 3 with 2500, which
    // gives the levels {2, 3}. The bow-out in frame 30 ends one player's part, not the game.
    const CGameLog log = Play(1, {
                                     {3, CGame::kBanner, kMenu, 0, 1, 0, 0, ""},
                                     {10, CGame::kBanner, kMenu, 1, 1, 500, 0, ""},
                                     {20, CGame::kBanner, kMenu, 0, 2, 500, 700, ""},
                                     {30, CGame::kPlayerOut, kMenu, 0, 2, 600, 700, ""},
                                     {31, CGame::kBanner, kMenu, 1, 2, 600, 700, ""},
                                     {40, CGame::kBanner, kMenu, 1, 3, 600, 1800, ""},
                                     {50, CGame::kPlayerOut, kMenu, 1, 3, 600, 2500, ""},
                                     {51, CGame::kNameEntry, kMenu, 1, 3, 600, 2500, "Q"},
                                     {52, kFront, kHi, 1, 3, 600, 2500, "QRS"},
                                     {80, CGame::kBanner, kMenu, 0, 1, 0, 0, "QRS"},
                                 });
    const std::vector<CGameLog::Game> expected = {
        {3, 52, 2, false, {600, 2500}, {2, 3}, {false, true}, {"", "QRS"}},
    };
    EXPECT_TRUE(log.Games() == expected) << Text(log.Games()) << "\nexpected:" << Text(expected);
    // The banner in frame 80 opened a second game that no later view closes, so it shows here and
    // not in the list.
    EXPECT_TRUE(log.InGame());
}

}  // namespace
