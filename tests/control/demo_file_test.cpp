// The demo file: what the writer writes the reader reads back, and every kind of bad file is refused
// with its line named; the parsed events, packed, read back as they were added.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "control/demo_reader.h"
#include "control/packed_events.h"
#include "control/demo_writer.h"

namespace {

using control::CDemoReader;
using control::CDemoWriter;
using control::CPackedEvents;
using control::DemoHeader;
using control::ScriptEvent;
using control::ScriptEventKind;

// Builds a header whose values are awkward for a text file: the largest 32-bit seed, a failed
// sound with a negative code, a negative score, an empty name, and names with a space, "#", "%"
// and bytes outside printable text. Its rules and challenge items need version 2 of the format, as
// the table of bad files shows.
DemoHeader SampleHeader() {
    DemoHeader h;
    h.program = "1.0.0";
    h.seed = 4294967295u;
    h.sound = {false, -7};
    h.mode = "window";
    h.mouseSpeed = 0.3;
    h.start = 3;
    h.startGiven = true;
    h.rules = 7;
    h.challenge = "daily-2027_01";
    h.hiScores = {{20000, "VZQ"}, {15000, "a b#%"}, {10000, ""}, {5000, "\x01\xff"}, {-3, "Z"}};
    return h;
}

// The key is looked up by name, and stays at its default when none is given. Ticks are
// nanoseconds: 16666667 is 16.666667 ms.
ScriptEvent Event(int64_t frame, ScriptEventKind kind, int32_t a = 0, int32_t b = 0, int64_t ticks = 0,
                  const char* key = nullptr) {
    ScriptEvent ev;
    ev.frame = frame;
    ev.kind = kind;
    ev.a = a;
    ev.b = b;
    ev.ticks = ticks;
    if (key != nullptr) ev.key = platform::FindKeyByName(key);
    return ev;
}

const std::string kHeader =
    "citadelskyguard-demo 1\n"
    "program 0.9\n"
    "seed 7\n"
    "display ok\n"
    "input ok\n"
    "sound ok\n"
    "mode headless\n"
    "hiscore 5\nhiscore 4\nhiscore 3\nhiscore 2\nhiscore 1\n";

// Goes round twice: events to text to a parsed demo, then that demo to text and back, so the
// streaming writer and FormatDemo are both held to the reader.
TEST(DemoFile, WhatIsWrittenReadsBack) {
    CDemoWriter writer;
    writer.OpenInMemory();
    writer.WriteHeader(SampleHeader());
    // Several events share a frame, and a Time event closes it. Frame 4 has none, so it is a frame
    // that began and did not finish. The numbers reach the 32-bit limits, and 1000000000000000
    // ticks is the longest time the reader takes, 1000000000 ms.
    std::vector<ScriptEvent> written = {
        Event(1, ScriptEventKind::KeyDown, 0, 0, 0, "RETURN"),
        Event(1, ScriptEventKind::MouseMove, INT32_MIN, INT32_MAX),
        Event(1, ScriptEventKind::Time, 0, 0, 16666667),
        Event(2, ScriptEventKind::Time, 0, 0, 0),
        Event(3, ScriptEventKind::MouseDown, 1),
        Event(3, ScriptEventKind::KeyDown, 0, 0, 0, "RETURN"),  // an auto-repeat
        Event(3, ScriptEventKind::FocusLost),
        Event(3, ScriptEventKind::Gap, 0, 0, 2500000001),
        Event(3, ScriptEventKind::Time, 0, 0, 1000000000000000),
        Event(4, ScriptEventKind::Gap, 0, 0, 1),
        Event(4, ScriptEventKind::FocusGained),
        Event(4, ScriptEventKind::MouseUp, 0),
        Event(4, ScriptEventKind::KeyUp, 0, 0, 0, "PAUSE"),
        Event(4, ScriptEventKind::PadAxis, 4, 32767),
        Event(4, ScriptEventKind::PadDown, 20),
        Event(4, ScriptEventKind::PadAdded, 0, 0, 0),
        Event(4, ScriptEventKind::Close),
    };
    // The last entry but one is the PadAdded event. Event() takes no controller or name, so they
    // are set here; the name has a space, "#" and "%", which mean something else in the text
    // unless they are escaped.
    written[written.size() - 2].pad = 3;
    written[written.size() - 2].name = "Pad #1 100%";
    written[written.size() - 2].pad = 3;
    for (const ScriptEvent& ev : written) writer.Write(ev);

    CDemoReader::Demo demo;
    std::string error;
    ASSERT_TRUE(CDemoReader::Parse(writer.Text(), "x.dem", {}, demo, error)) << error << "\n" << writer.Text();
    EXPECT_EQ(demo.header, SampleHeader());
    // Each Time line becomes one element here instead of an event, so three finished frames give
    // three numbers and frame 4 gives none.
    EXPECT_EQ(demo.frameTicks, (std::vector<int64_t>{16666667, 0, 1000000000000000}));
    // Gaps are kept apart as well, each with its frame and its length in nanoseconds.
    EXPECT_EQ(demo.gaps, (std::vector<CDemoReader::Gap>{{3, 2500000001}, {4, 1}}));
    std::vector<ScriptEvent> events;
    // Time and Gap events are taken out before comparing, since the reader put them in lists of
    // their own: 17 written events leave 12.
    for (const ScriptEvent& ev : written)
        if (ev.kind != ScriptEventKind::Time && ev.kind != ScriptEventKind::Gap) events.push_back(ev);
    // Stops the test on a difference, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(demo.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(control::FormatScriptEvent(events[i]));
        EXPECT_EQ(demo.events[i].frame, events[i].frame);
        EXPECT_EQ(demo.events[i].kind, events[i].kind);
        EXPECT_EQ(demo.events[i].key, events[i].key);
        EXPECT_EQ(demo.events[i].a, events[i].a);
        EXPECT_EQ(demo.events[i].b, events[i].b);
        EXPECT_EQ(demo.events[i].pad, events[i].pad);
        EXPECT_EQ(demo.events[i].name, events[i].name);
        EXPECT_EQ(demo.events[i].pad, events[i].pad);
    }

