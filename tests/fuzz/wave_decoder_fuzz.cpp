// The WAVE decoder: any bytes decode or are refused with a reason; decoded samples lie in -1..1.
#include <cstdint>
#include <string>

#include "ddi/core/wave_decoder.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ddi::CWaveDecoder::Wave wave;
    std::string error;
    if (!ddi::CWaveDecoder::Decode(data, size, wave, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(wave.rate > 0);
    FUZZ_CHECK(wave.bits == 8 || wave.bits == 16);
    for (float sample : wave.samples) FUZZ_CHECK(sample >= -1.0f && sample <= 1.0f);
    return 0;
}
