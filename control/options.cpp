// The run's options: the table, the parser and --help that read it.
#include "control/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "control/challenge_id.h"

namespace control {

namespace {

// The null pointer ends the list: ValueSetter walks it without a count.
constexpr const char* kPresenters[] = {"pixels", "renderer", nullptr};

// --help's column for the help texts, and the lines after the options.
constexpr size_t kHelpColumn = 22;
constexpr const char kUsageEnd[] =
    "Controls: the mouse, the keyboard or game controllers (any number, plugged in at any time).\n"
    "  aim       the mouse; the left stick or the d-pad; the arrow keys or W A S D\n"
    "  fire      left / right button; Z / X; left / right shoulder or trigger; A / B\n"
    "  menu      the arrow keys and Return, or a click on a line; the d-pad's up and down and A\n"
    "  Hit Fire! any fire control, Return or Space\n"
    "  name      type it (letters, digits, space; Backspace erases), or step the strip with Left and\n"
    "            Right or the d-pad (held: 8 a second), slide it with the mouse or stick, and take a\n"
    "            character with the left button, A or Return; Esc keeps the score, as typed so far\n"
    "  pause     Pause or P (Start); while paused only Pause, P and Esc act\n"
    "  abandon   Esc (Back)\n"
    "  Alt+Enter or F11: full-screen and back\n"
    "Without --user-data or --data-dir the high scores are kept in HiScores.dat in the current\n"
    "directory, and without --record the last whole game played beside them in last.dem.\n"
    "Exit codes: 0 after a run, 1 when the game could not start, 2 for a bad option.\n";

// The bool field is what makes a row a flag: ParseOne goes by the field's type and refuses a value
// for it. The null argument only keeps --help from printing a placeholder after the name.
OptionRow Flag(const char* name, const char* help, bool Options::*field) { return {name, nullptr, help, field}; }

OptionRow Value(const char* name, const char* argument, const char* help, OptionRow::Field field) {
    return {name, argument, help, field};
}

// Both limits are inclusive. `missing` is shown in brackets when the value is left out, and
// `valid` ends the message about a bad one: --scale 9 gives "--scale: "9" is not a whole number
// from 1 to 8".
OptionRow Ranged(const char* name, const char* argument, const char* help, OptionRow::Field field, double min,
                 double max, const char* missing, const char* valid) {
    OptionRow row{name, argument, help, field, min, max};
    row.missing = missing;
    row.valid = valid;
    return row;
}

// The parser and --help both read this table, so a new row reaches both at once; rules between
// options are kept apart, in CheckCombinations and the `excludes` entries. A '\n' in a help text
// starts a further line, which UsageText indents to the help column.
std::vector<OptionRow> MakeTable() {
    std::vector<OptionRow> table = {
        Flag("--window", "play in a window, the largest whole multiple of 640 x 480 that fits", &Options::window),
        Ranged("--scale", "N", "with --window: N x 640 x 480, N from 1 to 8 (lowered if too large)", &Options::scale, 1,
               8, "a whole number from 1 to 8", "a whole number from 1 to 8"),
        Flag("--integer-scale", "keep the picture at a whole multiple of 640 x 480 (black around it)",
             &Options::integerScale),
        Value("--presenter", "P",
              "pixels: write the window's pixels; renderer: the GPU renderer\n"
              "(default: pixels where the only renderer is a software one;\n"
              "also CITADELSKYGUARD_PRESENTER=P); Alt+Enter or F11 toggles full-screen",
              &Options::presenter),
        Flag("--headless", "show and play nothing, run everything", &Options::headless),
        // The virtual counter ticks in nanoseconds: a shorter frame would never move it.
        Ranged("--frame-ms", "MS", "every frame lasts MS milliseconds of game time; nothing waits", &Options::frameMs,
               1e-6, 1e6, "milliseconds per frame", "a number of milliseconds from 0.000001 to 1000000"),
        Ranged("--seed", "N", "seed the random numbers with N", &Options::seed, 0, 4294967295.0, "a whole number",
               "a whole number from 0 to 4294967295"),
        Ranged("--frames", "N", "close after frame N", &Options::frames, 1,
               static_cast<double>(std::numeric_limits<int64_t>::max()), "a number of frames",
               "a positive whole number"),
        Value("--input", "FILE",
              "scripted input, one \"FRAME WHAT ...\" event a line (at most 16 MiB):\n"
              "key down NAME, mouse move DX DY, pad axis leftx 32767, pad down a, ...",
              &Options::inputFile),
        Value("--shot", "F:PATH", "write the picture of frame F as a PNG (may repeat)", &Options::shots),
        Value("--omit-resource", "N", "run as if resource N were missing (may repeat)", &Options::omitResources),
        Flag("--list-resources", "list the embedded pictures and sounds and exit", &Options::listResources),
        Value("--trace", "FILE", "write a line of JSON for each game event", &Options::traceFile),
        Ranged("--mouse-speed", "F", "mouse movement times F, from 0.01 to 100 (default 1; fractions are kept)",
               &Options::mouseSpeed, 0.01, 100.0, "a factor from 0.01 to 100", "a factor from 0.01 to 100"),
        Value("--record", "FILE", "record the run as a demo (input, frame times, seed, set-up, high scores)",
              &Options::recordFile),
        Value("--play", "FILE",
              "play a demo back (at its pace in a window, at full speed --headless);\n"
              "Esc or closing the window ends it; the high scores are not written",
              &Options::playFile),
        Value("--timedemo", "FILE", "play a demo headless at full speed, then print its frame rate and cost",
              &Options::timedemoFile),
        Value("--challenge", "ID",
              "play the challenge ID (1 to 64 letters, digits, - and _): its attack\n"
              "is the same for every player",
              &Options::challenge),
        Value("--board", "URL",
              "play for the high-score board at URL (https://; http:// to this machine):\n"
              "its session chooses the seed (the challenge: --challenge daily or ID), each\n"
              "game is sent in the background, its verdict said on stderr",
              &Options::board),
        Value("--board-show", "BOARD", "with --board: print BOARD (classic, daily or a board's name), exit",
              &Options::boardShow),
        Value("--board-session", "ID", "with --board and --seed: play for the session ID an operator made",
              &Options::boardSession),
        Value("--verify", "FILE",
              "replay a demo doing only the game's work and print a JSON report\n"
              "(with --max-frames, --trace, --demo-out and --parse-only only)",
              &Options::verifyFile),
        Ranged("--max-frames", "N", "with --verify: refuse a demo of more than N frames", &Options::maxFrames, 0,
               static_cast<double>(std::numeric_limits<int64_t>::max()), "a number of frames",
               "a whole number from 0 on"),
        Value("--demo-out", "FILE", "with --verify: write the demo as it was read (no comments)", &Options::demoOut),
        Flag("--parse-only", "with --verify: read and check the demo, run nothing", &Options::parseOnly),
        Flag("--user-data",
             "keep the high scores in the user's data folder,\n"
             "$XDG_DATA_HOME/citadelskyguard (~/.local/share/citadelskyguard)",
             &Options::userData),
        Value("--data-dir", "DIR", "keep the high scores in DIR (created when missing)", &Options::dataDir),
        Flag("--version", "print the version and exit", &Options::version),
        Flag("--help", "print this help and exit", &Options::help),
    };
    // Settings that few rows need are filled in here by name. An option renamed in the table has
    // to be renamed here as well, or it loses them without an error.
    for (OptionRow& row : table) {
        const std::string_view name = row.name;
        if (name == "--presenter") {
            row.missing = "pixels or renderer";
            row.valid = "pixels or renderer";
            row.choices = kPresenters;
        } else if (name == "--seed") {
            // Seed 0 is a valid seed, so the number alone cannot tell whether --seed was given;
            // hasSeed records it.
            row.alsoSets = &Options::hasSeed;
        } else if (name == "--shot") {
            row.missing = "FRAME:PATH";
        } else if (name == "--data-dir") {
            row.missing = "a folder";
            // The two folder options name each other because ParseOne checks only the row it has
            // just read; this way the pair is refused in either order.
            row.excludes = "--user-data";
        } else if (name == "--user-data") {
            row.excludes = "--data-dir";
        } else if (name == "--help") {
            row.alias = "-h";
        }
    }
    return table;
}

// The whole text must be used up: "12x" stops at the x and fails, as do an empty text, a leading
// space or '+', and a number too large for T. `value` may already be changed when this returns
// false, so callers must not use it then.
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Takes "16.7", ".5" and "5."; the character check turns away "-1", "1e3" and "inf", which strtod
// alone would accept. Zero is refused at the end, so "0.0" fails as well.
bool ParsePositiveNumber(std::string_view text, double& value) {
    // Plain decimals only: digits with at most one point.
    if (text.empty()) return false;
    int points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    if (points > 1 || text == ".") return false;
    // strtod, as not every standard library has from_chars for floating point (the program keeps
    // the "C" locale, so its decimal point is '.').
    const std::string copy(text);
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    // errno is cleared first because strtod sets it on a range error but does not reset it on
    // success.
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value) && value > 0.0;
}

// "\"TEXT\"", built piece by piece.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted.append(text);
    quoted += '"';
    return quoted;
}

