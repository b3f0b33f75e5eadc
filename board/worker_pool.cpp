#include "board/worker_pool.h"

#include "board/codec.h"
#include "board/judge.h"

#include <cstdio>

namespace board {

WorkerPool::WorkerPool(Store& store, WorkerSettings settings) : store_(store), settings_(std::move(settings)) {}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::start() {
    for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this] { work(); });
}

// A second call, as from the destructor after an explicit stop, finds no threads and does nothing
// more. stopping_ is not set back, so a stopped pool stays stopped.
void WorkerPool::stop() {
    stopping_ = true;
    idle_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

void WorkerPool::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    idle_.notify_one();
}

void WorkerPool::work() {
    // By default a claim's lease outlasts the verifier's wall time, so a live worker never loses it.
    const int64_t lease_ms =
        settings_.lease_ms > 0 ? settings_.lease_ms : (settings_.limits.wall_seconds + 60) * int64_t{1000};
    // Only runs this pool has a verifier for: the others wait for a worker that has theirs.
    std::set<int> rules;
    for (const auto& [version, verifier] : settings_.verifiers) rules.insert(version);
    while (!stopping_) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(mutex_);
            seen = wakes_;
        }
        std::optional<Claim> claim;
        try {
            claim = store_.claim(lease_ms, settings_.max_attempts, rules);
        } catch (const StoreError& e) {
            std::fprintf(stderr, "citadelskyguard-board: worker: %s\n", e.what());
        }
        if (claim) {
            verify(*claim);
            continue;
        }
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::milliseconds(settings_.idle_ms), [&] { return stopping_ || wakes_ != seen; });
    }
}

void WorkerPool::verify(const Claim& claim) {
    std::optional<Verdict> verdict;
    const auto verifier = settings_.verifiers.find(claim.session.rules);
    if (verifier == settings_.verifiers.end()) return;  // not claimed (see work())
    const auto demo = gunzip(claim.demo_gz, size_t{32} << 20);
    if (!demo) {
        verdict = Verdict{};
        verdict->reason_code = "demo_damaged";
        verdict->reason = "The stored demo could not be unpacked.";
    } else {
        const VerifierResult result = verifier->second.run(*demo, settings_.limits);
        verdict = judge(claim, result, claim.session.rules);
        if (!verdict) {
            std::fprintf(stderr,
                         "citadelskyguard-board: worker: the verifier failed on run %s (exit %d, "
                         "signal %d): %s\n",
                         claim.run_id.c_str(), result.exit_status, result.signal,
                         result.err.substr(0, result.err.find('\n')).c_str());
            return;  // handed out again when the lease expires
        }
    }
    // The database away: the verdict is offered again each second, for a minute at most, so a
    // database that comes back soon costs no second verification (once the lease has expired,
    // the store drops the answer).
    for (int attempt = 0; attempt < 60; ++attempt) {
        try {
            if (!store_.complete(claim.run_id, claim.lease_token, *verdict))
                std::fprintf(stderr,
                             "citadelskyguard-board: worker: the lease on run %s expired; its "
                             "verdict is dropped\n",
                             claim.run_id.c_str());
            return;
        } catch (const StoreUnavailable& e) {
            if (attempt == 0)
                std::fprintf(stderr, "citadelskyguard-board: worker: run %s: %s (trying again)\n", claim.run_id.c_str(),
                             e.what());
            std::unique_lock lock(mutex_);
            if (idle_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_.load(); })) return;
        } catch (const StoreError& e) {
            std::fprintf(stderr, "citadelskyguard-board: worker: run %s: %s\n", claim.run_id.c_str(), e.what());
            return;
        }
    }
}

}  // namespace board
