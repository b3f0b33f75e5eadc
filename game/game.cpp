/*
 * Runs the program as one state machine: front end, banner, play, level end, bow-out and name
 * entry. Init brings up the devices and loads the sprites, texts and sounds; Update advances the
 * shared effect managers and then the current state, and Render draws by that same state. Mouse
 * events arrive through a static callback and key presses through OnKeyDown; they steer the menu,
 * the name entry or the guns, while prompts poll the stored button state during Update. A turn
 * passes from UpdatePlay to the tally and on to NextTurn or the bow-out, with scores and the
 * current player kept in program-wide globals.
 */
#include "game/game.h"

#include <algorithm>
#include <cstdio>

#include "battle/managers.h"
#include "platform/input.h"
#include "platform/win32.h"
#include "game/display_setup.h"
#include "common/globals.h"
#include "common/random.h"
#include "sprite/bitmap_font.h"

CGame g_game;

namespace {

constexpr float kLaunchSpeed = 0.5f;
constexpr float kBothBasesDownSpeed = 1.0f;
constexpr int32_t kMissilePoints = 10;
constexpr int32_t kCityPoints = 100;
// OnMouseMove clamps y to 0..350, so no shot can be aimed below this line.
constexpr int32_t kCrossHairMaxY = 350;
constexpr float kHitFireBlinkMs = 100.0f;  // the blink period of "Hit Fire!"
constexpr int32_t kLaunchInset = 24;       // missiles leave from this far inside the screen's corners
constexpr uint8_t kScanLeft = 0xCB;        // the arrow keys that step the name entry's strip
constexpr uint8_t kScanRight = 0xCD;

}  // namespace

// g_game is a global, so this runs before main and takes the screen size as it stands then.
// m_tallyStep is the time in ms between two counting steps at the level end.
CGame::CGame() {
    m_tallyStep = 150.0f;
    m_mouseX = g_screenWidth / 2;
    m_mouseY = g_screenHeight / 2;
}

CGame::~CGame() = default;

// ---- Set-up and shutdown ---------------------------------------------------------------------------

int32_t CGame::SetupDisplay() { return ::SetupDisplay(); }

// The order matters: the sprites need the device from SetupDisplay, and the gun bases, texts and
// score screens need the font that InitSprites loads. A result other than 1 from the display or
// the checked pictures is handed back at once, with the front end not started and the sounds not
// loaded.
int32_t CGame::Init() {
    int32_t result = SetupDisplay();
    if (result != 1) return result;

    // Both registrations hand over this object as a plain pointer; OnMouseEvent and InputModeOf
    // cast it back, so it has to outlive them.
    IDIMouse_SetCallBack(&CGame::OnMouseEvent, this, g_mouse);
    platform::SetInputModeSource(&CGame::InputModeOf, this);

    InitSprites();
    LoadBattlefield();
    SetupGunBases();
    SetupTexts();
    InitScoreScreens();
    result = LoadPictures();
    if (result != 1) return result;
    StartFrontEnd();
    csg::srand(timeGetTime());
    LoadSounds();
    return 1;
}

// Every sprite and manager on the device; the font and the bomber's pictures loaded.
void CGame::InitSprites() {
    m_title.Init(g_device);
    m_creditLine.Init(g_device);
    m_crossHair.Init(g_device);
    g_smokeManager.Init(g_device);
    g_explosionManager.Init(g_device);
    g_smallExplosionManager.Init(g_device);
    g_missileManager.Init(g_device);
    m_ground.Init(g_device);
    g_font.Init(g_device);
    g_font.Load("Font");
    m_scoreBackground.Init(g_device);
    m_scoreTitles.Init(g_device);
    m_mainMenu.Init(g_device, &g_font);
    m_attack.Load(g_device);
    m_gameOverPicture.Init(g_device);
}

// The managers' frames, then the cities: the first loads the pictures, the others share them.
void CGame::LoadBattlefield() {
    g_smokeManager.Load();
    g_explosionManager.Load();
    g_missileManager.Load();
    g_smallExplosionManager.Load();

    for (int32_t i = 0; i < kCityCount; ++i) {
        m_cities[i].Init(g_device);
        if (i == 0) {
            m_cities[0].Load();
        } else {
            m_cities[i].ShareFrom(m_cities[0]);
        }
    }
}

// Name entry and the high-score table; the best score so far heads the score panel.
void CGame::InitScoreScreens() {
    m_nameEntry.Init(g_device, &g_font);
    m_hiScores.Init(g_device, &g_font, m_hiScoreFile, m_hiScoreShown);
    for (size_t i = 0; i < m_hiScorePreset.size(); ++i) {
        m_hiScores.SetEntry(static_cast<int32_t>(i), m_hiScorePreset[i].name.c_str(), m_hiScorePreset[i].score);
    }
    // Read only after the presets are in, so a preset first row heads the panel rather than the
    // row Init left there.
    g_hiScore = m_hiScores.GetScore(0);
}