std::string NotValid(std::string_view value, const char* valid) { return Quoted(value) + " is not " + valid; }

// Sets the option's field from its value; returns what is wrong, or an empty string.
struct ValueSetter {
    // std::visit picks the operator() by the member-pointer type held in row.field, so a new type
    // of option field needs its own overload here before the program compiles. Each overload
    // stores or appends only after its checks have passed.
    const OptionRow& row;
    std::string_view value;
    Options& options;

    template <typename T>
    std::string Whole(T Options::*field) const {
        T number{};
        // The range is compared as double. The largest int64_t rounds up to 2^63 there, in the
        // row's maximum and in the number alike, so --frames accepts that largest value too.
        if (!ParseWhole(value, number) || static_cast<double>(number) < row.min ||
            static_cast<double>(number) > row.max)
            return NotValid(value, row.valid);
        options.*field = number;
        return {};
    }
    // ParseOne deals with flags before it visits; this overload is there because std::visit must
    // be able to call one for every type the field can hold.
    std::string operator()(bool Options::*) const { return {}; }  // flags take no value
    std::string operator()(int32_t Options::*field) const { return Whole(field); }
    std::string operator()(int64_t Options::*field) const { return Whole(field); }
    std::string operator()(uint32_t Options::*field) const { return Whole(field); }
    std::string operator()(double Options::*field) const {
        double number = 0.0;
        if (!ParsePositiveNumber(value, number) || number < row.min || number > row.max)
            return NotValid(value, row.valid);
        options.*field = number;
        return {};
    }
    std::string operator()(std::string Options::*field) const {
        // With a list of choices an empty value fails as unknown; without one it is refused below.
        // So an empty string in Options can stand for "not given", which Given and
        // CheckCombinations rely on.
        if (row.choices != nullptr) {
            bool known = false;
            for (const char* const* choice = row.choices; *choice != nullptr; ++choice) known |= value == *choice;
            if (!known) return NotValid(value, row.valid);
        } else if (value.empty()) {
            return "empty value";
        }
        options.*field = value;
        return {};
    }
    std::string operator()(std::vector<std::string> Options::*field) const {
        // Each use of the option adds an entry in command-line order. The text is stored as it
        // stands, so a resource number is not checked here.
        if (value.empty()) return "empty value";
        (options.*field).emplace_back(value);
        return {};
    }
    std::string operator()(std::vector<Shot> Options::*field) const {
        // The first colon divides the value, so the path may hold more of them: "3:a:b.png" is
        // frame 3 and path "a:b.png".
        const size_t colon = value.find(':');
        if (colon == std::string_view::npos) return Quoted(value) + " is not FRAME:PATH";
        Shot shot;
        const std::string_view frame = value.substr(0, colon);
        shot.path = value.substr(colon + 1);
        // Frames count from 1, so "0:a.png" is refused like "x:a.png". A colon in first place
        // leaves an empty frame, which ParseWhole refuses.
        if (!ParseWhole(frame, shot.frame) || shot.frame < 1)
            return "frame " + Quoted(frame) + " is not a positive whole number";
        if (shot.path.empty()) return Quoted(value) + " has no path after the ':'";
        (options.*field).push_back(shot);
        return {};
    }
};

