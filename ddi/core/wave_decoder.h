// Parses a RIFF WAVE file of 8-bit (unsigned) or 16-bit (signed) mono PCM into samples in -1..1.
// Every chunk is checked against the data's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ddi {

class CWaveDecoder {
public:
    struct Wave {
        int32_t rate = 0;
        int32_t bits = 0;
        std::vector<float> samples;
    };

    // False, with a reason in `error`, for a damaged, truncated or unsupported file.
    static bool Decode(const uint8_t* data, size_t size, Wave& out, std::string& error);
};

}  // namespace ddi
