// Scripted input (--input FILE): one event a line, "FRAME WHAT ...", delivered by frame through the
// same message queue and mouse sink as live input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/script_event.h"

namespace control {

// The largest script LoadInputScript reads, and the longest line of any script.
constexpr uint64_t kMaxInputScriptBytes = uint64_t{16} << 20;
constexpr size_t kMaxInputScriptLine = 4096;

// Parses a whole script. On success `events` holds every event sorted by frame, file order kept within
// a frame. On a bad line (or one longer than kMaxInputScriptLine) returns false with
// "<source>:<line>: <what is wrong>" in `error`.
bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error);

// Reads and parses the file line by line, never holding it whole. A file that cannot be read, one
// that is not a regular file (a FIFO, a device, a directory: refused without waiting) and one larger
// than kMaxInputScriptBytes are errors too, "<path>: <what is wrong>".
bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace control
