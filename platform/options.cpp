// The run's options: parsing the command line and starting a run with them.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/demo_session.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/termination.h"

namespace platform {

namespace {

// Holds the defaults until SetOptions replaces them.
Options g_options;

// Accepts the text only if the number uses all of it: "12x" stops at the x and fails, as do "", "
// 5", "+5" and a value too large for T. An unsigned T also refuses "-1".
template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The character check leaves no way in for signs, exponents, hexadecimal, "inf" or "nan", all of
// which strtod would take. "5." and ".5" pass; "0" gets through to the last test and fails there.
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
    // errno has to be cleared first, since strtod sets it on overflow but does not reset it on
    // success.
    char* end = nullptr;
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value) && value > 0.0;
}

}  // namespace

// Works on a local copy and moves it to `out` at the very end, so a failed parse leaves the
// caller's options alone. A repeated option overwrites its earlier value, except --shot and
// --omit-resource, which add to their lists. argv[0], the program's name, is skipped.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::string_view inlineValue;
        bool hasInline = false;
        // Splits at the first '=' only, so "--trace=a=b" gives the name "--trace" and the value
        // "a=b". An argument without the leading "--" is kept whole.
        if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
            hasInline = true;
        }
        const std::string option(name);
        // Returns false so that a caller can set the error and leave in one statement.
        auto fail = [&](const std::string& what) {
            error = option + ": " + what;
            return false;
        };
        // Refuses "--window=1", and even "--window=", because hasInline records the '=' and not
        // the length of the value.
        auto flag = [&](bool& target) {
            if (hasInline) return fail("takes no value");
            target = true;
            return true;
        };
        std::string_view value;
        // Takes the text after '=' or else the next argument, moving i past it so that the loop
        // does not read it as an option. The next argument is taken as it stands, even if it
        // begins with dashes. False means there was none; an empty value counts as found, so
        // options that cannot use one test for it themselves.
        auto takeValue = [&]() {
            if (hasInline) {
                value = inlineValue;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return false;
            }
            return true;
        };
        auto quoted = [&]() { return std::string(1, '"').append(value).append(1, '"'); };

        if (name == "--window") {
            if (!flag(o.window)) return false;
        } else if (name == "--headless") {
            if (!flag(o.headless)) return false;
        } else if (name == "--list-resources") {
            if (!flag(o.listResources)) return false;
        } else if (name == "--user-data") {
            if (!flag(o.userData)) return false;
            // Each of the two folder options checks for the other, so the clash is found in either
            // order and reported under the one given last.
            if (!o.dataDir.empty()) return fail("cannot be used with --data-dir");
        } else if (name == "--scale") {
            if (!takeValue()) return fail("missing value (a whole number from 1 to 8)");
            int scale = 0;
            if (!ParseWhole(value, scale) || scale < 1 || scale > 8)
                return fail(quoted() + " is not a whole number from 1 to 8");
            o.scale = scale;
        } else if (name == "--integer-scale") {
            if (!flag(o.integerScale)) return false;
        } else if (name == "--presenter") {
            if (!takeValue()) return fail("missing value (pixels or renderer)");
            if (value != "pixels" && value != "renderer") return fail(quoted() + " is not pixels or renderer");
            o.presenter = value;
        } else if (name == "--frame-ms") {
            if (!takeValue()) return fail("missing value (milliseconds per frame)");
            double ms = 0.0;
            // The virtual counter ticks in nanoseconds: a shorter frame would never move it.
            if (!ParsePositiveNumber(value, ms) || ms < 1e-6 || ms > 1e6)
                return fail(quoted() + " is not a number of milliseconds from 0.000001 to 1000000");
            o.frameMs = ms;
        } else if (name == "--seed") {
            if (!takeValue()) return fail("missing value (a whole number)");
            uint32_t seed = 0;
            if (!ParseWhole(value, seed)) return fail(quoted() + " is not a whole number from 0 to 4294967295");
            o.hasSeed = true;
            o.seed = seed;
        } else if (name == "--frames") {
            if (!takeValue()) return fail("missing value (a number of frames)");
            int64_t frames = 0;
            if (!ParseWhole(value, frames) || frames < 1) return fail(quoted() + " is not a positive whole number");
            o.frames = frames;
        } else if (name == "--mouse-speed") {
            if (!takeValue()) return fail("missing value (a factor from 0.01 to 100)");
            double factor = 0.0;
            if (!ParsePositiveNumber(value, factor) || factor < 0.01 || factor > 100.0)
                return fail(quoted() + " is not a factor from 0.01 to 100");
            o.mouseSpeed = factor;
        } else if (name == "--data-dir") {
            if (!takeValue()) return fail("missing value (a folder)");
            if (value.empty()) return fail("empty value");
            if (o.userData) return fail("cannot be used with --user-data");
            o.dataDir = value;
        } else if (name == "--input" || name == "--trace" || name == "--omit-resource" || name == "--record" ||
                   name == "--play" || name == "--timedemo") {
            if (!takeValue()) return fail("missing value");
            if (value.empty()) return fail("empty value");
            // The final else stands for --omit-resource. A name added to the condition above needs
            // its own branch here, or its value would land in that list.
            if (name == "--input")
                o.inputFile = value;
            else if (name == "--trace")
                o.traceFile = value;
            else if (name == "--record")
                o.recordFile = value;
            else if (name == "--play")
                o.playFile = value;
            else if (name == "--timedemo")
                o.timedemoFile = value;
            else
                o.omitResources.emplace_back(value);
        } else if (name == "--shot") {
            if (!takeValue()) return fail("missing value (FRAME:PATH)");
            // Only the first colon separates, so the path may hold more: "120:C:/a.bmp" is frame
            // 120 and path "C:/a.bmp".
            size_t colon = value.find(':');
            if (colon == std::string_view::npos) return fail(quoted() + " is not FRAME:PATH");
            Shot shot;
            std::string_view frame = value.substr(0, colon);
            shot.path = value.substr(colon + 1);
            if (!ParseWhole(frame, shot.frame) || shot.frame < 1)
                return fail("frame \"" + std::string(frame) + "\" is not a positive whole number");
            if (shot.path.empty()) return fail(quoted() + " has no path after the ':'");
            o.shots.push_back(shot);
        } else if (arg.starts_with("-")) {
            return fail("unknown option");
        } else {
            error = "\"" + std::string(arg) + "\": unexpected argument (options begin with --)";
            return false;
        }
    }
    // A playback takes its input, seed and high scores from the demo alone.
    const char* playing = !o.playFile.empty() ? "--play" : !o.timedemoFile.empty() ? "--timedemo" : nullptr;
    // These checks wait until all arguments are read, so the order on the command line does not
    // matter. With both playback options given, `playing` is "--play" and the first check names
    // the other.
    if (playing != nullptr) {
        auto conflict = [&](const char* other) {
            error = std::string(playing) + ": cannot be combined with " + other;
            return false;
        };
        if (!o.playFile.empty() && !o.timedemoFile.empty()) return conflict("--timedemo");
        if (!o.inputFile.empty()) return conflict("--input");
        if (!o.recordFile.empty()) return conflict("--record");
        if (o.hasSeed) return conflict("--seed");
        // Compares the value and not whether the option was given, so an explicit factor of 1 is
        // accepted with a playback.
        if (o.mouseSpeed != 1.0) return conflict("--mouse-speed");
    }
    // A timed demo runs without a display even if --window was given too.
    if (!o.timedemoFile.empty()) o.headless = true;
    // Zero means that no scale was given, which the range of 1 to 8 keeps distinct from a real
    // one. Tested here because --window may follow --scale.
    if (o.scale != 0 && !o.window) {
        error = "--scale: only with --window (full-screen always fills the screen)";
        return false;
    }
    out = std::move(o);
    return true;
}

// The reference is to the one global object, so a later SetOptions changes what its holders see.
const Options& GetOptions() { return g_options; }

void SetOptions(const Options& options) { g_options = options; }

// Runs the steps that can fail first, each leaving its message in `error`: the input script, the
// demo session, then the trace. Only after them are signals caught and the options and script put
// in place, so a false return leaves the stored options unchanged.
bool StartRun(const Options& given, std::string& error, const CDemoReader::Fit& demoFit) {
    Options options = given;
    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty() && !LoadInputScript(options.inputFile, script, error)) return false;
    if (!DemoSession().Start(options, demoFit, error)) return false;
    // The demo's events take the place of the script; ParseOptions refuses an input file with a
    // playback, so none read from one are lost.
    if (DemoSession().Playing()) script = DemoSession().Playback().events;
    if (!detail::OpenTrace(options.traceFile, error)) return false;
    CatchTerminationSignals();
    SetOptions(options);
    detail::SetScript(std::move(script));
    return true;
}

}  // namespace platform
