/*
 * Reduces a canvas to palette indices by median cut. Quantize gathers the distinct colours of the
 * covered pixels with their counts, splits that list into boxes, and averages each box into one
 * palette entry. Measure rates a box each time one is made, so the loop can pick the best one to
 * split. Visible runs both before counting and after averaging, which keeps real colours distinct
 * from the transparent index 0 on an RGB565 display.
 */
#include "tools/artgen/indexed_image.h"

#include <algorithm>
#include <map>

namespace artgen {
namespace {

struct Entry {
    uint32_t rgb;
    uint32_t count;
};

int Channel(uint32_t rgb, int c) { return int(rgb >> (16 - 8 * c)) & 255; }

// The boxes are half-open ranges that together cover the entry list without overlap, so sorting
// inside one leaves the others intact.
struct Box {
    size_t begin, end;  // range in the entry list
    int axis = 0;
    int64_t score = 0;  // spread on the widest axis times pixel weight
};

void Measure(const std::vector<Entry>& e, Box& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    uint64_t weight = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(e[i].rgb, c));
            hi[c] = std::max(hi[c], Channel(e[i].rgb, c));
        }
        weight += e[i].count;
    }
    // Green counts most to the eye, blue least.
    const int spread[3] = {(hi[0] - lo[0]) * 3, (hi[1] - lo[1]) * 4, (hi[2] - lo[2]) * 2};
    box.axis = int(std::max_element(spread, spread + 3) - spread);
    // A score of -1 marks a single colour, which cannot be split. The added constant keeps rare
    // colours in play: 800 pixels weigh 165 and 8 pixels weigh 66, so a wide spread can outweigh a
    // large area.
    box.score = box.end - box.begin > 1 ? int64_t(spread[box.axis]) * int64_t(1 + weight / 8 + 64) : -1;
}

}  // namespace

uint32_t Visible(uint32_t rgb) {
    const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
    // RGB565 drops the low three bits of red and blue and the low two of green, so anything under
    // these limits turns to 0. For example 0x030201 becomes 0x08040A.
    if (r >= 8 || g >= 4 || b >= 8) return rgb;
    return 8u << 16 | std::max(g, 4u) << 8 | 10u;
}

uint32_t PackRgb(Rgb c) {
    auto q = [](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

IndexedImage Quantize(const Canvas& canvas, float alphaCut) {
    IndexedImage out;
    out.width = canvas.width();
    out.height = canvas.height();
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);

    // The marker for transparent pixels cannot match a packed colour, which uses only 24 bits.
    std::vector<uint32_t> colour(out.pixels.size(), 0xFFFFFFFFu);
    std::map<uint32_t, uint32_t> counts;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            if (canvas.AlphaAt(x, y) < alphaCut) continue;
            const uint32_t rgb = Visible(PackRgb(canvas.At(x, y)));
            colour[size_t(y) * size_t(out.width) + size_t(x)] = rgb;
            ++counts[rgb];
        }
    }
    std::vector<Entry> entries;
    for (const auto& [rgb, n] : counts) entries.push_back({rgb, n});

    std::vector<Box> boxes;
    if (!entries.empty()) {
        boxes.push_back({0, entries.size()});
        Measure(entries, boxes[0]);
    }
    // Index 0 is reserved, leaving 255 entries, and b + 1 still fits a byte. A canvas with no
    // covered pixels has no boxes and stops at once.
    while (boxes.size() < 255) {
        auto widest =
            std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.score < b.score; });
        if (widest == boxes.end() || widest->score < 0) break;
        Box box = *widest;
        const int axis = box.axis;
        std::sort(entries.begin() + long(box.begin), entries.begin() + long(box.end),
                  [axis](const Entry& a, const Entry& b) {
                      const int ca = Channel(a.rgb, axis), cb = Channel(b.rgb, axis);
                      // Colours in the list are distinct, so this tie-break fixes one order
                      // whatever sort algorithm the library uses.
                      return ca != cb ? ca < cb : a.rgb < b.rgb;
                  });
        uint64_t total = 0, run = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += entries[i].count;
        size_t cut = box.begin + 1;
        // Cuts where half the pixels are reached, leaving at least one entry on each side. Counts
        // 5, 1, 1, 1 cut after the first entry, since 5 * 2 >= 8.
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            run += entries[i].count;
            cut = i + 1;
            if (run * 2 >= total) break;
        }
        Box lower{box.begin, cut}, upper{cut, box.end};
        Measure(entries, lower);
        Measure(entries, upper);
        *widest = lower;
        // Must follow the write through widest, because push_back may move the vector and
        // invalidate that iterator.
        boxes.push_back(upper);
    }

    std::map<uint32_t, uint8_t> indexOf;
    for (size_t b = 0; b < boxes.size(); ++b) {
        uint64_t sum[3] = {0, 0, 0}, weight = 0;
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += uint64_t(Channel(entries[i].rgb, c)) * entries[i].count;
            weight += entries[i].count;
        }
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) rgb = rgb << 8 | uint32_t((sum[c] + weight / 2) / weight);
        // An average can fall below the visible limits though its members did not: (8, 0, 0) and
        // (0, 0, 8) average to (4, 0, 4).
        out.palette[b + 1] = Visible(rgb);
        for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) indexOf[entries[i].rgb] = uint8_t(b + 1);
    }
    for (size_t i = 0; i < colour.size(); ++i) {
        if (colour[i] != 0xFFFFFFFFu) out.pixels[i] = indexOf[colour[i]];
    }
    return out;
}

}  // namespace artgen
