/*
 * Plays the main menu frame by frame with simulated keys and mouse events, then checks what Update
 * returns, which line is highlighted and what lands in the back buffer. Keys go in as scan code
 * states that are read during Update, while OnMouse moves the highlight at once and leaves a
 * pending choice for a later Update to report. Key latch and pending choice both carry over
 * between frames, so the order of calls within a test matters.
 */
#include "frontend/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "common/globals.h"
#include "tests/frontend/font_display.h"
#include "tests/support/headless_display.h"

namespace {

// None of the three codes is 0, which lets Frame use 0 for "no key down".
constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kReturn = 0x1C;

// A point inside line i, away from its edges.
constexpr float kInsideX = 300;
float LineY(int i) { return 150.0f + 20.0f * static_cast<float>(i) + 8.0f; }

class MainMenuTest : public FontDisplayTest {
protected:
    // The base is set up first and torn down last, so the menu is initialised and released while
    // the base's display and font are in place.
    void SetUp() override {
        FontDisplayTest::SetUp();
        ASSERT_EQ(m_menu.Init(g_device, &g_font), 1);
    }
    void TearDown() override {
        m_menu.Release();
        FontDisplayTest::TearDown();
    }

    // Writes the state of all three keys, so a key from the previous frame counts as released
    // unless it is passed again. Passing the same key twice means holding it; passing 0 lets go of
    // everything.
    int32_t Frame(uint8_t key = 0) {
        for (uint8_t k : {kUp, kDown, kReturn}) platform::SetScanCodeDownForTest(k, k == key);
        return m_menu.Update(16);
    }

