// The pool behind the battlefield managers, on a plain item type.
#include "battle/item_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for a missile or a blast: the test sets done by hand, and advanced shows whether an
// update passed the item by or met it twice.
struct Item {
    int32_t id = -1;
    int32_t advanced = 0;  // times Update advanced it
    bool done = false;     // Update reports it finished
};

constexpr int32_t kN = 4;
using Pool = CItemPool<Item, kN>;

class ItemPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t next = 0;
        // Ids follow the filling order, so GetItem(i) has id i in all the tests below.
        m_pool.Fill([&next](Item& item) { item.id = next++; });
    }

    std::vector<int32_t> ActiveIds() const {
        std::vector<int32_t> ids;
        // GetActive gives null past the last active item, which ends the loop.
        for (int32_t i = 0; const Item* item = m_pool.GetActive(i); ++i) {
            ids.push_back(item->id);
        }
        return ids;
    }

    void Advance(RetireRule rule) {
        // The callback's result tells the pool whether the item is finished; which finished items
        // then go back to idle depends on the rule.
        m_pool.Update(rule, [](Item& item) {
            ++item.advanced;
            return item.done;
        });
    }

    Pool m_pool;
};

TEST_F(ItemPoolTest, TakesTheLastFilledFirstAndRefusesWhenEveryItemIsActive) {
    EXPECT_EQ(m_pool.GetIdleCount(), kN);
    // Idle items are taken from the top of a stack, so the last one filled, 3, comes out first,
    // and the active list keeps the order of taking.
    for (int32_t expected = kN - 1; expected >= 0; --expected) {
        Item* item = m_pool.Take();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->id, expected);
    }
    EXPECT_EQ(m_pool.Take(), nullptr);
    EXPECT_EQ(m_pool.GetActiveCount(), kN);
    EXPECT_EQ(m_pool.GetIdleCount(), 0);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(m_pool.GetActive(kN), nullptr);
}

TEST_F(ItemPoolTest, EveryFinishedRuleRetiresAllFinishedAndKeepsTheOrderOfTheRest) {
    for (int32_t i = 0; i < kN; ++i) {
        m_pool.Take();
    }
    // In the active order 3, 2, 1, 0 these are the second and the last, so one removal has items
    // after it and the other is at the end.
    m_pool.GetItem(2).done = true;
    m_pool.GetItem(0).done = true;
    Advance(RetireRule::kEveryFinished);
    for (int32_t i = 0; i < kN; ++i) {
        // Item 1 follows the retired item 2: a removal that shifted the list under the loop would
        // leave it at 0.
        EXPECT_EQ(m_pool.GetItem(i).advanced, 1) << "item " << i;
    }
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(m_pool.GetActiveCount(), 2);
    // Idle is a stack: item 0 went back last, so it is taken first.
    EXPECT_EQ(m_pool.Take()->id, 0);
    EXPECT_EQ(m_pool.Take()->id, 2);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 1, 0, 2}));
}

TEST_F(ItemPoolTest, FirstFinishedRuleRetiresOneAndLeavesTheYoungerOnesUntilTheNextCall) {
    for (int32_t i = 0; i < kN; ++i) {
        m_pool.Take();  // active order 3, 2, 1, 0
    }
    m_pool.GetItem(2).done = true;
    m_pool.GetItem(0).done = true;
    Advance(RetireRule::kFirstFinished);
    // The pass goes through 3 and 2, retires 2 and stops there, so 1 and 0 are not advanced. Item
    // 0 stays active although it is done.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(m_pool.GetItem(3).advanced, 1);
    EXPECT_EQ(m_pool.GetItem(2).advanced, 1);
    EXPECT_EQ(m_pool.GetItem(1).advanced, 0);
    EXPECT_EQ(m_pool.GetItem(0).advanced, 0);

    // Now 3, 1 and 0 are advanced in turn and 0 is retired.
    Advance(RetireRule::kFirstFinished);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(m_pool.GetItem(1).advanced, 1);
    EXPECT_EQ(m_pool.GetItem(0).advanced, 1);

    Advance(RetireRule::kFirstFinished);  // nothing finished: all advanced, none retired
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{3, 1}));
    // Item 3 is the oldest and comes before any finished item, so it was advanced in all three
    // passes.
    EXPECT_EQ(m_pool.GetItem(3).advanced, 3);
    EXPECT_EQ(m_pool.GetActiveCount(), 2);
    EXPECT_EQ(m_pool.GetIdleCount(), 2);
}

TEST_F(ItemPoolTest, ClearRetiresEveryActiveItemOldestFirst) {
    m_pool.Take();
    m_pool.Take();
    m_pool.Take();
    std::vector<int32_t> retired;
    m_pool.Clear([&retired](Item& item) { retired.push_back(item.id); });
    // The callback gets the items in active order, which is also the order in which they go back
    // on the idle stack.
    EXPECT_EQ(retired, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(m_pool.GetActiveCount(), 0);
    EXPECT_EQ(m_pool.GetIdleCount(), kN);
    EXPECT_EQ(m_pool.GetActive(0), nullptr);
    // Retired in order 3, 2, 1: item 1 is now on top.
    EXPECT_EQ(m_pool.Take()->id, 1);
}

TEST_F(ItemPoolTest, QueriesSeeOnlyActiveItemsThroughAConstPool) {
    m_pool.Take();
    m_pool.Take();
    const Pool& pool = m_pool;
    // The two items taken are 3 and 2; item 0 is still idle, so the second query must not find it.
    EXPECT_TRUE(pool.AnyActive([](const Item& item) { return item.id == 2; }));
    EXPECT_FALSE(pool.AnyActive([](const Item& item) { return item.id == 0; }));
    int32_t visited = 0;
    m_pool.ForEachActive([&visited](Item&) { ++visited; });
    EXPECT_EQ(visited, 2);
    int32_t all = 0;
    // Unlike ForEachActive, this visits the idle items too: 4 against 2.
    m_pool.ForEachItem([&all](Item&) { ++all; });
    EXPECT_EQ(all, kN);
}

}  // namespace
