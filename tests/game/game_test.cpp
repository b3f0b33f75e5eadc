// The game object on the headless display with the real pictures: the cross-hair's range, firing,
// the turn rules of two-player games and the level-end tally with its bonus city.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "battle/managers.h"
#include "control/options.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "game/game.h"
#include "platform/platform.h"
#include "common/globals.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Opens the game object's protected parts to the tests.
class CTestGame : public CGame {
public:
    using CGame::CountCities;
    using CGame::m_buttonDown;
    using CGame::m_firingEnabled;
    using CGame::m_playerInGame;
    using CGame::m_savedCities;
    using CGame::m_state;
    using CGame::m_twoPlayers;
    using CGame::NextTurn;
    using CGame::StartGame;
    using CGame::StartTally;
    using CGame::UpdatePlay;
    using CGame::UpdateTally;

    CAttack& Attack() { return m_attack; }
    CMessageSprite& BonusCityMessage() { return m_bonusCityMessage; }
    // The player number lives in two places, the game object and the global g_currentPlayer. Both
    // are set together here so that a turn test starts with the two in step.
    void SetPlayer(int32_t player) {
        m_player = player;
        g_currentPlayer = player;
    }
};

class GameTest : public ::testing::Test {
protected:
    // The options go in before DXI_Initialise, so the display opens headless. Init is asserted
    // last: a fatal failure in SetUp skips the test body but still runs TearDown, which finds
    // m_game already created.
    void SetUp() override {
        m_dir = std::make_unique<ScopedTempDir>("csg_game_test");
        platform::ResetForTest();
        control::Options options;
        options.headless = true;
        options.frameMs = 10.0;
        control::SetOptions(options);
        DXI_Initialise(nullptr, nullptr);
        m_game = std::make_unique<CTestGame>();
        ASSERT_EQ(m_game->Init(), 1);
    }
    // The game is shut down and destroyed while the temporary directory still exists; the
    // directory goes last.
    void TearDown() override {
        m_game->Shutdown();
        m_game.reset();
        m_dir.reset();
    }

    // Smashes a gun base with a blast at its centre.
    void SmashGunBase(int32_t index) {
        // The steps depend on their order: the blast is added, 100 ms pass in the explosion
        // manager, and only then does the base's own update, with no time elapsed, register the
        // hit. The assertion leaves only this helper on failure, not the calling test.
        CGunBase& base = m_game->GetGunBase(index);
        g_explosionManager.AddBlast(base.GetX() + base.GetWidth() / 2, base.GetY() + base.GetHeight() / 2);
        g_explosionManager.Update(100.0f);
        base.Update(0.0f);
        ASSERT_EQ(base.IsIntact(), 0);
    }

    // Runs the tally with 16 ms frames until it reports its end (at most 1000 frames).
    int32_t RunTally() {
        // A result of 1 means the tally is still running. The cap of 1000 frames, 16 seconds of
        // game time, turns a tally that never ends into a returned 1 instead of a hang.
        for (int i = 0; i < 1000; ++i) {
            const int32_t r = m_game->UpdateTally(16.0f);
            if (r != 1) return r;
        }
        return 1;
    }

    std::unique_ptr<ScopedTempDir> m_dir;
    std::unique_ptr<CTestGame> m_game;
};

TEST_F(GameTest, OpensOnTheLogoWithTheCrossHairInTheMiddle) {
    EXPECT_EQ(m_game->GetState(), CGame::kFrontEnd);
    EXPECT_EQ(m_game->GetFrontEndScreen(), CGame::kLogo);
    EXPECT_EQ(m_game->GetMouseX(), 320);
    EXPECT_EQ(m_game->GetMouseY(), 240);
    EXPECT_EQ(g_hiScore, 20000);
}