    // Written out again from what was parsed: no comments, and it reads back the same.
    const std::string again = CDemoWriter::FormatDemo(demo);
    // A "#" starts a comment, so finding none also proves that those in the names were written in
    // escaped form.
    EXPECT_EQ(again.find('#'), std::string::npos) << again;
    CDemoReader::Demo reread;
    ASSERT_TRUE(CDemoReader::Parse(again, "again.dem", {}, reread, error)) << error << "\n" << again;
    EXPECT_EQ(reread.header, demo.header);
    EXPECT_EQ(reread.frameTicks, demo.frameTicks);
    EXPECT_EQ(reread.gaps, demo.gaps);
    ASSERT_EQ(reread.events.size(), demo.events.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(control::FormatScriptEvent(reread.events[i]), control::FormatScriptEvent(demo.events[i]));
}

TEST(DemoFile, ADemoWrittenOutInPiecesIsTheWholeText) {
    // Some 20000 frames, a few hundred KiB of text.
    std::string text = kHeader;
    for (int frame = 1; frame <= 20000; ++frame) {
        const std::string f = std::to_string(frame);
        // Each seventh frame has a gap too, so that the pieces also have to carry the gaps in
        // their right places.
        text += f + " mouse move 3 -1\n" + (frame % 7 == 0 ? f + " gap 12.5\n" : "") + f + " time 16.683112\n";
    }
    text += "20001 close\n";
    CDemoReader::Demo demo;
    std::string error;
    ASSERT_TRUE(CDemoReader::Parse(text, "long.dem", {}, demo, error)) << error;
    const std::string whole = CDemoWriter::FormatDemo(demo);
    // Makes sure the text is long enough to be split, or the checks on the pieces would show
    // nothing.
    ASSERT_GT(whole.size(), size_t{256} << 10);

    std::string joined;
    size_t pieces = 0, largest = 0;
    EXPECT_TRUE(CDemoWriter::FormatDemo(demo, [&](std::string_view piece) {
        ++pieces;
        largest = std::max(largest, piece.size());
        joined += piece;
        return true;
    }));
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 3u);
    // Pieces are bounded, so memory does not grow with the demo. More than 256 KiB in pieces under
    // 66 KiB takes at least four.
    EXPECT_LT(largest, size_t{66} << 10);

