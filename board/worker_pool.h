// Verifier workers: threads that claim queued runs of the rules versions they have verifiers for,
// replay each with the verifier of its rules version in a child process, judge the report and
// store the verdict under the claim's lease.
#pragma once

#include "board/store.h"
#include "board/verifier.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace board {

struct WorkerSettings {
    int workers = 1;
    std::map<int, Verifier> verifiers;  // by rules version
    VerifierLimits limits;
    int max_attempts = 3;
    int64_t lease_ms = 0;  // 0: the verifier's wall time and a minute
    int idle_ms = 500;     // how long an idle worker waits before it looks at the queue again
};

class WorkerPool {
public:
    WorkerPool(Store& store, WorkerSettings settings);
    WorkerPool(const WorkerPool&) = delete;
    ~WorkerPool();

    void start();
    void stop();
    // A run was queued: an idle worker looks at once.
    void wake();

private:
    void work();
    void verify(const Claim& claim);

    Store& store_;
    WorkerSettings settings_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::atomic<bool> stopping_{false};
    uint64_t wakes_ = 0;
};

}  // namespace board
