/*
 * Walks the chunks of a wave file, checks the format and finds the sample bytes, then turns them
 * into floats as a separate step. Decode does both at once; a caller may instead keep the Layout
 * from Read and call Samples later, as long as the file's bytes stay in place. The outputs other
 * than the error text are written only on success.
 */
#include "ddi/core/wave_decoder.h"

#include <cstring>

#include "res/little_endian.h"

namespace ddi {

bool CWaveDecoder::Decode(const uint8_t* data, size_t size, Wave& out, std::string& error) {
    Layout layout;
    if (!Read(data, size, layout, error)) return false;
    out.rate = layout.rate;
    out.bits = layout.bits;
    out.samples = Samples(layout);
    return true;
}

std::vector<float> CWaveDecoder::Samples(const Layout& layout) {
    std::vector<float> out(layout.count);
    float* samples = out.data();
    const uint8_t* body = layout.body;
    // One loop a format, so that each runs vectorised.
    if (layout.bits == 8) {
        // Unsigned bytes centre on 128: 0 becomes -1, 128 becomes 0 and 255 becomes 127/128.
        for (size_t i = 0; i < layout.count; ++i) samples[i] = (static_cast<int32_t>(body[i]) - 128) / 128.0f;
    } else {
        for (size_t i = 0; i < layout.count; ++i) {
            // The cast brings back the sign: 0x8000 becomes -32768 and so -1, while 0x7FFF ends
            // just below 1.
            samples[i] = static_cast<int16_t>(res::ReadLe16(body + 2 * i)) / 32768.0f;
        }
    }
    return out;
}

bool CWaveDecoder::Read(const uint8_t* data, size_t size, Layout& out, std::string& error) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const uint64_t chunkSize = res::ReadLe32(chunk + 4);
        // Compared with the bytes left rather than added to pos, so a huge size cannot overflow;
        // the loop condition keeps the subtraction from going below zero.
        if (chunkSize > size - pos - 8) {
            error = "truncated chunk";
            return false;
        }
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) {
                error = "short format chunk";
                return false;
            }
            if (res::ReadLe16(body) != 1) {
                error = "not PCM";
                return false;
            }
            channels = res::ReadLe16(body + 2);
            rate = res::ReadLe32(body + 4);
            bits = res::ReadLe16(body + 14);
            if (channels != 1) {
                error = "not mono";
                return false;
            }
            if (bits != 8 && bits != 16) {
                error = "only 8- and 16-bit samples supported";
                return false;
            }
            if (rate < 1000 || rate > 192000) {
                error = "bad sample rate";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The sample size comes from the format chunk; without it the division below would be
            // by zero.
            if (!haveFormat) {
                error = "data before format";
                return false;
            }
            const size_t bytesPerSample = bits / 8;
            // An odd last byte of 16-bit data is left out: 7 bytes give 3 samples.
            const size_t count = static_cast<size_t>(chunkSize) / bytesPerSample;
            out.rate = static_cast<int32_t>(rate);
            out.bits = static_cast<int32_t>(bits);
            out.body = body;
            out.count = count;
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes moves pos on by 8 + 5 + 1 = 14.
        // If the pad byte is absent at the end of the file, pos passes size by one and the loop
        // ends.
        pos += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

}  // namespace ddi
