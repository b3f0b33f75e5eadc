/*
 * Checks a credits page that types its lines one character at a time, driven only by the
 * milliseconds given to Update. The fixture initialises the page with the global font, and the
 * tests then advance it and read its line, character count and timer, or compare its line surfaces
 * with text rendered separately. Time collects in the timer and is spent in steps of 100 ms. Once
 * the last line is finished the steps stop, the timer runs on, and Update returns 0 when it has
 * passed 6000. Start blanks the page for another run.
 */
#include "frontend/credits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/globals.h"
#include "tests/frontend/font_display.h"
#include "tests/frontend/surface_compare.h"

namespace {

// Steps for the whole page: L + 2 per line of L characters.
int32_t PageSteps() {
    // The first step of a line shows nothing, the next L each add a character and the last moves
    // on. "Credits:" has 8 characters and takes 10 steps.
    int32_t steps = 0;
    for (int32_t i = 0; i < CCredits::kLineCount; ++i)
        steps += static_cast<int32_t>(std::strlen(CCredits::GetText(i))) + 2;
    return steps;
}

class CreditsTest : public FontDisplayTest {
protected:
    void SetUp() override {
        FontDisplayTest::SetUp();
        ASSERT_EQ(m_credits.Init(g_device, &g_font), 1);
    }
    void TearDown() override {
        // The page lets go of its surfaces while the display they were made on still exists.
        m_credits.Release();
        FontDisplayTest::TearDown();
    }

    bool LineShows(int32_t line, const char* text) {
        ReferenceText expected(g_device, &g_font, 400, text);
        return SameSurface(m_credits.GetLine(line).GetSurface(), expected.Surface());
    }

    CCredits m_credits;
};

TEST_F(CreditsTest, TextsAreFixedAndFitTheirLines) {
    const struct {
        int32_t line;
        const char* text;
    } fixed[] = {{0, "Credits:"}, {1, "  Coding & cobbling"}, {2, "  together of lame GFX:"},
                 {4, ""},         {5, "Greets to:"},          {12, "And everyone else!"}};
    for (const auto& f : fixed) EXPECT_STREQ(CCredits::GetText(f.line), f.text) << f.line;
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // line begins with five spaces.
    EXPECT_EQ(std::string(CCredits::GetText(3)).rfind("     ", 0), 0u);
    for (int32_t i = 0; i < CCredits::kLineCount; ++i) EXPECT_LE(std::strlen(CCredits::GetText(i)), 25u) << i;
}

// The character count runs one ahead of what is visible: it is 1 after the step that shows none.
struct StepCase {
    const char* name;
    std::vector<float> updates;
    int32_t line;
    int32_t characters;
    float timer;
};

class CreditsSteps : public CreditsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CreditsSteps, TypingState) {
    const StepCase& c = GetParam();
    for (float ms : c.updates) EXPECT_EQ(m_credits.Update(ms), 1);
    EXPECT_EQ(m_credits.GetCurrentLine(), c.line);
    EXPECT_EQ(m_credits.GetCharacters(), c.characters);
    EXPECT_FLOAT_EQ(m_credits.GetTimer(), c.timer);
}

// A step needs more than 100 ms in the timer, so exactly 100 takes none. With 160 and then 250,
// the first update takes one step and keeps 60, and the second has 310, takes three and keeps 10.
const StepCase kStepCases[] = {
    {"ExactlyOneStepTimeTakesNoStep", {100}, 0, 0, 100}, {"FirstStepShowsNoCharacter", {101}, 0, 1, 1},
    {"ThreeStepsKeepTheRest", {160, 250}, 0, 4, 10},     {"CompleteLineAfterNineSteps", {900.5f}, 0, 9, 0.5f},
    {"TenthStepMovesOn", {1000.5f}, 1, 0, 0.5f},
};

