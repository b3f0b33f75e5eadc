// Playing for a high-score board (--board URL): the session asked for at start-up gives the run its
// seed and challenge; the run starts with the default high-score table (no local names are sent)
// and never writes it over the local file; at each game's end the session's demo up to it, the
// scores seen and the trace's digest go to the board client, which sends them in the background,
// and a name entered goes into the local table as any entry does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "control/board_client.h"
#include "control/options.h"
#include "game/game_log.h"

namespace shell {

class CBoardPlay {
public:
    // --board-show: prints the board's table on stdout; the exit code (1 when it cannot be read).
    static int Show(const control::Options& options);

    // After the options are read. Without --board nothing. Refuses options that cannot go with it
    // (false, one line in `error`); otherwise asks for the session (or takes --board-session's) and
    // sets the run's seed and challenge from it. A board that does not answer is one line on stderr,
    // and the run plays offline.
    bool Start(control::Options& options, std::string& error);
    bool Active() const { return m_client.HasSession(); }

    // Once the run has started (the demo session is recording): the default table, the trace
    // digested and observed, each game's end watched. `hiScoreFile` is the local table, `demoFile`
    // --record's file (empty: the session's spool that last.dem is kept from).
    void Watch(const std::string& hiScoreFile, const std::string& demoFile);

    // At exit: a run still being sent is given at most 10 s.
    void Finish();

private:
    static void Digest(const char* data, size_t size);
    static void ObserveFrame(int64_t frame);
    // A game has ended: its run goes to the client.
    void Send(const CGameLog::Game& ended);

    control::CBoardClient m_client;
    std::string m_demoFile;
};

// The run's one board play.
CBoardPlay& BoardPlay();

}  // namespace shell
