#include "platform/input_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool Is(std::string_view field, std::string_view keyword) {
    return field.size() == keyword.size() &&
           std::equal(field.begin(), field.end(), keyword.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

template <typename T>
bool ParseInteger(std::string_view field, T& value) {
    if (!field.empty() && field[0] == '+') field.remove_prefix(1);
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size() && !field.empty();
}

bool ParseButton(std::string_view field, int32_t& button) {
    if (field == "0" || Is(field, "left")) {
        button = 0;
        return true;
    }
    if (field == "1" || Is(field, "right")) {
        button = 1;
        return true;
    }
    return false;
}

// Parses the fields after the frame number; returns an empty string or what is wrong.
std::string ParseEvent(const std::vector<std::string_view>& f, ScriptEvent& ev) {
    const size_t n = f.size();
    if (n < 2) return "missing event after the frame number";
    std::string_view what = f[1];
    auto expect = [&](size_t count, const char* form) -> std::string {
        return n == count ? std::string() : std::string("expected \"") + form + "\"";
    };
    if (Is(what, "key")) {
        if (n < 3 || !(Is(f[2], "down") || Is(f[2], "up")))
            return "expected \"key down NAME\" or \"key up NAME\"";
        ev.kind = Is(f[2], "down") ? ScriptEventKind::KeyDown : ScriptEventKind::KeyUp;
        if (n != 4) return "expected \"key down NAME\" or \"key up NAME\"";
        ev.key = FindKeyByName(f[3]);
        if (ev.key == nullptr) return "unknown key \"" + std::string(f[3]) + "\"";
        return {};
    }
    if (Is(what, "mouse")) {
        if (n >= 3 && Is(f[2], "move")) {
            ev.kind = ScriptEventKind::MouseMove;
            if (auto e = expect(5, "mouse move DX DY"); !e.empty()) return e;
            if (!ParseInteger(f[3], ev.a) || !ParseInteger(f[4], ev.b))
                return "mouse move needs two 32-bit whole numbers";
            return {};
        }
        if (n >= 3 && (Is(f[2], "down") || Is(f[2], "up"))) {
            ev.kind = Is(f[2], "down") ? ScriptEventKind::MouseDown : ScriptEventKind::MouseUp;
            if (auto e = expect(4, "mouse down|up BUTTON"); !e.empty()) return e;
            if (!ParseButton(f[3], ev.a)) return "mouse button must be 0, left, 1 or right";
            return {};
        }
        return "expected \"mouse move\", \"mouse down\" or \"mouse up\"";
    }
    if (Is(what, "focus")) {
        if (n != 3 || !(Is(f[2], "lost") || Is(f[2], "gained")))
            return "expected \"focus lost\" or \"focus gained\"";
        ev.kind = Is(f[2], "lost") ? ScriptEventKind::FocusLost : ScriptEventKind::FocusGained;
        return {};
    }
    if (Is(what, "close")) {
        ev.kind = ScriptEventKind::Close;
        return expect(2, "close");
    }
    return "unknown event \"" + std::string(what) + "\"";
}

// Turns lines into events one at a time, so that a script is never held whole.
class ScriptParser {
public:
    explicit ScriptParser(const std::string& source) : m_source(source) {}

    // Parses the next line (without its '\n'); false with the error set on a bad one.
    bool Line(std::string_view line, std::string& error) {
        ++m_lineNumber;
        if (line.size() > kMaxInputScriptLine) return Fail("line longer than " + std::to_string(kMaxInputScriptLine) +
                                                           " characters", error);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> fields = SplitFields(line);
        if (fields.empty()) return true;
        ScriptEvent ev;
        std::string what;
        if (!ParseInteger(fields[0], ev.frame) || ev.frame < 1)
            what = "frame \"" + std::string(fields[0]) + "\" is not a positive whole number";
        else
            what = ParseEvent(fields, ev);
        if (!what.empty()) return Fail(what, error);
        m_sorted = m_sorted && (m_events.empty() || m_events.back().frame <= ev.frame);
        m_events.push_back(ev);
        return true;
    }

    // Every event sorted by frame, file order kept within a frame.
    std::vector<ScriptEvent> Finish() {
        if (!m_sorted)
            std::stable_sort(m_events.begin(), m_events.end(),
                             [](const ScriptEvent& x, const ScriptEvent& y) { return x.frame < y.frame; });
        return std::move(m_events);
    }

private:
    bool Fail(const std::string& what, std::string& error) const {
        error = m_source + ":" + std::to_string(m_lineNumber) + ": " + what;
        return false;
    }

    const std::string& m_source;
    size_t m_lineNumber = 0;
    bool m_sorted = true;
    std::vector<ScriptEvent> m_events;
};

}  // namespace

bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error) {
    ScriptParser parser(source);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (!parser.Line(text.substr(pos, end - pos), error)) return false;
        pos = end + 1;
    }
    events = parser.Finish();
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
    // Opened without waiting, so that a FIFO or a device is refused rather than read from.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot read the input file (" + std::strerror(errno) + ")";
        return false;
    }
    std::FILE* file = nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file; an input script must be one";
        return false;
    }
    const std::string tooLarge =
        path + ": larger than " + std::to_string(kMaxInputScriptBytes >> 20) + " MiB, the limit for an input script";
    if (static_cast<uint64_t>(info.st_size) > kMaxInputScriptBytes) {
        ::close(fd);
        error = tooLarge;
        return false;
    }
    if ((file = ::fdopen(fd, "rb")) == nullptr) {
        ::close(fd);
        error = path + ": cannot read the input file";
        return false;
    }

    // Read in blocks; only the line being read is kept beside the events.
    ScriptParser parser(path);
    std::string line;
    char block[64 * 1024];
    uint64_t total = 0;
    bool ok = true;
    for (size_t got; ok && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        total += got;
        if (total > kMaxInputScriptBytes) {  // grown since it was opened
            error = tooLarge;
            ok = false;
            break;
        }
        std::string_view rest(block, got);
        for (size_t end; ok && (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            if (line.empty()) {
                ok = parser.Line(rest.substr(0, end), error);
            } else {
                line.append(rest.substr(0, end));
                ok = parser.Line(line, error);
                line.clear();
            }
        }
        // The start of a line that goes on in the next block; one already too long is refused.
        line.append(rest);
        if (ok && line.size() > kMaxInputScriptLine) ok = parser.Line(line, error);
    }
    if (ok && std::ferror(file)) {
        error = path + ": cannot read the input file";
        ok = false;
    }
    std::fclose(file);
    if (!ok || !parser.Line(line, error)) return false;
    events = parser.Finish();
    return true;
}

}  // namespace platform
