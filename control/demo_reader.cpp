/*
 * Turns a demo's text into a Demo: the format line, then header items in any order, then frame
 * lines numbered without a break. Parse cuts up a text in memory and Load streams a file; both
 * feed a LineFeed, which drops comments, splits fields and passes them to its Parser. The Parser
 * moves from format to header to frames and never back. Its steps return an empty string or what
 * is wrong, to which LineFeed adds the source and line number. Lines must come in order, followed
 * by one Finish, which alone writes the caller's demo.
 */
#include "control/demo_reader.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "control/challenge_id.h"
#include "control/text_file_lines.h"

namespace control {

namespace {

// Accepts a number only when it fills the whole field: "12x" stops at the x and fails, as do a
// leading '+' and a value too large for T. After a failure `value` may already be changed, so
// callers give up the parse.
template <typename T>
bool ParseWhole(std::string_view field, T& value) {
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && ec == std::errc() && end == field.data() + field.size();
}

// The header items after the format line; each must be given once.
enum Item { kProgram, kSeed, kDisplay, kInput, kSound, kMode, kItemCount };
// Must keep the order of Item: the index found here picks the case in HeaderLine's switch.
// Optional items and those tied to a format version are handled apart and are not listed.
const char* const kItemNames[kItemCount] = {"program", "seed", "display", "input", "sound", "mode"};

// Checks the order and content of lines already split into fields. It keeps references to the fit
// and the demo, so both must outlive it, and it fills the demo as it goes, which leaves a partial
// one after an error.
class Parser {
public:
    Parser(const CDemoReader::Fit& fit, CDemoReader::Demo& demo) : m_fit(fit), m_demo(demo) {}

    // Reads one line's fields; an empty string or what is wrong.
    std::string Line(const std::vector<std::string_view>& f) {
        if (!m_formatSeen) return FormatLine(f);
        // A digit or sign marks a frame line, since header items start with a letter. Reading
        // f[0][0] relies on LineFeed dropping lines without fields. The cast is needed because
        // isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(f[0][0])) || f[0][0] == '+' || f[0][0] == '-') {
            if (!m_headerDone) {
                // The header has no end mark, so the first frame line closes it and any missing
                // item is reported there.
                if (auto what = EndHeader(); !what.empty()) return what;
            }
            return FrameLine(f);
        }
        if (m_headerDone) return "header line \"" + std::string(f[0]) + "\" after the first frame";
        return HeaderLine(f);
    }

    // At the end of the text: the header must be whole even when no frame follows. Returns the line
    // at fault (0: the last one) with what is wrong.
    std::string Finish(size_t& line) {
        if (!m_formatSeen) return std::string("not a demo: no \"") + DemoHeader::kFormatName + " VERSION\" line";
        if (!m_headerDone) return EndHeader();
        const int64_t frames = static_cast<int64_t>(m_demo.frameTicks.size());
        // The start may be one past the last frame: with 10 frames, 11 passes and 12 is refused.
        // This can only be checked here, once all frames are counted, so the error points back to
        // the line of the "start" item.
        if (m_demo.header.start > frames + 1) {
            line = m_startLine;
            return "start " + std::to_string(m_demo.header.start) + " is after the last frame (" +
                   std::to_string(frames) + ")";
        }
        return {};
    }

    // Set by LineFeed before each call of Line; kept for an error found only at the end.
    size_t m_lineNumber = 0;

private:
    std::string FormatLine(const std::vector<std::string_view>& f) {
        if (f[0] != DemoHeader::kFormatName || f.size() != 2)
            return std::string("not a demo: the first line must be \"") + DemoHeader::kFormatName + " VERSION\"";
        int32_t version = 0;
        if (!ParseWhole(f[1], version)) return "format version \"" + std::string(f[1]) + "\" is not a whole number";
        if (version < DemoHeader::kOldestFormatVersion || version > DemoHeader::kFormatVersion)
            return "demo format version " + std::to_string(version) + "; this program reads versions " +
                   std::to_string(DemoHeader::kOldestFormatVersion) + " to " +
                   std::to_string(DemoHeader::kFormatVersion);
        // Stored before any header item is read, because HeaderLine and EndHeader decide by it
        // which items exist and which are required.
        m_demo.header.formatVersion = version;
        m_formatSeen = true;
        return {};
    }

