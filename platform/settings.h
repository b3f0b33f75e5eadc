// What the layer is handed from above: the run's settings, given when a run starts (Configure), and
// the reports it makes of what it did (SetReports), for the run's trace and demo. The layer reads no
// option of its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input_event.h"

namespace platform {

struct Settings {
    bool headless = false;  // nothing shown or heard: windows live in memory only
    double frameMs = 0.0;   // virtual clock: every frame is given exactly frameMs ms; 0 = live clock
    bool hasSeed = false;   // timeGetTime starts at seed
    uint32_t seed = 0;
    double mouseSpeed = 1.0;  // the mouse's movement times this
    bool playback = false;    // a demo plays: the player's input is not taken (Esc or a close ends it)
                              // and frames wait for nothing
    // A message box's text is also printed on stderr (not in a verification: its boxes are the
    // replayed game's, kept in its trace).
    bool boxesOnStderr = true;
};

// The settings of this run (defaults until Configure).
void Configure(const Settings& settings);
const Settings& CurrentSettings();

// Where the layer reports, each as it happens; any may be nullptr.
struct Reports {
    // An input event handed to the game (live, scripted or played back), in the order handled.
    void (*delivered)(const InputEvent& event) = nullptr;
    // A message box's text (also on stderr unless the settings say not), before the box shows.
    void (*messageBox)(const std::string& text) = nullptr;
    // A controller plugged in (with its name) or out, as its event is delivered.
    void (*controller)(int32_t pad, bool plugged, const std::string& name) = nullptr;
    // The process ends at once (the display lost, a signal during a start-up box): the place to
    // write out what is kept.
    void (*suddenExit)() = nullptr;
};
void SetReports(const Reports& reports);
const Reports& CurrentReports();

}  // namespace platform