TEST_F(GameTest, CrossHairStaysAboveTheGroundAndOnTheScreen) {
    // dx and dy are a relative move from the centre; x and y are the absolute position expected
    // afterwards.
    struct Case {
        int32_t dx, dy, x, y;
    };
    // Both limits are inclusive: x runs from 0 to 640 and y from 0 to 350. The moves of 319 and
    // 110 test the edge closely: 320 + 319 = 639 is left alone, and 240 + 110 = 350 lands exactly
    // on the lower limit.
    const Case cases[] = {
        {1000, 0, 640, 240},
        {-1000, 0, 0, 240},
        {0, 500, 320, 350},
        {0, -500, 320, 0},
        {319, 110, 639, 350},
        {-320, 109, 0, 349},
        {1000, 1000, 640, 350},
        // The far ends of 32 bits (a script's, a device's) are clamped, never wrapped.
        {INT32_MAX, INT32_MAX, 640, 350},
        {INT32_MIN, INT32_MIN, 0, 0},
        {INT32_MAX, INT32_MIN, 640, 0},
    };
    for (const Case& c : cases) {
        // Only relative moves exist, so the cross-hair is brought back to 320, 240 by the
        // difference from where the last case left it. Without this, each case would start from
        // the previous one's clamped position.
        m_game->OnMouseMove(320 - m_game->GetMouseX(), 240 - m_game->GetMouseY());
        m_game->OnMouseMove(c.dx, c.dy);
        EXPECT_EQ(m_game->GetMouseX(), c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(m_game->GetMouseY(), c.y) << c.dx << "," << c.dy;
    }
}

TEST_F(GameTest, EachButtonFiresItsOwnBaseOncePerShotInFlight) {
    m_game->StartGame(0);
    m_game->m_state = CGame::kPlay;
    // Only the difference is checked later, so sounds started before this point do not matter.
    const int64_t startsBefore = DDIExt_StartCount();

    m_game->OnMouseButton(0, 1);
    EXPECT_EQ(g_missileManager.GetCount(), 1);
    EXPECT_EQ(m_game->GetGunBase(0).GetAmmo(), 24);
    // Held, released and pressed again while the first shot flies: nothing more.
    m_game->OnMouseButton(0, 0);
    m_game->OnMouseButton(0, 1);
    EXPECT_EQ(g_missileManager.GetCount(), 1);
    // The right base is independent.
    m_game->OnMouseButton(1, 1);
    EXPECT_EQ(g_missileManager.GetCount(), 2);
    EXPECT_EQ(m_game->GetGunBase(1).GetAmmo(), 24);
    EXPECT_EQ(DDIExt_StartCount() - startsBefore, 2) << "one launch sound a shot";

    // Once the attack is down to its last blasts, presses no longer fire.
    for (int i = 0; i < 400 && g_missileManager.GetCount() > 0; ++i) g_missileManager.Update(10.0f);
    // The missiles have been flown out first, so the refused press below can't be put down to a
    // shot still in flight. The final ammunition check of 24 also covers the earlier refused
    // press.
    m_game->m_firingEnabled = 0;
    m_game->OnMouseButton(0, 0);
    m_game->OnMouseButton(0, 1);
    EXPECT_EQ(g_missileManager.GetCount(), 0);
    EXPECT_EQ(m_game->GetGunBase(0).GetAmmo(), 24);
}

TEST_F(GameTest, MissilesSpeedUpOnlyOnceBothGunBasesAreDown) {
    struct Case {
        int32_t smashed;  // gun bases smashed, from the left
        float speed;
    };
    // One base down must still leave the missile at its launch speed of 0.02; only the second loss
    // raises it to 1.0.
    for (const Case& c : {Case{0, 0.02f}, Case{1, 0.02f}, Case{2, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.smashed) + " gun bases down");
        m_game->StartGame(0);
        m_game->m_state = CGame::kPlay;
        for (int32_t i = 0; i < c.smashed; ++i) SmashGunBase(i);
        CMissile* missile = g_missileManager.Launch(320.0f, 0.0f, 316.0f, 480.0f, 1, 0.02f, 1);
        ASSERT_NE(missile, nullptr);
        m_game->UpdatePlay(16.0f);
        EXPECT_FLOAT_EQ(missile->GetSpeed(), c.speed);
        // The managers are global and shared by the cases, so missiles are removed and blasts aged
        // by 5 seconds before the next round.
        g_missileManager.Clear();
        g_explosionManager.Update(5000.0f);
    }
}

TEST_F(GameTest, TwoPlayerTurnsFollowTheLevelsAndKeepEachPlayersCities) {
    struct Case {
        int32_t justPlayed, otherIn;  // players 0 and 1
        int32_t next, level;          // from level 3
    };
    const Case cases[] = {
        {0, 1, 1, 3},  // player 2 plays the same level afresh
        {0, 0, 0, 4},  // player 1 alone: next level
        {1, 1, 0, 4},  // back to player 1 on the next level
        {1, 0, 1, 4},  // player 2 alone: next level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.justPlayed + 1) + " just played, other in " +
                     std::to_string(c.otherIn));
        m_game->StartGame(1);
        m_game->Attack().SetLevel(3);
        m_game->SetPlayer(c.justPlayed);
        // 1 - justPlayed gives the other player, as the players are numbered 0 and 1.
        m_game->m_playerInGame[1 - c.justPlayed] = c.otherIn;
        // The other player's cities from his last turn: only city 2 left. The player who has just
        // played has lost city 0.
        for (int32_t i = 0; i < 5; ++i) m_game->m_savedCities[1 - c.justPlayed][i] = i == 2 ? 1 : 0;
        // Only the live city is smashed. The saved copy checked below must therefore have been
        // made by NextTurn.
        m_game->GetCity(0).Smash();

        m_game->NextTurn();
        EXPECT_EQ(m_game->GetState(), CGame::kBanner);
        EXPECT_EQ(m_game->GetPlayer(), c.next);
        EXPECT_EQ(g_currentPlayer, c.next);
        EXPECT_EQ(m_game->GetLevel(), c.level);
        EXPECT_EQ(m_game->IsFiringEnabled(), 1);
        EXPECT_EQ(m_game->GetGunBase(0).GetAmmo(), 25);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(m_game->m_savedCities[c.justPlayed][i], i == 0 ? 0 : 1) << "saved city " << i;
            // A player who goes on keeps his own cities, all but city 0. If the turn passes, the
            // other player's saved set comes back, with only city 2. For example, case {0, 1, 1,
            // 3} expects city 0 down and city 2 standing.
            const int32_t expected = c.next == c.justPlayed ? (i == 0 ? 0 : 1) : (i == 2 ? 1 : 0);
            EXPECT_EQ(m_game->GetCity(i).IsIntact(), expected) << "city " << i;
        }
    }
}

