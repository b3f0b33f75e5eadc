// The trace file (--trace FILE): one compact JSON object a line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/trace.h"
#include "platform/platform.h"

namespace control {

namespace {

// Builds each trace line from the current frame number and a caller's body, and sends the same
// bytes to a file, to a tap, or to both. The file, the tap, the frame number and the failure flags
// are globals with no locking, so calls from several threads need their own ordering. Write errors
// are not looked at line by line: FlushTrace finds them later and passes them to
// ReportOutputFailure, which sets the flag OutputFailed returns. The two text helpers serve
// different readers, JsonString the trace and Printable the terminal.
TraceTap g_tap = nullptr;
const char* g_programName = "citadelskyguard";

FILE* g_trace = nullptr;
std::string g_tracePath;
// Belongs to the file now open: OpenTrace clears it, so a newly opened file can report once again.
// g_outputFailed is not cleared with it.
bool g_traceReported = false;
bool g_outputFailed = false;
int64_t g_traceFrame = 0;

void CloseAtExit() { CloseTrace(); }

}  // namespace

bool OpenTrace(const std::string& path, std::string& error) {
    CloseTrace();
    if (path.empty()) return true;
    g_trace = std::fopen(path.c_str(), "w");
    g_tracePath = path;
    g_traceReported = false;
    if (g_trace == nullptr) {
        error = "--trace: cannot write \"" + path + "\"";
        return false;
    }
    // The exit handler is registered once however often a trace is opened; it closes whichever
    // file is open at exit.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(CloseAtExit);
    }
    return true;
}

void CloseTrace() {
    if (g_trace != nullptr) {
        std::fclose(g_trace);
        g_trace = nullptr;
    }
}

int64_t TraceFrame() { return g_traceFrame; }
void SetTraceFrame(int64_t frame) { g_traceFrame = frame; }

// The body goes out unchanged, so text inside it must already be quoted, as JsonString does.
void TraceLine(const std::string& body) {
    if (g_trace == nullptr && g_tap == nullptr) return;
    // The longest prefix is 26 characters (5 before the number, up to 20 for a 64-bit number with
    // its sign, 1 comma), so it is never cut and frameSize is its true length.
    char frame[32];
    const int frameSize = std::snprintf(frame, sizeof frame, "{\"f\":%lld,", static_cast<long long>(g_traceFrame));
    if (g_trace != nullptr) {
        std::fwrite(frame, 1, static_cast<size_t>(frameSize), g_trace);
        std::fwrite(body.data(), 1, body.size(), g_trace);
        std::fwrite("}\n", 1, 2, g_trace);
    }
    if (g_tap != nullptr) {
        g_tap(frame, static_cast<size_t>(frameSize));
        g_tap(body.data(), body.size());
        g_tap("}\n", 2);
    }
}

void SetTraceTap(TraceTap tap) { g_tap = tap; }

void SetProgramName(const char* name) { g_programName = name; }
const char* ProgramName() { return g_programName; }

void FlushTrace() {
    if (g_trace == nullptr) return;
    // A failed line leaves the stream's error set; a full buffer that cannot go out fails here.
    errno = 0;
    const bool failed = std::fflush(g_trace) != 0 || std::ferror(g_trace) != 0;
    if (failed && !g_traceReported) {
        g_traceReported = true;
        // Copied before the message is built, since building it may change errno. It is 0 when
        // only an earlier write failed and this flush succeeded; the reason in brackets is then
        // left out.
        const int code = errno;
        ReportOutputFailure("--trace: cannot write \"" + g_tracePath + "\"" +
                            (code != 0 ? std::string(" (") + std::strerror(code) + ")" : std::string()) +
                            "; the trace is incomplete");
    }
}

void ReportOutputFailure(const std::string& what) {
    const std::string shown = Printable(what);
    g_outputFailed = true;
    std::fprintf(stderr, "%s: %s\n", g_programName, shown.c_str());
    std::fflush(stderr);
}

bool OutputFailed() { return g_outputFailed; }

std::string JsonString(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass the control test below;
    // they are copied as they are.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (shortest form, no surrogate, at most
// U+10FFFF), or 0.
size_t Utf8Length(const std::string& text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first character that needs three bytes; a lower second byte
        // would be an overlong form. ED 9F BF is U+D7FF, the last before the surrogates.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

}  // namespace

std::string Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
            continue;
        }
        const size_t length = byte < 0x80 ? 0 : Utf8Length(text, i);
        // A C1 control (U+0080 to U+009F) is escaped as its two bytes.
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // A malformed sequence gives up only its first byte, and the scan resumes at the next: E2
        // 82 41 becomes \xE2\x82A. The C1 control C2 85 is consumed whole, as \xC2\x85.
        if (length == 0 || c1) {
            for (size_t k = 0; k < std::max<size_t>(length, 1); ++k)
                AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
            i += std::max<size_t>(length, 1);
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace control
