/*
 * Turns the lines of an input script into events and back, with one table, kGrammar, steering both
 * directions. A line is cut into fields by SplitScriptFields; ParseScriptEvent matches the fields
 * against the table's rows and lets ParseArgs fill in the values. FormatScriptEvent finds the row
 * by the event's kind and writes the same words again. Parsing reports through the returned
 * string: empty means success, anything else is the message. The fields are views into the
 * caller's line, so its text must stay alive until the event is parsed.
 */
#include "control/script_event.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>

namespace control {

using platform::FindKeyByName;
using platform::FindPadAxis;
using platform::FindPadButton;
using platform::IsTrigger;
using platform::kPadAxisMax;
using platform::kPadAxisMin;
using platform::PadAxis;
using platform::PadAxisName;
using platform::PadButton;
using platform::PadButtonName;

namespace {

// The shape of what follows the words of an event. A new shape has to be taught to ArgCount,
// HasPadNumber, ParseArgs and FormatScriptEvent alike, since they must agree on the same line.
enum class Args : uint8_t { None, Key, Button, Delta, Milliseconds, PadAxis, PadButton, Pad, PadName };

// One row per kind. Group and verb are written in lower case because Is folds only the script's
// side of the comparison.
struct Grammar {
    ScriptEventKind kind;
    const char* group;  // first word: several kinds may share it ("key", "mouse", ...)
    const char* verb;   // second word, or nullptr
    Args args;
    const char* form;  // shown when a line of this kind is malformed
};

// Every kind of event, in the order the group's alternatives are named in messages.
const Grammar kGrammar[] = {
    {ScriptEventKind::KeyDown, "key", "down", Args::Key, "key down NAME"},
    {ScriptEventKind::KeyUp, "key", "up", Args::Key, "key up NAME"},
    {ScriptEventKind::MouseMove, "mouse", "move", Args::Delta, "mouse move DX DY"},
    {ScriptEventKind::MouseDown, "mouse", "down", Args::Button, "mouse down BUTTON"},
    {ScriptEventKind::MouseUp, "mouse", "up", Args::Button, "mouse up BUTTON"},
    {ScriptEventKind::FocusLost, "focus", "lost", Args::None, "focus lost"},
    {ScriptEventKind::FocusGained, "focus", "gained", Args::None, "focus gained"},
    {ScriptEventKind::Close, "close", nullptr, Args::None, "close"},
    {ScriptEventKind::Time, "time", nullptr, Args::Milliseconds, "time MS"},
    {ScriptEventKind::Gap, "gap", nullptr, Args::Milliseconds, "gap MS"},
    {ScriptEventKind::PadAxis, "pad", "axis", Args::PadAxis, "pad axis NAME VALUE [PAD]"},
    {ScriptEventKind::PadDown, "pad", "down", Args::PadButton, "pad down NAME [PAD]"},
    {ScriptEventKind::PadUp, "pad", "up", Args::PadButton, "pad up NAME [PAD]"},
    {ScriptEventKind::PadRemoved, "pad", "removed", Args::Pad, "pad removed [PAD]"},
    {ScriptEventKind::PadAdded, "pad", "added", Args::PadName, "pad added NAME [PAD]"},
};

// Controllers a line may name: 0 to this.
constexpr int32_t kMaxPad = 15;

// How many fields must follow the words. The optional controller number is not counted, so Pad,
// which has nothing else, gives 0. A shape not listed here counts as one argument.
constexpr size_t ArgCount(Args args) {
    switch (args) {
        case Args::None:
        case Args::Pad: return 0;
        case Args::Delta:
        case Args::PadAxis: return 2;
        default: return 1;
    }
}

bool Is(std::string_view field, std::string_view keyword) {
    // The sizes are compared first because std::equal reads as many characters of keyword as field
    // has. The cast keeps bytes above 0x7F from reaching tolower as negative values, which is
    // undefined.
    return field.size() == keyword.size() &&
           std::equal(field.begin(), field.end(), keyword.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

template <typename T>
bool ParseInteger(std::string_view field, T& value) {
    // from_chars takes a minus sign but no plus, so a leading plus is dropped here.
    if (!field.empty() && field[0] == '+') field.remove_prefix(1);
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field has to be used up: "12x" stops at the x and is refused. A number too large
    // for T fails through ec instead of wrapping.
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

// Pad lines may name their controller after the other arguments.
constexpr bool HasPadNumber(Args args) {
    // Shared by the parser, to allow one field more, and the formatter, to write it.
    return args == Args::PadAxis || args == Args::PadButton || args == Args::Pad || args == Args::PadName;
}

// "expected "a" or "b"" over every form of the group.
std::string Expected(std::string_view group) {
    std::string forms;
    for (const Grammar& g : kGrammar) {
        if (g.group != group) continue;
        // The first form opens the quote and each later one closes the form before it. For "key"
        // this gives: expected "key down NAME" or "key up NAME".
        forms += forms.empty() ? "expected \"" : "\" or \"";
        forms += g.form;
    }
    return forms + "\"";
}

// Reads the arguments after the words into ev. The caller has already checked their number against
// ArgCount, so args[0] and args[1] are used without a test; for None and Pad, args may point just
// past the last field and is not read.
std::string ParseArgs(const Grammar& g, const std::string_view* args, ScriptEvent& ev) {
    switch (g.args) {
        case Args::None:
        case Args::Pad: return {};
        case Args::Key:
            // The event keeps a pointer to the key, whose name FormatScriptEvent reads later, so
            // the key has to outlive the event.
            ev.key = FindKeyByName(args[0]);
            return ev.key != nullptr ? std::string() : "unknown key \"" + std::string(args[0]) + "\"";
        case Args::Button:
            return ParseButton(args[0], ev.a) ? std::string() : "mouse button must be 0, left, 1 or right";
        case Args::Delta:
            return ParseInteger(args[0], ev.a) && ParseInteger(args[1], ev.b)
                       ? std::string()
                       : "mouse move needs two 32-bit whole numbers";
        case Args::Milliseconds:
            return ParseMilliseconds(args[0], ev.ticks)
                       ? std::string()
                       : std::string(g.group) + " needs milliseconds from 0 to 1000000000 with at most 6 decimals";
        case Args::PadAxis: {
            PadAxis axis{};
            if (!FindPadAxis(args[0], axis)) return "unknown pad axis \"" + std::string(args[0]) + "\"";
            ev.a = static_cast<int32_t>(axis);
            // Triggers have no negative half: their range starts at 0, that of the other axes at
            // kPadAxisMin.
            const int32_t low = IsTrigger(axis) ? 0 : kPadAxisMin;
            if (!ParseInteger(args[1], ev.b) || ev.b < low || ev.b > kPadAxisMax)
                return std::string("pad axis ") + PadAxisName(axis) + " takes a whole number from " +
                       std::to_string(low) + " to " + std::to_string(kPadAxisMax);
            return {};
        }
        case Args::PadName:
            return DecodeScriptText(args[0], ev.name) ? std::string() : "bad controller name (%XX escapes)";
        case Args::PadButton: {
            PadButton button{};
            if (!FindPadButton(args[0], button)) return "unknown pad button \"" + std::string(args[0]) + "\"";
            ev.a = static_cast<int32_t>(button);
            return {};
        }
    }
    return {};
}

}  // namespace

std::vector<std::string_view> SplitScriptFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // White space at the end of the line leaves i equal to start, so no empty field is added.
        // A blank line gives no fields at all.
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Parses the frame number, the words and the arguments in that order, and returns the first
// complaint. On an error ev may already be partly filled, so it is of use only when the result is
// empty. Fields that the kind has no use for keep what they held.
std::string ParseScriptEvent(const std::vector<std::string_view>& f, ScriptEvent& ev) {
    if (f.empty() || !ParseInteger(f[0], ev.frame) || ev.frame < 1)
        return "frame \"" + std::string(f.empty() ? "" : f[0]) + "\" is not a positive whole number";
    if (f.size() < 2) return "missing event after the frame number";
    // Remembers that the first word was known, so that a wrong verb is answered with the forms of
    // its group rather than "unknown event".
    const char* group = nullptr;
    for (const Grammar& g : kGrammar) {
        if (!Is(f[1], g.group)) continue;
        group = g.group;
        // Counts the frame number too: "12 key down NAME" has three words before its argument, "12
        // close" has two.
        const size_t words = g.verb != nullptr ? 3 : 2;
        if (g.verb != nullptr && (f.size() < 3 || !Is(f[2], g.verb))) continue;
        ev.kind = g.kind;
        const size_t args = words + ArgCount(g.args);
        // One field beyond the required ones is taken as the controller. "5 pad axis NAME 100 2"
        // has six fields where args is 5, so f[5], the "2", is the pad.
        const bool named = HasPadNumber(g.args) && f.size() == args + 1;
        if (f.size() != args && !named)
            return g.args == Args::Key ? Expected(g.group) : std::string("expected \"") + g.form + "\"";
        // Controller 0 is meant when the line names none; the formatter relies on this by leaving
        // out a 0.
        ev.pad = 0;
        if (named && (!ParseInteger(f[args], ev.pad) || ev.pad < 0 || ev.pad > kMaxPad))
            return "pad number must be from 0 to " + std::to_string(kMaxPad);
        return ParseArgs(g, f.data() + words, ev);
    }
    if (group != nullptr) return Expected(group);
    return "unknown event \"" + std::string(f[1]) + "\"";
}

// Writes the line that ParseScriptEvent reads back. The kind must have a row in kGrammar, as the
// search result is used without a test.
std::string FormatScriptEvent(const ScriptEvent& ev) {
    const Grammar* g =
        std::find_if(std::begin(kGrammar), std::end(kGrammar), [&](const Grammar& row) { return row.kind == ev.kind; });
    std::string line = std::to_string(ev.frame) + ' ' + g->group;
    if (g->verb != nullptr) line += std::string(" ") + g->verb;
    switch (g->args) {
        case Args::None:
        case Args::Pad: break;
        case Args::Key: line += std::string(" ") + (ev.key != nullptr ? ev.key->name : "?"); break;
        case Args::Button: line += ev.a == 0 ? " left" : " right"; break;
        case Args::Delta: line += ' ' + std::to_string(ev.a) + ' ' + std::to_string(ev.b); break;
        case Args::PadAxis:
            line += std::string(" ") + PadAxisName(static_cast<PadAxis>(ev.a)) + ' ' + std::to_string(ev.b);
            break;
        case Args::PadButton: line += std::string(" ") + PadButtonName(static_cast<PadButton>(ev.a)); break;
        case Args::PadName: line += ' ' + EncodeScriptText(ev.name); break;
        case Args::Milliseconds: {
            char text[40];
            // A tick is a millionth of a millisecond, so the remainder is padded to six digits:
            // 16500000 ticks become "16.500000". Without the padding, 16000005 would read as 16.5.
            std::snprintf(text, sizeof text, " %" PRId64 ".%06" PRId64, ev.ticks / 1000000, ev.ticks % 1000000);
            line += text;
            break;
        }
    }
    if (HasPadNumber(g->args) && ev.pad != 0) line += ' ' + std::to_string(ev.pad);
    return line;
}

// Makes any text a single field without white space: "A b" becomes "A%20b". Bytes outside
// printable ASCII are escaped one by one, so a UTF-8 character takes several escapes.
std::string EncodeScriptText(std::string_view text) {
    // An empty name would leave no field for SplitScriptFields to find, so it gets a mark of its
    // own.
    if (text.empty()) return "%00";
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '%' && c != '#') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Undoes EncodeScriptText, taking hex digits in either case. Text is assigned only at the end, so
// a refused field leaves it as it was.
bool DecodeScriptText(std::string_view field, std::string& text) {
    if (field == "%00") {
        text.clear();
        return true;
    }
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '%') {
            // Both digits must be inside the field: "%4" is refused, while "%41" just fits and
            // gives 'A'.
            if (i + 2 >= field.size()) return false;
            const int hi = hex(field[i + 1]);
            const int lo = hex(field[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A zero byte is refused within a longer text, which keeps "%00" for the empty one.
        if (c == '\0') return false;
        out += c;
    }
    text = std::move(out);
    return true;
}

bool ParseMilliseconds(std::string_view text, int64_t& ticks) {
    const size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Ten digits are enough for the upper limit of 1000000000 and cannot overflow ms, which is why
    // the from_chars result below needs no check. ".5" is refused for its missing whole part.
    if (whole.empty() || whole.size() > 10 || fraction.size() > 6) return false;
    if (point != std::string_view::npos && fraction.empty()) return false;
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction)) return false;
    int64_t ms = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), ms);
    int64_t ns = 0;
    // Missing decimals count as zeros: for "16.5" the 5 is followed by five zeros, giving 500000,
    // and ticks becomes 16500000.
    for (size_t i = 0; i < 6; ++i) ns = ns * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // The limit itself is allowed, but not a fraction above it.
    if (ms > 1000000000 || (ms == 1000000000 && ns != 0)) return false;
    ticks = ms * 1000000 + ns;
    return true;
}

}  // namespace control
