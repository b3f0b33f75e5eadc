// The high-score file: any bytes load without harm, and what was loaded, saved and loaded again is
// the same table, written byte for byte the same.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frontend/hi_score_table.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The counts are compared first because the loop reads both tables by a's count. Names are
// compared over the whole of kNameSize, so a difference behind a terminating 0 counts too.
bool SameRecords(const CHiScoreTable& a, const CHiScoreTable& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        const HiScoreRecord& x = a.GetRecord(i);
        const HiScoreRecord& y = b.GetRecord(i);
        if (std::memcmp(x.name, y.name, HiScoreRecord::kNameSize) != 0 || x.score != y.score) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FuzzFolder() + "/input.dat";
    const std::string first = FuzzFolder() + "/HiScores.dat";
    const std::string second = FuzzFolder() + "/again.dat";
    {
        // The end of this block destroys the stream, which flushes and closes the file before Load
        // opens it.
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FUZZ_CHECK(out.good());
    }
    CHiScoreTable loaded;
    loaded.Create(5);
    // Load has to return 1 whatever the bytes are, even for an empty file.
    FUZZ_CHECK(loaded.Load(input.c_str()) == 1);
    FUZZ_CHECK(loaded.Save(first.c_str()) == 1);

    CHiScoreTable again;
    again.Create(5);
    FUZZ_CHECK(again.Load(first.c_str()) == 1);
    FUZZ_CHECK(SameRecords(loaded, again));
    FUZZ_CHECK(again.Save(second.c_str()) == 1);
    // The two saved files are compared with each other and not with the input, since malformed
    // input need not come back byte for byte.
    FUZZ_CHECK(ReadAll(first) == ReadAll(second));
    return 0;
}
