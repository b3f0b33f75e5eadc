// Input events as scripts (--input) and demos (--record, --play) write them: "FRAME WHAT ...". The
// grammar of every kind is one row of a table in script_event.cpp, read by the parser and the writer
// alike: a new kind of event is a new enum value (platform/input_event.h), a new row and its delivery
// in the message pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_event.h"

namespace control {

// The record scripts and demos hold: the layer's input event (platform/input_event.h).
using ScriptEventKind = platform::InputEventKind;
using ScriptEvent = platform::InputEvent;

// Splits a line at white space (comments already cut off).
std::vector<std::string_view> SplitScriptFields(std::string_view line);

// Parses the fields of one line, the frame number first. Returns an empty string, or what is wrong
// (the caller adds file and line). `time` lines parse like the others; whether they are allowed is
// the caller's matter.
std::string ParseScriptEvent(const std::vector<std::string_view>& fields, ScriptEvent& event);

// The line of an event, without its newline, as ParseScriptEvent reads it back: e.g.
// "12 mouse move -3 1", "12 key down RETURN", "12 time 16.666667", "12 pad axis leftx -32768",
// "12 pad down a", "12 pad up start 1" (controller 1; controller 0 is not written), "12 pad removed",
// "12 pad added Xbox%20Controller 1".
std::string FormatScriptEvent(const ScriptEvent& event);

// A text (a controller's name) as one field: printable characters as they are, anything else (and
// '%', '#') as %XX; the empty text as "%00".
std::string EncodeScriptText(std::string_view text);
// The text such a field stands for; false for a bad %XX or a 0 byte within a text.
bool DecodeScriptText(std::string_view field, std::string& text);

// Nanoseconds from a decimal number of milliseconds with at most 6 decimals ("16", "16.7",
// "16.666667"), from 0 to 10^9 ms; false for anything else.
bool ParseMilliseconds(std::string_view text, int64_t& ticks);

}  // namespace control
