/*
 * Draws sprites into the back buffer and reads the pixels back to check placement, stretching,
 * visibility and transparency, and also covers hit testing, shared surfaces, lost surfaces and the
 * choice of memory. A sprite gets the device through Init, then a surface of its own from Load or
 * Create, or another sprite's through ShareSurface. When Draw meets a lost surface it calls the
 * virtual Restore, which ProbeSprite counts, and then tries again. Messages on stderr are
 * captured, as several tests compare them.
 */
#include "sprite/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddi/ddi_test.h"
#include "sprite_test_util.h"

using namespace sprite_test;

namespace {

// The test colours must not be black: black is what an untouched back buffer holds, and it is
// transparent by default.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

class SpriteTest : public DisplayTest {
protected:
    static void SetUpTestSuite() {
        AddSolidBitmap("TestBlock4", 4, 4, kRed);
        AddSolidBitmap("TestBlock5", 5, 5, kRed);
        AddSolidBitmap("TestWide47", 47, 3, kRed);
        AddSolidBitmap("TestGreen10", 10, 10, kGreen);
    }
};

// Exposes the fields the tests look at.
class ProbeSprite : public CSprite {
public:
    using CSprite::m_halfWidth;
    using CSprite::m_source;
    int32_t restores = 0;
    int32_t hideWhileRestoring = 0;
    int32_t Restore() override {
        ++restores;
        // Hides the sprite in the middle of a Draw, before the picture is reloaded, so that Draw
        // has to look at the visibility again afterwards.
        if (hideWhileRestoring) SetVisible(0);
        return CSprite::Restore();
    }
};

struct PlacementCase {
    const char* picture;
    float x, y;
    bool centre;
    // Right and bottom are inclusive: a picture 4 wide at x = 12 covers 12 to 15.
    Box expected;  // the pixels drawn into the back buffer
};

class SpritePlacementTest : public SpriteTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SpritePlacementTest, DrawsAtTruncatedCorner) {
    const PlacementCase& c = GetParam();
    CSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load(c.picture, LOAD_SYSTEM), 1);
    if (c.centre) sprite.CentreHotSpot();
    sprite.SetPosition(c.x, c.y);
    sprite.Draw();
    const Box box = NonBlackBox(g_backBuffer);
    EXPECT_EQ(box.left, c.expected.left);
    EXPECT_EQ(box.top, c.expected.top);
    EXPECT_EQ(box.right, c.expected.right);
    EXPECT_EQ(box.bottom, c.expected.bottom);
}

// Corners are cut towards zero, not rounded down, so -0.5 gives 0. Half the size is taken off
// before cutting: 1.5 - 2 = -0.5 gives 0, whereas cutting first would give 1 - 2 = -1 and lose a
// column. Width 47 halves to 23, so the picture runs from 77 to 123.
INSTANTIATE_TEST_SUITE_P(
    Positions, SpritePlacementTest,
    ::testing::Values(PlacementCase{"TestBlock4", 12.9f, 7.2f, false, {12, 7, 15, 10}},
                      PlacementCase{"TestBlock4", -0.5f, 3.0f, false, {0, 3, 3, 6}},   // left -0.5 -> 0
                      PlacementCase{"TestBlock4", -1.5f, -1.5f, false, {0, 0, 2, 2}},  // -1.5 -> -1, clipped
                      PlacementCase{"TestBlock5", 20.0f, 20.0f, true, {18, 18, 22, 22}},
                      PlacementCase{"TestWide47", 100.0f, 50.0f, true, {77, 49, 123, 51}},  // half width 23
                      PlacementCase{"TestBlock4", 1.5f, 1.5f, true, {0, 0, 3, 3}}));        // left -0.5 -> 0

// ShareSurface leaves the half sizes alone, so after a change of picture the hot spot stays that
// of the old one until CentreHotSpot is called: 47 / 2 = 23 stays until 4 / 2 = 2 replaces it.
TEST_F(SpriteTest, HalfSizesStayUntilCentredAgain) {
    CSprite wide, small;
    ProbeSprite sprite;
    for (CSprite* s : {&wide, &small, static_cast<CSprite*>(&sprite)}) s->Init(g_device);
    wide.Load("TestWide47", LOAD_SYSTEM);
    small.Load("TestBlock4", LOAD_SYSTEM);
    sprite.ShareSurface(&wide);
    sprite.CentreHotSpot();
    EXPECT_EQ(sprite.m_halfWidth, 23);
    sprite.ShareSurface(&small);
    EXPECT_EQ(sprite.m_halfWidth, 23);
    sprite.CentreHotSpot();
    EXPECT_EQ(sprite.m_halfWidth, 2);
}

