// The command line parser: the input is the arguments, separated by 0 bytes. Any arguments parse or
// are refused with a reason; what parses stays within the bounds each option states.
#include <cstdint>
#include <string>
#include <vector>

#include "control/options.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"citadelskyguard"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty() || size == 0) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    control::Options options;
    std::string error;
    if (!control::ParseOptions(static_cast<int>(args.size()), argv.data(), options, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(options.scale == 0 || (options.scale >= 1 && options.scale <= 8));  // 0: the largest
    FUZZ_CHECK(options.frameMs == 0.0 || (options.frameMs >= 1e-6 && options.frameMs <= 1e6));
    FUZZ_CHECK(options.frames == -1 || options.frames >= 1);
    for (const control::Shot& shot : options.shots) FUZZ_CHECK(shot.frame >= 1 && !shot.path.empty());
    for (const std::string& name : options.omitResources) FUZZ_CHECK(!name.empty());
    return 0;
}
