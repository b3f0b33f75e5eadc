// Reads a demo written by CDemoWriter (or by hand): the header, then the events and the time of
// every frame. Anything wrong (a damaged or cut-short line, an unknown format version, a frame out of
// order, a header that does not fit this program) is refused with the file and line named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/demo_header.h"
#include "control/packed_events.h"

namespace control {

class CDemoReader {
public:
    // What this program needs of a header.
    struct Fit {
        size_t hiScores = 5;      // entries of the high-score table, exactly
        size_t nameLength = 127;  // characters of a name, at most
        int32_t rules = 1;        // the rules version the program plays (checked by a playback)
    };

    // Time the recorded run dropped on purpose before a frame ("FRAME gap MS"); playback skips it.
    struct Gap {
        int64_t frame = 0;
        int64_t ticks = 0;  // nanoseconds

        bool operator==(const Gap&) const = default;
    };

    struct Demo {
        DemoHeader header;
        CPackedEvents events;             // every event but the times and gaps, in file order
        std::vector<int64_t> frameTicks;  // nanoseconds of frame 1, 2, ...
        std::vector<Gap> gaps;            // in file order
    };

    // Parses a whole demo. Frame lines come in order: the events of frame N, then "N time MS", then
    // those of N + 1; events after the last time line belong to the frame that never ran (a close, or
    // the cut of a crash). Every line ends with a newline and is at most kMaxLine characters. On failure returns false with
    // "<source>:<line>: <what is wrong>" in `error`, and `demo` is untouched.
    static bool Parse(std::string_view text, const std::string& source, const Fit& fit, Demo& demo, std::string& error);
    // The largest demo read: hours of play with a busy mouse.
    static constexpr uint64_t kMaxBytes = 256u << 20;
    // The longest line, comments included (a written line is at most a few hundred characters).
    static constexpr size_t kMaxLine = 4096;

    // Reads and parses the file as Parse does, streamed line by line (its memory is the parsed demo's,
    // never the text's); a file that cannot be read, is no regular file (a FIFO, a device, a folder)
    // or is larger than kMaxBytes is an error too, with the messages of ReadTextFileLines.
    static bool Load(const std::string& path, const Fit& fit, Demo& demo, std::string& error);

    // The name a CDemoWriter::EncodeName field stands for; false for a bad %XX or a 0 byte.
    static bool DecodeName(std::string_view field, std::string& name);
};

}  // namespace control
