// The trace file (--trace FILE): one compact JSON object a line, and the outputs that could not be
// written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace control {

// The frame a trace event belongs to: during the message pass before frame k+1 it is k+1; during
// frame k's render and update it is k; after the loop it is the last frame's number (the frame
// steps set it, control/frame_steps.h).
int64_t TraceFrame();
void SetTraceFrame(int64_t frame);

// Appends one line {"f":N,<body>} to the trace file, if one was asked for; `body` is the rest of a
// compact JSON object without braces, e.g. "\"ev\":\"sound\",\"name\":\"Launch\"".
void TraceLine(const std::string& body);
// Receives every byte the trace writes, file or not (a verifier's digest); nullptr for none. With a
// tap the trace's lines are made even without --trace.
using TraceTap = void (*)(const char* data, size_t size);
void SetTraceTap(TraceTap tap);
// The program's name that starts the lines the layer writes on stderr ("citadelskyguard" unless set).
void SetProgramName(const char* name);
const char* ProgramName();
// Writes out what the trace holds so far (the file is also flushed and closed at exit). A trace line
// that could not be written, now or before, is reported once through ReportOutputFailure.
void FlushTrace();
// Quotes a string for JSON.
std::string JsonString(const std::string& text);
// Text from a file, a name or a script made safe for a terminal: well-formed UTF-8 stays as it is
// but for its controls; C0 controls, DEL, the C1 controls U+0080 to U+009F (each of their two bytes)
// and every byte that is not part of well-formed UTF-8 become \xHH.
std::string Printable(const std::string& text);

// Reports an output the user asked for (the trace, a --shot picture, a recording) that could not be
// written: prints "citadelskyguard: <what>" (the program's name) on stderr, and the run then ends with exit code 1.
void ReportOutputFailure(const std::string& what);
// Whether ReportOutputFailure was called in this run.
bool OutputFailed();

// Opens (truncating) the trace file; an empty path turns tracing off.
bool OpenTrace(const std::string& path, std::string& error);
void CloseTrace();

}  // namespace control