struct ContainsCase {
    float px, py;
    int32_t inside;
};

class SpriteContainsTest : public SpriteTest, public ::testing::WithParamInterface<ContainsCase> {};

TEST_P(SpriteContainsTest, StrictOnAllFourEdges) {
    CSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load("TestGreen10", LOAD_SYSTEM), 1);
    sprite.SetPosition(20, 30);      // top-left corner: never centred
    sprite.SetStretch(1, 100, 100);  // the stretch size plays no part
    EXPECT_EQ(sprite.Contains(GetParam().px, GetParam().py), GetParam().inside);
}

// The 10 x 10 picture at (20, 30) reaches to 30 and 40, and points on those lines are outside.
// (50, 50) lies within the stretched 100 x 100 area but still misses.
INSTANTIATE_TEST_SUITE_P(Edges, SpriteContainsTest,
                         ::testing::Values(ContainsCase{20.0f, 35.0f, 0}, ContainsCase{30.0f, 35.0f, 0},
                                           ContainsCase{25.0f, 30.0f, 0}, ContainsCase{25.0f, 40.0f, 0},
                                           ContainsCase{20.01f, 30.01f, 1}, ContainsCase{29.99f, 39.99f, 1},
                                           ContainsCase{50.0f, 50.0f, 0}));

// Centring uses half the stretched size: 40 - 6 = 34 and 30 - 4 = 26. Half the picture's own size
// would put the corner at (38, 28).
TEST_F(SpriteTest, StretchedCentredPictureIsCentredOnPosition) {
    CSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load("TestBlock4", LOAD_SYSTEM), 1);
    sprite.CentreHotSpot();
    sprite.SetStretch(1, 12, 8);
    sprite.SetPosition(40, 30);
    sprite.Draw();
    const Box box = NonBlackBox(g_backBuffer);
    EXPECT_EQ(box.left, 34);
    EXPECT_EQ(box.top, 26);
    EXPECT_EQ(box.right, 45);
    EXPECT_EQ(box.bottom, 33);
}

TEST_F(SpriteTest, HiddenSpriteDrawsNothing) {
    CSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load("TestBlock4", LOAD_SYSTEM), 1);
    sprite.SetVisible(0);
    sprite.Draw();
    EXPECT_EQ(NonBlackBox(g_backBuffer).count, 0);
}

TEST_F(SpriteTest, SharingChainsLeadToTheOwner) {
    const int32_t live = DDIExt_LiveSurfaceCount();
    CSprite owner, first, second;
    ProbeSprite third;
    for (CSprite* s : {&owner, &first, &second, static_cast<CSprite*>(&third)}) s->Init(g_device);
    ASSERT_EQ(owner.Load("TestBlock4", LOAD_SYSTEM), 1);
    first.ShareSurface(&owner);
    second.ShareSurface(&first);
    third.ShareSurface(&second);
    // The link goes straight to the owner and not to the sprite it was shared from, so releasing
    // one in between breaks nothing.
    EXPECT_EQ(third.m_source, &owner);
    EXPECT_EQ(third.GetSurface(), owner.GetSurface());

    // Sharing back into the chain must not make the owner point at itself.
    owner.ShareSurface(&third);
    EXPECT_EQ(owner.GetSurface(), third.GetSurface());

    for (CSprite* s : {&first, &second, static_cast<CSprite*>(&third)}) s->Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live + 1);
    // A released borrower still has its link and can draw for as long as the owner holds the
    // surface.
    third.SetPosition(5, 5);
    third.Draw();
    EXPECT_EQ(Pixel(g_backBuffer, 5, 5), Rgb565(kRed));
    owner.Release();
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
}

TEST_F(SpriteTest, LostOwnerIsReloadedAndSharersFollow) {
    CSprite owner;
    ProbeSprite sharer, other;
    for (CSprite* s : {&owner, static_cast<CSprite*>(&sharer), static_cast<CSprite*>(&other)}) s->Init(g_device);
    ASSERT_EQ(owner.Load("TestGreen10", LOAD_SYSTEM), 1);
    sharer.ShareSurface(&owner);
    other.ShareSurface(&owner);
    sharer.SetPosition(100, 100);
    other.SetPosition(200, 100);

    DDIExt_MarkLost(owner.GetSurface());
    testing::internal::CaptureStderr();
    // This draw finds the owner's surface lost and has it reloaded; the next draw then finds it
    // sound, so the message appears once.
    sharer.Draw();
    other.Draw();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(log, "CSprite::Restoring image TestGreen10\n");
    EXPECT_EQ(sharer.restores, 1);
    EXPECT_EQ(other.restores, 0);  // the reloaded owner serves both
    EXPECT_EQ(Pixel(g_backBuffer, 100, 100), Rgb565(kGreen));
    EXPECT_EQ(Pixel(g_backBuffer, 200, 100), Rgb565(kGreen));
    owner.Release();
}