// The single pictures, placed. 1, or the failure of the title, the credit line or the cross-hair.
int32_t CGame::LoadPictures() {
    m_gameOverPicture.Load("GameOver", LOAD_AUTO);
    m_gameOverPicture.SetPosition(110.0f, 70.0f);

    m_crossHair.SetPosition(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY));
    platform::SetCrossHairPosition(m_mouseX, m_mouseY);

    int32_t result = m_title.Load("Title", LOAD_AUTO);
    if (result != 1) return result;
    m_title.SetColourKey(0, 0);

    result = m_creditLine.Load("QORCOPYRIGHT", LOAD_AUTO);
    if (result != 1) return result;
    m_creditLine.SetPosition(545.0f, 453.0f);
    m_creditLine.SetColourKey(1, 0);

    result = m_crossHair.Load("Mouse", LOAD_AUTO);
    if (result != 1) return result;
    m_crossHair.CentreHotSpot();

    m_ground.Load("Ground", LOAD_AUTO);
    // The height is known only once the picture is loaded. Subtracting it puts the bottom edge on
    // the bottom of the screen: a picture 40 high on a 480 line screen goes to y 440.
    m_ground.SetPosition(0.0f, static_cast<float>(g_screenHeight - static_cast<int32_t>(m_ground.GetHeight())));

    m_scoreBackground.Load("ScoreBackground", LOAD_AUTO);
    m_scoreTitles.Load("ScoreTitles", LOAD_AUTO);
    return 1;
}

// Level 1 ahead, the stars, logo and credits made, and the logo screen up.
void CGame::StartFrontEnd() {
    m_attack.SetLevel(1);
    m_stars.Init(80, g_device);
    m_logo.Init(g_device);
    m_logo.Start();
    m_credits.Init(g_device, &g_font);

    // The time in ms the main menu may sit idle before UpdateFrontEnd switches to the high scores.
    m_attractDelay = 15000.0f;
    m_hitFireMessage.Start(kHitFireBlinkMs, 0.0f);
    BackToLogo();
}

void CGame::LoadSounds() {
    SDI_LoadWav("wind", 1, &m_windSound);
    SDI_LoadWav("Launch", 2, &m_launchSound);
    SDI_LoadWav("GameOver", 1, &m_gameOverSound);
    SDI_LoadWav("Bonus", 4, &m_bonusSound);
    SDI_LoadWav("BonuscitySound", 1, &m_bonusCitySound);
}

// Base 0 stands at the left edge and base 1 at the right, whatever their picture names say. The
// index is also the mouse button that fires the base and the index into m_shots and m_lastTarget,
// so the two must not be swapped here alone.
int32_t CGame::SetupGunBases() {
    m_gunBases[0].Init(g_device, &g_font);
    m_gunBases[1].Init(g_device, &g_font);
    m_gunBases[0].Load("RightGunBase");
    m_gunBases[0].SetPosition(0.0f,
                              static_cast<float>(kGunBaseGroundY - static_cast<int32_t>(m_gunBases[0].GetHeight())));
    m_gunBases[1].Load("LeftGunBase");
    m_gunBases[1].SetPosition(static_cast<float>(g_screenWidth - static_cast<int32_t>(m_gunBases[1].GetWidth())),
                              static_cast<float>(kGunBaseGroundY - static_cast<int32_t>(m_gunBases[1].GetHeight())));
    return 1;
}

