// Reads a text file line by line, in blocks, never holding it whole: for --input scripts and demos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace control {

// Opens path (`kind` names what it is for the messages, e.g. "an input script") without waiting (a FIFO or a device is refused, never read from), checks that it is a
// regular file of at most maxBytes, then hands each line to `line` in order, with its number from 1
// and without its '\n' (the last line may lack one; an empty file gives one empty line). Stops when
// `line` returns false (it has set `error` itself). Any other failure returns false with
// "<path>: <what is wrong>" in `error`, e.g. "s.txt: larger than 16 MiB, the limit for an input script" (or "<path>:<line>: line longer than ..." for a line of more
// than maxLine characters).
bool ReadTextFileLines(const std::string& path, std::string_view kind, uint64_t maxBytes, size_t maxLine,
                       const std::function<bool(std::string_view line, size_t number)>& line, std::string& error);

}  // namespace control