struct LostCase {
    int32_t hideWhileRestoring;
    uint32_t expectedPixel;
};

class SpriteLostDrawTest : public SpriteTest, public ::testing::WithParamInterface<LostCase> {};

// Draw must check the visibility again after Restore: a sprite hidden meanwhile leaves the back
// buffer black at (55, 65), a point inside the 10 x 10 picture.
TEST_P(SpriteLostDrawTest, BlitsAgainOnlyWhileVisible) {
    ProbeSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load("TestGreen10", LOAD_SYSTEM), 1);
    sprite.hideWhileRestoring = GetParam().hideWhileRestoring;
    sprite.SetPosition(50, 60);
    DDIExt_MarkLost(sprite.GetSurface());
    testing::internal::CaptureStderr();
    sprite.Draw();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sprite.restores, 1);
    EXPECT_EQ(Pixel(g_backBuffer, 55, 65), GetParam().expectedPixel);
    sprite.Release();
}

INSTANTIATE_TEST_SUITE_P(Visibility, SpriteLostDrawTest,
                         ::testing::Values(LostCase{0, Rgb565(kGreen)}, LostCase{1, 0}));

// A surface made by Create has no picture to be reloaded from, so it stays lost after Restore.
// Draw must give up after one attempt; a loop that waited for success would never return.
TEST_F(SpriteTest, LostSurfaceWithoutNameEndsTheDraw) {
    ProbeSprite text;
    text.Init(g_device);
    ASSERT_NE(text.Create(32, 16), 0);
    DDIExt_MarkLost(text.GetSurface());
    testing::internal::CaptureStderr();
    text.Draw();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.restores, 1);
    EXPECT_EQ(log, "CSprite::Restoring image \n");
    text.Release();
}

// With no surface to be had (the media library's handle table full), Create fails and the sprite
// holds none.
TEST_F(SpriteTest, CreateFailsWhenNoSurfaceCanBeMade) {
    std::vector<HDDISURFACE> filler;
    // Takes 1 x 1 surfaces until the library refuses one; each handle is kept so that it can be
    // given back.
    for (HDDISURFACE s = 0; DDISurface_CreateSurface(1, 1, 0, g_device, &s) == DDI_OK;) filler.push_back(s);
    CSprite text;
    text.Init(g_device);
    EXPECT_EQ(text.Create(32, 16), 0);
    EXPECT_EQ(text.GetSurface(), 0u);
    // With handles free again the same sprite can create its surface, so the failed attempt left
    // nothing behind that blocks it.
    for (HDDISURFACE& s : filler) DDISurface_Release(&s);
    EXPECT_NE(text.Create(32, 16), 0);
    text.Release();
}

