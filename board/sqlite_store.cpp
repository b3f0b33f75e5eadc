#include "board/sqlite_store.h"

#include "board/schema.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <unordered_map>

namespace board {

namespace {

[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL:
        case SQLITE_NOMEM: throw StoreUnavailable(message);
        default: throw StoreError(message);
    }
}

}  // namespace

// One statement in use: binds $N parameters by name, steps, reads columns; reset when dropped.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    Statement& bind(int n, int64_t value) {
        check(sqlite3_bind_int64(stmt_, index(n), value));
        return *this;
    }
    Statement& bind(int n, double value) {
        check(sqlite3_bind_double(stmt_, index(n), value));
        return *this;
    }
    Statement& bind(int n, const std::string& value) {
        check(sqlite3_bind_text(stmt_, index(n), value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int n, const std::optional<std::string>& value) { return value ? bind(n, *value) : bind_null(n); }
    Statement& bind_blob(int n, const std::string& bytes) {
        check(sqlite3_bind_blob64(stmt_, index(n), bytes.data(), bytes.size(), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind_null(int n) {
        check(sqlite3_bind_null(stmt_, index(n)));
        return *this;
    }

    // true: a row to read; false: done.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, rc, "database");
    }
    void run() {
        while (step()) {}
    }
    int64_t changes() const { return sqlite3_changes64(db_); }

    bool null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::optional<std::string> optional_text(int col) const {
        return null(col) ? std::nullopt : std::optional<std::string>(text(col));
    }
    std::string blob(int col) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

private:
    int index(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "$%d", n);
        const int i = sqlite3_bind_parameter_index(stmt_, name);
        if (i == 0) throw StoreError(std::string("statement has no parameter ") + name);
        return i;
    }
    void check(int rc) const {
        if (rc != SQLITE_OK) fail(db_, rc, "database");
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// How long a write waits for the write lock while another process holds it.
constexpr auto lock_wait = std::chrono::seconds(5);

class SqliteStore::Connection {
public:
    explicit Connection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw StoreUnavailable("cannot open " + path + ": " + message);
        }
        sqlite3_busy_handler(db_, &Connection::wait_for_lock, this);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        exec("PRAGMA foreign_keys = ON");
    }
    Connection(const Connection&) = delete;
    ~Connection() {
        for (auto& [text, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void exec(const std::string& text) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL ||
                (rc & 0xff) == SQLITE_READONLY)
                throw StoreUnavailable("database: " + message);
            throw StoreError("database: " + message + " in " + text);
        }
    }

    // A cached statement for one of the shared texts (by its address).
    Statement statement(const char* text) {
        auto found = cache_.find(text);
        if (found == cache_.end()) {
            const std::string sql = sql_for(text, Dialect::sqlite);
            sqlite3_stmt* stmt = nullptr;
            const int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc, "preparing " + sql);
            found = cache_.emplace(text, stmt).first;
        }
        return Statement(db_, found->second);
    }

    sqlite3* db() const { return db_; }

private:
    // SQLite's own busy timeout sleeps ever longer between its tries (up to 100 ms), so a writer
    // of another process can take the lock again and again before it; this one tries each
    // millisecond, until lock_wait has passed.
    static int wait_for_lock(void* self, int tries) {
        auto& c = *static_cast<Connection*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0) c.waiting_since_ = now;
        if (now - c.waiting_since_ >= lock_wait) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    std::chrono::steady_clock::time_point waiting_since_;
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

namespace {

// A write transaction: takes the write lock at once; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(SqliteStore::Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
    Transaction(const Transaction&) = delete;
    ~Transaction() {
        if (!done_) sqlite3_exec(c_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        c_.exec("COMMIT");
        done_ = true;
    }

private:
    SqliteStore::Connection& c_;
    bool done_ = false;
};

// A read of several statements from one snapshot of the database.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqliteStore::Connection& c) : c_(c) { c_.exec("BEGIN"); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ~ReadSnapshot() { sqlite3_exec(c_.db(), "COMMIT", nullptr, nullptr, nullptr); }

private:
    SqliteStore::Connection& c_;
};

}  // namespace

// The one writer of this store: takes the writes waiting, runs them in one transaction, each in a
// savepoint of its own so that one that fails is undone alone, commits, and answers them all.
class SqliteStore::Writer {
public:
    explicit Writer(std::unique_ptr<Connection> c) : c_(std::move(c)), thread_([this] { loop(); }) {}
    Writer(const Writer&) = delete;
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void run(const std::function<void(Connection&)>& work) {
        Job job{&work, nullptr, false};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&job);
        wake_.notify_all();
        answered_.wait(lock, [&] { return job.done; });
        if (job.error) std::rethrow_exception(job.error);
    }

private:
    struct Job {
        const std::function<void(Connection&)>* work;
        std::exception_ptr error;
        bool done = false;
    };

    void loop() {
        std::vector<Job*> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                batch.swap(waiting_);
            }
            commit(batch);
            {
                std::lock_guard lock(mutex_);
                for (Job* job : batch) job->done = true;
            }
            answered_.notify_all();
            batch.clear();
        }
    }

    void commit(const std::vector<Job*>& batch) {
        try {
            c_->exec("BEGIN IMMEDIATE");
            for (Job* job : batch) {
                c_->exec("SAVEPOINT job");
                try {
                    (*job->work)(*c_);
                } catch (...) {
                    job->error = std::current_exception();
                }
                // An I/O error, a full disk or no memory may have ended the whole transaction.
                if (job->error && sqlite3_get_autocommit(c_->db())) std::rethrow_exception(job->error);
                if (job->error) c_->exec("ROLLBACK TO job");
                c_->exec("RELEASE job");
            }
            c_->exec("COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(c_->db())) sqlite3_exec(c_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            const std::exception_ptr failure = std::current_exception();
            for (Job* job : batch) job->error = failure;
        }
    }

    std::unique_ptr<Connection> c_;
    std::mutex mutex_;
    std::condition_variable wake_, answered_;
    std::vector<Job*> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

// A connection taken from the pool for one call, given back after it.
class SqliteStore::Lease {
public:
    Lease(SqliteStore& store, std::unique_ptr<Connection> c) : store_(store), c_(std::move(c)) {}
    Lease(const Lease&) = delete;
    ~Lease() {
        std::lock_guard lock(store_.mutex_);
        store_.connections_.push_back(std::move(c_));
    }
    Connection* operator->() { return c_.get(); }
    Connection& operator*() { return *c_; }

private:
    SqliteStore& store_;
    std::unique_ptr<Connection> c_;
};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
    auto c = connection();
    Transaction tx(*c);
    c->exec(sql::create_migrations_table);
    std::vector<int64_t> applied;
    {
        auto q = c->statement(sql::applied_versions);
        while (q.step()) applied.push_back(q.integer(0));
    }
    for (const Migration& m : migrations()) {
        if (std::find(applied.begin(), applied.end(), m.version) != applied.end()) continue;
        for (const std::string& statement : split_statements(sql_for(m.sql, Dialect::sqlite))) c->exec(statement);
        c->statement(sql::record_migration).bind(1, int64_t{m.version}).run();
    }
    tx.commit();
    writer_ = std::make_unique<Writer>(std::make_unique<Connection>(path_));
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::write(const std::function<void(Connection&)>& work) { writer_->run(work); }

SqliteStore::Lease SqliteStore::connection() {
    std::unique_ptr<Connection> c;
    {
        std::lock_guard lock(mutex_);
        if (!connections_.empty()) {
            c = std::move(connections_.back());
            connections_.pop_back();
        }
    }
    if (!c) c = std::make_unique<Connection>(path_);
    return Lease(*this, std::move(c));
}

int64_t SqliteStore::now_ms() {
    auto c = connection();
    auto q = c->statement(sql::now_ms);
    q.step();
    return q.integer(0);
}

std::string SqliteStore::secret() {
    auto c = connection();
    {
        auto q = c->statement(sql::get_setting);
        q.bind(1, std::string("daily_secret"));
        if (q.step()) return q.text(0);
    }
    write([](Connection& w) {
        w.statement(sql::put_setting).bind(1, std::string("daily_secret")).bind(2, random_hex(32)).run();
    });
    auto q = c->statement(sql::get_setting);
    q.bind(1, std::string("daily_secret"));
    if (!q.step()) throw StoreError("the board's secret was not stored");
    return q.text(0);
}

Session SqliteStore::create_session(const Session& s, bool keep_issue_time) {
    Session out = s;
    write([&](Connection& c) {
        auto q = c.statement(sql::insert_session);
        q.bind(1, s.id).bind(2, s.seed).bind(3, s.mode).bind(4, s.challenge).bind(5, s.board);
        q.bind(6, int64_t{s.rules}).bind(7, s.program).bind(8, s.name).bind(9, s.address);
        if (keep_issue_time)
            q.bind(10, s.issued_ms);
        else
            q.bind_null(10);
        if (!q.step()) throw StoreError("session not stored");
        out.issued_ms = q.integer(0);
        q.run();
    });
    return out;
}

std::optional<Session> SqliteStore::session(const std::string& id) {
    auto c = connection();
    return read_session(*c, id);
}

std::optional<Session> SqliteStore::read_session(Connection& c, const std::string& id) {
    auto q = c.statement(sql::select_session);
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    Session s;
    s.id = q.text(0);
    s.seed = q.integer(1);
    s.mode = q.text(2);
    s.challenge = q.optional_text(3);
    s.board = q.text(4);
    s.rules = static_cast<int>(q.integer(5));
    s.program = q.text(6);
    s.name = q.optional_text(7);
    s.address = q.text(8);
    s.issued_ms = q.integer(9);
    return s;
}

void SqliteStore::create_challenge(const Challenge& ch) {
    write([&](Connection& c) { c.statement(sql::insert_challenge).bind(1, ch.id).bind(2, ch.label).run(); });
}

std::optional<Challenge> SqliteStore::challenge(const std::string& id) {
    auto c = connection();
    auto q = c->statement(sql::select_challenge);
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    return Challenge{q.text(0), q.text(1), q.integer(2)};
}

bool SqliteStore::challenge_label_exists(const std::string& label) {
    auto c = connection();
    auto q = c->statement(sql::challenge_label);
    q.bind(1, label);
    return q.step();
}

InsertResult SqliteStore::insert_run(const NewRun& run) {
    InsertResult result;
    write([&](Connection& c) {
        int64_t changed = 0;
        {
            auto q = c.statement(sql::insert_run);
            q.bind(1, run.id).bind(2, run.session_id).bind(3, run.game_start).bind(4, run.address);
            q.bind(5, scores_text(run.claimed_scores)).bind(6, run.claimed_trace);
            q.bind_blob(7, run.demo_gz).bind(8, run.demo_bytes);
            q.run();
            changed = q.changes();
        }
        if (changed == 1) {
            result = {InsertStatus::inserted, run.id};
            return;
        }
        auto q = c.statement(sql::run_for_game);
        q.bind(1, run.session_id).bind(2, run.game_start);
        result = q.step() ? InsertResult{InsertStatus::duplicate, q.text(0)} : InsertResult{InsertStatus::no_session, {}};
    });
    return result;
}

std::optional<Claim> SqliteStore::claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) {
    std::optional<Claim> out;
    write([&](Connection& c) {
        out.reset();
        c.statement(sql::reject_exhausted).bind(1, int64_t{max_attempts}).run();
        c.statement(sql::requeue_expired).run();
        Claim claim;
        claim.lease_token = random_hex(16);
        {
            auto q = c.statement(sql::claim);
            q.bind(1, claim.lease_token).bind(2, lease_ms).bind(3, rules_text(rules));
            if (!q.step()) return;
            claim.seq = q.integer(0);
            claim.run_id = q.text(1);
            claim.session.id = q.text(2);
            claim.game_start = q.integer(3);
            claim.submitted_ms = q.integer(4);
            claim.claimed_scores = scores_of(q.text(5));
            claim.claimed_trace = q.text(6);
            claim.demo_gz = q.blob(7);
            claim.attempts = static_cast<int>(q.integer(8));
            claim.lease_expires_ms = q.integer(9);
            q.run();
        }
        claim.session = *read_session(c, claim.session.id);
        out = std::move(claim);
    });
    return out;
}

