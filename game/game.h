// The game object: owns every screen, picture, text and sound that no manager owns, holds the state
// of the game and is driven by the frame loop through Render and Update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/attack.h"
#include "battle/city.h"
#include "battle/gun_base.h"
#include "ddi/ddi.h"
#include "frontend/credits.h"
#include "frontend/hi_score_screen.h"
#include "frontend/logo_screen.h"
#include "frontend/main_menu.h"
#include "frontend/name_entry.h"
#include "platform/input_mode.h"
#include "sprite/message_sprite.h"
#include "sprite/sprite.h"
#include "sprite/star_field.h"
#include "sprite/text_sprite.h"

class CGame {
public:
    // Game states.
    static constexpr int32_t kFrontEnd = 1;
    static constexpr int32_t kPlay = 2;
    static constexpr int32_t kLevelEnd = 3;
    static constexpr int32_t kBanner = 4;
    static constexpr int32_t kPlayerOut = 5;
    static constexpr int32_t kNameEntry = 6;

    // Front-end screens.
    static constexpr int32_t kMainMenu = 1;
    static constexpr int32_t kLogo = 2;
    static constexpr int32_t kHiScores = 3;
    static constexpr int32_t kCredits = 4;

    // The cities, left to right, their feet on one line with equal gaps between them.
    static constexpr int32_t kCityCount = 5;
    static constexpr int32_t kFirstCityX = 100;
    static constexpr int32_t kCitySpacing = 100;
    static constexpr int32_t kCityGroundY = 468;
    // The gun bases stand on a line of their own, at the screen's left and right edges.
    static constexpr int32_t kGunBaseGroundY = 466;

    // Result codes.
    static constexpr int32_t kTallyNextTurn = 1002;
    static constexpr int32_t kTallyBowOut = 50000;
    static constexpr int32_t kQuit = 50002;

    // The version of the rules a demo is played by: it changes with any change that alters the
    // trace of an existing demo.
    static constexpr int32_t kRulesVersion = 1;

    CGame();
    virtual ~CGame();

    // Set-up and shutdown.
    // Where the high-score table is kept ("HiScores.dat" in the current directory unless set), and
    // whether the run shows it or the default table (CHiScoreScreen::Init); takes effect at the next
    // Init.
    void SetHiScoreFile(const std::string& path, CHiScoreScreen::Shown shown = CHiScoreScreen::Shown::kFile) {
        m_hiScoreFile = path;
        m_hiScoreShown = shown;
    }
    // A replay's table: set row by row over whatever the file gave, at Init (best first).
    struct HiScoreEntry {
        int32_t score;
        std::string name;
    };
    void SetHiScorePreset(std::vector<HiScoreEntry> entries) { m_hiScorePreset = std::move(entries); }
    // A challenge's attack (see CAttack::SetChallenge); empty for the classic game.
    void SetChallenge(const std::string& id) { m_attack.SetChallenge(id); }
    const CHiScoreTable& GetHiScoreTable() const { return m_hiScores.GetTable(); }
    int32_t Init();
    int32_t SetupDisplay();
    int32_t SetupGunBases();
    int32_t SetupTexts();
    void Shutdown();

    // Frame loop.
    int32_t Update(float ms);
    void Render();
    // What Render decides besides the pixels, for a run that draws nothing (a verification): where
    // the battlefield would be drawn, each gun base and city shows its intact or smashed picture
    // (the size its blast test and the next turn's placing read); then the Flip, which lets the
    // frame's sound time pass.
    void RenderRules();
    // Esc: back to the logo; in the name entry the score is entered first, under the letters typed
    // so far.
    void OnEscape();
    // Writes the high-score table now, as after a name entry (only once it was read): for a run
    // that must end at once, such as one whose display is lost.
    void StoreHiScores() { m_hiScores.Store(); }
    // True while typed letters belong to the game (the name entry), so that "P" does not pause.
    bool TakesLetters() const { return m_state == kNameEntry; }

    // Mouse.
    static void OnMouseEvent(DDIMOUSEEVENT* event);
    void OnMouseMove(int32_t dx, int32_t dy);
    void OnMouseButton(int32_t button, int32_t pressed);
    int32_t IsButtonDown() const;

    // Keyboard: a key went down (repeat: it was down already). Returns true when the game took it:
    // while it takes letters, the keys that type (see CNameEntry::Type) and Left and Right, which
    // step the strip (CNameEntry::Step), so that they mean nothing else there. Other keys are left
    // to the window's own handling.
    bool OnKeyDown(WPARAM key, bool repeat);
    // What the screen wants of the keys and controllers: Menu in the main menu, Text while it takes
    // letters, Aim in play and its banner, Prompt everywhere else ("Hit Fire!", attract screens). The platform asks for it through InputModeOf.
    platform::InputMode GetInputMode() const;
    static platform::InputMode InputModeOf(const void* game);