// Works in passes over one table: initialise, create each surface as high as a font cell, then set
// font, position and text. The font must already be loaded, since its cell height sizes the
// surfaces. The banner and bow-out strings are placeholders; both are replaced before the states
// that draw them are entered.
int32_t CGame::SetupTexts() {
    struct TextSetup {
        CTextSprite* sprite;
        int32_t width;
        float x, y;
        const char* text;
    };
    const TextSetup texts[] = {
        {&m_hiScoreText, 128, 300.0f, 20.0f, "HISCORE"},
        {&m_player1Text, 128, 0.0f, 20.0f, "PLAYER1"},
        {&m_player2Text, 128, 512.0f, 20.0f, "PLAYER2"},
        {&m_levelCompleteText, 256, 170.0f, 100.0f, "LEVEL COMPLETE!"},
        {&m_missilesText, 512, 130.0f, 150.0f, ""},
        {&m_citiesText, 512, 130.0f, 200.0f, ""},
        {&m_hitFireMessage, 128, 254.0f, 400.0f, "Hit Fire!"},
        {&m_bannerMessage, 464, 100.0f, 200.0f, "bebebe"},
        {&m_bowOutMessage, 512, 100.0f, 300.0f, "flabadab"},
    };

    for (const TextSetup& t : texts) t.sprite->Init(g_device);
    m_bonusCityMessage.Init(g_device);

    const int32_t cellHeight = g_font.GetCellHeight();
    for (const TextSetup& t : texts) t.sprite->Create(t.width, cellHeight);

    m_bannerMessage.LoadSound("Beep");
    m_bonusCityMessage.Load("BonusCity", LOAD_SYSTEM);
    m_bonusCityMessage.SetVisible(0);

    for (const TextSetup& t : texts) {
        t.sprite->SetFont(&g_font);
        t.sprite->SetPosition(t.x, t.y);
        t.sprite->SetText(t.text);
    }
    m_bonusCityMessage.SetPosition(200.0f, 300.0f);
    return 1;
}

void CGame::Shutdown() {
    m_title.Release();
    m_creditLine.Release();
    m_crossHair.Release();

    g_explosionManager.Release();
    g_smallExplosionManager.Release();
    g_smokeManager.Release();
    g_missileManager.Release();

    m_ground.Release();
    m_gunBases[0].Release();
    m_gunBases[1].Release();
    for (CCity& city : m_cities) city.Release();

    m_hiScoreText.Release();
    m_player1Text.Release();
    m_player2Text.Release();
    m_levelCompleteText.Release();
    m_missilesText.Release();
    m_citiesText.Release();

    m_hitFireMessage.Release();
    m_mainMenu.Release();
    m_attack.Release();
    m_stars.Release();
    m_scoreTitles.Release();
    m_scoreBackground.Release();
    m_logo.Release();
    m_credits.Release();
    m_bannerMessage.Release();
    m_gameOverPicture.Release();
    m_bowOutMessage.Release();
    m_nameEntry.Release();

    m_hiScores.Release();

    m_bonusCityMessage.Release();

    SDI_ReleaseSound(&m_windSound);
    SDI_ReleaseSound(&m_launchSound);
    SDI_ReleaseSound(&m_gameOverSound);
    SDI_ReleaseSound(&m_bonusSound);
    SDI_ReleaseSound(&m_bonusCitySound);

    g_font.Release();

    // The source holds a pointer to this object, so it is unhooked before the devices go.
    // ReleaseDevices comes last because it shuts down the library that the sprites and sounds
    // above were released through.
    platform::SetInputModeSource(nullptr, nullptr);
    ReleaseDevices();
}

// ---- Mouse -----------------------------------------------------------------------------------------

void CGame::OnMouseEvent(DDIMOUSEEVENT* event) {
    if (event == nullptr || event->user == nullptr) return;
    CGame* game = static_cast<CGame*>(event->user);
    // Type 1 carries a movement in a and b, type 2 a button number and its pressed state; other
    // types are ignored.
    if (event->type == 1) {
        game->OnMouseMove(event->a, event->b);
    } else if (event->type == 2) {
        game->OnMouseButton(event->a, event->b);
    }
}

void CGame::OnMouseMove(int32_t dx, int32_t dy) {
    // Any 32-bit movement (a script, a device) is added in 64 bits and clamped before it is kept.
    m_mouseX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_mouseX} + dx, 0, g_screenWidth));
    m_mouseY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_mouseY} + dy, 0, kCrossHairMaxY));
    m_crossHair.SetPosition(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY));
    platform::SetCrossHairPosition(m_mouseX, m_mouseY);

    if (m_state == kFrontEnd && m_frontEndScreen == kMainMenu) {
        m_mainMenu.OnMouse(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY), 0);
    } else if (m_state == kNameEntry) {
        // The name entry gets the raw movement, not the clamped position, so the strip keeps
        // sliding when the cross-hair is already at the screen's edge.
        m_nameEntry.Scroll(dx);
    }
}