    std::string HeaderLine(const std::vector<std::string_view>& f) {
        const std::string key(f[0]);
        if (key == "hiscore") return HiScore(f);
        if (key == "mouse-speed") {
            if (m_mouseSpeedSeen) return "header item \"mouse-speed\" given twice";
            m_mouseSpeedSeen = true;
            double& speed = m_demo.header.mouseSpeed;
            // strtod needs a terminated string, hence the copy; a wrong number of fields becomes
            // an empty text, refused below. The range test is written negated so that "nan", which
            // compares false with everything, is refused too.
            const std::string text = f.size() == 2 ? std::string(f[1]) : std::string();
            char* end = nullptr;
            speed = std::strtod(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size() || !(speed >= 0.01 && speed <= 100.0))
                return "expected \"mouse-speed F\", F from 0.01 to 100";
            return {};
        }
        if (key == "start") {
            // Line numbers count from 1, so 0 can stand for "not seen yet".
            if (m_startLine != 0) return "header item \"start\" given twice";
            m_startLine = m_lineNumber;
            int64_t& start = m_demo.header.start;
            if (f.size() != 2 || !ParseWhole(f[1], start) || start < 1)
                return "expected \"start FRAME\", FRAME from 1 on";
            m_demo.header.startGiven = true;
            return {};
        }
        // In a format 1 demo "rules" and "challenge" fall through to the table and end as unknown
        // items.
        if (m_demo.header.formatVersion >= 2 && key == "rules") {
            if (m_rulesSeen) return "header item \"rules\" given twice";
            m_rulesSeen = true;
            if (f.size() != 2 || !ParseWhole(f[1], m_demo.header.rules) || m_demo.header.rules < 1)
                return "expected \"rules N\", N from 1 on";
            return {};
        }
        if (m_demo.header.formatVersion >= 2 && key == "challenge") {
            // No flag is needed: IsChallengeId refuses an empty id, so a non-empty one means the
            // item was seen.
            if (!m_demo.header.challenge.empty()) return "header item \"challenge\" given twice";
            if (f.size() != 2 || !IsChallengeId(f[1]))
                return "expected \"challenge ID\", ID 1 to 64 letters, digits, '-' and '_'";
            m_demo.header.challenge = f[1];
            return {};
        }
        int item = 0;
        while (item < kItemCount && key != kItemNames[item]) ++item;
        if (item == kItemCount) return "unknown header item \"" + key + "\"";
        if (m_seen[item]) return "header item \"" + key + "\" given twice";
        m_seen[item] = true;
        DemoHeader& h = m_demo.header;
        switch (item) {
            case kProgram:
                if (f.size() != 2) return "expected \"program VERSION\"";
                h.program = f[1];
                return {};
            case kSeed:
                if (f.size() != 2 || !ParseWhole(f[1], h.seed)) return "expected \"seed N\", N from 0 to 4294967295";
                return {};
            case kDisplay: return Device(f, h.display);
            case kInput: return Device(f, h.input);
            case kSound: return Device(f, h.sound);
            case kMode:
                if (f.size() != 2 || (f[1] != "window" && f[1] != "fullscreen" && f[1] != "headless"))
                    return "expected \"mode window\", \"mode fullscreen\" or \"mode headless\"";
                h.mode = f[1];
                return {};
        }
        return {};
    }

    // "sound failed 5" gives working = false and code = 5; "sound ok" resets both to their
    // defaults. The code must fit in 32 bits.
    static std::string Device(const std::vector<std::string_view>& f, DemoDevice& device) {
        const std::string form =
            "expected \"" + std::string(f[0]) + " ok\" or \"" + std::string(f[0]) + " failed CODE\"";
        if (f.size() == 2 && f[1] == "ok") {
            device = DemoDevice{};
            return {};
        }
        if (f.size() == 3 && f[1] == "failed" && ParseWhole(f[2], device.code)) {
            device.working = false;
            return {};
        }
        return form;
    }

    std::string HiScore(const std::vector<std::string_view>& f) {
        DemoHiScore entry;
        if (f.size() < 2 || f.size() > 3 || !ParseWhole(f[1], entry.score))
            return "expected \"hiscore SCORE NAME\" (a 32-bit score; no name for an empty one)";
        if (f.size() == 3 && !CDemoReader::DecodeName(f[2], entry.name)) return "bad high-score name";
        // Measured after decoding, so the limit applies to the name itself and not to its spelling
        // in the file.
        if (entry.name.size() > m_fit.nameLength)
            return "high-score name longer than " + std::to_string(m_fit.nameLength) + " characters";
        // Stops at the first entry too many, so the error names that line; too few can only be
        // noticed when the header ends.
        if (m_demo.header.hiScores.size() == m_fit.hiScores)
            return "more than the " + std::to_string(m_fit.hiScores) + " high scores this program keeps";
        m_demo.header.hiScores.push_back(std::move(entry));
        return {};
    }

    // Runs once, at the first frame line or at the end of a demo without frames. The high-score
    // count must match the program's table exactly, not merely fit in it.
    std::string EndHeader() {
        for (int item = 0; item < kItemCount; ++item) {
            if (!m_seen[item]) return "the header lacks \"" + std::string(kItemNames[item]) + "\"";
        }
        if (m_demo.header.formatVersion >= 2 && !m_rulesSeen) return "the header lacks \"rules\"";
        if (m_demo.header.hiScores.size() != m_fit.hiScores)
            return "the header holds " + std::to_string(m_demo.header.hiScores.size()) +
                   " high scores; this program keeps " + std::to_string(m_fit.hiScores);
        m_headerDone = true;
        return {};
    }

