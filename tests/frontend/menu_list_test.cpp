/*
 * Runs the menu list through scripted frames of held keys and checks the result and highlight
 * after each, then covers callbacks, capacity, labels and clearing. Step turns a bit mask into
 * scan code states and calls Update once, which makes one Step one frame. The list keeps a single
 * latch shared by down, up and select, so what a key does depends on the frames before it; many of
 * the expected values follow from that latch and from the polling order.
 */
#include "frontend/menu_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "common/globals.h"
#include "tests/support/headless_display.h"

namespace {

constexpr uint8_t kUp = 0xC8;
constexpr uint8_t kDown = 0xD0;
constexpr uint8_t kSelect = 0x1C;

// Bit flags, so that a frame can hold several keys at once, as in D | S.
enum Keys : int { kNone = 0, D = 1, U = 2, S = 4 };

struct Frame {
    int held;           // keys down during this frame
    int32_t result;     // Update's result
    int32_t selection;  // highlighted index afterwards
};

struct LatchCase {
    const char* name;
    // 0 marks an item that the highlight skips; the vector's length sets the number of items.
    std::vector<int> enabled;  // one entry per item
    int32_t start;
    std::vector<Frame> frames;
};

class MenuListTest : public ::testing::Test {
protected:
    // Ids are 10 + index, which keeps them distinct from indexes. The selection is set last, once
    // the item it names exists. A failed ASSERT leaves this helper but not the test that called
    // it.
    void Build(const std::vector<int>& enabled, int32_t start) {
        for (size_t i = 0; i < enabled.size(); ++i)
            ASSERT_EQ(m_list.AddItem(("item " + std::to_string(i)).c_str(), 10 + static_cast<int32_t>(i), enabled[i],
                                     nullptr, 0),
                      1);
        m_list.SetKeys(g_menuKeyboard, kUp, kDown, kSelect);
        m_list.SetSelection(start);
    }

    // All three keys are written, so one that is not in the mask is released in this frame.
    int32_t Step(int held) {
        platform::SetScanCodeDownForTest(kDown, (held & D) != 0);
        platform::SetScanCodeDownForTest(kUp, (held & U) != 0);
        platform::SetScanCodeDownForTest(kSelect, (held & S) != 0);
        return m_list.Update();
    }

