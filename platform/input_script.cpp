/*
 * Turns script text into a list of events ordered by frame. The loader reads the whole file into
 * memory and hands it to the parser, which cuts it into lines, drops what follows a '#' and passes
 * the fields on to be read as one event. Both report through the same error string, and the
 * caller's list is replaced only once every line has parsed, so a failure leaves it as it was.
 */
#include "platform/input_script.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error) {
    std::vector<ScriptEvent> parsed;
    size_t lineNumber = 0;
    size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop: "a\nb" is read from 0, then from 2,
    // and stops at 4.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> fields = SplitScriptFields(line);
        if (fields.empty()) continue;
        ScriptEvent ev;
        std::string what = ParseScriptEvent(fields, ev);
        if (what.empty() && ev.kind == ScriptEventKind::Time) what = "time lines belong in demos (--play)";
        if (!what.empty()) {
            error = source + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        }
        parsed.push_back(ev);
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ScriptEvent& x, const ScriptEvent& y) { return x.frame < y.frame; });
    events = std::move(parsed);
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    std::error_code ec;
    std::ifstream file(path, std::ios::binary);
    // Some systems let a stream open a directory, so that case is tested apart from a failed open.
    if (std::filesystem::is_directory(path, ec) || !file) {
        error = path + ": cannot read the input file";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot read the input file";
        return false;
    }
    return ParseInputScript(text.str(), path, events, error);
}

}  // namespace platform
