// The run's options as set, handed down to the platform layer, and the start of a run.
#include <cstdio>
#include <string>
#include <vector>

#include "control/demo_session.h"
#include "control/frame_steps.h"
#include "control/input_script.h"
#include "control/options.h"
#include "control/trace.h"
#include "platform/settings.h"
#include "platform/termination.h"

namespace control {

namespace {

Options g_options;

// What the platform layer reports: the demo records each event handed to the game, the trace
// follows message boxes and controllers, and a sudden exit writes the trace out.
void Delivered(const platform::InputEvent& event) { DemoSession().Delivered(event); }

void MessageBoxShown(const std::string& text) { TraceLine("\"ev\":\"box\",\"text\":" + JsonString(text)); }

void ControllerPlugged(int32_t pad, bool plugged, const std::string& name) {
    if (plugged)
        TraceLine("\"ev\":\"controller\",\"pad\":" + std::to_string(pad) + ",\"name\":" + JsonString(name) +
                  ",\"plugged\":1");
    else
        TraceLine("\"ev\":\"controller\",\"pad\":" + std::to_string(pad) + ",\"plugged\":0");
}

void SuddenExit() {
    FlushTrace();
    CloseTrace();
}

}  // namespace

const Options& GetOptions() { return g_options; }

void SetOptions(const Options& options) {
    g_options = options;
    platform::Settings settings;
    settings.headless = options.headless;
    settings.frameMs = options.frameMs;
    settings.hasSeed = options.hasSeed;
    settings.seed = options.seed;
    settings.mouseSpeed = options.mouseSpeed;
    settings.playback = DemoSession().Playing();
    platform::Configure(settings);
    platform::Reports reports;
    reports.delivered = &Delivered;
    reports.messageBox = &MessageBoxShown;
    reports.controller = &ControllerPlugged;
    reports.suddenExit = &SuddenExit;
    platform::SetReports(reports);
}

bool StartRun(const Options& given, std::string& error, const CDemoReader::Fit& demoFit,
              CDemoReader::Demo* parsedDemo) {
    Options options = given;
    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty() && !LoadInputScript(options.inputFile, script, error)) return false;
    if (!DemoSession().Start(options, demoFit, error, parsedDemo)) return false;
    if (DemoSession().Playing()) script = DemoSession().TakePlaybackEvents();
    if (!OpenTrace(options.traceFile, error)) return false;
    platform::CatchTerminationSignals();
    SetOptions(options);
    SetTraceFrame(0);
    SetScript(std::move(script));
    return true;
}

}  // namespace control
