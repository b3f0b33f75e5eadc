// Text from files made safe for a terminal: printable ASCII and well-formed UTF-8 stay as they are;
// controls (C0, DEL, C1) and every byte outside well-formed UTF-8 become \xHH.
#include <gtest/gtest.h>

#include <string>

#include "control/trace.h"

namespace {

// Passes a table of byte strings through control::Printable and compares each result with the
// exact text expected. Malformed input is escaped byte by byte, and reading resumes at the next
// byte that can start a character: C3 C3 BC gives \xC3 followed by the intact pair C3 BC.
TEST(Printable, EscapesControlsAndMalformedUtf8AndKeepsTheRest) {
    const struct {
        const char* name;
        // A std::string can hold a zero byte; the C0 row passes its length, 11, because
        // construction from a plain literal would stop at the \0 after "a".
        std::string text;
        // A doubled backslash here is one literal backslash, so "\\x7F" is four visible
        // characters, while "\xC3" is one raw byte.
        std::string shown;
    } cases[] = {
        {"printable ASCII", "demo 1.dem ~!\\", "demo 1.dem ~!\\"},
        {"C0 controls", std::string("a\0b\x01\x1B[2J\x07\n\t", 11), "a\\x00b\\x01\\x1B[2J\\x07\\x0A\\x09"},
        {"DEL", "a\x7F", "a\\x7F"},
        {"two-byte UTF-8", "Z\xC3\xBCrich \xC2\xA0\xC2\xBF", "Z\xC3\xBCrich \xC2\xA0\xC2\xBF"},
        {"three- and four-byte UTF-8",
         "\xE2\x82\xAC \xE0\xA0\x80 \xED\x9F\xBF \xEF\xBF\xBD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
         "\xE2\x82\xAC \xE0\xA0\x80 \xED\x9F\xBF \xEF\xBF\xBD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
        {"C1 controls as UTF-8", "a\xC2\x80-\xC2\x9B[2J\xC2\x9D", "a\\xC2\\x80-\\xC2\\x9B[2J\\xC2\\x9D"},
        {"C1 controls as raw bytes", "\x9B[2J\x85\x9F", "\\x9B[2J\\x85\\x9F"},
        {"lone continuation bytes", "\x80\xBF", "\\x80\\xBF"},
        {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
         "\\xC0\\xAF\\xC1\\xBF\\xE0\\x9F\\xBF\\xF0\\x8F\\xBF\\xBF"},
        {"surrogates", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", "\\xF4\\x90\\x80\\x80\\xF5\\x80"},
        {"bytes never in UTF-8", "\xFE\xFF", "\\xFE\\xFF"},
        {"a sequence cut short", "\xE2\x82", "\\xE2\\x82"},
        {"a sequence cut by ASCII", "\xE2\x82z", "\\xE2\\x82z"},
        {"a sequence cut by another lead", "\xC3\xC3\xBC", "\\xC3\xC3\xBC"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since every row shares one EXPECT_EQ, which lets
        // later rows run after a mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control::Printable(c.text), c.shown);
    }
}

}  // namespace