    CMainMenu m_menu;
};

TEST_F(MainMenuTest, HoldsTheSevenItemsWithOnePlayerHighlighted) {
    const struct {
        const char* label;
        int32_t id;
    } expected[] = {{"CITADELSKYGUARD", 0},         {"---------------", 0},           {"", 0},
                    {"   1 PLAYER", ID_ONE_PLAYER}, {"   2 PLAYERS", ID_TWO_PLAYERS}, {"", 0},
                    {"     QUIT", ID_QUIT}};
    ASSERT_EQ(m_menu.GetList().GetCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        const char* label = nullptr;
        int32_t current = 0;
        // Starts at -1 so that an id of 0 shows that GetItem really wrote it.
        int32_t id = -1;
        m_menu.GetList().GetItem(i, &label, &current, &id);
        EXPECT_STREQ(label, expected[i].label) << i;
        EXPECT_EQ(id, expected[i].id) << i;
    }
    EXPECT_EQ(m_menu.GetList().GetSelection(), 3);
}

TEST_F(MainMenuTest, ArrowKeysWalkTheChoicesAndStopAtTheEnds) {
    const struct {
        uint8_t key;
        int32_t result;
        int32_t selection;
    } steps[] = {{kUp, MENU_NONE, 3},    {0, MENU_NONE, 3},      {kDown, MENU_MOVED, 4}, {0, MENU_NONE, 4},
                 {kDown, MENU_MOVED, 6}, {0, MENU_NONE, 6},      {kDown, MENU_NONE, 6},  {0, MENU_NONE, 6},
                 {kReturn, ID_QUIT, 6},  {kReturn, MENU_NONE, 6}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(Frame(steps[i].key), steps[i].result) << "step " << i;
        EXPECT_EQ(m_menu.GetList().GetSelection(), steps[i].selection) << "step " << i;
    }
}

struct MouseCase {
    const char* name;
    std::vector<std::vector<float>> events;  // x, y, button
    int32_t selection;                       // highlight after the events
    int32_t firstUpdate;                     // the next Update's result
};

class MainMenuMouse : public MainMenuTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(MainMenuMouse, EventsThenUpdate) {
    const MouseCase& c = GetParam();
    for (const auto& e : c.events) m_menu.OnMouse(e[0], e[1], static_cast<int32_t>(e[2]));
    // Checked before any Update: OnMouse moves the highlight by itself.
    EXPECT_EQ(m_menu.GetList().GetSelection(), c.selection);
    EXPECT_EQ(Frame(), c.firstUpdate);
    EXPECT_EQ(Frame(), MENU_NONE);  // a mouse choice is reported once
}

const MouseCase kMouseCases[] = {
    {"HoverHighlights", {{kInsideX, LineY(6), 0}}, 6, MENU_NONE},
    {"PressChooses", {{kInsideX, LineY(4), 1}}, 4, ID_TWO_PLAYERS},
    {"PressThenReleaseCancels", {{kInsideX, LineY(4), 1}, {kInsideX, LineY(4), 0}}, 4, MENU_NONE},
    {"MoveAfterPressCancels", {{kInsideX, LineY(6), 1}, {kInsideX + 5, LineY(6), 0}}, 6, MENU_NONE},
    {"ReleaseOffTheLinesKeepsChoice", {{kInsideX, LineY(6), 1}, {50, 50, 0}}, 6, ID_QUIT},
    {"TitleIgnored", {{kInsideX, LineY(0), 1}}, 3, MENU_NONE},
    {"EmptyLineIgnored", {{kInsideX, LineY(2), 1}}, 3, MENU_NONE},
    {"LeftEdgeIsOutside", {{192, LineY(4), 1}}, 3, MENU_NONE},
    {"TopEdgeIsOutside", {{kInsideX, 170 + 20 * 2 + 20, 1}}, 3, MENU_NONE},
    {"JustInsideTheEdges", {{192.5f, 230.5f, 1}}, 4, ID_TWO_PLAYERS},
};

INSTANTIATE_TEST_SUITE_P(Cases, MainMenuMouse, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, KeyChoiceWinsAndThePendingMouseChoiceComesNext) {
    m_menu.OnMouse(kInsideX, LineY(6), 1);  // pending: quit, highlight on quit
    ASSERT_EQ(Frame(kUp), ID_QUIT);         // the key only moved: the pending choice is reported
    EXPECT_EQ(m_menu.GetList().GetSelection(), 4);

    // Return and the mouse now ask for the same id, so the pending value tells them apart: the
    // key's choice is returned first and leaves the mouse's in place. In the next frame Return is
    // still held and latched, so the list yields nothing and the pending choice comes out.
    m_menu.OnMouse(kInsideX, LineY(4), 1);      // pending: two players
    EXPECT_EQ(Frame(kReturn), ID_TWO_PLAYERS);  // chosen by Return
    EXPECT_EQ(m_menu.GetPendingChoice(), ID_TWO_PLAYERS);
    EXPECT_EQ(Frame(kReturn), ID_TWO_PLAYERS);  // the mouse choice, one frame later
    EXPECT_EQ(Frame(kReturn), MENU_NONE);
}

// The buffer is filled with 0xFFFF before Draw, so a zero pixel must have been painted. The sample
// column, 192 + 13 * 16 + 8 = 408, lies in a cell without a glyph, so the result depends on the
// bar and not on the font.
TEST_F(MainMenuTest, HighlightedLineIsDrawnOnABlackBar) {
    // A blank cell past the end of each choice's label: line 3 has 11 characters, line 4 has 12.
    const int32_t blankX = 192 + 13 * 16 + 8;
    const struct {
        uint8_t key;
        int32_t highlighted;
        int32_t other;
    } cases[] = {{0, 3, 4}, {kDown, 4, 3}};
    // The second case goes on from the first one's highlight: Down takes it from 3 to 4. The empty
    // frame after the key releases it before drawing.
    for (const auto& c : cases) {
        Frame(c.key);
        Frame();
        ASSERT_EQ(m_menu.GetList().GetSelection(), c.highlighted);
        DDISurface_ColourBlit(0xFFFF, nullptr, g_backBuffer);
        m_menu.Draw();
        EXPECT_EQ(CHeadlessDisplay::Pixel(blankX, static_cast<int32_t>(LineY(c.highlighted))), 0) << c.highlighted;
        EXPECT_NE(CHeadlessDisplay::Pixel(blankX, static_cast<int32_t>(LineY(c.other))), 0) << c.other;
        // Just above and below the bar the panel shows through.
        EXPECT_NE(CHeadlessDisplay::Pixel(blankX, 150 + 20 * c.highlighted - 2), 0);
    }
}

}  // namespace