INSTANTIATE_TEST_SUITE_P(Cases, CreditsSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreditsTest, EmptyLineIsRenderedEmptyThenSkipped) {
    int32_t steps = 0;
    for (int32_t i = 0; i < 4; ++i) steps += static_cast<int32_t>(std::strlen(CCredits::GetText(i))) + 2;
    // The extra half millisecond is needed for the last step, as a timer at exactly 100 would
    // wait. The empty line then takes its two steps from the next 200 ms.
    m_credits.Update(100.0f * static_cast<float>(steps) + 0.5f);
    ASSERT_EQ(m_credits.GetCurrentLine(), 4);
    m_credits.Update(200);
    EXPECT_EQ(m_credits.GetCurrentLine(), 5);
    EXPECT_EQ(m_credits.GetCharacters(), 0);
    EXPECT_EQ(CountNonZeroPixels(m_credits.GetLine(4).GetSurface()), 0);
    EXPECT_TRUE(LineShows(3, CCredits::GetText(3)));
}

TEST_F(CreditsTest, CharactersAppearOneStepAtATime) {
    m_credits.Update(101);
    EXPECT_EQ(CountNonZeroPixels(m_credits.GetLine(0).GetSurface()), 0);
    m_credits.Update(100);
    EXPECT_TRUE(LineShows(0, "C"));
    EXPECT_GT(CountNonZeroPixels(m_credits.GetLine(0).GetSurface()), 0);
    m_credits.Update(200);
    EXPECT_TRUE(LineShows(0, "Cre"));
}

TEST_F(CreditsTest, PageCompletesAndHoldsSixSeconds) {
    // This stops one step short of the end with 50 ms in hand.
    EXPECT_EQ(m_credits.Update(100.0f * static_cast<float>(PageSteps() - 1) + 50), 1);
    EXPECT_EQ(m_credits.IsDone(), 0);
    EXPECT_EQ(m_credits.Update(100), 1);  // the last step: 50 ms stay in the timer
    EXPECT_EQ(m_credits.IsDone(), 1);
    EXPECT_EQ(m_credits.GetCurrentLine(), CCredits::kLineCount);
    EXPECT_FLOAT_EQ(m_credits.GetTimer(), 50);

    for (int32_t i = 0; i < CCredits::kLineCount; ++i) EXPECT_TRUE(LineShows(i, CCredits::GetText(i))) << i;

    EXPECT_EQ(m_credits.Update(5950), 1);  // 6000: not yet over
    EXPECT_EQ(m_credits.Update(0.5f), 0);
    EXPECT_EQ(m_credits.Update(16), 0);
}

TEST_F(CreditsTest, NoStepAfterThePageIsCompleteEvenWithTimeLeft) {
    // The 550 ms left over would pay for five more steps, but with no line left they count towards
    // the closing wait instead: 550 + 5450 = 6000 is still on time, and one more millisecond ends
    // it.
    EXPECT_EQ(m_credits.Update(100.0f * static_cast<float>(PageSteps()) + 550), 1);
    EXPECT_EQ(m_credits.IsDone(), 1);
    EXPECT_FLOAT_EQ(m_credits.GetTimer(), 550);
    EXPECT_EQ(m_credits.Update(5450), 1);
    EXPECT_EQ(m_credits.Update(1), 0);
}

TEST_F(CreditsTest, StartBlanksThePageAndTypesAgain) {
    m_credits.Update(100.0f * static_cast<float>(PageSteps()) + 6001);
    ASSERT_EQ(m_credits.Update(1), 0);
    m_credits.Start();
    EXPECT_EQ(m_credits.IsDone(), 0);
    EXPECT_EQ(m_credits.GetCurrentLine(), 0);
    for (int32_t i = 0; i < CCredits::kLineCount; ++i)
        EXPECT_EQ(CountNonZeroPixels(m_credits.GetLine(i).GetSurface()), 0) << i;
    // The timer had run past 6000, so a result of 1 shows that Start reset it too.
    EXPECT_EQ(m_credits.Update(16), 1);
}

TEST_F(CreditsTest, DrawsEachLineAtItsPlace) {
    // No half millisecond is added, so the very last step is not taken. It would only move past
    // the final line, whose text is already complete.
    m_credits.Update(100.0f * static_cast<float>(PageSteps()));
    DDISurface_ColourBlit(0, nullptr, g_backBuffer);
    m_credits.Draw();
    for (int32_t i : {0, 5, 12}) {
        ReferenceText expected(g_device, &g_font, 400, CCredits::GetText(i));
        EXPECT_TRUE(RegionEquals(g_backBuffer, 120, 70 + 25 * i, expected.Surface())) << i;
    }
}

}  // namespace