void CGame::OnMouseButton(int32_t button, int32_t pressed) {
    // The media library only delivers buttons 0 and 1; anything else is ignored rather than written
    // past the array.
    if (button != 0 && button != 1) return;
    // Stored for presses and releases alike and before any state handles the event, because the
    // prompts in Update read it through IsButtonDown. Below, the first matching state takes the
    // event and returns.
    m_buttonDown[button] = pressed;

    if (m_state == kFrontEnd && m_frontEndScreen == kMainMenu) {
        m_mainMenu.OnMouse(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY), pressed);
        return;
    }
    if (m_state == kNameEntry) {
        if (pressed == 1) {
            if (button == 0) {
                m_nameEntry.Accept();
            } else {
                m_nameEntry.Erase();
            }
        }
        return;
    }
    if (pressed == 1 && m_firingEnabled == 1 && m_state == kPlay) {
        // The left button fires base 0 and the right button base 1, each from its own lower
        // corner. On a 640 x 480 screen the missiles start at (24, 456) and (616, 456) and head
        // for the cross-hair.
        CGunBase& base = m_gunBases[button & 1];
        const float launchX =
            button == 0 ? static_cast<float>(kLaunchInset) : static_cast<float>(g_screenWidth - kLaunchInset);
        const float launchY = static_cast<float>(g_screenHeight - kLaunchInset);
        // Only a result of 1 counts as a shot; otherwise the shot count and last target stay as
        // they were and no launch sound plays.
        if (base.Fire(launchX, launchY, static_cast<float>(m_mouseX), static_cast<float>(m_mouseY), kLaunchSpeed) ==
            1) {
            ++m_shots[button & 1];
            m_lastTarget[button & 1][0] = m_mouseX;
            m_lastTarget[button & 1][1] = m_mouseY;
            SDI_Play(m_launchSound, 0);
        }
        return;
    }
    // On the logo, credits and high-score screens a press or a release of either button opens the
    // menu with its idle time starting from 0.
    if (m_state == kFrontEnd) {
        m_frontEndScreen = kMainMenu;
        m_frontEndTimer = 0.0f;
        m_mainMenu.IgnoreHeldKeys();  // a Return that answered the screen does not choose a line too
    }
}

// Tells whether a button is down now, not whether it was just pressed, so a button still held from
// an earlier screen answers the next prompt straight away.
int32_t CGame::IsButtonDown() const { return (m_buttonDown[0] == 1 || m_buttonDown[1] == 1) ? 1 : 0; }

// ---- Keyboard --------------------------------------------------------------------------------------

bool CGame::OnKeyDown(WPARAM key, bool repeat) {
    // The result tells the caller whether the key was taken here. Repeats of a taken key also
    // return true although they do nothing, so they are not passed on as unused keys.
    if (!TakesLetters()) return false;
    if (key == VK_LEFT || key == VK_RIGHT) {
        // One letter a press; a held key repeats at the name entry's own pace, not the desktop's.
        if (!repeat) m_nameEntry.Step(key == VK_LEFT ? -1 : 1);
        return true;
    }
    if (m_nameEntry.Types(key) != 1) return false;
    if (!repeat) m_nameEntry.Type(key);  // a held key types once
    return true;
}

// The menu test comes first because the other front-end screens are prompts. The banner counts as
// aiming, like play, so the mode does not change when the banner gives way to the level.
platform::InputMode CGame::GetInputMode() const {
    if (m_state == kFrontEnd && m_frontEndScreen == kMainMenu) return platform::InputMode::Menu;
    if (TakesLetters()) return platform::InputMode::Text;
    if (m_state == kPlay || m_state == kBanner) return platform::InputMode::Aim;
    return platform::InputMode::Prompt;
}

platform::InputMode CGame::InputModeOf(const void* game) { return static_cast<const CGame*>(game)->GetInputMode(); }

// Leads to the logo from whatever state the game is in, which in a two-player game ends the other
// player's game too. A score is entered only from the name entry; the name is padded with spaces
// to three characters, so leaving after "AB" stores "AB ".
void CGame::OnEscape() {
    // An earned score is kept: the name entry takes the letters typed so far.
    if (m_state == kNameEntry) EnterScore(m_nameEntry.GetTypedName());
    m_hitFireMessage.Start(kHitFireBlinkMs, 0.0f);
    BackToLogo();
}

// ---- State machine ---------------------------------------------------------------------------------

