/*
 * Tests the entry of a three-character name, chosen from a strip by mouse movement, typed keys or
 * repeated steps. These inputs all move one selector, and Accept turns the character under it into
 * the next letter of the name. GetName shows the confirmed letters followed by the selected
 * character until the name has three, at which point Update returns 0 instead of 1. Rendered
 * strips are checked by drawing the expected text into a reference sprite and comparing pixels.
 */
#include "frontend/name_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "tests/frontend/font_display.h"
#include "tests/frontend/surface_compare.h"

namespace {

class NameEntryTest : public FontDisplayTest {
protected:
    void SetUp() override {
        FontDisplayTest::SetUp();
        ASSERT_EQ(m_entry.Init(g_device, &g_font), 1);
        // Begin puts the selector on its starting character and drops confirmed letters; tests
        // that loop over cases call it again to start afresh.
        m_entry.Begin();
    }
    void TearDown() override {
        m_entry.Release();
        FontDisplayTest::TearDown();
    }

    // The width is part of the comparison, as surfaces of different sizes never match. At 16
    // pixels a character, 128 holds eight and 64 holds four.
    bool Shows(const CTextSprite& sprite, int32_t width, const char* text) {
        ReferenceText expected(g_device, &g_font, width, text);
        return SameSurface(sprite.GetSurface(), expected.Surface());
    }

