// csg_pack MANIFEST BLOB: packs the files listed in MANIFEST ("bitmap|wave NAME PATH" per line,
// PATH relative to the manifest's folder) into one blob laid out as res/blob_format.h describes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "res/blob_format.h"
#include "res/little_endian.h"

namespace {

// Loads the listed files into memory, sorts them by name and kind, and builds the whole blob
// before the output is opened. The blob holds a header, one fixed-size entry per item, the
// zero-terminated names and then the data blocks. Entries are reserved first and filled in later,
// when the offsets they store are known. The first problem found ends the program with code 1.
struct Item {
    std::string name;
    uint32_t kind;
    std::vector<uint8_t> data;
};

// Overwrites four bytes in place, so out must already reach at + 4.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) { res::WriteLe32(&out[at], v); }

void Align4(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "csg_pack: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: csg_pack MANIFEST BLOB");
    const std::string manifest = argv[1];
    // Without a slash, find_last_of returns npos and adding 1 wraps to 0, so the folder is empty
    // and paths are taken from the current directory.
    const std::string folder = manifest.substr(0, manifest.find_last_of('/') + 1);
    std::ifstream in(manifest);
    if (!in) return Fail("cannot read " + manifest);

    std::vector<Item> items;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string kind, name, path;
        if (!(fields >> kind >> name >> path) || (kind != "bitmap" && kind != "wave")) {
            return Fail(manifest + ":" + std::to_string(lineNo) + ": bad line");
        }
        std::ifstream file(folder + path, std::ios::binary);
        if (!file) return Fail("cannot read " + folder + path);
        Item item{name, kind == "bitmap" ? 1u : 2u, std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})};
        // Upper-casing must come before the sort and the duplicate check, so that "Beep" and
        // "BEEP" clash. It changes ASCII letters alone.
        std::transform(item.name.begin(), item.name.end(), item.name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.name != b.name ? a.name < b.name : a.kind < b.kind; });
    // Sorting has put equal items side by side, so comparing neighbours is enough. One name may
    // still serve both a bitmap and a wave.
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].name == items[i - 1].name && items[i].kind == items[i - 1].kind) {
            return Fail("duplicate resource " + items[i].name);
        }
    }

    std::vector<uint8_t> blob(res::kBlobHeaderSize + items.size() * res::kBlobEntrySize);
    PutU32(blob, 0, res::kBlobMagic);
    PutU32(blob, 4, uint32_t(items.size()));
    std::vector<uint32_t> nameAt;
    for (const Item& item : items) {
        nameAt.push_back(uint32_t(blob.size()));
        blob.insert(blob.end(), item.name.begin(), item.name.end());
        blob.push_back(0);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // Padding comes before the offset is taken, so the entry points at the data itself: a size
        // of 45 grows to 48 and 48 is stored.
        Align4(blob);
        const size_t entry = res::kBlobHeaderSize + i * res::kBlobEntrySize;
        PutU32(blob, entry, nameAt[i]);
        PutU32(blob, entry + 4, items[i].kind);
        PutU32(blob, entry + 8, uint32_t(blob.size()));
        PutU32(blob, entry + 12, uint32_t(items[i].data.size()));
        blob.insert(blob.end(), items[i].data.begin(), items[i].data.end());
    }

    const std::string temp = std::string(argv[2]) + ".tmp";
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    // Closing flushes the buffer, so the check below also sees late write errors. The rename
    // follows a complete write, so a failed write leaves the target path alone.
    out.close();
    if (!out || std::rename(temp.c_str(), argv[2]) != 0) return Fail("cannot write " + temp);
    return 0;
}
