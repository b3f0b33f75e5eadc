/*
 * Carries what the game knows into a demo's header and a demo's recorded conditions back into the
 * game. FillDemoHeader works for a recording; SetUpPlayback reads the header of the demo the
 * session already holds, so the session must be started before it is called and the frame loop run
 * after it. While the loop runs, the device replay asks the session for frame times through the
 * two small functions below.
 */
#include "shell/playback_setup.h"

#include <cstdio>
#include <vector>

#include "ddi/ddi.h"
#include "frontend/hi_score_record.h"
#include "frontend/hi_score_screen.h"
#include "game/display_setup.h"
#include "game/game.h"
#include "control/demo_session.h"
#include "control/trace.h"

namespace shell {

namespace {

double PlaybackFrameMs() { return control::DemoSession().CurrentFrameMs(); }
bool PlaybackShowsFrame() { return control::DemoSession().ShowsFrame(platform::FrameNumber()); }

}  // namespace

control::CDemoReader::Fit DemoFit() {
    // The last byte of the name field is kept for the terminator. FillDemoHeader cuts names to the
    // same length, so a header it fills stays within this limit.
    return {static_cast<size_t>(CHiScoreScreen::kRecordCount), static_cast<size_t>(HiScoreRecord::kNameSize - 1),
            CGame::kRulesVersion};
}

void FillDemoHeader(control::DemoHeader& header) {
    header.program = CSG_VERSION;
    header.rules = CGame::kRulesVersion;
    const DeviceResults devices = LastDeviceResults();
    // Success is stored as working with code 0, a failure as not working with its own code; the
    // lambda in SetUpPlayback turns this back into the device result.
    auto device = [](int32_t result) { return control::DemoDevice{result == DDI_OK, result == DDI_OK ? 0 : result}; };
    header.display = device(devices.display);
    header.input = device(devices.input);
    header.sound = device(devices.sound);
    header.hiScores.clear();
    const CHiScoreTable& table = g_game.GetHiScoreTable();
    // A stored name may fill its whole field; the demo holds what the reader takes back (and the
    // table's inserts copy): at most 127 characters.
    for (int32_t i = 0; i < table.GetCount(); ++i)
        header.hiScores.push_back(
            {table.GetScore(i), std::string(table.GetName(i).substr(0, HiScoreRecord::kNameSize - 1))});
}

void SetUpPlayback(const control::Options& options, bool warnVersion) {
    const control::DemoHeader& header = control::DemoSession().Playback().header;
    if (warnVersion && header.program != CSG_VERSION) {
        std::fprintf(stderr, "%s: %s was recorded by version %s, this is %s; it may play differently\n",
                     control::ProgramName(),
                     control::Printable(options.playFile.empty() ? options.timedemoFile : options.playFile).c_str(),
                     control::Printable(header.program).c_str(), CSG_VERSION);
    }
    auto result = [](const control::DemoDevice& d) { return d.working ? DDI_OK : d.code; };
    // Static because SetDeviceReplay is given its address and the frame loop starts only after
    // this function has returned.
    static DeviceReplay replay;
    replay.recorded = {result(header.display), result(header.input), result(header.sound)};
    replay.frameTime = &PlaybackFrameMs;
    replay.showFrame = options.headless ? nullptr : &PlaybackShowsFrame;
    SetDeviceReplay(&replay);
    std::vector<CGame::HiScoreEntry> entries;
    for (const control::DemoHiScore& entry : header.hiScores) entries.push_back({entry.score, entry.name});
    g_game.SetHiScorePreset(std::move(entries));
    // The game's entry names the player's HiScores.dat before it calls this function; in the
    // reverse order that name would replace this one.
    g_game.SetHiScoreFile("");
    g_game.SetChallenge(header.challenge);
}

}  // namespace shell
