// What a replay's verifier reports of the games played: for every game that ended (or was abandoned
// with Esc), its first and last frame, its players, each player's final score and last level and the
// name entered, if any. Fed one view of the game at each frame's end; it only reads the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGame;

class CGameLog {
public:
    // What the log reads of the game after a frame's update.
    struct View {
        int32_t state = 0;
        int32_t screen = 0;
        int32_t twoPlayers = 0;
        int32_t player = 0;  // whose turn it is, 0 or 1
        int32_t level = 0;
        int32_t scores[2] = {0, 0};
        std::string name;  // the name entry's name as it stands (kept after the entry ends)
    };

    struct Game {
        int64_t firstFrame = 0;  // the frame whose update started it (the menu choice)
        int64_t lastFrame = 0;   // the frame whose update found it back in the front end
        int32_t players = 1;
        bool abandoned = false;  // left with Esc (back to the logo) rather than played out
        int32_t scores[2] = {0, 0};
        int32_t levels[2] = {0, 0};  // the last level of each player's turns; 0: no turn played
        bool named[2] = {false, false};
        std::string names[2];  // the name entered, where named

        bool operator==(const Game&) const = default;
    };

    static View ViewOf(const CGame& game);

    void Observe(int64_t frame, const View& view);

    const std::vector<Game>& Games() const { return m_games; }
    // Whether the last view was inside a game (that game is not in Games()).
    bool InGame() const { return m_inGame; }

private:
    std::vector<Game> m_games;
    bool m_inGame = false;
    Game m_current;
    View m_last;
};
