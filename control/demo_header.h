// What a demo records before its first frame: the format, the program that wrote it, the seed, the
// device set-up's results, the run's mode and the high-score table as read at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace control {

// How one device came up at start-up: working, or failed with the code of the failed call.
struct DemoDevice {
    bool working = true;
    int32_t code = 0;

    bool operator==(const DemoDevice&) const = default;
};

struct DemoHiScore {
    int32_t score = 0;
    std::string name;  // up to the name's 0 byte

    bool operator==(const DemoHiScore&) const = default;
};

struct DemoHeader {
    // The first line of every demo: "citadelskyguard-demo VERSION". A demo plays on every program
    // that reads its format version, whatever program version wrote it.
    static constexpr const char* kFormatName = "citadelskyguard-demo";
    // Version 2 added the items "rules" and "challenge" and the "gap" lines; version 1 is still read
    // (rules 1, the classic game).
    static constexpr int32_t kFormatVersion = 2;
    static constexpr int32_t kOldestFormatVersion = 1;

    int32_t formatVersion = kFormatVersion;
    std::string program;  // program version that wrote it
    // The version of the game's rules it was played by ("rules N"): a playback of other rules would
    // not give its trace. Required from format 2 on; 1 for format 1.
    int32_t rules = 1;
    // The challenge it was played in ("challenge ID"); empty for the classic game.
    std::string challenge;
    uint32_t seed = 0;  // handed to srand
    DemoDevice display;
    DemoDevice input;
    DemoDevice sound;
    std::string mode = "headless";  // "window", "fullscreen" or "headless"; informative only
    std::vector<DemoHiScore> hiScores;
    // The frame a playback shows from at the recorded pace ("start N"; 1 unless given): the kept
    // last game holds the whole session, the frames before its game run unseen, as fast as they can.
    int64_t start = 1;
    bool startGiven = false;  // the header has a "start" item
    // The run's --mouse-speed ("mouse-speed F"; 1 unless given): recorded mouse movement is the
    // mouse's own, scaled as it was.
    double mouseSpeed = 1.0;

    bool operator==(const DemoHeader&) const = default;
};

}  // namespace control