void SqliteStore::mark_best(Connection& c, const char* statement, const std::string& key) {
    c.statement(statement).bind(1, key).run();
}

bool SqliteStore::complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) {
    bool stored = false;
    write([&](Connection& c) {
        int64_t seq = 0;
        std::string session_id;
        {
            auto q = c.statement(sql::complete);
            q.bind(1, run_id).bind(2, lease_token);
            q.bind(3, std::string(verdict.verified ? "verified" : "rejected"));
            if (verdict.verified)
                q.bind_null(4).bind_null(5);
            else
                q.bind(4, verdict.reason_code).bind(5, verdict.reason);
            q.bind(6, verdict.verify_ms);
            if (verdict.clean_demo_gz.empty())
                q.bind_null(7);
            else
                q.bind_blob(7, verdict.clean_demo_gz);
            stored = q.step();
            if (!stored) return;
            seq = q.integer(0);
            session_id = q.text(1);
            q.run();
        }
        if (!verdict.verified) return;
        const std::string board = read_session(c, session_id)->board;
        for (const Entry& e : verdict.entries) {
            c.statement(sql::insert_entry)
                .bind(1, seq)
                .bind(2, int64_t{e.player})
                .bind(3, board)
                .bind(4, session_id)
                .bind(5, e.name)
                .bind(6, e.score)
                .bind(7, int64_t{e.level})
                .run();
        }
        mark_best(c, sql::best_of_session, session_id);
    });
    return stored;
}