// Names must match in full; there are no abbreviations. The pointer leads into OptionTable's
// static vector and stays valid after the call.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : OptionTable()) {
        if (name == row.name || (row.alias != nullptr && name == row.alias)) return &row;
    }
    return nullptr;
}

// Whether the option of that name was set in `options` (for the options that exclude another).
bool Given(const char* name, const Options& options) {
    const OptionRow* row = FindOption(name);
    if (row == nullptr) return false;
    if (const auto* flag = std::get_if<bool Options::*>(&row->field)) return options.**flag;
    if (const auto* text = std::get_if<std::string Options::*>(&row->field)) return !(options.**text).empty();
    // A number or a list is reported as not given, whatever it holds, so `excludes` can only name
    // a flag or an option with a single text.
    return false;
}

// Reads argv[i] (and its value, moving i on past it) into `o`; false with `error` set.
bool ParseOne(int argc, char** argv, int& i, Options& o, std::string& error) {
    const std::string_view arg = argv[i];
    std::string_view name = arg;
    std::string_view value;
    bool hasInline = false;
    // Only arguments with "--" are split, and at the first '=': "--input=a=b" gives the value
    // "a=b", while "-h=1" stays whole and is unknown. Cutting `name` also keeps the value out of
    // the messages that `fail` builds.
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasInline = true;
    }
    auto fail = [&](const std::string& what) {
        error = std::string(name) + ": " + what;
        return false;
    };
    const OptionRow* row = FindOption(name);
    if (row == nullptr) {
        if (arg.starts_with("-")) return fail("unknown option (see --help)");
        error = Quoted(arg) + ": unexpected argument (options begin with --)";
        return false;
    }
    if (const auto* flag = std::get_if<bool Options::*>(&row->field)) {
        if (hasInline) return fail("takes no value");
        o.** flag = true;
    } else {
        // Without '=' the next argument is the value, even one that begins with "--". Moving i on
        // here keeps ParseOptions from reading that value as an option of its own.
        if (!hasInline) {
            if (i + 1 >= argc)
                return fail(row->missing != nullptr ? std::string("missing value (") + row->missing + ")"
                                                    : std::string("missing value"));
            value = argv[++i];
        }
        const std::string what = std::visit(ValueSetter{*row, value, o}, row->field);
        if (!what.empty()) return fail(what);
        if (row->alsoSets != nullptr) o.*(row->alsoSets) = true;
    }
    // Checked after the field is set, so the second option of an excluding pair is the one that
    // fails and is named first in the message.
    if (row->excludes != nullptr && Given(row->excludes, o))
        return fail(std::string("cannot be used with ") + row->excludes);
    return true;
}