int32_t CGame::Update(float ms) {
    // The managers advance in all states and before the switch, so missiles, smoke and blasts keep
    // moving behind banners and prompts, and the logo screen's missiles fly too.
    g_explosionManager.Update(ms);
    g_smallExplosionManager.Update(ms);
    g_smokeManager.Update(ms);
    g_missileManager.Update(ms);

    switch (m_state) {
        case kFrontEnd: {
            const int32_t r = UpdateFrontEnd(ms);
            if (r == ID_ONE_PLAYER || r == ID_TWO_PLAYERS) {
                StartGame(r == ID_TWO_PLAYERS ? 1 : 0);
                m_hitFireMessage.Stop();
                return 1;
            }
            if (r == ID_QUIT) return kQuit;
            return 1;
        }
        case kPlay: {
            const int32_t r = UpdatePlay(ms);
            // Firing stays off until NextTurn or ResetGame turns it on again, so no late shot can
            // lower the ammunition that StartTally counts.
            if (r == CAttack::kBlastsBurning) {
                m_firingEnabled = 0;
            } else if (r == CAttack::kOver) {
                StartTally();
            }
            return 1;
        }
        case kLevelEnd: {
            const int32_t r = UpdateTally(ms);
            if (r == kTallyNextTurn) {
                m_hitFireMessage.Stop();
                NextTurn();
            } else if (r == kTallyBowOut) {
                SDI_Stop(m_windSound);
                char text[128];
                std::snprintf(text, sizeof text, "Player %d bows out with %d pts", m_player + 1,
                              g_playerScore[g_currentPlayer & 1]);
                m_bowOutMessage.SetText(text);
                m_bowOutMessage.Start(0.0f, 5000.0f);
                m_state = kPlayerOut;
                SDI_Play(m_gameOverSound, 0);
            }
            return 1;
        }
        case kBanner:
            UpdateScorePanel();
            // UpdatePlay is not called in this state, so the attack, cities and gun bases wait
            // until the message has run out.
            if (m_bannerMessage.Update(ms) != 1) m_state = kPlay;
            return 1;
        case kPlayerOut:
            // While the bow-out message runs, the prompt is restarted on each call and the buttons
            // are not looked at. Only afterwards does "Hit Fire!" advance and a held button lead
            // on to the name entry or the next turn.
            if (m_bowOutMessage.Update(ms) == 1) {
                m_hitFireMessage.Start(kHitFireBlinkMs, 0.0f);
                return 1;
            }
            m_hitFireMessage.Update(ms);
            if (IsButtonDown() == 0) return 1;
            m_hitFireMessage.Stop();
            if (m_hiScores.Qualifies(g_playerScore[g_currentPlayer & 1]) == 1) {
                CHiScoreScreen::ShowNotice();  // a table that cannot be saved is said before the name
                m_nameEntry.Begin();
                m_state = kNameEntry;
                return 1;
            }
            return AfterTurn();
        case kNameEntry: {
            // The step's direction selects which arrow key to test: -1 looks at the left key, 1 at
            // the right. With no step active the held flag is false, and letting go of the key
            // ends the repeat.
            const int32_t step = m_nameEntry.GetStepDirection();
            m_nameEntry.HoldStep(step != 0 && platform::IsScanCodeDown(step < 0 ? kScanLeft : kScanRight), ms);
            if (m_nameEntry.Update(ms) == 1) return 1;
            EnterScore(m_nameEntry.GetName());
            return AfterTurn();
        }
        default: return 1;
    }
}

// The score is looked up through g_currentPlayer, so this must run before NextTurn hands the turn
// to the other player.
void CGame::EnterScore(const char* name) {
    m_hiScores.Insert(name, g_playerScore[g_currentPlayer & 1]);
    m_hiScores.Store();  // kept at once: a killed process or a lost display loses nothing
}

// UpdateTally has already cleared the flag of the player who bowed out. StartGame sets both flags
// even for one player, so the second counts only when m_twoPlayers is 1; without that test a
// one-player game with flags 0 and 1 would go on after its only player was out.
int32_t CGame::AfterTurn() {
    if (m_playerInGame[0] != 0 || (m_twoPlayers == 1 && m_playerInGame[1] != 0)) {
        m_hitFireMessage.Stop();
        NextTurn();
        return 1;
    }
    ShowHiScores();
    return 1;
}

void CGame::ShowHiScores() {
    m_hiScores.Show();
    m_state = kFrontEnd;
    m_frontEndScreen = kHiScores;
    m_hitFireMessage.Start(kHitFireBlinkMs, 0.0f);
}

// The logo flies its missiles through the same manager as the battle, so missiles and smoke left
// from a game are cleared before its showing starts afresh.
void CGame::BackToLogo() {
    m_state = kFrontEnd;
    m_frontEndScreen = kLogo;
    m_frontEndTimer = 0.0f;
    g_missileManager.Clear();
    g_smokeManager.Clear();
    m_logo.Start();
}