std::optional<RunView> SqliteStore::run(const std::string& id) {
    auto c = connection();
    ReadSnapshot snapshot(*c);
    RunView v;
    {
        auto q = c->statement(sql::select_run);
        q.bind(1, id);
        if (!q.step()) return std::nullopt;
        v.id = q.text(0);
        v.seq = q.integer(1);
        v.session_id = q.text(2);
        v.board = q.text(3);
        v.state = run_state_of(q.text(4));
        v.reason_code = q.text(5);
        v.reason = q.text(6);
        v.game_start = q.integer(7);
        v.submitted_ms = q.integer(8);
        if (!q.null(9)) v.verified_ms = q.integer(9);
        v.hidden = q.integer(10) != 0;
    }
    if (v.state != RunState::verified) return v;
    auto q = c->statement(sql::select_entries);
    q.bind(1, v.seq);
    while (q.step()) {
        RunView::Line line;
        line.player = static_cast<int>(q.integer(0));
        line.name = q.text(1);
        line.score = q.integer(2);
        line.level = static_cast<int>(q.integer(3));
        if (!q.null(4)) line.rank = q.integer(4);
        v.entries.push_back(line);
    }
    return v;
}

std::optional<std::string> SqliteStore::clean_demo_gz(const std::string& run_id) {
    auto c = connection();
    auto q = c->statement(sql::clean_demo);
    q.bind(1, run_id);
    if (!q.step() || q.null(0)) return std::nullopt;
    return q.blob(0);
}