    CNameEntry m_entry;
};

TEST_F(NameEntryTest, BeginSelectsTheLetterI) {
    EXPECT_EQ(m_entry.GetSelector(), 19 * 16);
    EXPECT_EQ(m_entry.GetLetters(), 0);
    EXPECT_STREQ(m_entry.GetName(), "I");
    EXPECT_EQ(m_entry.Update(16), 1);
    EXPECT_TRUE(Shows(m_entry.GetSelectedCharacter(), 16, "I"));
    EXPECT_TRUE(Shows(m_entry.GetBeforeStrip(), 128, "ABCDEFGH"));
    EXPECT_TRUE(Shows(m_entry.GetAfterStrip(), 128, "JKLMNOPQ"));
    EXPECT_TRUE(Shows(m_entry.GetNameLine(), 64, "I"));
}

struct ScrollCase {
    const char* name;
    // Passed to Scroll one at a time, since the halving applies to each call and not to their sum.
    std::vector<int32_t> moves;
    int32_t selector;
    char selected;
};

class NameEntryScroll : public NameEntryTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(NameEntryScroll, MovesTheSelectorByHalfTheCounts) {
    const ScrollCase& c = GetParam();
    for (int32_t dx : c.moves) m_entry.Scroll(dx);
    EXPECT_EQ(m_entry.GetSelector(), c.selector);
    EXPECT_EQ(CNameEntry::kAlphabet[m_entry.GetSelected()], c.selected);
    EXPECT_EQ(m_entry.GetName()[0], c.selected);
    const char selected[2] = {c.selected, '\0'};
    EXPECT_TRUE(Shows(m_entry.GetNameLine(), 64, selected));
}

// Half of a move is rounded towards zero and the remainder is dropped, so single counts never add
// up. 31 gives 304 + 15 = 319, still index 19, and 2 more give 320, index 20, J. -31 twice gives
// 304 - 15 - 15 = 274, index 17, G. The range is clamped to 0 and 36 * 16 = 576, the cell of Z.
const ScrollCase kScrollCases[] = {
    {"OneCountDoesNothing", {1, 1, 1, -1}, 304, 'I'},
    {"ThirtyOneStaysOnI", {31}, 319, 'I'},
    {"TwoMoreSelectJ", {31, 2}, 320, 'J'},
    {"MinusThreeSelectsH", {-3}, 303, 'H'},
    {"HalfTowardsZeroForNegatives", {-31, -31}, 274, 'G'},
    {"FarLeftStopsAtZero", {-5000}, 0, '0'},
    {"FarRightStopsAtZ", {5000}, 576, 'Z'},
    {"NoWrapAround", {5000, 64}, 576, 'Z'},
    {"BackFromTheEnd", {-5000, 33}, 16, '1'},
};

INSTANTIATE_TEST_SUITE_P(Cases, NameEntryScroll, ::testing::ValuesIn(kScrollCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The strips show up to eight neighbours on either side and fill the missing ones with blanks
// instead of wrapping. The longer expected text for the after strip is limited by the 128-pixel
// sprite, which has room for eight cells.
TEST_F(NameEntryTest, StripsAtBothEndsOfTheAlphabet) {
    m_entry.Scroll(-5000);
    EXPECT_TRUE(Shows(m_entry.GetSelectedCharacter(), 16, "0"));
    EXPECT_EQ(CountNonZeroPixels(m_entry.GetBeforeStrip().GetSurface()), 0);  // eight blank cells
    EXPECT_TRUE(Shows(m_entry.GetAfterStrip(), 128, "123456789 ABCDEFG"));

    // A character takes 32 counts, because half of 32 is the 16 units of one cell.
    m_entry.Scroll(3 * 32);  // '3': five blanks, then 0 1 2
    EXPECT_TRUE(Shows(m_entry.GetBeforeStrip(), 128, "     012"));

    m_entry.Scroll(5000);
    EXPECT_TRUE(Shows(m_entry.GetSelectedCharacter(), 16, "Z"));
    EXPECT_TRUE(Shows(m_entry.GetBeforeStrip(), 128, "RSTUVWXY"));
    EXPECT_EQ(CountNonZeroPixels(m_entry.GetAfterStrip().GetSurface()), 0);
}

// Accept leaves the selector where it is, so the same letter is offered again and "II" is one
// confirmed letter plus the selected one. The third Accept completes the name and Update turns to
// 0.
TEST_F(NameEntryTest, ThreeClicksInPlaceGiveIII) {
    m_entry.Accept();
    EXPECT_STREQ(m_entry.GetName(), "II");
    EXPECT_EQ(m_entry.Update(16), 1);
    m_entry.Accept();
    EXPECT_EQ(m_entry.Update(16), 1);
    m_entry.Accept();
    EXPECT_EQ(m_entry.Update(16), 0);
    EXPECT_STREQ(m_entry.GetName(), "III");
    EXPECT_TRUE(Shows(m_entry.GetNameLine(), 64, "III"));
}

// A complete name ignores both a fourth Accept and a Scroll that would otherwise move the selector
// by 100 units.
TEST_F(NameEntryTest, NothingChangesOnceTheNameIsComplete) {
    for (int i = 0; i < 3; ++i) m_entry.Accept();
    m_entry.Accept();
    m_entry.Scroll(200);
    EXPECT_EQ(m_entry.GetLetters(), 3);
    EXPECT_EQ(m_entry.GetSelector(), 19 * 16);
    EXPECT_STREQ(m_entry.GetName(), "III");
    EXPECT_EQ(m_entry.Update(16), 0);
}

// Erasing lowers the count of confirmed letters but does not move the selector, so the freed place
// shows the selected character. That is why "AA" becomes "A" and the full "BBB" still reads "BBB"
// with its third letter open again. With nothing confirmed, Erase does nothing.
TEST_F(NameEntryTest, EraseTakesBackTheLastCharacter) {
    m_entry.Erase();  // nothing confirmed yet
    EXPECT_EQ(m_entry.GetLetters(), 0);
    EXPECT_STREQ(m_entry.GetName(), "I");

    m_entry.Scroll(-8 * 32);  // A
    m_entry.Accept();
    EXPECT_STREQ(m_entry.GetName(), "AA");
    m_entry.Erase();
    EXPECT_EQ(m_entry.GetLetters(), 0);
    EXPECT_STREQ(m_entry.GetName(), "A");
    EXPECT_TRUE(Shows(m_entry.GetNameLine(), 64, "A"));
    m_entry.Scroll(32);  // B
    m_entry.Accept();
    EXPECT_STREQ(m_entry.GetName(), "BB");

    m_entry.Accept();
    m_entry.Accept();
    ASSERT_EQ(m_entry.Update(16), 0);
    m_entry.Erase();  // back to choosing the third character
    EXPECT_EQ(m_entry.Update(16), 1);
    EXPECT_STREQ(m_entry.GetName(), "BBB");
    m_entry.Scroll(32);
    EXPECT_STREQ(m_entry.GetName(), "BBC");
}

TEST_F(NameEntryTest, SpacesAreKeptInTheName) {
    m_entry.Scroll(-9 * 32);  // the space between the digits and the letters
    m_entry.Accept();
    m_entry.Scroll(32);
    m_entry.Accept();
    m_entry.Scroll(-32);
    m_entry.Accept();
    EXPECT_STREQ(m_entry.GetName(), " A ");
}

// A typed character moves the selector to its cell and is confirmed in one go, so 'Z' alone gives
// "ZZ": one confirmed, one selected. 0x100 + 'A' must be ignored, which shows that the key is not
// cut down to its low byte.
TEST_F(NameEntryTest, TypedCharactersAreChosenAsOnTheStrip) {
    const struct {
        const char* what;
        std::vector<WPARAM> keys;
        const char* name;
        int32_t letters;
        char selected;
    } cases[] = {
        {"a letter, a digit and a space", {'Q', '7', VK_SPACE}, "Q7 ", 3, ' '},
        {"one letter: under the selector and shown next", {'Z'}, "ZZ", 1, 'Z'},
        {"P is a letter", {'P', 'P'}, "PPP", 2, 'P'},
        {"Backspace erases", {'A', 'B', VK_BACK, 'C', 'D'}, "ACD", 3, 'D'},
        {"Return confirms the selected character", {VK_RETURN, 'P', VK_RETURN}, "IPP", 3, 'P'},
        {"other keys type nothing", {VK_LEFT, VK_PAUSE, VK_ESCAPE, 0, 0x100 + 'A', 'A'}, "AA", 1, 'A'},
        {"nothing after the third", {'A', 'B', 'C', 'D', VK_RETURN}, "ABC", 3, 'C'},
        {"but Backspace takes the third back", {'A', 'B', 'C', VK_BACK, 'E'}, "ABE", 3, 'E'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_entry.Begin();
        for (WPARAM key : c.keys) m_entry.Type(key);
        EXPECT_STREQ(m_entry.GetName(), c.name);
        EXPECT_EQ(m_entry.GetLetters(), c.letters);
        EXPECT_EQ(CNameEntry::kAlphabet[m_entry.GetSelected()], c.selected);
        EXPECT_EQ(m_entry.GetSelector() % 16, 0) << "on the character's cell, as the strip stops";
        const char selected[2] = {c.selected, '\0'};
        EXPECT_TRUE(Shows(m_entry.GetSelectedCharacter(), 16, selected));
        EXPECT_TRUE(Shows(m_entry.GetNameLine(), 64, c.name));
    }
    for (WPARAM key : {WPARAM{'A'}, WPARAM{'P'}, WPARAM{'0'}, VK_SPACE, VK_BACK, VK_RETURN})
        EXPECT_EQ(CNameEntry::Types(key), 1) << key;
    // Letter keys arrive as virtual key codes, which equal the uppercase characters; the value of
    // 'a' belongs to a different key and is therefore refused.
    for (WPARAM key : {VK_LEFT, VK_UP, VK_PAUSE, VK_ESCAPE, WPARAM{0}, WPARAM{'a'}})
        EXPECT_EQ(CNameEntry::Types(key), 0) << key;
}

TEST_F(NameEntryTest, StepsMoveOneCharacterAndRepeatWhileHeld) {
    const struct {
        const char* what;
        int32_t direction;
        std::vector<float> heldFrames;  // the frames' times while held, from the press's frame on
        char selected;
    } cases[] = {
        {"a tap: one character", 1, {}, 'J'},
        {"held under the delay: still one", 1, {100, 100, 100, 99}, 'J'},
        {"at the delay: a second", -1, {100, 100, 100, 100}, 'G'},
        {"then eight a second", 1, {400, 125, 125, 124}, 'M'},
        {"a long frame counts each repeat in it", 1, {650}, 'M'},
        {"stops at the end of the strip", 1, {5000}, 'Z'},
        {"and at its start", -1, {5000}, '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_entry.Begin();
        m_entry.Step(c.direction);
        for (float ms : c.heldFrames) m_entry.HoldStep(true, ms);
        // Letting go ends the repeat for good: the held call after it has no effect until Step is
        // called again.
        m_entry.HoldStep(false, 1000);  // let go: no more steps
        m_entry.HoldStep(true, 1000);
        EXPECT_EQ(CNameEntry::kAlphabet[m_entry.GetSelected()], c.selected);
        EXPECT_EQ(m_entry.GetSelector() % 16, 0);
        EXPECT_EQ(m_entry.GetName()[0], c.selected) << "shown as the next character";
    }
    // A selector left between two cells by the mouse steps from the cell it is on.
    m_entry.Begin();
    // Half of -10 takes the selector from 304 to 299, which is in H's cell. Stepping right goes to
    // the start of the next cell, 304, and not to 299 + 16 = 315.
    m_entry.Scroll(-10);
    m_entry.Step(1);
    EXPECT_EQ(CNameEntry::kAlphabet[m_entry.GetSelected()], 'I');
    EXPECT_EQ(m_entry.GetSelector(), 19 * 16);
    // Nothing moves once the name is complete.
    for (int i = 0; i < 3; ++i) m_entry.Accept();
    m_entry.Step(1);
    m_entry.HoldStep(true, 1000);
    EXPECT_STREQ(m_entry.GetName(), "III");
}

// Unlike GetName, GetTypedName leaves out the character still under the selector and fills up with
// spaces. A confirmed space looks the same as padding, so 'A' and a space give "A  ".
TEST_F(NameEntryTest, TypedNameIsTheConfirmedCharactersPaddedToThree) {
    const struct {
        std::vector<WPARAM> keys;
        const char* typed;
    } cases[] = {
        {{}, "   "}, {{'Q'}, "Q  "}, {{'Q', VK_BACK}, "   "}, {{'A', VK_SPACE}, "A  "}, {{'A', 'B', 'C'}, "ABC"}};
    for (const auto& c : cases) {
        m_entry.Begin();
        for (WPARAM key : c.keys) m_entry.Type(key);
        EXPECT_STREQ(m_entry.GetTypedName(), c.typed);
    }
}

// The selected character is enlarged four times, from 16 to 64 pixels, and the strips twice.
TEST_F(NameEntryTest, DrawPlacesTheStripsEnlarged) {
    DDISurface_ColourBlit(0, nullptr, g_backBuffer);
    m_entry.Draw();
    // The selected I, 64 x 64 from (288, 300); nothing is drawn right of the after strip.
    EXPECT_GT(CHeadlessDisplay::CountNonZero({288, 300, 352, 364}), 0);
    // The after strip starts at 352 and its eight cells of 32 pixels end at 608, so this area must
    // stay empty.
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({608, 300, 640, 332}), 0);
    // Every strip character is 32 pixels wide: the first after-strip cell holds a stretched J.
    EXPECT_GT(CHeadlessDisplay::CountNonZero({352, 300, 384, 332}), 0);
    EXPECT_GT(CHeadlessDisplay::CountNonZero({200, 400, 232, 432}), 0);  // the name line's I
    EXPECT_EQ(CHeadlessDisplay::CountNonZero({232, 400, 328, 432}), 0);
}

}  // namespace
