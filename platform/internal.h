// Shared between the platform layer's own sources; not for the game.
#pragma once

#include <string>
#include <vector>

#include "platform/input_script.h"

namespace platform::detail {

// Replaces the scripted input of the run.
void SetScript(std::vector<ScriptEvent> events);
// Opens (truncating) the trace file; an empty path turns tracing off.
bool OpenTrace(const std::string& path, std::string& error);
void CloseTrace();

}  // namespace platform::detail