std::vector<BoardRow> SqliteStore::board(const std::string& board, int64_t limit, int64_t offset) {
    auto c = connection();
    auto q = c->statement(sql::board_rows);
    q.bind(1, board).bind(2, limit).bind(3, offset);
    std::vector<BoardRow> rows;
    while (q.step()) {
        BoardRow r;
        r.rank = offset + static_cast<int64_t>(rows.size()) + 1;
        r.name = q.text(0);
        r.score = q.integer(1);
        r.level = static_cast<int>(q.integer(2));
        r.when_ms = q.integer(3);
        r.run_id = q.text(4);
        r.player = static_cast<int>(q.integer(5));
        rows.push_back(r);
    }
    return rows;
}

int64_t SqliteStore::count(const char* text, const std::vector<std::string>& texts, std::optional<int64_t> number) {
    auto c = connection();
    auto q = c->statement(text);
    int n = 1;
    for (const auto& t : texts) q.bind(n++, t);
    if (number) q.bind(n, *number);
    return q.step() ? q.integer(0) : 0;
}

int64_t SqliteStore::sessions_from(const std::string& address, int64_t since_ms) {
    return count(sql::sessions_from, {address}, since_ms);
}

int64_t SqliteStore::runs_in_session(const std::string& session_id) {
    return count(sql::runs_in_session, {session_id}, std::nullopt);
}

