// The stretch against a plain reference (the sampling rule with its divisions, pixel by pixel) over
// a table of sizes, and the kept scaled copies: made from the third sight while they pay, bounded, never stale.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ddi/core/blitter.h"
#include "ddi/core/scaled_copy_cache.h"
#include "ddi/core/surface.h"

namespace {

using ddi::CBlitter;
using ddi::CScaledCopyCache;
using ddi::CSurface;

// Busy pixels with runs of the key colour 0, long enough for whole eight-pixel groups of it, and
// whole groups without it.
void Paint(CSurface& s, uint32_t seed) {
    uint32_t v = seed;
    for (int32_t y = 0; y < s.Height(); ++y) {
        for (int32_t x = 0; x < s.Width(); ++x) {
            v = v * 1664525u + 1013904223u;
            const bool hole = ((x / 9 + y / 3 + seed) % 3) == 0;
            s.Row(y)[x] = hole ? 0 : static_cast<uint16_t>((v >> 16) | 1);
        }
    }
}

// What a stretch must give, written straight from the rule: destination column c of destRect shows
// source column left + (2c + 1) * sourceWidth / (2 * destWidth), rows alike.
void ReferenceStretch(CSurface& d, const RECT& to, const CSurface& s, const RECT* part) {
    int64_t l = 0, t = 0, r = s.Width(), b = s.Height();
    if (part) {
        l = std::max<int64_t>(part->left, 0);
        t = std::max<int64_t>(part->top, 0);
        r = std::min<int64_t>(part->right, s.Width());
        b = std::min<int64_t>(part->bottom, s.Height());
    }
    const int64_t sw = r - l, sh = b - t, dw = int64_t{to.right} - to.left, dh = int64_t{to.bottom} - to.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    for (int64_t y = std::max<int64_t>(to.top, 0); y < std::min<int64_t>(to.bottom, d.Height()); ++y) {
        for (int64_t x = std::max<int64_t>(to.left, 0); x < std::min<int64_t>(to.right, d.Width()); ++x) {
            const int64_t sx = l + (2 * (x - to.left) + 1) * sw / (2 * dw);
            const int64_t sy = t + (2 * (y - to.top) + 1) * sh / (2 * dh);
            const uint16_t p = s.Row(static_cast<int32_t>(sy))[sx];
            if (!s.Keyed() || p != s.Key()) d.Row(static_cast<int32_t>(y))[x] = p;
        }
    }
}

// Index of the first pixel that differs, -1 when none.
int64_t FirstDifference(const CSurface& a, const CSurface& b) {
    for (int64_t i = 0; i < int64_t{a.Width()} * a.Height(); ++i) {
        if (a.Pixels()[i] != b.Pixels()[i]) return i;
    }
    return -1;
}

struct StretchCase {
    const char* name;
    int32_t sourceWidth, sourceHeight;
    bool hasPart;
    RECT part;
    RECT to;
};

const std::vector<StretchCase> kStretches = {
    {"one pixel to one", 1, 1, false, {}, {5, 5, 6, 6}},
    {"one pixel to a block", 1, 1, false, {}, {3, 4, 20, 13}},
    {"blast shrunk", 128, 128, false, {}, {10, 7, 106, 103}},
    {"blast shrunk odd", 128, 128, false, {}, {31, 2, 124, 97}},
    {"blast grown", 128, 128, false, {}, {-40, -30, 190, 150}},
    {"same size", 17, 9, false, {}, {2, 3, 19, 12}},
    {"odd to odd", 7, 5, false, {}, {0, 0, 13, 11}},
    {"seven wide, below a group", 3, 3, false, {}, {1, 1, 8, 8}},
    {"nine wide, one past a group", 5, 4, false, {}, {1, 1, 10, 6}},
    {"sixteen and seventeen", 16, 16, false, {}, {0, 0, 17, 16}},
    {"thin row", 64, 1, false, {}, {0, 50, 150, 52}},
    {"thin column", 1, 64, false, {}, {70, 0, 71, 120}},
    {"clipped left and top", 40, 30, false, {}, {-13, -7, 33, 21}},
    {"clipped right and bottom", 40, 30, false, {}, {141, 103, 187, 139}},
    {"larger than the destination", 33, 21, false, {}, {-100, -77, 300, 250}},
    {"source part", 32, 32, true, {5, 3, 27, 30}, {20, 20, 61, 45}},
    {"source part past the source", 32, 32, true, {-6, -2, 40, 35}, {0, 0, 50, 37}},
    {"off the destination", 8, 8, false, {}, {160, 0, 170, 10}},
    {"empty destination", 8, 8, false, {}, {10, 10, 10, 20}},
    {"inverted destination", 8, 8, false, {}, {20, 20, 10, 10}},
    {"empty source part", 8, 8, true, {4, 4, 4, 8}, {0, 0, 10, 10}},
};

// Each stretch four times over the same destination (the first two draw directly, the third makes
// the kept copy, the fourth draws from it), keyed and not, with and without kept copies.
TEST(StretchBlit, MatchesTheSamplingRuleExactly) {
    for (const size_t capacity : {size_t{0}, CScaledCopyCache::kDefaultCapacity}) {
        for (const bool keyed : {false, true}) {
            for (const StretchCase& c : kStretches) {
                SCOPED_TRACE(std::string(c.name) + (keyed ? ", keyed" : "") + (capacity ? ", kept copies" : ""));
                CBlitter blitter(capacity);
                CSurface source(c.sourceWidth, c.sourceHeight, false);
                Paint(source, 7);
                if (keyed) source.SetKey(0);
                CSurface ours(160, 120, false), expected(160, 120, false);
                for (int32_t pass = 0; pass < CScaledCopyCache::kSightsForCopy + 1; ++pass) {
                    SCOPED_TRACE("pass " + std::to_string(pass));
                    Paint(ours, 100 + pass);
                    Paint(expected, 100 + pass);
                    blitter.StretchBlit(ours, c.to, source, c.hasPart ? &c.part : nullptr);
                    ReferenceStretch(expected, c.to, source, c.hasPart ? &c.part : nullptr);
                    EXPECT_EQ(FirstDifference(ours, expected), -1);
                }
            }
        }
    }
}

TEST(StretchBlit, AKeptCopyNeverOutlivesThePixelsItWasMadeFrom) {
    struct Change {
        const char* name;
        void (*apply)(CSurface& source);
    };
    const std::vector<Change> changes = {
        {"filled", [](CSurface& s) { CBlitter::Fill(s, 0x1234, nullptr); }},
        {"drawn into",
         [](CSurface& s) {
             CSurface other(8, 8, false);
             Paint(other, 3);
             CBlitter::Blit(s, 2, 2, other, nullptr);
         }},
        {"lost and restored",
         [](CSurface& s) {
             s.MarkLost();
             s.Restore();
         }},
        {"key changed", [](CSurface& s) { s.SetKey(0x1234); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        CBlitter blitter;
        CSurface source(32, 32, false);
        Paint(source, 11);
        source.SetKey(0);
        const RECT to{4, 4, 50, 41};
        CSurface ours(64, 64, false), expected(64, 64, false);
        for (int32_t pass = 0; pass <= CScaledCopyCache::kSightsForCopy; ++pass)
            blitter.StretchBlit(ours, to, source, nullptr);
        ASSERT_EQ(blitter.Cache().Count().hits, 1);
        change.apply(source);
        for (int32_t pass = 0; pass <= CScaledCopyCache::kSightsForCopy; ++pass) {
            Paint(ours, 5);
            Paint(expected, 5);
            blitter.StretchBlit(ours, to, source, nullptr);
            ReferenceStretch(expected, to, source, nullptr);
            EXPECT_EQ(FirstDifference(ours, expected), -1) << "pass " << pass;
        }
    }
}

// What a blit must give, pixel by pixel.
void ReferenceBlit(CSurface& d, int32_t x, int32_t y, const CSurface& s, const RECT* part) {
    const RECT whole{0, 0, s.Width(), s.Height()};
    const RECT& p = part ? *part : whole;
    for (int64_t sy = std::max<int64_t>(p.top, 0); sy < std::min<int64_t>(p.bottom, s.Height()); ++sy) {
        for (int64_t sx = std::max<int64_t>(p.left, 0); sx < std::min<int64_t>(p.right, s.Width()); ++sx) {
            const int64_t dx = x + sx - p.left, dy = y + sy - p.top;
            if (dx < 0 || dy < 0 || dx >= d.Width() || dy >= d.Height()) continue;
            const uint16_t v = s.Row(static_cast<int32_t>(sy))[sx];
            if (!s.Keyed() || v != s.Key()) d.Row(static_cast<int32_t>(dy))[dx] = v;
        }
    }
}

// Keyed blits go only over each row's span between its first and last pixel that is not the key:
// rows of nothing but the key, spans cut by every edge, and spans found anew after a change. Each
// blit twice, since the spans are looked for from the second blit of the same pixels on.
TEST(Blit, KeyedBlitsMatchThePlainCopyRule) {
    struct Case {
        const char* name;
        int32_t x, y;
        bool hasPart;
        RECT part;
    };
    const std::vector<Case> cases = {
        {"inside", 20, 10, false, {}},
        {"cut left and top", -11, -5, false, {}},
        {"cut right and bottom", 140, 100, false, {}},
        {"source part", 3, 4, true, {7, 2, 30, 19}},
        {"source part past the source", 30, 30, true, {-5, -3, 50, 40}},
        {"source part in the rows of key only", 0, 0, true, {0, 20, 37, 24}},
        {"solid rows cut on both sides", -5, 50, true, {10, 22, 37, 29}},
    };
    CSurface source(37, 29, false);
    Paint(source, 9);
    // Rows of key only, and rows with the key at both ends.
    const RECT keyOnly{0, 20, 37, 28}, solid{3, 24, 34, 28};
    CBlitter::Fill(source, 0, &keyOnly);
    CBlitter::Fill(source, 0x3333, &solid);  // rows without the key between their ends
    for (const uint16_t key : {uint16_t{0}, source.Row(5)[5]}) {
        source.SetKey(key);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
            for (int32_t pass = 0; pass < 2; ++pass) {
                CSurface ours(160, 120, false), expected(160, 120, false);
                Paint(ours, 1);
                Paint(expected, 1);
                CBlitter::Blit(ours, c.x, c.y, source, c.hasPart ? &c.part : nullptr);
                ReferenceBlit(expected, c.x, c.y, source, c.hasPart ? &c.part : nullptr);
                EXPECT_EQ(FirstDifference(ours, expected), -1) << "pass " << pass;
            }
        }
    }
    // New pixels give new spans.
    const RECT newRow{0, 21, 37, 22};
    CBlitter::Fill(source, 0x2222, &newRow);
    for (int32_t pass = 0; pass < 2; ++pass) {
        CSurface ours(160, 120, false), expected(160, 120, false);
        CBlitter::Blit(ours, 0, 0, source, nullptr);
        ReferenceBlit(expected, 0, 0, source, nullptr);
        EXPECT_EQ(FirstDifference(ours, expected), -1) << "pass " << pass;
    }
}

CScaledCopyCache::Key KeyOf(uint64_t stamp, int32_t width, int32_t height) {
    return {stamp, 0, 0, 8, 8, width, height};
}

TEST(ScaledCopyCache, MakesACopyAtTheThirdSight) {
    CScaledCopyCache cache;
    const CSurface owner(8, 8, false);
    const auto key = KeyOf(1, 10, 10);
    for (int32_t sight = 1; sight < CScaledCopyCache::kSightsForCopy; ++sight) {
        EXPECT_EQ(cache.Find(key), nullptr);
        EXPECT_EQ(cache.Make(key, owner), nullptr);
        EXPECT_EQ(cache.Bytes(), 0u);
    }
    EXPECT_EQ(cache.Find(key), nullptr);
    CSurface* copy = cache.Make(key, owner);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Width(), 10);
    EXPECT_EQ(copy->Height(), 10);
    EXPECT_EQ(cache.Find(key), copy);
    EXPECT_EQ(cache.Find(KeyOf(2, 10, 10)), nullptr);
    EXPECT_EQ(cache.Bytes(), 200u);
    EXPECT_EQ(cache.Count().hits, 1);
    EXPECT_EQ(cache.Count().misses, CScaledCopyCache::kSightsForCopy + 1);
    EXPECT_EQ(cache.Count().made, 1);
}

TEST(ScaledCopyCache, EvictsTheLeastRecentlyUsedToStayWithinItsCapacity) {
    // Room for four copies of 10 x 10.
    CScaledCopyCache cache(800);
    const CSurface owner(8, 8, false);
    auto make = [&](uint64_t stamp) {
        CSurface* copy = nullptr;
        for (int32_t sight = 0; sight < CScaledCopyCache::kSightsForCopy; ++sight)
            copy = cache.Make(KeyOf(stamp, 10, 10), owner);
        return copy;
    };
    for (uint64_t stamp = 1; stamp <= 4; ++stamp) ASSERT_NE(make(stamp), nullptr);
    EXPECT_NE(cache.Find(KeyOf(1, 10, 10)), nullptr);  // 2 is now the least recently used
    ASSERT_NE(make(5), nullptr);
    EXPECT_EQ(cache.Bytes(), 800u);
    EXPECT_EQ(cache.Count().evicted, 1);
    EXPECT_EQ(cache.Find(KeyOf(2, 10, 10)), nullptr);
    for (const uint64_t kept : {1u, 3u, 4u, 5u}) EXPECT_NE(cache.Find(KeyOf(kept, 10, 10)), nullptr) << kept;
    // A copy over a quarter of the capacity is never made.
    for (int32_t sight = 0; sight < 4; ++sight) EXPECT_EQ(cache.Make(KeyOf(7, 15, 15), owner), nullptr);
    EXPECT_EQ(cache.Bytes(), 800u);
}

TEST(ScaledCopyCache, ForgetsTheCopiesOfOneSurface) {
    CScaledCopyCache cache;
    const CSurface first(8, 8, false), second(8, 8, false);
    for (const CSurface* owner : {&first, &second}) {
        const auto key = KeyOf(owner == &first ? 1 : 2, 10, 10);
        for (int32_t sight = 1; sight < CScaledCopyCache::kSightsForCopy; ++sight) cache.Make(key, *owner);
        ASSERT_NE(cache.Make(key, *owner), nullptr);
    }
    cache.Forget(first);
    EXPECT_EQ(cache.Find(KeyOf(1, 10, 10)), nullptr);
    EXPECT_NE(cache.Find(KeyOf(2, 10, 10)), nullptr);
    EXPECT_EQ(cache.Bytes(), 200u);
    cache.Clear();
    EXPECT_EQ(cache.Find(KeyOf(2, 10, 10)), nullptr);
    EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(ScaledCopyCache, MakesCopiesOnlyWhileTheyPay) {
    CScaledCopyCache cache;
    const CSurface owner(8, 8, false);
    // Each key due for a copy at its third sight, then drawn `uses` more times: how many got a copy.
    uint64_t stamp = 0;
    auto run = [&](int32_t keys, int32_t uses) {
        int32_t copied = 0;
        for (int32_t k = 0; k < keys; ++k) {
            const auto key = KeyOf(++stamp, 10, 10);
            CSurface* copy = nullptr;
            for (int32_t sight = 0; sight < CScaledCopyCache::kSightsForCopy && !copy; ++sight) {
                if (!cache.Find(key)) copy = cache.Make(key, owner);
            }
            if (copy) ++copied;
            for (int32_t use = 0; use < uses; ++use) cache.Find(key);
        }
        return copied;
    };
    // Copies never drawn from again: after the trial, only the probes are made.
    EXPECT_EQ(run(CScaledCopyCache::kTrialCopies, 0), CScaledCopyCache::kTrialCopies);
    EXPECT_EQ(run(80, 0), 80 / CScaledCopyCache::kProbeEvery);
    // Once the probes are drawn from often, every due copy is made again.
    run(200, 10);
    EXPECT_EQ(run(20, 10), 20);
}

}  // namespace
