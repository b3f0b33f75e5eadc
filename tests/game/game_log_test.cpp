#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_log.h"

namespace {

constexpr int32_t kFront = CGame::kFrontEnd;
constexpr int32_t kLogo = CGame::kLogo;
constexpr int32_t kHi = CGame::kHiScores;
constexpr int32_t kMenu = CGame::kMainMenu;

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

CGameLog Play(int32_t twoPlayers, const std::vector<Step>& steps) {
    CGameLog log;
    for (const Step& s : steps) {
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
    ASSERT_EQ(log.Games().size(), 2u);
    const CGameLog::Game& first = log.Games()[0];
    EXPECT_EQ(first.firstFrame, 9);
    EXPECT_EQ(first.lastFrame, 46);
    EXPECT_EQ(first.players, 1);
    EXPECT_FALSE(first.abandoned);
    EXPECT_EQ(first.scores[0], 2000);
    EXPECT_EQ(first.levels[0], 2);
    EXPECT_TRUE(first.named[0]);
    EXPECT_EQ(first.names[0], "ABC");

    const CGameLog::Game& second = log.Games()[1];
    EXPECT_EQ(second.firstFrame, 61);
    EXPECT_EQ(second.lastFrame, 71);
    EXPECT_TRUE(second.abandoned);
    EXPECT_EQ(second.scores[0], 800);
    EXPECT_FALSE(second.named[0]);
    EXPECT_FALSE(log.InGame());
}

// Two players taking turns: each keeps his own last level and score; only player 2 enters a name,
// after player 1's last turn. A game still running when the views stop is not listed.
TEST(GameLog, TwoPlayersTakingTurnsAndAGameStillRunning) {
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
    ASSERT_EQ(log.Games().size(), 1u);
    const CGameLog::Game& game = log.Games()[0];
    EXPECT_EQ(game.players, 2);
    EXPECT_EQ(game.firstFrame, 3);
    EXPECT_EQ(game.lastFrame, 52);
    EXPECT_EQ(game.scores[0], 600);
    EXPECT_EQ(game.scores[1], 2500);
    EXPECT_EQ(game.levels[0], 2);
    EXPECT_EQ(game.levels[1], 3);
    EXPECT_FALSE(game.named[0]);
    EXPECT_TRUE(game.named[1]);
    EXPECT_EQ(game.names[1], "QRS");
    EXPECT_TRUE(log.InGame());
}

}  // namespace
