// The --input script parser: any text parses or is refused with its file and line named; what
// parses is sorted by frame, reads back the same when written out again, and reading the text from a
// file gives exactly what parsing it whole gives.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/input_script.h"
#include "control/script_event.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

bool Same(const control::ScriptEvent& x, const control::ScriptEvent& y) {
    return x.frame == y.frame && x.kind == y.kind && x.key == y.key && x.a == y.a && x.b == y.b && x.ticks == y.ticks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = FuzzFolder() + "/input.txt";
    std::vector<control::ScriptEvent> events;
    std::string error;
    const bool parsed = control::ParseInputScript(text, path, events, error);
    FUZZ_CHECK(parsed || error.rfind(path + ":", 0) == 0);

    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        FUZZ_CHECK(out.good());
    }
    std::vector<control::ScriptEvent> fromFile;
    std::string fileError;
    FUZZ_CHECK(control::LoadInputScript(path, fromFile, fileError) == parsed);
    FUZZ_CHECK(fileError == error);
    if (!parsed) return 0;

    FUZZ_CHECK(fromFile.size() == events.size());
    std::string written;
    for (size_t i = 0; i < events.size(); ++i) {
        FUZZ_CHECK(Same(events[i], fromFile[i]));
        FUZZ_CHECK(events[i].frame >= 1);
        FUZZ_CHECK(i == 0 || events[i - 1].frame <= events[i].frame);
        written += control::FormatScriptEvent(events[i]) + "\n";
    }
    std::vector<control::ScriptEvent> again;
    FUZZ_CHECK(control::ParseInputScript(written, "again", again, error));
    FUZZ_CHECK(again.size() == events.size());
    for (size_t i = 0; i < events.size(); ++i) FUZZ_CHECK(Same(events[i], again[i]));
    return 0;
}
