/*
 * Builds a sorted table from the blob linked into the program and answers lookups from it. The
 * first call that needs the table builds it, and its entries point into the blob instead of
 * copying it. Find folds the name to upper case and does a binary search by name and kind, after
 * checking a separate set of omitted names. Describe parses just enough of a bitmap or wave header
 * for its one line.
 */
#include "res/resources.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "res/blob_format.h"
#include "res/little_endian.h"

extern "C" const uint8_t csg_resource_blob[];
extern "C" const uint8_t csg_resource_blob_end[];

namespace res {
namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return out;
}

// The one order of the table: the sorts and Find's binary search must all use it, or lookups miss
// entries that are there.
bool Less(const Resource& a, const Resource& b) {
    const int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.kind < b.kind;
}

struct Table {
    std::vector<Resource> items;
    std::set<std::string> omitted;
    // A deque keeps its elements in place when it grows at the end, so the pointers that items
    // hold into these names stay valid.
    std::deque<std::string> testNames;  // stable storage for AddForTest
    std::deque<std::vector<uint8_t>> testData;

    Table() {
        const uint8_t* blob = csg_resource_blob;
        const size_t size = size_t(csg_resource_blob_end - csg_resource_blob);
        if (size < kBlobHeaderSize || ReadLe32(blob) != kBlobMagic) return;
        const uint32_t count = ReadLe32(blob + 4);
        // Dividing the space left by the entry size bounds the count without a multiplication that
        // could overflow. A blob failing this or the check above leaves the table empty.
        if (count > (size - kBlobHeaderSize) / kBlobEntrySize) return;
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = blob + kBlobHeaderSize + size_t(i) * kBlobEntrySize;
            const uint32_t nameOffset = ReadLe32(e), kind = ReadLe32(e + 4);
            const uint32_t dataOffset = ReadLe32(e + 8), dataSize = ReadLe32(e + 12);
            // Testing dataOffset against size first keeps the subtraction from wrapping. An entry
            // that fails is skipped and the rest are still read.
            if (nameOffset >= size || dataOffset > size || dataSize > size - dataOffset) continue;
            // Names are compared with strcmp, so the terminator must lie inside the blob.
            if (!std::memchr(blob + nameOffset, 0, size - nameOffset)) continue;
            items.push_back(
                {reinterpret_cast<const char*>(blob + nameOffset), Kind(kind), blob + dataOffset, dataSize});
        }
        std::sort(items.begin(), items.end(), Less);
    }
};

Table& TheTable() {
    static Table table;
    return table;
}

std::string WaveLine(const Resource& r) {
    const uint8_t* d = r.data;
    const size_t n = r.size;
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        return " wave damaged";
    }
    uint32_t rate = 0, bits = 0, channels = 0, dataBytes = 0;
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    while (at + 8 <= n) {
        const uint32_t chunk = ReadLe32(d + at + 4);
        const size_t body = at + 8;
        // A chunk that claims more than is left is cut to the bytes present, so a truncated data
        // chunk still yields a length.
        const size_t avail = std::min<size_t>(chunk, n - body);
        if (std::memcmp(d + at, "fmt ", 4) == 0 && avail >= 16) {
            channels = ReadLe16(d + body + 2);
            rate = ReadLe32(d + body + 4);
            bits = ReadLe16(d + body + 14);
            haveFormat = true;
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            dataBytes = uint32_t(avail);
            haveData = true;
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one byte of padding.
        at = body + avail + (avail & 1);
    }
    const uint32_t frameBytes = channels * ((bits + 7) / 8);
    if (!haveFormat || !haveData || rate == 0 || frameBytes == 0) return " wave damaged";
    const uint64_t frames = dataBytes / frameBytes;
    // Rounds to the nearest tenth: 10000 frames at 8000 Hz give (100000 + 4000) / 8000 = 13,
    // printed as 1.3.
    const uint64_t tenths = (frames * 10 + rate / 2) / rate;
    return " wave " + std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(channels) + " " +
           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string BitmapLine(const Resource& r) {
    const uint8_t* d = r.data;
    if (r.size < 54 || d[0] != 'B' || d[1] != 'M' || ReadLe32(d + 14) < 40) return " bitmap damaged";
    const int64_t width = int32_t(ReadLe32(d + 18));
    int64_t height = int32_t(ReadLe32(d + 22));
    // A negative height marks a bitmap stored top row first; only its size is reported.
    if (height < 0) height = -height;
    const uint32_t bits = ReadLe16(d + 28);
    return " bitmap " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits);
}

}  // namespace

const Resource* Find(Kind kind, const char* name) {
    if (!name) return nullptr;
    Table& table = TheTable();
    const std::string key = Upper(name);
    // Omission goes by name alone, so it hides both the bitmap and the wave of that name.
    if (table.omitted.count(key)) return nullptr;
    const Resource probe{key.c_str(), kind, nullptr, 0};
    const auto it = std::lower_bound(table.items.begin(), table.items.end(), probe, Less);
    // The search gives the first entry not less than the probe, which may be a different name or
    // kind.
    if (it == table.items.end() || it->kind != kind || key != it->name) return nullptr;
    return &*it;
}

bool Exists(const std::string& name) {
    const std::string key = Upper(name);
    for (const Resource& r : TheTable().items)
        if (key == r.name) return true;
    return false;
}

std::span<const Resource> All() { return TheTable().items; }

void SetOmitted(const std::vector<std::string>& names) {
    Table& table = TheTable();
    table.omitted.clear();
    for (const std::string& n : names) table.omitted.insert(Upper(n));
}

std::string Describe(const Resource& resource) {
    std::string line = resource.name ? resource.name : "";
    if (resource.kind == Kind::Bitmap) return line + BitmapLine(resource);
    if (resource.kind == Kind::Wave) return line + WaveLine(resource);
    return line + " unknown";
}

void AddForTest(Kind kind, const std::string& name, std::vector<uint8_t> data) {
    Table& table = TheTable();
    const std::string key = Upper(name);
    // Replaced bytes stay in the deque, so data pointers taken earlier remain readable.
    table.testData.push_back(std::move(data));
    const std::vector<uint8_t>& bytes = table.testData.back();
    auto it = std::find_if(table.items.begin(), table.items.end(),
                           [&](const Resource& r) { return r.kind == kind && key == r.name; });
    if (it != table.items.end()) {
        it->data = bytes.data();
        it->size = bytes.size();
        return;
    }
    table.testNames.push_back(key);
    table.items.push_back({table.testNames.back().c_str(), kind, bytes.data(), bytes.size()});
    // Adding and sorting can move entries, so pointers from Find and spans from All must not be
    // kept across this call.
    std::sort(table.items.begin(), table.items.end(), Less);
}

}  // namespace res