// What the options cannot be together; `given` names every option of the command line.
bool CheckCombinations(Options& o, const std::vector<std::string_view>& given, std::string& error) {
    // A verification replays its demo and writes only what it is asked for.
    if (!o.verifyFile.empty()) {
        // Goes by the names typed and not by the fields, so an option that only repeats its
        // default is refused too: --verify d.dem --mouse-speed 1 fails.
        for (const std::string_view option : given) {
            if (option != "--verify" && option != "--max-frames" && option != "--trace" && option != "--demo-out" &&
                option != "--parse-only") {
                error = "--verify: cannot be combined with " + std::string(option);
                return false;
            }
        }
    } else {
        // These names are looked up in `given` as well, since --max-frames 0 is a valid value and
        // the field may not show that it was typed.
        for (const char* only : {"--max-frames", "--demo-out", "--parse-only"}) {
            if (std::find(given.begin(), given.end(), only) != given.end()) {
                error = std::string(only) + ": only with --verify";
                return false;
            }
        }
    }
    // The option's setter refuses only an empty value; the form of the ID is checked here, once
    // all arguments are read.
    if (!o.challenge.empty() && !IsChallengeId(o.challenge)) {
        error = "--challenge: " + NotValid(o.challenge, "1 to 64 letters, digits, '-' and '_'");
        return false;
    }
    // A playback takes its input, seed and high scores from the demo alone.
    const char* playing = !o.playFile.empty() ? "--play" : !o.timedemoFile.empty() ? "--timedemo" : nullptr;
    // With both --play and --timedemo given, `playing` is --play, so the message names --timedemo
    // as the other one.
    if (playing != nullptr) {
        auto conflict = [&](const char* other) {
            error = std::string(playing) + ": cannot be combined with " + other;
            return false;
        };
        if (!o.playFile.empty() && !o.timedemoFile.empty()) return conflict("--timedemo");
        if (!o.inputFile.empty()) return conflict("--input");
        if (!o.recordFile.empty()) return conflict("--record");
        if (o.hasSeed) return conflict("--seed");
        // Compared by value: a factor of 1 typed beside a playback changes nothing and passes.
        if (o.mouseSpeed != 1.0) return conflict("--mouse-speed");
        if (!o.challenge.empty()) return conflict("--challenge");
    }
    // The one place where this check changes the options: a timed playback is made headless
    // whether or not --headless was typed.
    if (!o.timedemoFile.empty()) o.headless = true;
    // The row's range begins at 1, so a scale of 0 can only mean that --scale was not given.
    if (o.scale != 0 && !o.window) {
        error = "--scale: only with --window (full-screen always fills the screen)";
        return false;
    }
    return true;
}

}  // namespace