int64_t SqliteStore::queued_from(const std::string& address) {
    return count(sql::queued_from, {address}, std::nullopt);
}

int64_t SqliteStore::queued_total() { return count(sql::queued_total, {}, std::nullopt); }

int64_t SqliteStore::change(const char* text, const std::string& key, std::optional<int64_t> number) {
    int64_t changed = 0;
    write([&](Connection& c) {
        auto q = c.statement(text);
        q.bind(1, key);
        if (number) q.bind(2, *number);
        q.run();
        changed = q.changes();
    });
    return changed;
}

int64_t SqliteStore::hide_run(const std::string& run_id, bool hidden) {
    int64_t changed = 0;
    write([&](Connection& c) {
        {
            auto q = c.statement(sql::hide_run);
            q.bind(1, run_id).bind(2, int64_t{hidden});
            q.run();
            changed = q.changes();
        }
        c.statement(sql::hide_run_entries).bind(1, run_id).bind(2, int64_t{hidden}).run();
        auto q = c.statement(sql::session_of_run);
        q.bind(1, run_id);
        if (q.step()) mark_best(c, sql::best_of_session, q.text(0));
    });
    return changed;
}

int64_t SqliteStore::delete_run(const std::string& run_id) {
    int64_t changed = 0;
    write([&](Connection& c) {
        std::string session_id;
        {
            auto q = c.statement(sql::session_of_run);
            q.bind(1, run_id);
            if (!q.step()) return;
            session_id = q.text(0);
        }
        {
            auto q = c.statement(sql::delete_run);
            q.bind(1, run_id);
            q.run();
            changed = q.changes();
        }
        mark_best(c, sql::best_of_session, session_id);
    });
    return changed;
}

int64_t SqliteStore::hide_name(const std::string& name, bool hidden) {
    int64_t changed = 0;
    write([&](Connection& c) {
        {
            auto q = c.statement(sql::hide_name);
            q.bind(1, name).bind(2, int64_t{hidden});
            q.run();
            changed = q.changes();
        }
        mark_best(c, sql::best_of_name, name);
    });
    return changed;
}

int64_t SqliteStore::delete_name(const std::string& name) { return change(sql::delete_name, name, std::nullopt); }

ExpireCounts SqliteStore::expire() {
    ExpireCounts out;
    write([&](Connection& c) {
        auto apply = [&](const char* text) {
            auto q = c.statement(text);
            q.run();
            return q.changes();
        };
        out.sessions = apply(sql::expire_sessions);
        out.runs = apply(sql::expire_runs);
        out.addresses = apply(sql::expire_session_addresses) + apply(sql::expire_run_addresses);
    });
    return out;
}

Metrics SqliteStore::metrics() {
    auto c = connection();
    ReadSnapshot snapshot(*c);
    Metrics m;
    {
        auto q = c->statement(sql::count_states);
        while (q.step()) {
            const std::string state = q.text(0);
            if (state == "queued")
                m.queued = q.integer(1);
            else if (state == "verifying")
                m.verifying = q.integer(1);
            else if (state == "verified")
                m.verified = q.integer(1);
        }
    }
    {
        auto q = c->statement(sql::count_rejected);
        while (q.step()) m.rejected[q.text(0)] = q.integer(1);
    }
    {
        auto q = c->statement(sql::verify_time);
        if (q.step()) {
            m.verify_ms_sum = q.real(0);
            m.verify_count = q.integer(1);
        }
    }
    return m;
}

}  // namespace board
