// The board's storage in a SQLite file: WAL journal, synchronous commits (a run is on the disk
// before its 202), a bounded wait for the writers of other processes. Reads take a connection of
// their own from a pool. Writes go to one writer thread, which runs those waiting together in one
// transaction (each in a savepoint of its own, BEGIN IMMEDIATE taking the write lock at the start)
// and answers each once it is committed: one synced commit for a batch of runs.
#pragma once

#include "board/store.h"

#include <functional>
#include <mutex>
#include <vector>

struct sqlite3;

namespace board {

class SqliteStore : public Store {
public:
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;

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
    class Lease;
    class Writer;
    Lease connection();
    // Runs `work` in the writer's next transaction; returns once that is committed, or throws what
    // `work` threw (its changes undone) or what failed the transaction.
    void write(const std::function<void(Connection&)>& work);
    static std::optional<Session> read_session(Connection& c, const std::string& id);
    // A count for the caps: the texts bound first, then the number.
    int64_t count(const char* text, const std::vector<std::string>& texts, std::optional<int64_t> number);
    // One update keyed by $1 (and $2 when given): the rows it changed.
    int64_t change(const char* text, const std::string& key, std::optional<int64_t> number);
    // Marks the best entries of the session (or of each session with the name).
    static void mark_best(Connection& c, const char* statement, const std::string& key);

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace board