    // A piece that cannot go out ends the writing.
    pieces = 0;
    // The first piece is accepted and the second refused. The count staying at 2 shows that no
    // third piece is offered after the refusal.
    EXPECT_FALSE(CDemoWriter::FormatDemo(demo, [&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2u);
}

// Text typed by hand may be looser than what the writer makes: comments, upper-case words and
// times with fewer decimals all parse.
TEST(DemoFile, AScriptWithTimeLinesIsADemoBody) {
    const std::string text = kHeader +
                             "# hand-written\n"
                             "1 mouse move -2000 -2000\n"
                             "1 time 16\n"
                             "2 MOUSE DOWN left   # as in scripts\n"
                             "2 time 16.7\n"
                             "3 time 0.000001\n"
                             "4 key down escape\n";
    CDemoReader::Demo demo;
    std::string error;
    ASSERT_TRUE(CDemoReader::Parse(text, "hand.dem", {}, demo, error)) << error;
    // The three times are 16 ms, 16.7 ms and the smallest step, 0.000001 ms, which is 1
    // nanosecond.
    EXPECT_EQ(demo.frameTicks, (std::vector<int64_t>{16000000, 16700000, 1}));
    ASSERT_EQ(demo.events.size(), 3u);
    EXPECT_EQ(demo.events[2].frame, 4) << "the events of the frame that never ran are kept";
    EXPECT_EQ(demo.header.program, "0.9");
    // A score with no name after it is valid and reads as an empty name.
    EXPECT_EQ(demo.header.hiScores[0], (control::DemoHiScore{5, ""}));
}

TEST(DemoFile, AnEmptyBodyIsARunThatEndedInSetUp) {
    CDemoReader::Demo demo;
    std::string error;
    EXPECT_TRUE(CDemoReader::Parse(kHeader, "x.dem", {}, demo, error)) << error;
    EXPECT_TRUE(demo.frameTicks.empty());
}

// Each case pairs a text with the line the error must name and a part of its message, so a fault
// found at the wrong place fails as surely as one missed.
TEST(DemoFile, BadFilesNameTheLineAndTheFault) {
    const std::string body = "1 time 16\n2 mouse down 0\n";
    // Takes one line out of the header, which moves all later lines up by one. The line must be in
    // the header word for word: otherwise find gives npos and erase throws.
    auto without = [&](const std::string& line) {
        std::string text = kHeader;
        text.erase(text.find(line), line.size());
        return text;
    };
    // A missing item is noticed only where the header ends: at the first body line, or at the last
    // line when there is no body. So no "seed" is reported at 12 with a body, and no "mode" at 11
    // without one. A "start" too far on can be judged only after the last frame is read, yet the
    // error names the line of the "start", 13.
    const struct {
        std::string text;
        int line;
        const char* fault;
    } cases[] = {
        {"", 0, "not a demo"},
        {"# only a comment\n", 1, "not a demo"},
        {"1 time 16\n", 1, "not a demo"},
        {"citadelskyguard-demo\n", 1, "not a demo"},
        {"citadelskyguard-demo 3\n" + kHeader.substr(kHeader.find('\n') + 1), 1, "version 3"},
        {"citadelskyguard-demo 0\n" + kHeader.substr(kHeader.find('\n') + 1), 1, "version 0"},
        {"citadelskyguard-demo 2\n" + kHeader.substr(kHeader.find('\n') + 1) + body, 13, "lacks \"rules\""},
        {kHeader + "rules 1\n", 13, "unknown header item \"rules\""},
        {kHeader + "challenge a\n", 13, "unknown header item \"challenge\""},
        {"citadelskyguard-demo 2\nrules 0\n", 2, "rules N"},
        {"citadelskyguard-demo 2\nrules 1\nrules 1\n", 3, "twice"},
        {"citadelskyguard-demo 2\nchallenge a.b\n", 2, "challenge ID"},
        {"citadelskyguard-demo 2\nchallenge " + std::string(65, 'a') + "\n", 2, "challenge ID"},
        {"citadelskyguard-demo 2\nchallenge a\nchallenge a\n", 3, "twice"},
        {kHeader + "1 gap -5\n", 13, "gap needs milliseconds"},
        {"citadelskyguard-demo one\n", 1, "whole number"},
        {kHeader + "seed 8\n" + body, 13, "twice"},
        {kHeader + "colour blue\n" + body, 13, "unknown header item"},
        {without("seed 7\n") + body, 12, "lacks \"seed\""},
        {without("mode headless\n"), 11, "lacks \"mode\""},
        {without("hiscore 1\n") + body, 12, "holds 4 high scores"},
        {kHeader + "hiscore 0\n", 13, "more than the 5"},
        {kHeader + body + "seed 3\n", 15, "after the first frame"},
        {kHeader.substr(0, kHeader.find("seed")) + "seed -1\n", 3, "seed N"},
        {kHeader.substr(0, kHeader.find("sound")) + "sound broken\n", 6, "sound failed CODE"},
        {kHeader.substr(0, kHeader.find("mode")) + "mode tv\n", 7, "mode window"},
        {kHeader.substr(0, kHeader.find("hiscore")) + "hiscore 1 bad%4\n", 8, "name"},
        {kHeader.substr(0, kHeader.find("hiscore")) + "hiscore 1 zero%00\n", 8, "name"},
        {kHeader.substr(0, kHeader.find("hiscore")) + "hiscore x\n", 8, "hiscore SCORE"},
        {kHeader + "2 time 16\n", 13, "frame 2 out of order"},
        {kHeader + body + "1 mouse up 0\n", 15, "frame 1 out of order"},
        {kHeader + body + "2 time 16\n1 close\n", 16, "frame 1 out of order"},
        {kHeader + "1 time 16.1234567\n", 13, "6 decimals"},
        {kHeader + "1 time -1\n", 13, "time"},
        {kHeader + "1 time 1e3\n", 13, "time"},
        {kHeader + "1 time 1000000001\n", 13, "time"},
        {kHeader + "1 mouse move 3\n", 13, "mouse move"},
        {kHeader + "1 key down F13\n", 13, "unknown key"},
        {kHeader + "1 pad added\n", 13, "pad added NAME"},
        {kHeader + "1 pad added Bad%4\n", 13, "controller name"},
        {kHeader + "1 pad added A%00B\n", 13, "controller name"},
        {kHeader + body + "3 mouse move 3 -1", 15, "cut short"},
        {kHeader + "start 0\n", 13, "start FRAME"},
        {kHeader + "start 2\nstart 2\n", 14, "twice"},
        {kHeader + "start 3\n" + body, 13, "after the last frame (1)"},
        {kHeader + "mouse-speed 0\n", 13, "mouse-speed F"},
        {kHeader + "mouse-speed 2x\n", 13, "mouse-speed F"},
        {kHeader + "mouse-speed 2\nmouse-speed 2\n", 14, "twice"},
        {kHeader + "1 pad axis leftx 40000\n", 13, "pad axis leftx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDemoReader::Demo demo;
        // A value the reader would not produce here, so the last check can tell that a failed
        // parse left the caller's demo as it was.
        demo.frameTicks = {99};
        std::string error;
        EXPECT_FALSE(CDemoReader::Parse(c.text, "bad.dem", {}, demo, error));
        // Searching backwards from position 0 finds the text only at the very start, so the error
        // must begin with, say, "bad.dem:13: ".
        EXPECT_EQ(error.rfind("bad.dem:" + std::to_string(c.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        EXPECT_EQ(demo.frameTicks, std::vector<int64_t>{99}) << "left untouched";
    }
}

TEST(DemoFile, AFileStreamedReadsAsItsText) {
    // Lines across the reader's 64 KiB blocks, with and without an end of line at the end.
    std::string large = kHeader;
    // About 41 bytes a frame, some 320 KB in all, so the file takes several blocks and lines are
    // split between them.
    for (int frame = 1; frame <= 8000; ++frame)
        large += std::to_string(frame) + " mouse move 1 -1\n" + std::to_string(frame) + " time 16.666667\n";
    const std::string body = "1 time 16\n2 mouse down 0\n";
    // Good and bad texts together: a last line without its end, a last comment, an empty file,
    // empty lines only, a line beyond the limit and a wrong header value. Parsing the whole text
    // is the measure, and loading the file must agree on each.
    const std::string texts[] = {
        kHeader + body,
        large,
        large + "8001 close",
        large + "# a last comment",
        "",
        "\n\n",
        kHeader.substr(0, kHeader.size() - 1),
        kHeader + body + "3 mouse move 3 -1",
        kHeader + "# " + std::string(CDemoReader::kMaxLine, 'x') + "\n" + body,
        kHeader + "mode tv\n",
    };
    const std::string path = testing::TempDir() + "/streamed.dem";
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40) + "... " + std::to_string(text.size()) + " bytes");
        // The temporary stream is closed at the end of this statement, so the whole text is in the
        // file before it is loaded.
        std::ofstream(path, std::ios::binary) << text;
        CDemoReader::Demo parsed, loaded;
        std::string parseError, loadError;
        // Parse is given the file's path as its name, so that the two error messages can be
        // compared letter for letter.
        const bool parsedOk = CDemoReader::Parse(text, path, {}, parsed, parseError);
        EXPECT_EQ(CDemoReader::Load(path, {}, loaded, loadError), parsedOk);
        EXPECT_EQ(loadError, parseError);
        EXPECT_EQ(loaded.frameTicks, parsed.frameTicks);
        EXPECT_EQ(loaded.events.size(), parsed.events.size());
    }
    CDemoReader::Demo demo;
    std::string error;
    // The two characters "# " before the filling put the line just over the limit. Being a comment
    // does not excuse it.
    std::ofstream(path, std::ios::binary) << kHeader + "# " + std::string(CDemoReader::kMaxLine, 'x') + "\n";
    EXPECT_FALSE(CDemoReader::Load(path, {}, demo, error));
    EXPECT_EQ(error, path + ":13: line longer than 4096 characters");
}

// Both writers get the same calls, and the one in memory is the measure of what the spool must
// give back.
TEST(DemoFile, ASpoolCopiesOutWhatMemoryHolds) {
    CDemoWriter memory, spool;
    std::string error;
    memory.OpenInMemory();
    ASSERT_TRUE(spool.OpenSpool(testing::TempDir(), error)) << error;
    for (CDemoWriter* writer : {&memory, &spool}) writer->WriteHeader(SampleHeader());
    // More than one copy block, and a copy in the middle of the run (each game's end) leaves the
    // spool appending.
    const std::string path = testing::TempDir() + "/spool-copy.dem";
    // Copies the spool into a file and returns its text. The file is opened with O_TRUNC, so the
    // second and longer copy does not start on top of the first one's bytes.
    auto copied = [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(spool.CopySpoolTo(fd));
        ::close(fd);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (int frame = 1; frame <= 6000; ++frame) {
        for (CDemoWriter* writer : {&memory, &spool}) {
            writer->Write(Event(frame, ScriptEventKind::MouseMove, frame, -frame));
            writer->Write(Event(frame, ScriptEventKind::Time, 0, 0, 16666667));
        }
        if (frame == 100) {
            EXPECT_EQ(copied(), memory.Text());
        }
    }
    EXPECT_GT(memory.Text().size(), 64u * 1024);
    // If the copy at frame 100 had moved the place where the spool writes, the text after that
    // frame would be lost or misplaced here.
    EXPECT_EQ(copied(), memory.Text());
}

// The third argument gives the table's limits: the number of high scores and the longest name. The
// other tests pass {} and get the defaults.
TEST(DemoFile, AHeaderMustFitTheProgramsTable) {
    CDemoReader::Demo demo;
    std::string error;
    // The header holds 5 scores where this program would keep 6.
    EXPECT_FALSE(CDemoReader::Parse(kHeader, "x.dem", {6, 127}, demo, error));
    EXPECT_NE(error.find("this program keeps 6"), std::string::npos) << error;
    // The name has four characters against a limit of 3. Only one score is given, but the name is
    // refused at its own line, before the count of scores matters.
    const std::string longName = kHeader.substr(0, kHeader.find("hiscore")) + "hiscore 9 ABCD\n";
    EXPECT_FALSE(CDemoReader::Parse(longName, "x.dem", {5, 3}, demo, error));
    EXPECT_NE(error.find("longer than 3"), std::string::npos) << error;
}

TEST(DemoFile, MillisecondsAreExactNanoseconds) {
    // The point moves six places with no rounding: 16.666667 gives 16666667 and 0.5 gives 500000.
    // One nanosecond beyond 1000000000 ms is refused. So are a sign, a second point, and a point
    // without digits on both sides.
    const struct {
        const char* text;
        bool ok;
        int64_t ticks;
    } cases[] = {
        {"0", true, 0},
        {"16", true, 16000000},
        {"16.666667", true, 16666667},
        {"0.5", true, 500000},
        {"1000000000", true, 1000000000000000},
        {"1000000000.000001", false, 0},
        {"16.", false, 0},
        {".5", false, 0},
        {"+1", false, 0},
        {"1.2.3", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1 so that for "0" the result must really be written, and not just be left at
        // zero.
        int64_t ticks = -1;
        EXPECT_EQ(control::ParseMilliseconds(c.text, ticks), c.ok);
        // The number is compared only for accepted texts; the test asks nothing of it after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(ticks, c.ticks);
        }
    }
}

TEST(DemoFile, AFileDemoIsWrittenOutAtEachFrameEnd) {
    const std::string path = testing::TempDir() + "/demo_file_test.dem";
    CDemoWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, error)) << error;
    DemoHeader header = SampleHeader();
    header.hiScores.resize(5);
    // SampleHeader's 3 would be refused on reading: only frame 1 is whole here, and a start may be
    // at most one beyond the last whole frame.
    header.start = 2;  // the frame after the last whole one
    writer.WriteHeader(header);
    writer.Write(Event(1, ScriptEventKind::MouseMove, 1, 2));
    // This Time event ends the frame. Everything up to it must be in the file now, because the
    // writer is still open when the file is loaded.
    writer.Write(Event(1, ScriptEventKind::Time, 0, 0, 5));
    // Not closed: what a crash leaves behind is read up to the last frame written out.
    CDemoReader::Demo demo;
    ASSERT_TRUE(CDemoReader::Load(path, {}, demo, error)) << error;
    EXPECT_EQ(demo.frameTicks, std::vector<int64_t>{5});
    EXPECT_EQ(demo.events.size(), 1u);
    writer.Close();

    EXPECT_FALSE(writer.Open(testing::TempDir() + "/no/such/dir/x.dem", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_FALSE(CDemoReader::Load(testing::TempDir() + "/no/such.dem", {}, demo, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // A folder can be opened like a file, so it needs a refusal of its own.
    EXPECT_FALSE(CDemoReader::Load(testing::TempDir(), {}, demo, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // This device never comes to an end; it has to be refused by its kind, before any reading.
    EXPECT_FALSE(CDemoReader::Load("/dev/zero", {}, demo, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// A controller's event: its numbers, controller and name.
ScriptEvent PadEvent(int64_t frame, ScriptEventKind kind, int32_t a, int32_t b, int32_t pad, const char* name = "") {
    // Event() covers the numbers; the controller and its name are not among its arguments and are
    // added here.
    ScriptEvent ev = Event(frame, kind, a, b);
    ev.pad = pad;
    ev.name = name;
    return ev;
}

// ---- The parsed demo's events, packed -----------------------------------------------------------

void ExpectSame(const ScriptEvent& got, const ScriptEvent& want) {
    // Compares all fields except ticks. Only Time and Gap events use those, and the packed lists
    // tested here hold neither.
    EXPECT_EQ(got.frame, want.frame);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.pad, want.pad);
    EXPECT_EQ(got.name, want.name);
}

// Every kind, the numbers at their limits, frames past 32 bits and out of order.
const std::vector<ScriptEvent> kEvents = {
    Event(1, ScriptEventKind::KeyDown, 0, 0, 0, "RETURN"),
    Event(1, ScriptEventKind::KeyUp, 0, 0, 0, "ESCAPE"),
    Event(2, ScriptEventKind::MouseMove, INT32_MIN, INT32_MAX),
    Event(2, ScriptEventKind::MouseDown, 1),
    Event(3, ScriptEventKind::MouseUp, 0),
    Event(3, ScriptEventKind::FocusLost),
    Event(4, ScriptEventKind::FocusGained),
    PadEvent(int64_t{0xFFFFFFFF}, ScriptEventKind::PadAxis, 2, -32768, 15),
    PadEvent(int64_t{1} << 32, ScriptEventKind::PadDown, 7, 0, 3),
    PadEvent((int64_t{1} << 40) + 5, ScriptEventKind::PadAdded, 0, 0, 2, "Pad %20 one"),
    PadEvent((int64_t{1} << 40) + 5, ScriptEventKind::PadAdded, 0, 0, 0, ""),
    PadEvent(9, ScriptEventKind::PadUp, 1, 0, 1),
    PadEvent(INT64_MAX, ScriptEventKind::PadRemoved, 0, 0, 4),
    Event(10, ScriptEventKind::Close),
};

// Fills one list event by event and another from a whole vector, then reads both by index, by
// single field and by iterator. All the ways must agree.
TEST(PackedEvents, EveryKindReadsBackAsAdded) {
    CPackedEvents added;
    for (const ScriptEvent& ev : kEvents) added.push_back(ev);
    const CPackedEvents taken(kEvents);
    const CPackedEvents* lists[] = {&added, &taken};
    for (const CPackedEvents* events : lists) {
        ASSERT_EQ(events->size(), kEvents.size());
        for (size_t i = 0; i < kEvents.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSame((*events)[i], kEvents[i]);
            // Frame and Kind give one field without asking for the whole event, and must match
            // what the index operator returns.
            EXPECT_EQ(events->Frame(i), kEvents[i].frame);
            EXPECT_EQ(events->Kind(i), kEvents[i].kind);
        }
        size_t i = 0;
        for (const ScriptEvent& ev : *events) ExpectSame(ev, kEvents[i++]);
        // The counter shows that the iteration visited every event; a loop that stopped early
        // would otherwise pass.
        EXPECT_EQ(i, kEvents.size());
    }

    // A copy is the same list; a cleared one is empty and starts again from frame 0's high bits.
    CPackedEvents copy = added;
    // The original is cleared while the copy lives on. The copy's size and last event are checked
    // at the end, so the two can't share their storage.
    added.clear();
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(added.begin(), added.end());
    // A frame number of 1 after a list that reached INT64_MAX: anything left over from the old
    // frames would show in the frame read back.
    added.push_back(kEvents[0]);
    ASSERT_EQ(added.size(), 1u);
    ExpectSame(added[0], kEvents[0]);
    ASSERT_EQ(copy.size(), kEvents.size());
    ExpectSame(copy[kEvents.size() - 1], kEvents.back());
}

TEST(PackedEvents, ManyEventsKeepTheirOrder) {
    // More events than a block of the list holds, each frame's number its own.
    CPackedEvents events;
    // The frames run from 1, so the event at index i must have frame i + 1.
    for (int64_t frame = 1; frame <= 100000; ++frame) events.push_back(Event(frame, ScriptEventKind::MouseMove, -1, 1));
    ASSERT_EQ(events.size(), 100000u);
    // Steps of 997 look at 101 events over the whole list. The step is prime, so with blocks of a
    // power of two the samples fall at different places in them.
    for (size_t i = 0; i < events.size(); i += 997) {
        EXPECT_EQ(events.Frame(i), static_cast<int64_t>(i) + 1);
        EXPECT_EQ(events[i].a, -1);
        EXPECT_EQ(events[i].b, 1);
    }
}

}  // namespace
