// The BMP decoder: any bytes decode or are refused with a reason; a decoded picture has a pixel for
// every place of its size.
#include <cstdint>
#include <string>

#include "ddi/core/bmp_decoder.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ddi::CBmpDecoder::Image image;
    std::string error;
    if (!ddi::CBmpDecoder::Decode(data, size, image, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(image.width > 0 && image.height > 0);
    FUZZ_CHECK(image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    return 0;
}
