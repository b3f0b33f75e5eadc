#include "platform/input_script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <charconv>
#include <fstream>
#include <sstream>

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

}  // namespace

bool ParseInputScript(std::string_view text, const std::string& source, std::vector<ScriptEvent>& events,
                      std::string& error) {
    std::vector<ScriptEvent> parsed;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> fields = SplitFields(line);
        if (fields.empty()) continue;
        ScriptEvent ev;
        std::string what;
        if (!ParseInteger(fields[0], ev.frame) || ev.frame < 1)
            what = "frame \"" + std::string(fields[0]) + "\" is not a positive whole number";
        else
            what = ParseEvent(fields, ev);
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
