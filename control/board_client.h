// The game's side of a high-score board (--board URL): a session asked for at start-up, each game's
// run sent in the background by a worker thread of its own (never by the frame loop), with retries
// and back-off within the board's sending allowance, and the outcome said on stderr. Over libcurl:
// https with certificate checks; plain http, and https without the checks, to loopback addresses only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace control {

class CBoardClient {
public:
    // What the board hands out for a run: its id, the seed and challenge to play with, its board.
    struct Session {
        std::string id;
        uint32_t seed = 0;
        std::string challenge;  // empty: the classic game
        std::string board;      // "r1-classic", "r1-challenge-2026-12-19", ...
    };
    // One game's run: the session's demo up to that game's end, `header` followed by the first
    // `bytes` bytes read from `fd` (the client closes it), the game's first frame, what the player saw.
    struct Run {
        std::string header;
        int fd = -1;
        int64_t bytes = 0;
        int64_t start = 0;
        std::vector<int32_t> scores;
        std::string traceSha256;
    };

    // Time-outs of every request, and the time at exit given to a run still being sent.
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};
    static constexpr std::chrono::milliseconds kRequestTimeout{10000};
    static constexpr std::chrono::milliseconds kExitWait{10000};
    // A run is sent within this time of its game's end, or given up: the board accepts it up to 10
    // minutes after (its sending allowance).
    static constexpr std::chrono::seconds kSendingAllowance{540};

    CBoardClient() = default;
    ~CBoardClient();
    CBoardClient(const CBoardClient&) = delete;
    CBoardClient& operator=(const CBoardClient&) = delete;

    // Whether `url` names a board this client may use (http or https, a host; plain http only to a
    // loopback address); false with the reason in `error`.
    static bool CheckUrl(const std::string& url, std::string& error);

    // The board at `url` (the API's root is url + "/api/v1"). Asks it for a session now, waiting at
    // most the time-outs: `challenge` empty for the classic game, "daily" for today's, or an id.
    // False with one line in `error` when there is none (the game then plays offline).
    bool StartSession(const std::string& url, const std::string& challenge, int rules, const std::string& program,
                      const std::string& name, Session& session, std::string& error);
    // Plays for a session made elsewhere (an operator's, for an event), instead of StartSession.
    void UseSession(const std::string& url, const Session& session);
    bool HasSession() const { return !m_session.id.empty(); }
    const Session& GetSession() const { return m_session; }

    // Queues a game's run to be sent; returns at once.
    void Submit(Run run);
    // At exit: gives the runs still being sent at most `wait`, then stops; says on stderr what was
    // not sent.
    void Finish(std::chrono::milliseconds wait = kExitWait);

    // --board-show: the board's first `limit` rows as a table, each field escaped (what the server
    // sends is never printed as it is). False with one line in `error` when it cannot be read.
    static bool ShowBoard(const std::string& url, const std::string& board, int limit, std::string& table,
                          std::string& error);
    // The table of a board's JSON answer (its "rows"); false when the answer is not one.
    static bool FormatBoard(const std::string& json, std::string& table);
    // A field as shown in a terminal: printable ASCII as it is, anything else as %XX.
    static std::string Escape(const std::string& text);

private:
    struct Job {
        Run run;
        std::chrono::steady_clock::time_point ended;
    };

    void Work();
    void Send(Job& job);
    void Follow(const std::string& runId);
    // Waits up to `delay`, or less when the client stops; false once it is stopping past its wait.
    bool Pause(std::chrono::milliseconds delay);
    bool Stopping() const;

    std::string m_url;
    Session m_session;
    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_finishing = false;
    std::chrono::steady_clock::time_point m_giveUpAt{};
};

}  // namespace control
