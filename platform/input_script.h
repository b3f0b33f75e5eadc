// Scripted input (--input FILE): one event a line, "FRAME WHAT ...", delivered by frame through the
// same message queue and mouse sink as live input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/script_event.h"

namespace platform {

// Parses a whole script. On success `events` holds every event sorted by frame, file order kept within
// a frame. On a bad line returns false with "<source>:<line>: <what is wrong>" in `error`.
bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error);

// Reads and parses the file; a file that cannot be read is an error too.
bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace platform
