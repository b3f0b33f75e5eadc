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

    // A file that Read has checked whole: what Samples needs.
    struct Layout {
        int32_t rate = 0;
        int32_t bits = 0;
        const uint8_t* body = nullptr;  // the data chunk's
        size_t count = 0;               // samples
    };

    // False, with a reason in `error`, for a damaged, truncated or unsupported file.
    static bool Decode(const uint8_t* data, size_t size, Wave& out, std::string& error);
    // Every check of Decode without making the samples. The layout points into data, which must
    // outlive it.
    static bool Read(const uint8_t* data, size_t size, Layout& out, std::string& error);
    // The samples of a file Read accepted.
    static std::vector<float> Samples(const Layout& layout);
};

}  // namespace ddi
