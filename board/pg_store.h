// The board's storage on a PostgreSQL server (libpq): the schema and statements of board/schema.h,
// synchronous commits (a run is on the server's disk before its 202), the queue's claims with
// FOR UPDATE SKIP LOCKED so that workers on many machines never take one run together.
//
// Connections are pooled; one that breaks (the server stopped, restarted, unreachable) is dropped
// with every idle one, the call throws StoreUnavailable, and the next call connects anew, so the
// store goes on by itself once the server is back.
#pragma once

#include "board/store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace board {

class PgStore : public Store {
public:
    // url: a libpq connection URI (postgresql://...). Connects and applies pending migrations.
    explicit PgStore(std::string url, int max_connections = 64);
    ~PgStore() override;

    int64_t now_ms() override;
    std::string secret() override;
    Session create_session(const Session& session, bool keep_issue_time) override;
    std::optional<Session> session(const std::string& id) override;
    void create_challenge(const Challenge& challenge) override;
    std::optional<Challenge> challenge(const std::string& id) override;
    bool challenge_label_exists(const std::string& label) override;
    InsertResult insert_run(const NewRun& run) override;
    std::optional<Claim> claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) override;
    bool complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) override;
    std::optional<RunView> run(const std::string& id) override;
    std::optional<std::string> clean_demo_gz(const std::string& run_id) override;
    std::vector<BoardRow> board(const std::string& board, int64_t limit, int64_t offset) override;
    int64_t sessions_from(const std::string& address, int64_t since_ms) override;
    int64_t runs_in_session(const std::string& session_id) override;
    int64_t queued_from(const std::string& address) override;
    int64_t queued_total() override;
    int64_t hide_run(const std::string& run_id, bool hidden) override;
    int64_t delete_run(const std::string& run_id) override;
    int64_t hide_name(const std::string& name, bool hidden) override;
    int64_t delete_name(const std::string& name) override;
    ExpireCounts expire() override;
    Metrics metrics() override;

    class Connection;

private:
    // Runs `work` on a pooled connection (made when none is idle, up to the maximum).
    template <typename Work>
    auto with_connection(Work&& work);
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);
    void migrate();

    std::string url_;
    int max_connections_;
    std::mutex mutex_;
    std::condition_variable idle_changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // connections made and not yet dropped, idle or in use
};

}  // namespace board