// Built at the first call and kept until the program ends, so it does not depend on the order in
// which other files' static objects are set up, and pointers to its rows stay good.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = MakeTable();
    return table;
}

// Reads into a local Options, so `out` is untouched when any argument or combination is bad.
// argv[0] is skipped as the program's name.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
    Options o;
    std::vector<std::string_view> given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Keeps the name without its "=VALUE"; with no '=' the whole argument is taken. Separate
        // values do not get in, as ParseOne has moved i past them. The views point into argv.
        given.push_back(arg.substr(0, arg.find('=')));
        if (!ParseOne(argc, argv, i, o, error)) return false;
    }
    // Combinations wait until everything is read, so --scale 2 --window is as good as --window
    // --scale 2.
    if (!CheckCombinations(o, given, error)) return false;
    out = std::move(o);
    return true;
}

bool ApplyPresenterVariable(const char* value, Options& options, std::string& error) {
    // An unset variable and an empty one both leave the choice as it was, without an error.
    if (value == nullptr || *value == '\0') return true;
    const std::string_view presenter = value;
    // The accepted names are written out here a second time: a new presenter has to be added both
    // here and in kPresenters.
    if (presenter != "pixels" && presenter != "renderer") {
        error = "CITADELSKYGUARD_PRESENTER: " + Quoted(presenter) + " is not pixels or renderer";
        return false;
    }
    options.presenter = presenter;
    return true;
}

bool ReadSettings(int argc, char** argv, Options& out, std::string& error) {
    if (!ParseOptions(argc, argv, out, error)) return false;
    // The command line wins over the environment. With --presenter or --list-resources the
    // variable is not read at all, so a bad value in it cannot stop such a run.
    if (out.listResources || !out.presenter.empty()) return true;
    // When this fails, `out` already holds the parsed command line, unlike after a failure in
    // ParseOptions.
    return ApplyPresenterVariable(std::getenv("CITADELSKYGUARD_PRESENTER"), out, error);
}

std::string UsageText() {
    std::string text = "usage: citadelskyguard [options]\n";
    for (const OptionRow& row : OptionTable()) {
        std::string head = "  ";
        if (row.alias != nullptr) head += std::string(row.alias) + ", ";
        head += row.name;
        if (row.argument != nullptr) head += std::string(" ") + row.argument;
        // Pads the head to the help column, with at least one space after a longer one: "
        // --board-session ID" has 20 characters and gets two spaces, a head of 25 would get one
        // and push its help text to the right.
        head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
        text += head;
        for (const char c : std::string_view(row.help)) {
            text += c;
            if (c == '\n') text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text + kUsageEnd;
}

}  // namespace control
