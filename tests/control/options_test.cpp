/*
 * Checks the command-line options from four sides: arguments that parse, arguments that are
 * refused, the presenter variable, and the option table that the manual page and the help text
 * must agree with. The parsing tests are tables of argument lists passed through one helper, which
 * builds an argc/argv pair as main would get it. Accepted lists are compared field by field with a
 * complete expected Options, while refused ones are judged by the error text and by the Options
 * staying as they were. The last two tests walk the option table, so a new row there needs
 * matching manual and help text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/options.h"
#include "platform/platform.h"

namespace {

// Takes args by value because it adds the program name and hands out writable pointers into the
// strings. Those pointers stay valid only during this call.
bool Parse(std::vector<std::string> args, control::Options& options, std::string& error) {
    // Has to come before the pointers are collected: inserting at the front moves the strings, and
    // pointers taken earlier would no longer match them.
    args.insert(args.begin(), "citadelskyguard");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null follows the convention for main's argv. It is not counted, since argc comes
    // from args.size(): for {"--scale", "3"} argc is 3 and argv[3] is null.
    argv.push_back(nullptr);
    return control::ParseOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

struct GoodCase {
    std::vector<std::string> args;
    // A whole Options, so each case also checks that the fields its arguments don't mention keep
    // their defaults.
    control::Options expected;
};

// Starts from default Options and applies one change, so a table row spells out only what differs.
// The lambdas must capture nothing, or they would not convert to the plain function pointer.
control::Options With(void (*change)(control::Options&)) {
    control::Options o;
    change(o);
    return o;
}

TEST(ParseOptions, AcceptsEveryOption) {
    const GoodCase cases[] = {
        {{}, {}},
        {{"--window"}, With([](control::Options& o) { o.window = true; })},
        {{"--window", "--scale", "3"}, With([](control::Options& o) {
             o.window = true;
             o.scale = 3;
         })},
        {{"--scale=8", "--window"}, With([](control::Options& o) {
             o.window = true;
             o.scale = 8;
         })},
        {{"--integer-scale"}, With([](control::Options& o) { o.integerScale = true; })},
        {{"--presenter", "pixels"}, With([](control::Options& o) { o.presenter = "pixels"; })},
        {{"--presenter=renderer"}, With([](control::Options& o) { o.presenter = "renderer"; })},
        {{"--headless", "--frame-ms", "16.5"}, With([](control::Options& o) {
             o.headless = true;
             o.frameMs = 16.5;
         })},
        {{"--seed", "0"}, With([](control::Options& o) {
             // An explicit seed of 0 must differ from no seed at all, which is why hasSeed is
             // checked apart from the value.
             o.hasSeed = true;
             o.seed = 0;
         })},
        {{"--seed", "4294967295"}, With([](control::Options& o) {
             // The largest 32-bit unsigned value is still accepted; one more, 4294967296, is in
             // the table of refused cases.
             o.hasSeed = true;
             o.seed = 4294967295u;
         })},
        {{"--frames", "1", "--frames", "120"}, With([](control::Options& o) { o.frames = 120; })},
        {{"--input", "in.txt", "--trace", "t.jsonl"}, With([](control::Options& o) {
             o.inputFile = "in.txt";
             o.traceFile = "t.jsonl";
         })},
        {{"--shot", "5:a.png", "--shot", "10:dir/c:d.png"}, With([](control::Options& o) {
             // Only the first colon separates the frame from the path, so "10:dir/c:d.png" is
             // frame 10 with path "dir/c:d.png". Repeated --shot options add up in order, unlike
             // --frames, where the last one wins.
             o.shots = {{5, "a.png"}, {10, "dir/c:d.png"}};
         })},
        {{"--omit-resource", "Title", "--omit-resource", "LAUNCH"}, With([](control::Options& o) {
             o.omitResources = {"Title", "LAUNCH"};
         })},
        {{"--list-resources"}, With([](control::Options& o) { o.listResources = true; })},
        {{"--user-data"}, With([](control::Options& o) { o.userData = true; })},
        {{"--data-dir", "saves"}, With([](control::Options& o) { o.dataDir = "saves"; })},
        {{"--data-dir=/a b/c"}, With([](control::Options& o) { o.dataDir = "/a b/c"; })},
        {{"--record", "r.dem", "--input", "in.txt", "--seed", "3"}, With([](control::Options& o) {
             // Recording may be combined with an input file and a seed, whereas the refused cases
             // show that --play may not.
             o.recordFile = "r.dem";
             o.inputFile = "in.txt";
             o.hasSeed = true;
             o.seed = 3;
         })},
        {{"--play", "p.dem", "--window", "--trace", "t.jsonl"}, With([](control::Options& o) {
             o.playFile = "p.dem";
             o.window = true;
             o.traceFile = "t.jsonl";
         })},
        {{"--timedemo=t.dem"}, With([](control::Options& o) {
             o.timedemoFile = "t.dem";
             o.headless = true;  // always
         })},
        {{"--mouse-speed", "0.25"}, With([](control::Options& o) { o.mouseSpeed = 0.25; })},
        {{"--mouse-speed=100"}, With([](control::Options& o) { o.mouseSpeed = 100; })},
    };
    for (const GoodCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        control::Options o;
        o.scale = 99;  // must be overwritten by the defaults
        std::string error;
        // An assertion rather than an expectation: a failed parse ends the whole test, as
        // comparing the fields would then say nothing useful.
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        const control::Options& e = c.expected;
        EXPECT_EQ(o.window, e.window);
        EXPECT_EQ(o.scale, e.scale);
        EXPECT_EQ(o.integerScale, e.integerScale);
        EXPECT_EQ(o.presenter, e.presenter);
        EXPECT_EQ(o.headless, e.headless);
        // Exact comparison of doubles works here because the values in the table, such as 16.5 and
        // 0.25, have exact binary forms.
        EXPECT_EQ(o.frameMs, e.frameMs);
        EXPECT_EQ(o.hasSeed, e.hasSeed);
        EXPECT_EQ(o.seed, e.seed);
        EXPECT_EQ(o.frames, e.frames);
        EXPECT_EQ(o.inputFile, e.inputFile);
        EXPECT_EQ(o.traceFile, e.traceFile);
        // The sizes must agree before the loop below indexes both lists with the same i.
        ASSERT_EQ(o.shots.size(), e.shots.size());
        for (size_t i = 0; i < o.shots.size(); ++i) {
            EXPECT_EQ(o.shots[i].frame, e.shots[i].frame);
            EXPECT_EQ(o.shots[i].path, e.shots[i].path);
        }
        EXPECT_EQ(o.omitResources, e.omitResources);
        EXPECT_EQ(o.listResources, e.listResources);
        EXPECT_EQ(o.userData, e.userData);
        EXPECT_EQ(o.dataDir, e.dataDir);
        EXPECT_EQ(o.recordFile, e.recordFile);
        EXPECT_EQ(o.playFile, e.playFile);
        EXPECT_EQ(o.timedemoFile, e.timedemoFile);
        EXPECT_EQ(o.mouseSpeed, e.mouseSpeed);
    }
}

TEST(ParseOptions, RejectsBadOptionsNamingThem) {
    struct BadCase {
        std::vector<std::string> args;
        std::string option;  // named at the start of the error
    };
    // Where two options conflict, the table also fixes which one is blamed. With --user-data and
    // --data-dir it is the later one, in either order; with --play and --seed, --input or --record
    // it is --play, whether it comes first or last. An unknown option is reported ahead of a
    // --scale that lacks --window.
    const BadCase cases[] = {
        {{"--fullscreen"}, "--fullscreen"},
        {{"-w"}, "-w"},
        {{"stray"}, "\"stray\""},
        {{"--scale"}, "--scale"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "9"}, "--scale"},
        {{"--scale", "2x"}, "--scale"},
        {{"--scale", "2"}, "--scale"},  // full-screen fills the screen: only with --window
        {{"--scale", "3", "--headless"}, "--scale"},
        {{"--integer-scale=1"}, "--integer-scale"},
        {{"--presenter"}, "--presenter"},
        {{"--presenter", "gl"}, "--presenter"},
        {{"--frame-ms", "0"}, "--frame-ms"},
        {{"--frame-ms", "-5"}, "--frame-ms"},
        {{"--frame-ms", "abc"}, "--frame-ms"},
        {{"--frame-ms", "1e3"}, "--frame-ms"},
        {{"--frame-ms", "0.0000004"}, "--frame-ms"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "1.5"}, "--frames"},
        {{"--frames"}, "--frames"},
        {{"--shot", "5"}, "--shot"},
        {{"--shot", "0:a.png"}, "--shot"},
        {{"--shot", "x:a.png"}, "--shot"},
        {{"--shot", "5:"}, "--shot"},
        {{"--input"}, "--input"},
        {{"--trace", ""}, "--trace"},
        {{"--omit-resource"}, "--omit-resource"},
        {{"--window=1"}, "--window"},
        {{"--user-data=1"}, "--user-data"},
        {{"--data-dir"}, "--data-dir"},
        {{"--data-dir="}, "--data-dir"},
        {{"--user-data", "--data-dir", "d"}, "--data-dir"},
        {{"--data-dir", "d", "--user-data"}, "--user-data"},
        {{"--headless", "--scale", "3", "--bogus"}, "--bogus"},
        {{"--record"}, "--record"},
        {{"--play="}, "--play"},
        {{"--timedemo"}, "--timedemo"},
        {{"--play", "a.dem", "--input", "in.txt"}, "--play"},
        {{"--play", "a.dem", "--record", "b.dem"}, "--play"},
        {{"--seed", "4", "--play", "a.dem"}, "--play"},
        {{"--timedemo", "a.dem", "--input", "in.txt"}, "--timedemo"},
        {{"--play", "a.dem", "--timedemo", "a.dem"}, "--play"},
        {{"--mouse-speed"}, "--mouse-speed"},
        {{"--mouse-speed", "0"}, "--mouse-speed"},
        {{"--mouse-speed", "0.001"}, "--mouse-speed"},
        {{"--mouse-speed", "101"}, "--mouse-speed"},
        {{"--mouse-speed", "fast"}, "--mouse-speed"},
    };
    for (const BadCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        control::Options o;
        // A marker value that none of these argument lists sets, so the check at the end of the
        // loop can tell that a failed parse wrote nothing back, not even defaults.
        o.frames = 77;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error));
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.option, 0), 0u) << error;
        EXPECT_GT(error.size(), c.option.size() + 2) << "says what is wrong";
        // The message has to fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(o.frames, 77) << "left untouched";
    }
}

}  // namespace

namespace {

TEST(ParseOptions, PresenterVariableFillsOnlyWhatTheCommandLineLeaves) {
    const struct {
        const char* value;
        bool ok;
        std::string presenter;
    } cases[] = {
        {nullptr, true, ""}, {"", true, ""},        {"pixels", true, "pixels"}, {"renderer", true, "renderer"},
        {"gl", false, ""},   {"Pixels", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        control::Options o;
        std::string error;
        // A null and an empty value both succeed and choose nothing. Names are case-sensitive:
        // "pixels" is taken, "Pixels" refused.
        EXPECT_EQ(control::ApplyPresenterVariable(c.value, o, error), c.ok);
        EXPECT_EQ(o.presenter, c.presenter);
        if (!c.ok) {
            // The error starts with the variable's name, followed by a colon and an opening quote.
            EXPECT_EQ(error.rfind("CITADELSKYGUARD_PRESENTER: \"", 0), 0u) << error;
        }
    }
}

// The options the manual page describes (".TP" then ".B --name", ".BI --name \" ARG\"" or
// ".BR -h \", \" --help" in its OPTIONS section), each with whether it takes a value.
std::set<std::pair<std::string, bool>> ManualOptions(const std::string& path) {
    // If the page can't be opened, the loop never runs and the set comes back empty; the caller's
    // size check catches that.
    std::ifstream page(path);
    std::set<std::pair<std::string, bool>> options;
    std::string line;
    bool inOptions = false;
    bool afterTp = false;
    while (std::getline(page, line)) {
        // Every section heading sets the flag anew, so the next .SH after OPTIONS ends the
        // reading.
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (afterTp) {
            std::string text;
            for (size_t i = 0; i < line.size(); ++i) {
                if (line.compare(i, 2, "\\-") == 0) ++i;  // "\-" is a plain '-'
                text += line[i];
            }
            std::istringstream fields(text);
            std::string macro, field;
            fields >> macro;
            // Of the three macros only .BI carries an argument name, so the macro alone tells
            // whether a value is taken.
            const bool takesValue = macro == ".BI";
            while (fields >> field) {
                if (field.rfind("-", 0) == 0) options.insert({field, takesValue});
                // Only .BR lists several names. For .BR -h ", " --help the fields are -h, two
                // scraps of the quoted comma and --help; the scraps don't begin with '-' and are
                // passed over.
                if (macro != ".BR") break;
            }
        }
        // Set after the line is handled, so only the line directly below a .TP is read as an
        // option heading.
        afterTp = line == ".TP";
    }
    return options;
}

TEST(OptionTable, IsTheManualPagesOptions) {
    std::set<std::pair<std::string, bool>> table;
    for (const control::OptionRow& row : control::OptionTable()) {
        table.insert({row.name, row.argument != nullptr});
        // An alias is entered as taking no value, which is also what a .BR line yields for each of
        // its names.
        if (row.alias != nullptr) table.insert({row.alias, false});
    }
    const auto manual = ManualOptions(CSG_SOURCE_DIR "/dist/citadelskyguard.6.in");
    // Without this guard, an unreadable page would show up only as a long list of differences.
    ASSERT_GT(manual.size(), 10u) << "the page's OPTIONS section was read";
    // Set equality works both ways: an option missing from the page fails, and so does one the
    // page describes but the table lacks.
    EXPECT_EQ(manual, table);
}

TEST(OptionTable, DrivesTheHelp) {
    std::istringstream usage(control::UsageText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(usage, line);) lines.push_back(line);
    for (const control::OptionRow& row : control::OptionTable()) {
        SCOPED_TRACE(row.name);
        std::string head = row.name;
        if (row.argument != nullptr) head += std::string(" ") + row.argument;
        // strcspn gives the length up to the first newline, or the full length if there is none,
        // so help of several lines is cut to its first.
        const std::string help(row.help, std::strcspn(row.help, "\n"));
        // One line: the option, its value, and the first line of its help at the help column.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            // The option may stand anywhere in the line, but from index 22 on the line must equal
            // the help exactly. The size test comes first because compare throws when its start
            // lies beyond the end of the string.
            return l.find(head) != std::string::npos && l.size() > 22 && l.compare(22, std::string::npos, help) == 0;
        });
        EXPECT_NE(line, lines.end());
    }
}

}  // namespace
