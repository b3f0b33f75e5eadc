/*
 * Compares rendered text pixel by pixel with the font strip it came from. The fixture loads the
 * strip twice, as the font under test and as a plain sprite whose surface supplies the expected
 * glyphs. CellShows joins the two: it maps a character to its place in the strip and a cell index
 * to its place on the target. The parameterised cases cover gaps, numbers and clipping, and the
 * other tests cover separate sprites, the pen position and a failed load.
 */
#include "sprite/text_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"
#include "sprite_test_util.h"

using namespace sprite_test;

namespace {

constexpr int32_t kCell = 16;

// The game's font strip, loaded once for all tests of the suite.
class TextSpriteTest : public DisplayTest {
protected:
    // Runs before each test, since every test gets a new display and surfaces do not outlive the
    // old one.
    void SetUp() override {
        DisplayTest::SetUp();
        font.Init(g_device);
        strip.Init(g_device);
        ASSERT_EQ(font.Load("Font"), 1);
        ASSERT_EQ(strip.Load("Font", LOAD_SYSTEM), 1);
    }
    void TearDown() override {
        font.Release();
        strip.Release();
        DisplayTest::TearDown();
    }

    // True if cell `k` of the surface holds exactly glyph `ch` (0: an empty cell): the 15 x 15 glyph
    // of the strip at the cell's top-left, black in the cell's last row and column.
    ::testing::AssertionResult CellShows(HDDISURFACE surface, int32_t k, int ch) {
        // Glyphs start at pixel (1, 1) of the strip, 16 apart from character 32 on: 'A' (65)
        // begins at x = 1 + 33 * 16 = 529. A surface that cannot be read still fails, because it
        // yields 0xFFFF where the last row and column must be 0.
        for (int32_t y = 0; y < kCell; ++y)
            for (int32_t x = 0; x < kCell; ++x) {
                uint32_t expected = 0;
                if (ch != 0 && x < kCell - 1 && y < kCell - 1)
                    expected = Pixel(strip.GetSurface(), 1 + (ch - 32) * kCell + x, 1 + y);
                const uint32_t got = Pixel(surface, k * kCell + x, y);
                if (got != expected)
                    return ::testing::AssertionFailure() << "cell " << k << " pixel (" << x << ", " << y << ") is "
                                                         << got << ", expected " << expected;
            }
        return ::testing::AssertionSuccess();
    }

    CBitmapFont font;
    CSprite strip;  // the same strip, for reading the glyphs' pixels
};

TEST_F(TextSpriteTest, FontCellsAreTheStripHeight) {
    EXPECT_EQ(font.GetCellWidth(), kCell);
    EXPECT_EQ(font.GetCellHeight(), kCell);
    // Guards the glyph comparisons: with an all-black strip, a cell left empty would pass as a
    // glyph.
    EXPECT_GT(NonBlackBox(strip.GetSurface()).count, 0);
}

// The name becomes the test's suffix, so it must be unique and made of letters and digits.
struct TextCase {
    const char* name;
    std::string text;  // rendered with SetText, unless number is set
    bool useNumber;
    int32_t number;
    std::vector<int> cells;  // glyph per cell, 0 for an empty cell
};

class TextRenderTest : public TextSpriteTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRenderTest, GlyphsLandInTheirCells) {
    const TextCase& c = GetParam();
    CTextSprite text;
    text.Init(g_device);
    text.SetFont(&font);
    ASSERT_NE(text.Create(6 * kCell, font.GetCellHeight()), 0);
    // Fills all six cells, so anything SetText or SetNumber fails to clear shows up in a cell
    // expected to be empty.
    text.SetText("XXXXXX");  // replaced entirely by what follows
    if (c.useNumber)
        text.SetNumber(c.number);
    else
        text.SetText(c.text.c_str());
    for (int32_t k = 0; k < 6; ++k) {
        // Cells past the end of the list must be empty, so the "Empty" case checks that all six
        // were cleared.
        const int ch = k < static_cast<int32_t>(c.cells.size()) ? c.cells[k] : 0;
        EXPECT_TRUE(CellShows(text.GetSurface(), k, ch));
    }
    text.Release();
}

// A character without a glyph still takes up its cell: in "A{z" the z lands in cell 2. The literal
// after \xC8 is split because the 7 would otherwise be read as part of the hex escape. INT32_MIN
// has 11 characters, of which the six cells show "-21474".
INSTANTIATE_TEST_SUITE_P(Texts, TextRenderTest,
                         ::testing::Values(TextCase{"BraceLeavesGap", "A{z", false, 0, {'A', 0, 'z'}},
                                           TextCase{"HighByteLeavesGap",
                                                    "Q\xC8"
                                                    "7!",
                                                    false,
                                                    0,
                                                    {'Q', 0, '7', '!'}},
                                           TextCase{"ControlAndTilde", "\t~B", false, 0, {0, 0, 'B'}},
                                           TextCase{"Empty", "", false, 0, {}},
                                           TextCase{"Negative", "", true, -25, {'-', '2', '5'}},
                                           TextCase{"Zero", "", true, 0, {'0'}},
                                           TextCase{"Lowest", "", true, INT32_MIN, {'-', '2', '1', '4', '7', '4'}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextSpriteTest, EachSpriteKeepsItsOwnText) {
    CTextSprite first, second;
    for (CTextSprite* t : {&first, &second}) {
        t->Init(g_device);
        t->SetFont(&font);
        ASSERT_NE(t->Create(2 * kCell, kCell), 0);
    }
    first.SetText("AB");
    second.SetText("CD");
    EXPECT_TRUE(CellShows(first.GetSurface(), 0, 'A'));
    EXPECT_TRUE(CellShows(first.GetSurface(), 1, 'B'));
    EXPECT_TRUE(CellShows(second.GetSurface(), 0, 'C'));

    // Drawn with the key on, the cleared background leaves the back buffer as it was.
    DDISurface_ColourBlit(Rgb565(Rgb{0, 0, 255}), nullptr, g_backBuffer);
    first.SetPosition(100, 200);
    first.Draw();
    // x = 115 is the last column of cell 0, which is black in the sprite, so the blue must show
    // through.
    EXPECT_EQ(Pixel(g_backBuffer, 100 + kCell - 1, 200), Rgb565(Rgb{0, 0, 255}));
    EXPECT_TRUE(CellShows(first.GetSurface(), 0, 'A'));
    first.Release();
    second.Release();
}

TEST_F(TextSpriteTest, FontDrawsAtThePenWithoutMovingIt) {
    CSprite target;
    target.Init(g_device);
    ASSERT_NE(target.Create(4 * kCell, 2 * kCell), 0);
    font.SetTarget(target.GetSurface());
    font.SetPos(kCell, kCell);
    font.DrawText("M");
    font.DrawText("M");
    // Had the first call moved the pen, the second M would start at x = 32 and break the right
    // limit. An empty box has left = 0, so drawing nothing fails too.
    const Box box = NonBlackBox(target.GetSurface());
    EXPECT_GE(box.left, kCell);
    EXPECT_GE(box.top, kCell);
    EXPECT_LT(box.right, 2 * kCell);
    target.Release();
}

TEST_F(TextSpriteTest, MissingStripFailsQuietly) {
    CBitmapFont other;
    other.Init(g_device);
    testing::internal::CaptureStderr();
    EXPECT_NE(other.Load("NoSuchFont"), 1);
    // A failed load must write nothing to stderr and leave the cell height at 0.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(other.GetCellHeight(), 0);
}

}  // namespace
