// The run's options: parsing the command line and starting a run with them.
#pragma once

#include <cstdint>
#include <string>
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
};

// Parses argv into `out`. On a bad option returns false with one line in `error` naming the option
// and what is wrong (the caller prints it and exits 2).
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);

// The options of this run (defaults until SetOptions).
const Options& GetOptions();
void SetOptions(const Options& options);
// Starts a run with these options: reads the --input script, starts the demo (reads --play's or
// --timedemo's, whose header must fit demoFit, or creates --record's file; see demo_session.h) and
// opens the --trace file, then sets the options (a playback's seed from its demo; a recording's seed
// chosen now when none was given). On failure returns false with one line in `error` (the caller
// prints it and exits 2).
bool StartRun(const Options& options, std::string& error, const CDemoReader::Fit& demoFit = {});

}  // namespace control
