/*
 * Checks the input script parser on strings and the loader on files, and that the two agree. Good
 * scripts are compared event by event; bad ones must give a message that starts with the file and,
 * for a faulty line, its number. The file tests share a fixture that owns one path per process.
 * Files that could block or never end are tried in a child process with a time limit, which
 * reports back through a pipe and its exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/input_script.h"

namespace {

using control::ScriptEvent;
using control::ScriptEventKind;

// Events are sorted by frame, and those of one frame keep their order in the file: "3 KEY Down up"
// comes first in the text but is seventh in the result. Words are read in any letter case, blank
// lines are skipped, buttons may be names or numbers (left 0, right 1), and the last line needs no
// line end.
TEST(InputScript, ParsesEventsSortedByFrameInFileOrder) {
    const std::string text =
        "# a comment line\n"
        "3 KEY Down up   # trailing comment\n"
        "\n"
        "1 mouse move -2147483648 2147483647\n"
        "3 mouse down left\n"
        "\t2 Mouse Up 1\n"
        "1 focus lost\n"
        "3 key up Z\n"
        "2 FOCUS GAINED\n"
        "1 mouse down RIGHT\n"
        "4 close\n"
        "2 key down 7";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(control::ParseInputScript(text, "in.txt", events, error)) << error;
    struct Expected {
        int64_t frame;
        ScriptEventKind kind;
        const char* key;
        int32_t a, b;
    };
    const Expected expected[] = {
        {1, ScriptEventKind::MouseMove, nullptr, INT32_MIN, INT32_MAX},
        {1, ScriptEventKind::FocusLost, nullptr, 0, 0},
        {1, ScriptEventKind::MouseDown, nullptr, 1, 0},
        {2, ScriptEventKind::MouseUp, nullptr, 1, 0},
        {2, ScriptEventKind::FocusGained, nullptr, 0, 0},
        {2, ScriptEventKind::KeyDown, "7", 0, 0},
        {3, ScriptEventKind::KeyDown, "UP", 0, 0},
        {3, ScriptEventKind::MouseDown, nullptr, 0, 0},
        {3, ScriptEventKind::KeyUp, "Z", 0, 0},
        {4, ScriptEventKind::Close, nullptr, 0, 0},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].frame, expected[i].frame);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        // Key events are compared by the name in the key table, which is in capitals whatever the
        // script used.
        if (expected[i].key != nullptr) {
            ASSERT_NE(events[i].key, nullptr);
            EXPECT_STREQ(events[i].key->name, expected[i].key);
        } else {
            EXPECT_EQ(events[i].a, expected[i].a);
            EXPECT_EQ(events[i].b, expected[i].b);
        }
    }
}

// Names are found in any letter case. Scan codes don't follow the alphabet (A is 0x1E, Q is 0x10),
// whereas the virtual-key code of a letter or digit is its character.
TEST(InputScript, KeyNamesGiveTheirScanCodes) {
    const struct {
        const char* name;
        uint8_t scanCode;
        WPARAM vk;
    } cases[] = {
        {"up", 0xC8, VK_UP},
        {"DOWN", 0xD0, VK_DOWN},
        {"left", 0xCB, VK_LEFT},
        {"Right", 0xCD, VK_RIGHT},
        {"return", 0x1C, VK_RETURN},
        {"escape", 0x01, VK_ESCAPE},
        {"space", 0x39, VK_SPACE},
        {"pause", 0xC5, VK_PAUSE},
        {"a", 0x1E, 'A'},
        {"Q", 0x10, 'Q'},
        {"m", 0x32, 'M'},
        {"1", 0x02, '1'},
        {"0", 0x0B, '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::KeyInfo* key = platform::FindKeyByName(c.name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->scanCode, c.scanCode);
        EXPECT_EQ(key->vk, c.vk);
    }
}

TEST(InputScript, BadLinesNameFileLineAndFault) {
    // Several cases sit just beyond a limit: 2147483648 is one more than a 32-bit integer holds,
    // 32768 one more than an axis takes, and pad 16 one more than the highest pad number. Time
    // lines are kept for demos and refused here.
    const struct {
        const char* line;
        const char* fault;  // part of the message
    } cases[] = {
        {"0 close", "positive"},
        {"-3 close", "positive"},
        {"x close", "positive"},
        {"2", "missing event"},
        {"2 jump", "unknown event"},
        {"2 key down F1", "unknown key"},
        {"2 key press A", "key down"},
        {"2 key down", "key down"},
        {"2 key down A B", "key down"},
        {"2 mouse move 1", "mouse move"},
        {"2 mouse move 1 2147483648", "32-bit"},
        {"2 mouse move 1 y", "32-bit"},
        {"2 mouse down 2", "button"},
        {"2 mouse down middle", "button"},
        {"2 mouse click 0", "mouse"},
        {"2 focus away", "focus"},
        {"2 close now", "close"},
        {"2 time 16", "demos"},
        {"2 pad axis leftz 5", "unknown pad axis"},
        {"2 pad axis lefttrigger -1", "0 to 32767"},
        {"2 pad axis leftx 32768", "-32768 to 32767"},
        {"2 pad axis leftx", "pad axis NAME VALUE"},
        {"2 pad down q", "unknown pad button"},
        {"2 pad down a 16", "pad number"},
        {"2 pad up a b", "pad number"},
        {"2 pad press a", "pad axis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = "1 close\n# fine\n\n" + std::string(c.line) + "\n5 close\n";
        // One element put in beforehand shows whether a failed parse touches the list.
        std::vector<ScriptEvent> events(1);
        std::string error;
        EXPECT_FALSE(control::ParseInputScript(text, "moves.txt", events, error));
        EXPECT_EQ(error.rfind("moves.txt:4: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        EXPECT_EQ(events.size(), 1u) << "left untouched";
    }
}

// The control's number goes into a and an axis value into b. The pad number is optional and 0 by
// default, and is left out again when written: "lefty +7 0" comes back as "lefty 7".
TEST(InputScript, PadLinesUseTheControllerInterfacesNamesAndReadBack) {
    const struct {
        const char* line;
        ScriptEventKind kind;
        int32_t control, value, pad;
        const char* written;
    } cases[] = {
        {"3 PAD AXIS LeftX -32768", ScriptEventKind::PadAxis, 0, -32768, 0, "3 pad axis leftx -32768"},
        {"3 pad axis righttrigger 32767 2", ScriptEventKind::PadAxis, 5, 32767, 2, "3 pad axis righttrigger 32767 2"},
        {"3 pad axis lefty +7 0", ScriptEventKind::PadAxis, 1, 7, 0, "3 pad axis lefty 7"},
        {"3 pad down a", ScriptEventKind::PadDown, 0, 0, 0, "3 pad down a"},
        {"3 pad down dpup 15", ScriptEventKind::PadDown, 11, 0, 15, "3 pad down dpup 15"},
        {"3 pad up start", ScriptEventKind::PadUp, 6, 0, 0, "3 pad up start"},
        {"3 pad up leftshoulder", ScriptEventKind::PadUp, 9, 0, 0, "3 pad up leftshoulder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(control::ParseInputScript(c.line, "pad.txt", events, error)) << error;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, c.kind);
        EXPECT_EQ(events[0].a, c.control);
        if (c.kind == ScriptEventKind::PadAxis) {
            EXPECT_EQ(events[0].b, c.value);
        }
        EXPECT_EQ(events[0].pad, c.pad);
        EXPECT_EQ(control::FormatScriptEvent(events[0]), c.written);
    }
}

// The message starts with the path and has no line number, since no line was read.
TEST(InputScript, UnreadableFileIsAnError) {
    for (const std::string& path : {std::string("/nonexistent/input.txt"), testing::TempDir()}) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(control::LoadInputScript(path, events, error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
}

// A file of its own under the test's temporary folder, removed afterwards.
class InputScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test processes that run at the same time apart. A leftover from an
        // earlier process with the same ID is removed first, because mkfifo fails on an existing
        // path.
        m_path = testing::TempDir() + "input_script_" + std::to_string(::getpid()) + ".txt";
        std::filesystem::remove(m_path);
    }
    void TearDown() override { std::filesystem::remove(m_path); }
    // The stream is closed at the end of the statement, so the text is complete on disk when this
    // returns.
    void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
    std::string m_path;
};

TEST_F(InputScriptFile, ReadInBlocksGivesWhatTheWholeTextGives) {
    // Lines of every length cross the read blocks at every offset.
    std::string text;
    // Frame numbers run from 1 to 977 and start again, so the file is unsorted and many events
    // share a frame; both readers must order them alike. The changing spaces and notes vary the
    // line length.
    for (int i = 1; text.size() < 300 * 1024; ++i)
        text += std::to_string(i % 977 + 1) + " mouse move " + std::to_string(i) + " " + std::string(i % 13, ' ') +
                std::to_string(-i) + (i % 7 == 0 ? "   # note" : "") + "\n";
    text += "5 close";  // no '\n' at the end
    Write(text);
    std::vector<ScriptEvent> fromFile, fromText;
    std::string error;
    ASSERT_TRUE(control::LoadInputScript(m_path, fromFile, error)) << error;
    ASSERT_TRUE(control::ParseInputScript(text, m_path, fromText, error)) << error;
    ASSERT_EQ(fromFile.size(), fromText.size());
    for (size_t i = 0; i < fromFile.size(); ++i) {
        // ASSERT stops at the first difference instead of reporting thousands.
        ASSERT_EQ(fromFile[i].frame, fromText[i].frame) << i;
        ASSERT_EQ(fromFile[i].kind, fromText[i].kind) << i;
        ASSERT_EQ(fromFile[i].a, fromText[i].a) << i;
        ASSERT_EQ(fromFile[i].b, fromText[i].b) << i;
    }

    // A bad line far into the file is named by its number.
    Write(text + "\n1 jump\n");
    // With N line ends in the text, its last line "5 close" is line N + 1 and the bad line after
    // it is N + 2.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 2;
    EXPECT_FALSE(control::LoadInputScript(m_path, fromFile, error));
    EXPECT_EQ(error, m_path + ":" + std::to_string(lines) + ": unknown event \"jump\"");
}

TEST_F(InputScriptFile, RefusesWhatIsNotARegularFileOrTooLarge) {
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* fault;
    };
    const std::string large = m_path + ".large";
    { std::ofstream grow(large); }
    // One byte over the limit is enough to be refused.
    std::filesystem::resize_file(large, control::kMaxInputScriptBytes + 1);  // sparse: no disk used
    const Case cases[] = {
        {m_path, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {testing::TempDir(), "not a regular file"},
        {large, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // In a child that may not wait: a FIFO that is opened for reading would block it.
        int pipeEnds[2];
        // Carries the child's message to the parent, which can't see the child's memory.
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = fork();
        if (child == 0) {
            // If the load blocks, the alarm's signal ends the child, and the parent then finds
            // that it didn't exit normally.
            alarm(5);
            std::vector<ScriptEvent> events;
            std::string error;
            const bool loaded = control::LoadInputScript(c.path, events, error);
            const ssize_t ignored = ::write(pipeEnds[1], error.data(), error.size());
            (void)ignored;
            // _exit leaves at once, without running the exit handlers and buffer flushes inherited
            // from the test process. Status 0 means that the file was refused.
            _exit(loaded ? 1 : 0);
        }
        ::close(pipeEnds[1]);
        std::string error;
        char buffer[256];
        // Reads until the child's end closes. The parent has to have closed its own write end
        // before this, or the loop would wait forever.
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, got);
        ::close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "blocked";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "loaded";
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
    // TearDown removes only m_path, so this second file is removed here.
    std::filesystem::remove(large);
}

TEST_F(InputScriptFile, OverlongLineIsRefusedWithoutBeingHeldWhole) {
    // "1 close" has 7 characters, so the spaces bring the line to exactly the limit, which is
    // still accepted.
    const std::string longest = "1 close" + std::string(control::kMaxInputScriptLine - 7, ' ');
    for (const bool tooLong : {false, true}) {
        SCOPED_TRACE(tooLong);
        // Also one line far longer than a read block.
        const std::string line = tooLong ? longest + std::string(200 * 1024, ' ') : longest;
        Write("2 close\n" + line + "\n3 close\n");
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_EQ(control::LoadInputScript(m_path, events, error), !tooLong) << error;
        EXPECT_EQ(control::ParseInputScript("2 close\n" + line, "t", events, error), !tooLong) << error;
        if (tooLong) {
            // The message is from ParseInputScript, the later of the two calls, which was given
            // "t" as the file name.
            EXPECT_EQ(error, "t:2: line longer than 4096 characters");
        }
    }
}

}  // namespace
