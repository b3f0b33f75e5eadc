// The scaled-copy cache gives way when memory is short: with allocations failing (a replaced global
// operator new that fails every allocation from a chosen one on), stretches are drawn without kept
// copies, nothing is held for them, and the game's picture is the one it draws with memory to spare.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "battle/managers.h"
#include "control/options.h"
#include "ddi/core/blitter.h"
#include "ddi/core/surface.h"
#include "ddi/ddi.h"
#include "ddi/ddi_test.h"
#include "game/game.h"
#include "platform/platform.h"
#include "tests/support/headless_display.h"

namespace {

// -1: every allocation succeeds (as memory allows); n >= 0: n more succeed, every later one fails.
int64_t g_allocationsLeft = -1;

}  // namespace

namespace {

// Out of line, so that the compiler does not pair malloc and free with new and delete itself.
[[gnu::noinline]] void* Take(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
[[gnu::noinline]] void Give(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
    if (g_allocationsLeft == 0) throw std::bad_alloc();
    if (g_allocationsLeft > 0) --g_allocationsLeft;
    if (void* p = Take(size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }

namespace {

// Allocations fail from the `allowed`-th on while this lives.
class FailingAllocations {
public:
    explicit FailingAllocations(int64_t allowed) { g_allocationsLeft = allowed; }
    ~FailingAllocations() { g_allocationsLeft = -1; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

std::vector<uint16_t> PixelsOf(const ddi::CSurface& surface) {
    return {surface.Pixels(), surface.Pixels() + static_cast<size_t>(surface.Width()) * surface.Height()};
}

// A keyed stretch seen again and again while memory is short (every allocation from the
// `allowed`-th on fails): each time the same pixels as without any cache, wherever the shortage
// strikes (the cache's record of the key, its index, the copy itself).
TEST(ScaledCopyCacheFaults, StretchesDrawTheSameWhileTheCacheCannotAllocate) {
    ddi::CSurface source(24, 16, false);
    for (int32_t i = 0; i < 24 * 16; ++i) source.Pixels()[i] = static_cast<uint16_t>(i % 7 == 0 ? 0 : 0x1234 + i);
    source.SetKey(0);
    const RECT to{5, 3, 5 + 61, 3 + 37};
    ddi::CSurface expected(80, 50, false);
    ddi::CBlitter plain(0);  // keeps no copy
    plain.StretchBlit(expected, to, source, nullptr);

    constexpr int kStretches = 2 * ddi::CScaledCopyCache::kSightsForCopy;
    int64_t firstMade = -1;  // the least allocations that let the copy be made
    for (int64_t allowed = 0; allowed <= 8; ++allowed) {
        SCOPED_TRACE(allowed);
        ddi::CBlitter blitter(ddi::CScaledCopyCache::kDefaultCapacity);
        std::vector<ddi::CSurface> destinations;
        destinations.reserve(kStretches + 1);
        for (int k = 0; k <= kStretches; ++k) destinations.emplace_back(80, 50, false);
        // The blitter's own working room (not a cache) is had first, by a stretch of no key.
        const ddi::CSurface plainSource(24, 16, false);
        blitter.StretchBlit(destinations[kStretches], to, plainSource, nullptr);
        {
            FailingAllocations failing(allowed);
            for (int k = 0; k < kStretches; ++k) blitter.StretchBlit(destinations[k], to, source, nullptr);
        }
        for (int k = 0; k < kStretches; ++k)
            EXPECT_EQ(PixelsOf(destinations[k]), PixelsOf(expected)) << "stretch " << k;
        const ddi::CScaledCopyCache& cache = blitter.Cache();
        EXPECT_EQ(cache.Count().hits + cache.Count().misses, kStretches);
        // What is held is what was made: a copy that could not be had holds nothing.
        EXPECT_EQ(cache.Bytes(), cache.Count().made == 0 ? 0u : 61u * 37u * sizeof(uint16_t));
        if (cache.Count().made == 1 && firstMade < 0) firstMade = allowed;
        // With memory back, the key's copy is made (or kept) and serves.
        ddi::CSurface destination(80, 50, false);
        for (int k = 0; k < kStretches; ++k) blitter.StretchBlit(destination, to, source, nullptr);
        EXPECT_EQ(PixelsOf(destination), PixelsOf(expected));
        EXPECT_EQ(cache.Count().made, 1);
    }
    // The record takes three allocations (list node, index node, index buckets), the copy two: the
    // cases 3 and 4 had the record and failed the copy.
    EXPECT_EQ(firstMade, 5);
}

// The battlefield in play, blasts growing over the cities: drawn with every allocation failing, and
// failing from each of the first ones on, it is the picture drawn with memory to spare, and the
// cache holds nothing it could not allocate.
TEST(ScaledCopyCacheFaults, TheGameDrawsTheSameWhileTheCacheCannotAllocate) {
    control::Options options;
    options.frameMs = 10.0;
    const CHeadlessDisplay display(options);
    // The game's drawing of the battlefield, opened to the test.
    struct TestGame : CGame {
        using CGame::DrawBattlefield;
        using CGame::StartGame;
    };
    TestGame game;
    game.SetHiScoreFile("");
    ASSERT_EQ(game.Init(), 1);
    HDDISURFACE backBuffer = 0;
    ASSERT_EQ(DDIDevice_GetBackBuffer(&backBuffer, DDI_GetDevice(0)), DDI_OK);
    game.StartGame(0);
    for (const float x : {100.0f, 260.0f, 420.0f, 560.0f}) g_explosionManager.AddBlast(x, 300.0f);
    g_explosionManager.Update(300.0f);

    auto draw = [&](int times) {
        for (int i = 0; i < times; ++i) game.DrawBattlefield();
        int32_t pitch = 0;
        const uint16_t* pixels = DDIExt_GetPixels(backBuffer, &pitch);
        return std::vector<uint16_t>(pixels, pixels + static_cast<size_t>(pitch) * 480);
    };
    draw(1);  // the blitter's own working room is had once
    DDIExt_SetScaledCopyCapacity(2u * 1024u * 1024u);
    const std::vector<uint16_t> expected = draw(6);
    ASSERT_GT(DDIExt_ScaledCopyCounts().made, 0) << "the scene makes no scaled copy: nothing to test";
    ASSERT_GT(DDIExt_ScaledCopyCounts().hits, 0);

    for (int64_t allowed = 0; allowed <= 12; ++allowed) {
        SCOPED_TRACE(allowed);
        DDIExt_SetScaledCopyCapacity(2u * 1024u * 1024u);
        std::vector<uint16_t> drawn;
        {
            FailingAllocations failing(allowed);
            for (int i = 0; i < 6; ++i) game.DrawBattlefield();
        }
        drawn = draw(0);
        EXPECT_EQ(drawn, expected);
        if (allowed == 0) {
            EXPECT_EQ(DDIExt_ScaledCopyCounts().made, 0);
            EXPECT_EQ(DDIExt_ScaledCopyCounts().bytes, 0u);
        }
        // Memory back: the same picture, now from kept copies again.
        EXPECT_EQ(draw(6), expected);
        EXPECT_GT(DDIExt_ScaledCopyCounts().made, 0);
    }
    game.Shutdown();
}

}  // namespace