TEST_F(GameTest, TallyCountsMissilesAndCitiesAndRebuildsTheFirstLostCity) {
    struct Case {
        const char* name;
        bool smashBases;
        int32_t citiesMask;  // bit i: city i intact
        int32_t points;
        int32_t rebuilt;  // city rebuilt as the bonus, -1 for none
        int32_t result;
    };
    // Points are 10 for each of the 50 missiles in two full bases and 100 for each standing city.
    // Mask 0x1A is binary 11010: cities 1, 3 and 4 stand, giving 300, and city 0 is rebuilt as the
    // lowest one lost. The rebuilt city earns no points. With all cities standing or none, nothing
    // is rebuilt.
    const Case cases[] = {
        {"full stock, every city", false, 0x1F, 50 * 10 + 5 * 100, -1, CGame::kTallyNextTurn},
        {"no missiles, three cities", true, 0x1A, 3 * 100, 0, CGame::kTallyNextTurn},
        {"full stock, one city", false, 0x10, 50 * 10 + 100, 0, CGame::kTallyNextTurn},
        {"nothing left", true, 0x00, 0, -1, CGame::kTallyBowOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_game->StartGame(0);
        if (c.smashBases) {
            SmashGunBase(0);
            SmashGunBase(1);
        }
        for (int32_t i = 0; i < 5; ++i)
            if ((c.citiesMask & (1 << i)) == 0) m_game->GetCity(i).Smash();
        // Counted before the tally starts, so that the bonus city shows up as exactly one more
        // afterwards.
        const int32_t intact = m_game->CountCities();
        // A score other than zero shows that the tally adds to it and does not replace it.
        g_playerScore[0] = 1234;
        m_game->m_buttonDown[0] = 1;  // held through the end of play: no wait at "Hit Fire!"

        m_game->StartTally();
        EXPECT_EQ(m_game->GetState(), CGame::kLevelEnd);
        EXPECT_EQ(RunTally(), c.result);
        EXPECT_EQ(g_playerScore[0], 1234 + c.points);
        EXPECT_EQ(g_playerScore[1], 0);
        EXPECT_EQ(m_game->CountCities(), intact + (c.rebuilt >= 0 ? 1 : 0));
        if (c.rebuilt >= 0) {
            EXPECT_EQ(m_game->GetCity(c.rebuilt).IsIntact(), 1);
        }
        EXPECT_EQ(g_bonusCityGiven, 0);
        EXPECT_EQ(m_game->BonusCityMessage().IsVisible(), 0);
        EXPECT_EQ(m_game->IsPlayerInGame(0), c.result == CGame::kTallyBowOut ? 0 : 1);
        m_game->m_buttonDown[0] = 0;
        g_explosionManager.Update(5000.0f);
    }
}

TEST_F(GameTest, TallyWaitsForAButtonOnceTheCountingIsDone) {
    m_game->StartGame(0);
    m_game->GetCity(3).Smash();
    m_game->StartTally();
    // No button is down, so 500 frames, 8 seconds, must all report a tally still running.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(m_game->UpdateTally(16.0f), 1);
    // The bonus city flashes while the tally waits; city 3 is back.
    EXPECT_EQ(g_bonusCityGiven, 1);
    EXPECT_EQ(m_game->GetCity(3).IsIntact(), 1);
    // Four cities are paid for, not five: city 3 came back without counting.
    EXPECT_EQ(g_playerScore[0], 50 * 10 + 4 * 100);
    // The press alone doesn't end the tally; the next update picks it up and clears the bonus
    // flag.
    m_game->OnMouseButton(1, 1);
    EXPECT_EQ(m_game->UpdateTally(16.0f), CGame::kTallyNextTurn);
    EXPECT_EQ(g_bonusCityGiven, 0);
}

TEST_F(GameTest, EscapeReturnsToTheLogoFromAnyState) {
    // Walks the states as consecutive numbers, so it covers those from kFrontEnd to kNameEntry in
    // enumerator order.
    for (int32_t state = CGame::kFrontEnd; state <= CGame::kNameEntry; ++state) {
        m_game->StartGame(0);
        m_game->m_state = state;
        // In the play state this press launches a missile, which gives the count of zero after
        // Escape something to prove.
        m_game->OnMouseButton(0, 1);
        m_game->OnEscape();
        EXPECT_EQ(m_game->GetState(), CGame::kFrontEnd);
        EXPECT_EQ(m_game->GetFrontEndScreen(), CGame::kLogo);
        EXPECT_EQ(g_missileManager.GetCount(), 0);
        // The button is released so that the next round's press is a new one, not a held one.
        m_game->OnMouseButton(0, 0);
    }
}

// Stands outside the fixture because GameTest's SetUp demands that Init succeeds, while here it
// has to fail.
TEST(GameStartUpTest, DisplayFailureLeavesTheHighScoreFileAlone) {
    const ScopedTempDir dir("csg_game_test");
    const std::string table = "a table written by an earlier run";
    {
        std::FILE* f = std::fopen("HiScores.dat", "wb");
        std::fputs(table.c_str(), f);
        std::fclose(f);
    }

    platform::ResetForTest();
    control::Options options;
    options.headless = true;
    control::SetOptions(options);
    DXI_Initialise(nullptr, nullptr);
    auto game = std::make_unique<CTestGame>();
    const int32_t width = g_screenWidth;
    g_screenWidth = 0;  // no display mode of that size
    EXPECT_EQ(game->Init(), DDIERR_DISPLAY);
    // Shutdown after the failed Init is part of the test: it must not write the table either.
    game->Shutdown();
    // The width is a global, so it is put back for whatever runs later in the same process.
    g_screenWidth = width;

    std::FILE* f = std::fopen("HiScores.dat", "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the text, so bytes appended to the file would show up in the
    // comparison as well.
    char buffer[64] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buffer, n), table);
}

}  // namespace
