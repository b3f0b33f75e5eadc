// The run's options: one table of them, parsing the command line with it, and starting a run.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "control/demo_reader.h"

namespace control {

struct Shot {
    int64_t frame = 0;
    std::string path;
};

struct Options {
    bool window = false;        // --window: windowed for this run
    int scale = 0;              // --scale N: windowed client area N x (640 x 480); 0 = the largest
                                // that fits the screen
    bool integerScale = false;  // --integer-scale: the picture at a whole multiple of 640 x 480
    std::string presenter;      // --presenter pixels|renderer: how the picture reaches the window;
                                // empty = decided by the machine
    bool headless = false;      // --headless: nothing shown or heard, everything runs
    double frameMs = 0.0;       // --frame-ms MS: virtual clock; 0 = live clock
    bool hasSeed = false;       // --seed N given
    uint32_t seed = 0;
    int64_t frames = -1;                     // --frames N: close after frame N; -1 = run on
    std::string inputFile;                   // --input FILE
    std::vector<Shot> shots;                 // --shot F:PATH, any number
    std::vector<std::string> omitResources;  // --omit-resource NAME, any number
    bool listResources = false;              // --list-resources
    std::string traceFile;                   // --trace FILE
    bool userData = false;                   // --user-data: keep the game's files in the user's data folder
    std::string dataDir;                     // --data-dir DIR: keep the game's files in DIR
    std::string recordFile;                  // --record FILE: write the run as a demo
    std::string playFile;                    // --play FILE: play a demo back
    std::string timedemoFile;                // --timedemo FILE: play a demo headless at full speed and time it
    double mouseSpeed = 1.0;                 // --mouse-speed F: mouse movement times F
    std::string challenge;                   // --challenge ID: the attack of that challenge
    std::string board;                       // --board URL: play for the high-score board at URL
    std::string boardShow;                   // --board-show BOARD: print that board and exit
    std::string boardSession;                // --board-session ID: an operator's session
    std::string verifyFile;                  // --verify FILE: replay a demo doing only the game's work
    int64_t maxFrames = -1;                  // --max-frames N: refuse a verified demo of more frames
    std::string demoOut;                     // --demo-out FILE: the verified demo written as parsed
    bool parseOnly = false;                  // --parse-only: check the verified demo, run nothing
    bool help = false;                       // -h, --help (the entry prints the help first)
    bool version = false;                    // --version (the entry prints the version first)
};

// One option, described once: the parser, --help and the manual page's check all read this table.
struct OptionRow {
    // The member an option sets; its type says how the value is read: a flag (no value), a whole
    // number or a plain decimal in [min, max], a text (one of `choices` when given), a text added to
    // a list, or a picture's FRAME:PATH.
    using Field =
        std::variant<bool Options::*, int32_t Options::*, int64_t Options::*, uint32_t Options::*, double Options::*,
                     std::string Options::*, std::vector<std::string> Options::*, std::vector<Shot> Options::*>;

    const char* name;      // "--scale"
    const char* argument;  // what --help calls its value ("N"); nullptr for a flag
    const char* help;      // --help's lines for it, '\n' between them
    Field field;
    double min = 0.0;  // whole numbers and decimals: the range
    double max = 0.0;
    const char* missing = nullptr;         // what a missing value should have been, when said
    const char* valid = nullptr;           // what a bad value "is not"
    const char* const* choices = nullptr;  // texts: the values allowed (nullptr-terminated)
    bool Options::*alsoSets = nullptr;     // a flag set with the value (--seed: hasSeed)
    const char* excludes = nullptr;        // an option it cannot be combined with
    const char* alias = nullptr;           // a short name ("-h")
};

// Every option, in --help's order.
const std::vector<OptionRow>& OptionTable();

// Parses argv into `out`. On a bad option returns false with one line in `error` naming the option
// and what is wrong (the caller prints it and exits 2).
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
// Reads the run's settings: the command line (ParseOptions), then, where --presenter is not given
// (and the run is more than --list-resources), the environment's CITADELSKYGUARD_PRESENTER.
bool ReadSettings(int argc, char** argv, Options& out, std::string& error);
// CITADELSKYGUARD_PRESENTER's value (nullptr or empty: unset) for `options`; false with one line in
// `error` when it is neither pixels nor renderer.
bool ApplyPresenterVariable(const char* value, Options& options, std::string& error);

// --help's text: the usage line, every option of the table, the controls and the exit codes.
std::string UsageText();

// The options of this run (defaults until SetOptions).
const Options& GetOptions();
void SetOptions(const Options& options);
// Starts a run with these options: reads the --input script, starts the demo (reads --play's or
// --timedemo's, whose header must fit demoFit, or creates --record's file; see demo_session.h) and
// opens the --trace file, then sets the options (a playback's seed from its demo; a recording's seed
// chosen now when none was given). On failure returns false with one line in `error` (the caller
// prints it and exits 2). `parsedDemo`: the playback's demo, read already, taken over instead of
// reading the file again.
bool StartRun(const Options& options, std::string& error, const CDemoReader::Fit& demoFit = {},
              CDemoReader::Demo* parsedDemo = nullptr);
// Whether StartRun failed on an output that could not be created (a missing folder: exit 1, as for
// outputs that fail later) rather than on a bad option or input (exit 2).
bool StartFailedOnOutput();

}  // namespace control