    // Declared before the list, so it is built first and destroyed after it.
    CHeadlessDisplay m_display;
    CMenuList m_list;
};

// A key acts when the latch is free, takes it even if there is nowhere to move, and frees it when
// it is polled as released. With D | S followed by S, down is polled first and frees the latch, so
// select acts in that same frame. With U followed by D, down is polled while up still holds the
// latch, up then frees it, and down moves one frame later.
const LatchCase kLatchCases[] = {
    {"HeldDownMovesOnce",
     {1, 1, 1, 1},
     0,
     {{D, MENU_MOVED, 1}, {D, MENU_NONE, 1}, {kNone, MENU_NONE, 1}, {D, MENU_MOVED, 2}}},
    {"DisabledItemsSkipped",
     {0, 0, 0, 1, 1, 0, 1},
     3,
     {{D, MENU_MOVED, 4},
      {kNone, MENU_NONE, 4},
      {D, MENU_MOVED, 6},
      {kNone, MENU_NONE, 6},
      {D, MENU_NONE, 6},
      {kNone, MENU_NONE, 6},
      {U, MENU_MOVED, 4},
      {kNone, MENU_NONE, 4},
      {U, MENU_MOVED, 3},
      {kNone, MENU_NONE, 3},
      {U, MENU_NONE, 3}}},
    // A key with nowhere to go is still latched: select cannot act until it is released.
    {"KeyWithoutTargetStillLatches", {0, 0, 0, 1}, 3, {{U, MENU_NONE, 3}, {U | S, MENU_NONE, 3}}},
    {"SelectWhileDownHeldWaitsForRelease",
     {1, 1, 1},
     0,
     {{D, MENU_MOVED, 1}, {D | S, MENU_NONE, 1}, {S, MENU_SELECTED, 1}, {S, MENU_NONE, 1}}},
    {"DownAndSelectInOneFrame", {1, 1, 1}, 0, {{D | S, MENU_MOVED, 1}, {D | S, MENU_NONE, 1}, {S, MENU_SELECTED, 1}}},
    {"DownWinsOverUpInOneFrame", {1, 1, 1}, 1, {{D | U, MENU_MOVED, 2}, {D | U, MENU_NONE, 2}, {U, MENU_MOVED, 1}}},
    // Down is polled before up: it sees the latch still held by up and acts only one frame later.
    {"KeyPolledEarlierActsNextFrame",
     {1, 1, 1},
     1,
     {{U, MENU_MOVED, 0}, {U | D, MENU_NONE, 0}, {D, MENU_NONE, 0}, {D, MENU_MOVED, 1}}},
    {"HeldSelectChoosesOnce",
     {1, 1},
     1,
     {{S, MENU_SELECTED, 1}, {S, MENU_NONE, 1}, {kNone, MENU_NONE, 1}, {S, MENU_SELECTED, 1}}},
};

class MenuListLatch : public MenuListTest, public ::testing::WithParamInterface<LatchCase> {};

TEST_P(MenuListLatch, FramesGiveResultsAndHighlight) {
    const LatchCase& c = GetParam();
    Build(c.enabled, c.start);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Step(c.frames[i].held), c.frames[i].result);
        EXPECT_EQ(m_list.GetSelection(), c.frames[i].selection);
        // The chosen index is compared just in frames that report a selection, where it must equal
        // the highlight.
        if (c.frames[i].result == MENU_SELECTED) {
            EXPECT_EQ(m_list.GetChosen(), c.frames[i].selection);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuListLatch, ::testing::ValuesIn(kLatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CallRecord {
    int32_t index = -1;
    uint32_t argument = 0;
    int calls = 0;
};
// Shared by the whole test program because the callback is a free function without access to the
// fixture; a test that uses it has to reset it first.
CallRecord g_called;

// Stores its arguments and counts the calls, so a test can tell a missing call from a repeated
// one.
int32_t RecordCall(int32_t index, uint32_t argument) {
    g_called.index = index;
    g_called.argument = argument;
    ++g_called.calls;
    return 0;
}

TEST_F(MenuListTest, ChoosingCallsOnlyTheHighlightedItemsCallback) {
    g_called = {};
    m_list.AddItem("plain", 1, 1, nullptr, 0);
    m_list.AddItem("with call", 2, 1, RecordCall, 77);
    m_list.SetKeys(g_menuKeyboard, kUp, kDown, kSelect);

    // An item with a null callback can still be chosen: the result is MENU_SELECTED and nothing is
    // called.
    m_list.SetSelection(0);
    EXPECT_EQ(Step(S), MENU_SELECTED);
    EXPECT_EQ(g_called.calls, 0);
    // Releases select. Without this frame the latch would still be held and the next press would
    // return MENU_NONE.
    Step(kNone);

    m_list.SetSelection(1);
    EXPECT_EQ(Step(S), MENU_SELECTED);
    EXPECT_EQ(g_called.calls, 1);
    // The callback gets the item's position in the list, 1, and not its id, which is 2.
    EXPECT_EQ(g_called.index, 1);
    EXPECT_EQ(g_called.argument, 77u);
    EXPECT_EQ(m_list.GetChosen(), 1);
}

// Valid indexes end at kMaxItems - 1. Asking for kMaxItems itself must still write the outputs, an
// empty label and id 0, which is why id starts at -1.
TEST_F(MenuListTest, FullListRefusesAnEleventhItem) {
    for (int32_t i = 0; i < CMenuList::kMaxItems; ++i) EXPECT_EQ(m_list.AddItem("x", i, 1, nullptr, 0), 1);
    EXPECT_EQ(m_list.AddItem("eleventh", 99, 1, nullptr, 0), 0);
    EXPECT_EQ(m_list.GetCount(), CMenuList::kMaxItems);

    const char* label = nullptr;
    int32_t isCurrent = -1;
    int32_t id = -1;
    m_list.GetItem(CMenuList::kMaxItems, &label, &isCurrent, &id);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(id, 0);
}

// The label is 200 characters long and 127 of them are kept. Item 0 is read afterwards through the
// same variables to show that the cut label did not spill over into its neighbour and that
// isCurrent goes back to 0.
TEST_F(MenuListTest, LabelIsCutAt127CharactersAndItemReportsItsState) {
    const std::string longLabel(200, 'L');
    m_list.AddItem("first", 5, 1, nullptr, 0);
    m_list.AddItem(longLabel.c_str(), 6, 1, nullptr, 0);
    m_list.SetSelection(1);

    const char* label = nullptr;
    int32_t isCurrent = -1;
    int32_t id = -1;
    m_list.GetItem(1, &label, &isCurrent, &id);
    EXPECT_EQ(std::string(label), std::string(127, 'L'));
    EXPECT_EQ(isCurrent, 1);
    EXPECT_EQ(id, 6);
    m_list.GetItem(0, &label, &isCurrent, &id);
    EXPECT_STREQ(label, "first");
    EXPECT_EQ(isCurrent, 0);
    EXPECT_EQ(id, 5);
}

// Starts with the highlight on 2, so that a selection of 0 afterwards proves it was reset along
// with the count.
TEST_F(MenuListTest, ClearEmptiesTheList) {
    Build({1, 1, 1}, 2);
    m_list.Clear();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(m_list.GetSelection(), 0);
    EXPECT_EQ(m_list.AddItem("again", 1, 1, nullptr, 0), 1);
    EXPECT_EQ(m_list.GetCount(), 1);
}

}  // namespace