// Left alone, the screens go round from logo to credits to high scores and back to the logo; an
// idle menu joins the round at the high scores. Returns a menu id when a choice was made,
// otherwise 1.
int32_t CGame::UpdateFrontEnd(float ms) {
    m_frontEndTimer += ms;
    switch (m_frontEndScreen) {
        case kMainMenu: {
            // The menu is still polled once after the switch to the high scores, so a choice made
            // on that very call is returned and carried out.
            if (m_frontEndTimer > m_attractDelay) {
                ShowHiScores();
            }
            const int32_t r = m_mainMenu.Update(ms);
            // A result of 1 means nothing happened and lets the idle time run on. The ids 200 to
            // 202 go to Update, and a moved highlight (101) restarts the idle time.
            if (r == 1) return 1;
            if (r >= ID_ONE_PLAYER && r <= ID_QUIT) return r;
            m_frontEndTimer = 0.0f;
            return 1;
        }
        case kLogo:
            if (m_logo.Update(ms) == 1) {
                m_hitFireMessage.Update(ms);
                if (IsButtonDown() == 0) return 1;
                m_hitFireMessage.Stop();
            }
            m_credits.Start();
            m_frontEndScreen = kCredits;
            m_frontEndTimer = 0.0f;
            return 1;
        case kHiScores:
            m_stars.Update(ms);
            // When the table's time is up the logo is set up first, but a button held on the same
            // call still opens the menu, because the lines below overwrite the screen.
            if (m_hiScores.Update(ms) != 1) {
                BackToLogo();
            }
            m_hitFireMessage.Update(ms);
            if (IsButtonDown() == 0) return 1;
            m_hitFireMessage.Stop();
            m_frontEndScreen = kMainMenu;
            m_frontEndTimer = 0.0f;
            return 1;
        case kCredits:
            if (m_credits.Update(ms) != 1) {
                ShowHiScores();
            }
            return 1;
        default: return 1;
    }
}

void CGame::Render() {
    switch (m_state) {
        case kFrontEnd:
            switch (m_frontEndScreen) {
                case kMainMenu:
                    m_title.Draw();
                    m_mainMenu.Draw();
                    m_creditLine.Draw();
                    break;
                case kLogo:
                    m_logo.Draw();
                    m_hitFireMessage.Draw();
                    m_creditLine.Draw();
                    break;
                case kHiScores:
                    DDISurface_ColourBlit(0, nullptr, g_backBuffer);
                    m_scoreBackground.Draw();
                    m_stars.Draw();
                    m_hiScores.Draw();
                    m_hitFireMessage.Draw();
                    m_creditLine.Draw();
                    break;
                case kCredits:
                    m_title.Draw();
                    m_credits.Draw();
                    m_creditLine.Draw();
                    break;
                default: break;
            }
            break;
        case kPlay: DrawBattlefield(); break;
        case kLevelEnd:
            DrawBattlefield();
            m_bonusCityMessage.Draw();
            m_levelCompleteText.Draw();
            m_missilesText.Draw();
            m_citiesText.Draw();
            m_hitFireMessage.Draw();
            break;
        case kBanner:
            DrawBattlefield();
            m_bannerMessage.Draw();
            break;
        case kPlayerOut:
            DrawBattlefield();
            m_gameOverPicture.Draw();
            m_bowOutMessage.Draw();
            m_hitFireMessage.Draw();
            break;
        case kNameEntry:
            DrawBattlefield();
            m_nameEntry.Draw();
            break;
        default: break;
    }
    // Drawn last so that it lies over the rest of the picture. The name entry goes without it
    // because sideways mouse movement slides the letter strip there.
    if (m_state != kNameEntry) m_crossHair.Draw();
    DDIDevice_Flip(g_device, 1);
}

// Takes the place of Render when no picture is drawn: it calls ShowPicture on the bases and cities
// instead of Draw and still ends the frame with a flip. The five states listed are those in which
// Render draws the battlefield, so a new state of that kind belongs in both.
void CGame::RenderRules() {
    if (m_state == kPlay || m_state == kLevelEnd || m_state == kBanner || m_state == kPlayerOut ||
        m_state == kNameEntry) {
        m_gunBases[0].ShowPicture();
        m_gunBases[1].ShowPicture();
        for (CCity& city : m_cities) city.ShowPicture();
    }
    DDIDevice_Flip(g_device, 1);
}

// Paints from back to front: smoke and missiles pass behind the gun bases and cities, blasts cover
// them, and the score panel comes on top. If clearing the back buffer fails, the surface is
// restored and drawing goes on.
void CGame::DrawBattlefield() {
    if (DDISurface_ColourBlit(0, nullptr, g_backBuffer) != 1) DDISurface_RestoreSurface(g_backBuffer);
    m_scoreBackground.Draw();
    m_stars.Draw();
    m_ground.Draw();
    g_smokeManager.Draw();
    g_missileManager.Draw();
    m_gunBases[0].Draw();
    m_gunBases[1].Draw();
    for (CCity& city : m_cities) city.Draw();
    g_explosionManager.Draw();
    g_smallExplosionManager.Draw();
    m_attack.Draw();
    m_scoreTitles.Draw();
    m_hiScoreText.Draw();
    m_player1Text.Draw();
    m_player2Text.Draw();
}

