// The run's demo: recording it (--record FILE, and the session spooled to an anonymous file for
// last.dem) and playing one back (--play, --timedemo). The frame steps (frame_steps.h) and the
// platform layer's reports of each delivered event feed it; it writes the lines, hands a playback its
// recorded times, paces a playback in a window and times a --timedemo.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "control/demo_reader.h"
#include "control/demo_writer.h"
#include "control/last_game_keeper.h"
#include "control/options.h"

namespace control {

class CDemoSession {
public:
    // Fills what only the program knows at the end of its set-up: program version, device results,
    // the high-score table as read. Called once, at the first message pass.
    using HeaderSource = void (*)(DemoHeader& header);
    // Whether a game is under way (from the menu choice to its end), asked at each message pass.
    using GameRunning = bool (*)();

    // Starts with the run's options, which it adjusts: a playback (--play, --timedemo) reads its demo
    // (refused as CDemoReader says) and takes the demo's seed; a recording (--record, or keeping the
    // last game) without --seed gets a seed now, so that the header can name it. --record's file is
    // created here. On failure returns false with one line in `error`.
    // `parsed`: the playback's demo, read already (taken over instead of reading the file again).
    bool Start(Options& options, const CDemoReader::Fit& fit, std::string& error, CDemoReader::Demo* parsed = nullptr);
    // Everything forgotten, as at process start (for tests).
    void Reset();

    bool Playing() const { return m_playing; }
    bool Recording() const { return m_file.IsOpen() || m_lastGame.IsOpen(); }
    const CDemoReader::Demo& Playback() const { return m_demo; }
    // The playback's events, handed over to the message pass's script (Playback() keeps none).
    CPackedEvents TakePlaybackEvents() { return std::move(m_demo.events); }
    // Frames recorded in the demo being played.
    int64_t PlaybackFrames() const { return static_cast<int64_t>(m_demo.frameTicks.size()); }

    void SetHeaderSource(HeaderSource source) { m_headerSource = source; }
    // Keeps each whole game in `path` (replaced by the next one) while the source says a game runs.
    // Only when neither recording to a file nor playing back. The session goes to an anonymous spool
    // file as it runs (beside `path`, else in the temporary folder) and is copied from it at each
    // game's end; when no spool can be made, one stderr line says so and no last.dem is kept.
    void KeepLastGame(const std::string& path, GameRunning running);
    // The session so far as last.dem keeps it for the game from frame `start`: that header, and a
    // duplicate of the spool's descriptor (the caller closes it) with the spool's length now. False
    // without a spool.
    bool SessionSoFar(int64_t start, std::string& header, int& fd, int64_t& length);

    // The message pass after frame `frame` begins (0: the first, after set-up).
    void PassBegins(int64_t frame);
    // Frame `frame` begins: the message pass before it is over.
    void FrameBegins(int64_t frame);
    // An input event handled in the message pass before frame event.frame.
    void Delivered(const ScriptEvent& event);
    // Frame `frame`'s elapsed time in nanoseconds as the frame loop measured it: recorded and given
    // back, or in a playback the recorded one (paced in a window).
    int64_t FrameTicks(int64_t frame, int64_t measured);
    // Time the frame loop dropped in the pass before frame `frame`: recorded as a gap line.
    void Dropped(int64_t frame, int64_t ticks);
    // The milliseconds of the frame being drawn in a playback (0 outside the recorded frames).
    double CurrentFrameMs() const { return m_currentMs; }
    // Whether the frame being drawn is shown: in a playback, the frames before the demo's start are
    // run unseen.
    bool ShowsFrame(int64_t frame) const { return !m_playing || frame >= m_demo.header.start; }
    // Whether the frame's picture is wanted at all: in a playback not before the demo's start, nor
    // in a headless one (only --timedemo, which times the drawing, draws from the start on); every
    // frame while pictures are written (--shot).
    bool DrawsFrame(int64_t frame) const {
        return !m_playing || m_writesPictures || ((!m_headless || m_timing) && ShowsFrame(frame));
    }

    // At exit: writes out and closes --record's file.
    void Finish();
    // --timedemo's line: frames, seconds, frames per second and the frame cost (Update, Render and
    // Flip) as minimum, median, 99th percentile and maximum in microseconds.
    std::string TimedemoReport() const;

private:
    using Clock = std::chrono::steady_clock;

    void WriteLine(const ScriptEvent& event);
    void SaveLastGame(int64_t endFrame);

    // Recording.
    CDemoWriter m_file;
    CDemoWriter m_lastGame;  // the whole session's lines, spooled to an anonymous file
    CLastGameKeeper m_keeper;
    HeaderSource m_headerSource = nullptr;
    DemoHeader m_header;
    bool m_headerWritten = false;
    std::string m_lastGamePath;
    GameRunning m_gameRunning = nullptr;
    bool m_gameWasRunning = false;
    int64_t m_gameStart = 0;

    // Playback.
    bool m_playing = false;
    bool m_paced = false;
    bool m_headless = false;
    bool m_writesPictures = false;
    CDemoReader::Demo m_demo;
    double m_currentMs = 0.0;
    bool m_paceStarted = false;
    Clock::time_point m_paceTarget{};

    // --timedemo.
    bool m_timing = false;
    Clock::time_point m_frameStart{};
    Clock::time_point m_firstFrame{};
    Clock::time_point m_lastPass{};
    bool m_inFrame = false;
    std::vector<int64_t> m_costNs;
};

// The run's one session.
CDemoSession& DemoSession();

}  // namespace control