    // Read access for observers and tests.
    int32_t GetState() const { return m_state; }
    int32_t GetFrontEndScreen() const { return m_frontEndScreen; }
    int32_t GetPlayer() const { return m_player; }
    int32_t GetLevel() const { return m_attack.GetLevel(); }
    int32_t GetMouseX() const { return m_mouseX; }
    int32_t GetMouseY() const { return m_mouseY; }
    int32_t IsFiringEnabled() const { return m_firingEnabled; }
    int32_t IsTwoPlayers() const { return m_twoPlayers; }
    int32_t IsPlayerInGame(int32_t player) const { return m_playerInGame[player & 1]; }
    CCity& GetCity(int32_t index) { return m_cities[index]; }
    CGunBase& GetGunBase(int32_t index) { return m_gunBases[index & 1]; }
    // Missiles fired from base 0 (left) or 1 (right) since the start, and the last one's target.
    int64_t GetShots(int32_t base) const { return m_shots[base & 1]; }
    int32_t GetLastTargetX(int32_t base) const { return m_lastTarget[base & 1][0]; }
    int32_t GetLastTargetY(int32_t base) const { return m_lastTarget[base & 1][1]; }
    const CNameEntry& GetNameEntry() const { return m_nameEntry; }

protected:
    // Set-up steps of Init, in order.
    void InitSprites();
    void LoadBattlefield();
    void InitScoreScreens();
    int32_t LoadPictures();
    void StartFrontEnd();
    void LoadSounds();

    // State machine.
    int32_t UpdateFrontEnd(float ms);
    // The high-score screen, with "Hit Fire!" blinking under it.
    void ShowHiScores();
    // The logo screen, with the battlefield's missiles and smoke cleared away.
    void BackToLogo();
    // The current player's score into the high-score table under that name, and the table stored.
    void EnterScore(const char* name);
    int32_t AfterTurn();
    void DrawBattlefield();

    // Level play.
    void StartGame(int32_t twoPlayers);
    void ResetGame();
    void NextTurn();
    int32_t UpdatePlay(float ms);
    int32_t CountCities();
    // Every city back on its place along the ground line.
    void PlaceCities();

    // Level end and score panel.
    void StartTally();
    int32_t UpdateTally(float ms);
    void UpdateScorePanel();

    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    int32_t m_buttonDown[2] = {0, 0};
    int64_t m_shots[2] = {0, 0};
    int32_t m_lastTarget[2][2] = {};
    int32_t m_state = 0;
    CSprite m_crossHair;
    CSprite m_ground;
    CSprite m_scoreBackground;
    CSprite m_scoreTitles;
    int32_t m_twoPlayers = 0;
    int32_t m_player = 0;
    int32_t m_playerInGame[2] = {0, 0};
    CCity m_cities[kCityCount];
    int32_t m_savedCities[2][kCityCount] = {};
    CGunBase m_gunBases[2];
    int32_t m_firingEnabled = 0;
    CTextSprite m_hiScoreText;
    CTextSprite m_player1Text;
    CTextSprite m_player2Text;
    CAttack m_attack;
    CStarField m_stars;
    HSDISOUND m_windSound = 0;
    HSDISOUND m_launchSound = 0;
    CTextSprite m_levelCompleteText;
    CTextSprite m_citiesText;
    CTextSprite m_missilesText;
    int32_t m_missilesToCount = 0;
    int32_t m_citiesToCount = 0;
    float m_tallyTimer = 0.0f;
    float m_tallyStep = 0.0f;
    HSDISOUND m_bonusSound = 0;
    CMessageSprite m_bonusCityMessage;
    HSDISOUND m_bonusCitySound = 0;
    CMessageSprite m_hitFireMessage;
    CMessageSprite m_bannerMessage;
    CMainMenu m_mainMenu;
    float m_frontEndTimer = 0.0f;
    float m_attractDelay = 0.0f;
    int32_t m_frontEndScreen = 0;
    CLogoScreen m_logo;
    CSprite m_title;
    CSprite m_creditLine;
    CCredits m_credits;
    CNameEntry m_nameEntry;
    CHiScoreScreen m_hiScores;
    std::string m_hiScoreFile = "HiScores.dat";
    CHiScoreScreen::Shown m_hiScoreShown = CHiScoreScreen::Shown::kFile;
    std::vector<HiScoreEntry> m_hiScorePreset;
    CSprite m_gameOverPicture;
    CMessageSprite m_bowOutMessage;
    HSDISOUND m_gameOverSound = 0;
};

extern CGame g_game;
