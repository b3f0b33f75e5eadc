// One entry of the high-score table: a 128-byte name field and a 32-bit signed score, 132 bytes in
// memory and in "HiScores.dat". The name is ended by a 0 byte when there is one within the field;
// a field read from a file may hold none, so readers never look past its 128 bytes.
#pragma once

#include <cstdint>

struct HiScoreRecord {
    static constexpr int32_t kNameSize = 128;
    static constexpr int32_t kFileSize = 132;

    char name[kNameSize];
    int32_t score;
};

static_assert(sizeof(HiScoreRecord) == HiScoreRecord::kFileSize, "a record is 132 bytes");