// Restore reports success but must not release the surface first, since there is no picture to
// fill a new one with.
TEST_F(SpriteTest, RestoreOfOwnerWithoutNameKeepsItsSurface) {
    CSprite text;
    text.Init(g_device);
    ASSERT_NE(text.Create(32, 16), 0);
    const HDDISURFACE surface = text.GetSurface();
    const int32_t live = DDIExt_LiveSurfaceCount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(text.Restore(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CSprite::Restoring image \n");
    EXPECT_EQ(text.GetSurface(), surface);
    EXPECT_EQ(DDIExt_LiveSurfaceCount(), live);
    text.Release();
}

TEST_F(SpriteTest, MissingPictureShowsFailureBox) {
    CSprite sprite;
    sprite.Init(g_device);
    testing::internal::CaptureStderr();
    EXPECT_NE(sprite.Load("NoSuchPicture", LOAD_VIDEO), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed NoSuchPicture"), std::string::npos) << log;
    // The search starts just past the first "failed", so it finds only a second report.
    EXPECT_EQ(log.find("failed NoSuchPicture", log.find("failed") + 1), std::string::npos) << "shown twice";
}

TEST_F(SpriteTest, LongNamesAreCutToSixtyThreeCharacters) {
    const std::string name(100, 'Q');
    CSprite sprite;
    sprite.Init(g_device);
    testing::internal::CaptureStderr();
    EXPECT_NE(sprite.Load(name.c_str(), LOAD_SYSTEM), 1);
    // The name is kept, in its cut form, even though the load failed, so Restore reports the same
    // 63 characters.
    sprite.Restore();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string cut(63, 'Q');
    EXPECT_NE(log.find("failed " + cut), std::string::npos);
    // A 64th Q anywhere would mean that a message used the full name.
    EXPECT_EQ(log.find(cut + "Q"), std::string::npos);
    EXPECT_NE(log.find("CSprite::Restoring image " + cut + "\n"), std::string::npos);
}

struct PlacementModeCase {
    int32_t mode;
    int32_t useVideoMemory;
    uint32_t budget;
    bool inVideoMemory;
};

class SpriteLoadModeTest : public SpriteTest, public ::testing::WithParamInterface<PlacementModeCase> {};

TEST_P(SpriteLoadModeTest, PlacesPictureSilently) {
    const PlacementModeCase& c = GetParam();
    // The budget has to be set before the free amount is read, or the comparison below would
    // measure the change of budget.
    DDIExt_SetVidMemBudget(c.budget);
    g_useVideoMemory = c.useVideoMemory;
    const uint32_t before = DDIDevice_GetAvailableVidMem(g_device);
    CSprite sprite;
    sprite.Init(g_device);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sprite.Load("TestGreen10", c.mode), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A drop in free video memory is the sign that the picture went there.
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device) < before, c.inVideoMemory);
    sprite.Release();
}

// LOAD_SYSTEM and LOAD_VIDEO disregard g_useVideoMemory, and only LOAD_AUTO follows it. LOAD_VIDEO
// goes to system memory without a message when the budget is 0. The unknown mode 7 ends in system
// memory even with the setting on.
INSTANTIATE_TEST_SUITE_P(Modes, SpriteLoadModeTest,
                         ::testing::Values(PlacementModeCase{LOAD_SYSTEM, 1, 1u << 20, false},
                                           PlacementModeCase{LOAD_VIDEO, 0, 1u << 20, true},
                                           PlacementModeCase{LOAD_VIDEO, 0, 0, false},  // falls back
                                           PlacementModeCase{LOAD_AUTO, 1, 1u << 20, true},
                                           PlacementModeCase{LOAD_AUTO, 0, 1u << 20, false},
                                           PlacementModeCase{7, 1, 1u << 20, false}));

// Restore repeats the choice with the requested mode, not the earlier outcome. The free amount
// returning to full shows that the old video surface was given back and the new one lies in system
// memory.
TEST_F(SpriteTest, RestoreOfAutoPictureAsksTheSettingAgain) {
    DDIExt_SetVidMemBudget(1u << 20);
    const uint32_t full = DDIDevice_GetAvailableVidMem(g_device);
    g_useVideoMemory = 1;
    CSprite sprite;
    sprite.Init(g_device);
    ASSERT_EQ(sprite.Load("TestGreen10", LOAD_AUTO), 1);
    ASSERT_LT(DDIDevice_GetAvailableVidMem(g_device), full);
    g_useVideoMemory = 0;
    testing::internal::CaptureStderr();
    sprite.Restore();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(DDIDevice_GetAvailableVidMem(g_device), full);
    sprite.SetPosition(0, 0);
    sprite.Draw();
    EXPECT_EQ(Pixel(g_backBuffer, 0, 0), Rgb565(kGreen));
    sprite.Release();
}

// The 3 x 1 picture is red, black, red. Drawn over green, its middle pixel lets the green through
// at first; after SetColourKey(0, 0) the black is copied as well.
TEST_F(SpriteTest, ColourKeyMakesBlackTransparent) {
    res::AddForTest(res::Kind::Bitmap, "TestHollow", MakeBmp(3, 1, [](int x, int) {
                        return x == 1 ? Rgb{0, 0, 0} : kRed;
                    }));
    CSprite under, over;
    under.Init(g_device);
    over.Init(g_device);
    ASSERT_EQ(under.Load("TestGreen10", LOAD_SYSTEM), 1);
    ASSERT_EQ(over.Load("TestHollow", LOAD_SYSTEM), 1);
    under.Draw();
    over.Draw();
    EXPECT_EQ(Pixel(g_backBuffer, 1, 0), Rgb565(kGreen));
    over.SetColourKey(0, 0);
    over.Draw();
    EXPECT_EQ(Pixel(g_backBuffer, 1, 0), 0u);
    EXPECT_EQ(Pixel(g_backBuffer, 2, 0), Rgb565(kRed));
    under.Release();
    over.Release();
}

}  // namespace
