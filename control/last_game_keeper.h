// Keeps last.dem: the session spool up to a game's end, after that game's header, replaces the file.
// Natively the copy runs in a thread of its own, so the frame loop hands it over and goes on: what
// a game's end costs the loop does not grow with the session.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace control {

class CLastGameKeeper {
public:
    CLastGameKeeper() = default;
    ~CLastGameKeeper();
    CLastGameKeeper(const CLastGameKeeper&) = delete;
    CLastGameKeeper& operator=(const CLastGameKeeper&) = delete;

    // Replaces `path` with `header` and the first `length` bytes of the spool (its descriptor is
    // duplicated: the spool may be closed meanwhile). A copy under way is followed by this one; one
    // still waiting is replaced by it. A copy that fails is reported as the data folder's failure;
    // so is a data folder without room for it and a reserve left for the high scores.
    void Keep(const std::string& path, const std::string& header, int spool, off_t length);
    // Waits for the copies handed over.
    void Finish();

    // What is kept free beside a copy for the high-score table: a copy that would leave less is not made.
    static constexpr unsigned long long kReserveBytes = 256 * 1024;

private:
    struct Job {
        std::string path;
        std::string header;
        int spool = -1;
        off_t length = 0;
    };
    static void Copy(const Job& job);
    void Work();
    static void* Run(void* keeper);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job m_waiting;
    bool m_hasWaiting = false;
    bool m_stopping = false;
    pthread_t m_worker{};
    bool m_running = false;
};

}  // namespace control