// ---- Level play ------------------------------------------------------------------------------------

void CGame::StartGame(int32_t twoPlayers) {
    m_attack.Reset();
    ResetGame();
    g_missileManager.Clear();
    g_smokeManager.Clear();

    m_state = kBanner;
    char text[128];
    std::snprintf(text, sizeof text, "     Good luck Player %d!", 1);
    m_bannerMessage.SetText(text);
    m_bannerMessage.Start(200.0f, 3000.0f);

    m_twoPlayers = twoPlayers;
    m_player = 0;
    g_currentPlayer = 0;
    // Both rows start intact because the second player's first turn is restored from a row that no
    // earlier turn has saved.
    for (auto& player : m_savedCities) {
        for (int32_t& city : player) city = 1;
    }
    m_playerInGame[0] = 1;
    m_playerInGame[1] = 1;
    SDI_Play(m_windSound, 1);
}

void CGame::ResetGame() {
    m_gunBases[0].Reset();
    m_gunBases[1].Reset();
    for (CCity& city : m_cities) city.Reset();
    PlaceCities();
    g_playerScore[0] = 0;
    g_playerScore[1] = 0;
    g_currentPlayer = 0;
    m_firingEnabled = 1;
    // A game abandoned with Esc while a bonus city was shown would otherwise hand its flag and its
    // flashing picture on to this game's first level end.
    g_bonusCityGiven = 0;
    m_bonusCityMessage.SetVisible(0);
    m_bonusCityMessage.Stop();
}

// Saves the cities under the old m_player, picks the next player and level, then rebuilds the
// cities from that player's row; saving after the switch would overwrite the wrong row. The level
// rises once a round: with both players in, player 1 on level 3 is followed by player 2 on level
// 3, then player 1 on level 4. When one is out, it rises after each turn of the other.
void CGame::NextTurn() {
    m_gunBases[0].Reset();
    m_gunBases[1].Reset();
    for (int32_t i = 0; i < kCityCount; ++i) m_savedCities[m_player][i] = m_cities[i].IsIntact();

    int32_t next = 0;
    bool restartAfterBanner = false;
    if (m_twoPlayers != 1) {
        m_attack.NextLevel();
        next = 0;
    } else if (m_player == 0) {
        if (m_playerInGame[1] == 1) {
            next = 1;
            restartAfterBanner = true;
        } else {
            m_attack.NextLevel();
            next = 0;
        }
    } else {
        m_attack.NextLevel();
        if (m_playerInGame[0] == 1) {
            next = 0;
        } else {
            next = 1;
            restartAfterBanner = true;
        }
    }

    char text[128];
    std::snprintf(text, sizeof text, "Player %d Prepare for Level %d", next + 1, m_attack.GetLevel());
    m_bannerMessage.SetText(text);
    m_bannerMessage.Start(200.0f, 3000.0f);
    // Player 2 follows player 1 on the same level, so the attack is set back to that level's
    // start. This comes after the banner text has read the level number.
    if (restartAfterBanner) m_attack.RestartLevel();

    m_player = next;
    g_currentPlayer = m_player;
    m_state = kBanner;

    PlaceCities();
    m_firingEnabled = 1;
    // Cities the incoming player had lost are smashed again and the others made whole, since the
    // sprites still show the outgoing player's battlefield.
    for (int32_t i = 0; i < kCityCount; ++i) {
        if (m_savedCities[m_player][i] != 0) {
            m_cities[i].Reset();
        } else {
            m_cities[i].Smash();
        }
    }
}

int32_t CGame::UpdatePlay(float ms) {
    m_stars.Update(ms);
    UpdateScorePanel();
    for (CCity& city : m_cities) city.Update(ms);
    int32_t basesDown = 0;
    for (CGunBase& base : m_gunBases) {
        if (base.Update(ms) != 1) ++basesDown;
    }
    // Twice the launch speed. It is applied again on each call while both bases are down, so
    // missiles that join later are sped up as well.
    if (basesDown == 2) g_missileManager.SetSpeedAll(kBothBasesDownSpeed);
    return m_attack.Update(ms);
}

// Spaces the cities evenly and stands each on the ground line by subtracting its picture's height;
// one 30 high gets y kCityGroundY - 30. The pictures must be loaded by then.
void CGame::PlaceCities() {
    for (int32_t i = 0; i < kCityCount; ++i) {
        CCity& city = m_cities[i];
        city.SetPosition(static_cast<float>(kFirstCityX + kCitySpacing * i),
                         static_cast<float>(kCityGroundY - static_cast<int32_t>(city.GetHeight())));
    }
}

