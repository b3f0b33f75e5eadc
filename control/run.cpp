// The run's options as set, handed down to the platform layer, and the start of a run.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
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

// A file the run reads or writes, as the user named it.
struct NamedFile {
    std::string option;  // "--trace"
    std::string path;
};

std::string Describe(const NamedFile& file) { return file.option + " " + file.path; }

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea),
                                pb = std::filesystem::weakly_canonical(b, eb);
    if (a == b || (!ea && !eb && pa == pb)) return true;
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Every output names a file of its own, in a folder that exists: none is an input or another output
// (the same path, or the same file by device and inode). Empty, or what is wrong.
std::string CheckOutputs(const Options& options) {
    std::vector<NamedFile> inputs, outputs;
    for (const auto& [option, path] : {std::pair<const char*, const std::string&>{"--input", options.inputFile},
                                       {"--play", options.playFile},
                                       {"--timedemo", options.timedemoFile}})
        if (!path.empty()) inputs.push_back({option, path});
    if (!options.traceFile.empty()) outputs.push_back({"--trace", options.traceFile});
    if (!options.recordFile.empty()) outputs.push_back({"--record", options.recordFile});
    for (const Shot& shot : options.shots) outputs.push_back({"--shot " + std::to_string(shot.frame) + ":", shot.path});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        const std::string shown = output.option.back() == ':' ? output.option + output.path : Describe(output);
        for (const NamedFile& input : inputs)
            if (SameFile(output.path, input.path))
                return shown + ": the same file as " + Describe(input) + "; it would be overwritten";
        for (size_t j = 0; j < i; ++j) {
            const NamedFile& other = outputs[j];
            // A picture asked for twice (the same frame and file) is one picture.
            if (output.option == other.option && output.path == other.path && output.option.back() == ':') continue;
            if (SameFile(output.path, other.path)) {
                const std::string otherShown = other.option.back() == ':' ? other.option + other.path : Describe(other);
                return shown + ": the same file as " + otherShown;
            }
        }
    }
    return {};
}

// An output whose folder is missing: empty, or what is wrong.
std::string MissingOutputFolder(const Options& options) {
    std::vector<std::string> outputs = {options.traceFile, options.recordFile};
    std::vector<std::string> shown = {"--trace " + options.traceFile, "--record " + options.recordFile};
    for (const Shot& shot : options.shots) {
        outputs.push_back(shot.path);
        shown.push_back("--shot " + std::to_string(shot.frame) + ":" + shot.path);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        struct stat folder;
        if (!outputs[i].empty() && (::stat(FolderOf(outputs[i]).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
            return shown[i] + ": cannot write: there is no folder " + FolderOf(outputs[i]);
    }
    return {};
}

bool g_outputNotCreated = false;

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
    settings.boxesOnStderr = options.verifyFile.empty();
    platform::Configure(settings);
    platform::Reports reports;
    reports.delivered = &Delivered;
    reports.messageBox = &MessageBoxShown;
    reports.controller = &ControllerPlugged;
    reports.suddenExit = &SuddenExit;
    platform::SetReports(reports);
}

bool StartFailedOnOutput() { return g_outputNotCreated; }

bool StartRun(const Options& given, std::string& error, const CDemoReader::Fit& demoFit,
              CDemoReader::Demo* parsedDemo) {
    Options options = given;
    g_outputNotCreated = false;
    error = CheckOutputs(options);
    if (!error.empty()) return false;
    CPackedEvents script;
    if (!options.inputFile.empty()) {
        std::vector<ScriptEvent> events;
        if (!LoadInputScript(options.inputFile, events, error)) return false;
        script = CPackedEvents(events);
    }
    error = MissingOutputFolder(options);
    if (!error.empty()) return g_outputNotCreated = true, false;
    if (!DemoSession().Start(options, demoFit, error, parsedDemo)) {
        g_outputNotCreated = !options.recordFile.empty() && error.rfind("--record", 0) == 0;
        return false;
    }
    if (DemoSession().Playing()) script = DemoSession().TakePlaybackEvents();
    if (!OpenTrace(options.traceFile, error)) return g_outputNotCreated = true, false;
    platform::CatchTerminationSignals();
    SetOptions(options);
    SetTraceFrame(0);
    SetScript(std::move(script));
    return true;
}

}  // namespace control