    std::string FrameLine(const std::vector<std::string_view>& f) {
        ScriptEvent ev;
        if (auto what = ParseScriptEvent(f, ev); !what.empty()) return what;
        // Only a Time line completes a frame. With 4 ticks stored, each line must say frame 5; its
        // events and gaps leave the count alone, so they have to come before its Time line, after
        // which 6 is expected.
        const int64_t coming = static_cast<int64_t>(m_demo.frameTicks.size()) + 1;
        if (ev.frame != coming)
            return "frame " + std::to_string(ev.frame) + " out of order: the next frame is " + std::to_string(coming);
        if (ev.kind == ScriptEventKind::Time)
            m_demo.frameTicks.push_back(ev.ticks);
        else if (ev.kind == ScriptEventKind::Gap)
            m_demo.gaps.push_back({ev.frame, ev.ticks});
        else
            m_demo.events.push_back(ev);
        return {};
    }

    const CDemoReader::Fit& m_fit;
    CDemoReader::Demo& m_demo;
    bool m_formatSeen = false;
    bool m_headerDone = false;
    bool m_seen[kItemCount] = {};
    size_t m_startLine = 0;
    bool m_mouseSpeedSeen = false;
    bool m_rulesSeen = false;
};

// Hands the parser one line at a time, whether from a text or streamed from a file; the result
// goes to `demo` only when the whole demo parsed.
class LineFeed {
public:
    // The parser refers to m_parsed, which is declared before it and so is built first; keep that
    // order. The source and fit are held by reference and must outlive the feed.
    LineFeed(const std::string& source, const CDemoReader::Fit& fit) : m_source(source), m_parser(fit, m_parsed) {}

    // Line `number` without its '\n'; `whole` says whether it had one.
    bool Line(std::string_view line, size_t number, bool whole, std::string& error) {
        // Measured before the comment is cut off, so a long comment counts as well.
        if (line.size() > CDemoReader::kMaxLine)
            return Fail(number, "line longer than " + std::to_string(CDemoReader::kMaxLine) + " characters", error);
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> fields = SplitScriptFields(line);
        // A cut line could still parse with a wrong value, as "seed 123" cut to "seed 12" would. A
        // last line holding just blanks or a comment loses nothing and passes.
        if (!whole && !fields.empty()) return Fail(number, "the line is cut short (no end of line)", error);
        if (fields.empty()) return true;
        m_parser.m_lineNumber = number;
        if (auto what = m_parser.Line(fields); !what.empty()) return Fail(number, what, error);
        return true;
    }

    // After the last line, numbered `last` (0: none).
    bool Finish(size_t last, CDemoReader::Demo& demo, std::string& error) {
        size_t faultLine = 0;
        if (auto what = m_parser.Finish(faultLine); !what.empty())
            return Fail(faultLine != 0 ? faultLine : last, what, error);
        // Moves the result out, so the feed is finished after this.
        demo = std::move(m_parsed);
        return true;
    }

private:
    bool Fail(size_t number, const std::string& what, std::string& error) const {
        error = m_source + ":" + std::to_string(number) + ": " + what;
        return false;
    }

    const std::string& m_source;
    CDemoReader::Demo m_parsed;
    Parser m_parser;
};

}  // namespace

bool CDemoReader::Parse(std::string_view text, const std::string& source, const Fit& fit, Demo& demo,
                        std::string& error) {
    LineFeed feed(source, fit);
    size_t lineNumber = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        // A text ending in '\n' leaves pos at its size and the loop stops, so no empty extra line
        // is counted.
        const bool whole = end != std::string_view::npos;
        if (!whole) end = text.size();
        if (!feed.Line(text.substr(pos, end - pos), ++lineNumber, whole, error)) return false;
        pos = end + 1;
    }
    return feed.Finish(lineNumber, demo, error);
}

bool CDemoReader::Load(const std::string& path, const Fit& fit, Demo& demo, std::string& error) {
    LineFeed feed(path, fit);
    // Each line is parsed when the next one comes, so that the last (after the last '\n', empty
    // when the file ends with one) is known to lack its end of line.
    std::string held;
    size_t heldNumber = 0;
    auto line = [&](std::string_view text, size_t number) {
        // heldNumber 0 means nothing is held yet. A held line is known to be whole, since another
        // one followed it.
        if (heldNumber != 0 && !feed.Line(held, heldNumber, true, error)) return false;
        held.assign(text);
        heldNumber = number;
        return true;
    };
    if (!ReadTextFileLines(path, "a demo", kMaxBytes, kMaxLine, line, error)) return false;
    // For "a\nb\n" the held line is number 3 and empty, so the last line becomes 2, the number
    // Parse would report.
    size_t last = heldNumber;
    if (held.empty())
        --last;  // nothing after the last '\n'
    else if (!feed.Line(held, heldNumber, false, error))
        return false;
    return feed.Finish(last, demo, error);
}

// A lone "%00" is refused, which leaves one spelling for an empty name: a "hiscore" line with the
// score alone, which never gets here.
bool CDemoReader::DecodeName(std::string_view field, std::string& name) {
    // An empty name has no field at all.
    return field != "%00" && DecodeScriptText(field, name);
}

}  // namespace control