int32_t CGame::CountCities() {
    int32_t intact = 0;
    for (const CCity& city : m_cities) {
        if (city.IsIntact() == 1) ++intact;
    }
    return intact;
}

// ---- Level end and score panel ---------------------------------------------------------------------

void CGame::UpdateScorePanel() {
    const int32_t best = g_playerScore[0] > g_playerScore[1] ? g_playerScore[0] : g_playerScore[1];
    // The best score only rises: at 5000 with scores of 5200 and 300 it becomes 5200, and a new
    // game's zeros leave it there.
    if (g_hiScore <= best) g_hiScore = best;
    m_player1Text.SetNumber(g_playerScore[0]);
    m_player2Text.SetNumber(g_playerScore[1]);
    m_hiScoreText.SetNumber(g_hiScore);
}

// The counters start at the amounts left and run down to -1, not 0, because UpdateTally also shows
// a step for a count of zero.
void CGame::StartTally() {
    m_missilesToCount = m_gunBases[0].GetAmmo() + m_gunBases[1].GetAmmo();
    m_citiesToCount = CountCities();
    m_missilesText.SetText("");
    m_citiesText.SetText("");
    m_tallyTimer = 0.0f;
    m_hitFireMessage.Start(kHitFireBlinkMs, 0.0f);
    m_state = kLevelEnd;
}

// Counts missiles, then cities, one per step, then offers the bonus city and waits for a button.
// Returns 1 while it runs, kTallyNextTurn when the player goes on, or kTallyBowOut when no city
// stands.
int32_t CGame::UpdateTally(float ms) {
    m_stars.Update(ms);
    m_bonusCityMessage.Update(ms);
    UpdateScorePanel();

    m_tallyTimer += ms;
    if (m_tallyTimer > m_tallyStep) {
        m_tallyTimer = 0.0f;
        char text[128];
        if (m_missilesToCount >= 0) {
            // The number shown is the total less what is still to count. With three missiles left
            // the steps show 0, 1, 2 and 3 and the last three add 10 points each, 30 in all. The
            // ammunition must not change meanwhile.
            const int32_t counted = m_gunBases[0].GetAmmo() + m_gunBases[1].GetAmmo() - m_missilesToCount;
            std::snprintf(text, sizeof text, "Remaining Missiles: %d x %d", counted, kMissilePoints);
            m_missilesText.SetText(text);
            --m_missilesToCount;
            if (counted > 0) g_playerScore[g_currentPlayer & 1] += kMissilePoints;
            // Starting the next wait half way makes missiles count twice as fast as cities: with a
            // step of 150, a little over 75 ms instead of 150.
            m_tallyTimer = m_tallyStep * 0.5f;
            SDI_Play(m_bonusSound, 0);
        } else if (m_citiesToCount >= 0) {
            const int32_t counted = CountCities() - m_citiesToCount;
            std::snprintf(text, sizeof text, "Remaining Cities: %d x %d", counted, kCityPoints);
            m_citiesText.SetText(text);
            --m_citiesToCount;
            if (counted > 0) g_playerScore[g_currentPlayer & 1] += kCityPoints;
            SDI_Play(m_bonusSound, 0);
        }
    }
    if (m_missilesToCount >= 0 || m_citiesToCount >= 0) return 1;

    const int32_t intact = CountCities();
    // A bonus needs at least one city standing and one lost. The flag limits it to one per level
    // end, since this runs on each call until a button is down: with three cities lost, the next
    // call would still find two lost and restore another. The restored city comes after the count,
    // so it earns no points, but NextTurn saves it.
    if (intact > 0 && intact < kCityCount && g_bonusCityGiven == 0) {
        g_bonusCityGiven = 1;
        for (CCity& city : m_cities) {
            if (city.IsIntact() == 0) {
                city.Reset();
                break;
            }
        }
        m_bonusCityMessage.SetVisible(1);
        m_bonusCityMessage.Start(220.0f, 0.0f);
        SDI_Play(m_bonusCitySound, 0);
    }

    m_hitFireMessage.Update(ms);
    if (IsButtonDown() == 0) return 1;

    m_hitFireMessage.Stop();
    // Cleared on the way out so that the next level end can give a city again.
    g_bonusCityGiven = 0;
    m_bonusCityMessage.SetVisible(0);
    m_bonusCityMessage.Stop();
    // The count was taken before any bonus, and with no city standing none is given, so 0 means
    // the player is out. The flag cleared here is what NextTurn and AfterTurn go by.
    if (intact == 0) {
        m_playerInGame[m_player & 1] = 0;
        return kTallyBowOut;
    }
    return kTallyNextTurn;
}
