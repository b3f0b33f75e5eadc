// The demo reader: any text parses or is refused with its line named; a demo that parses, written
// out again by the demo writer (CDemoWriter::FormatDemo), reads back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "control/demo_reader.h"
#include "control/demo_writer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Compares pad and name as well as the numbers, so a round trip that loses either one fails the
// check.
bool Same(const control::ScriptEvent& x, const control::ScriptEvent& y) {
    return x.frame == y.frame && x.kind == y.kind && x.key == y.key && x.a == y.a && x.b == y.b && x.pad == y.pad &&
           x.name == y.name && x.ticks == y.ticks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The explicit size keeps 0 bytes of the input inside the text instead of ending it there.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const control::CDemoReader::Fit fit;
    control::CDemoReader::Demo demo;
    std::string error;
    if (!control::CDemoReader::Parse(text, "fuzz.dem", fit, demo, error)) {
        // rfind with position 0 tests only the start, so the message must begin with the name
        // given to Parse.
        FUZZ_CHECK(error.rfind("fuzz.dem:", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(demo.header.hiScores.size() == fit.hiScores);
    for (const control::ScriptEvent& event : demo.events) {
        FUZZ_CHECK(event.kind != control::ScriptEventKind::Time && event.kind != control::ScriptEventKind::Gap);
        // One frame past the last tick is allowed: with 3 ticks, events may lie in frames 1 to 4;
        // with none, only in frame 1.
        FUZZ_CHECK(event.frame >= 1 && event.frame <= static_cast<int64_t>(demo.frameTicks.size()) + 1);
    }

    control::CDemoReader::Demo again;
    FUZZ_CHECK(control::CDemoReader::Parse(control::CDemoWriter::FormatDemo(demo), "again.dem", fit, again, error));
    FUZZ_CHECK(again.header == demo.header);
    FUZZ_CHECK(again.frameTicks == demo.frameTicks);
    FUZZ_CHECK(again.gaps == demo.gaps);
    // Must come before the loop, which indexes again.events by the size of demo.events.
    FUZZ_CHECK(again.events.size() == demo.events.size());
    for (size_t i = 0; i < demo.events.size(); ++i) FUZZ_CHECK(Same(again.events[i], demo.events[i]));
    return 0;
}
