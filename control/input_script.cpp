/*
 * Turns text with one event a line into a list of script events ordered by frame, from a string in
 * memory or from a file. Both entry points feed a ScriptParser line by line, and it gathers the
 * events and notes whether they came in order. The list is handed over only when no line failed,
 * so a failed parse leaves the caller's `events` as it was.
 */
#include "control/input_script.h"

#include <algorithm>

#include "control/text_file_lines.h"

namespace control {

namespace {

// Turns lines into events one at a time, so that a script is never held whole.
class ScriptParser {
public:
    explicit ScriptParser(const std::string& source) : m_source(source) {}

    // Parses line `number` (without its '\n'); false with the error set on a bad one.
    bool Line(std::string_view line, size_t number, std::string& error) {
        // Measured before the comment is cut off, so a long comment counts too.
        if (line.size() > kMaxInputScriptLine)
            return Fail(number, "line longer than " + std::to_string(kMaxInputScriptLine) + " characters", error);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> fields = SplitScriptFields(line);
        if (fields.empty()) return true;
        ScriptEvent ev;
        std::string what = ParseScriptEvent(fields, ev);
        if (what.empty() && (ev.kind == ScriptEventKind::Time || ev.kind == ScriptEventKind::Gap))
            what = "time and gap lines belong in demos (--play)";
        if (!what.empty()) return Fail(number, what, error);
        // Equal frames count as sorted: 3, 3, 5 keeps the flag, 3, 5, 4 clears it for good.
        m_sorted = m_sorted && (m_events.empty() || m_events.back().frame <= ev.frame);
        m_events.push_back(ev);
        return true;
    }

    // Every event sorted by frame, file order kept within a frame.
    std::vector<ScriptEvent> Finish() {
        // The sort must be stable, or a press and its release in one frame could change places.
        if (!m_sorted)
            std::stable_sort(m_events.begin(), m_events.end(),
                             [](const ScriptEvent& x, const ScriptEvent& y) { return x.frame < y.frame; });
        return std::move(m_events);
    }

private:
    bool Fail(size_t number, const std::string& what, std::string& error) const {
        error = m_source + ":" + std::to_string(number) + ": " + what;
        return false;
    }

    // A reference, so the source string must outlive the parser.
    const std::string& m_source;
    bool m_sorted = true;
    std::vector<ScriptEvent> m_events;
};

}  // namespace

bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error) {
    ScriptParser parser(source);
    size_t number = 0;
    size_t pos = 0;
    // With <= the text after the last '\n' is parsed too; for "a\n" that is an empty line, which
    // adds no event.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (!parser.Line(text.substr(pos, end - pos), ++number, error)) return false;
        pos = end + 1;
    }
    events = parser.Finish();
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    ScriptParser parser(path);
    const auto line = [&](std::string_view text, size_t number) { return parser.Line(text, number, error); };
    if (!ReadTextFileLines(path, "an input script", kMaxInputScriptBytes, kMaxInputScriptLine, line, error))
        return false;
    events = parser.Finish();
    return true;
}

}  // namespace control
