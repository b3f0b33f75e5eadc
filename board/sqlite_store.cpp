/*
 * Runs the shared statements on SQLite connections and turns SQLite's result codes into
 * StoreUnavailable or StoreError. A read borrows a connection from a pool that grows on demand and
 * runs on the calling thread. A write becomes a job on the caller's stack; the writer's thread
 * runs the queued jobs on its own connection and wakes the callers after the commit. The
 * constructor migrates the schema on that same connection before the thread starts.
 */
#include "board/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <unordered_map>

namespace board {

namespace {

// The low byte of a result code is its primary code, so extended codes sort with their family: 517
// (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, SQLITE_BUSY. Whatever is not listed, a constraint violation
// for instance, becomes a plain StoreError.
bool is_unavailable(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL:
        case SQLITE_NOMEM: return true;
        default: return false;
    }
}

[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (is_unavailable(code)) throw StoreUnavailable(message);
    throw StoreError(message);
}

// How long a write waits for the write lock while another process holds it.
constexpr auto lock_wait = std::chrono::seconds(5);

}  // namespace

class SqliteStore::Connection : public SqlConnection {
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
    ~Connection() override {
        for (auto& [text, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    void exec(const std::string& text) override {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            if (is_unavailable(rc)) throw StoreUnavailable("database: " + message);
            throw StoreError("database: " + message + " in " + text);
        }
    }

    // Runs one of the shared statements (prepared at its first use, cached by its address).
    SqlRows run(const char* statement, std::initializer_list<SqlValue> values) override {
        sqlite3_stmt* stmt = prepared(statement);
        // Resets on return and on throw alike. A statement left unreset could keep its transaction
        // open, and a reset alone keeps the old bindings, so a parameter given no value next time
        // would reuse the previous one.
        struct Reset {
            sqlite3_stmt* stmt;
            ~Reset() {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            }
        } reset{stmt};
        int n = 0;
        for (const SqlValue& v : values) bind(stmt, ++n, v);
        SqlRows out;
        const int columns = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(db_, rc, "database");
            auto& row = out.rows.emplace_back(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
                // Blobs as they are; numbers and texts as text.
                const bool blob = sqlite3_column_type(stmt, c) == SQLITE_BLOB;
                const auto* p = blob ? static_cast<const char*>(sqlite3_column_blob(stmt, c))
                                     : reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // The length is asked after the pointer, because sqlite3_column_text() may convert
                // the cell and the byte count must be that of the converted text. A zero-length
                // blob gives a null pointer, stored as an empty string rather than NULL.
                row[c] = std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            }
        }
        // After a SELECT, sqlite3_changes64() still holds the count of the last write, hence the 0
        // for read-only statements.
        out.changed = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes64(db_);
        return out;
    }

    sqlite3* db() const { return db_; }

private:
    sqlite3_stmt* prepared(const char* statement) {
        // The key is the pointer, not the characters, so a statement's text must stay unchanged at
        // its address for as long as the connection lives.
        auto found = cache_.find(statement);
        if (found != cache_.end()) return found->second;
        const std::string text = sql_for(statement, Dialect::sqlite);
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, "preparing " + text);
        return cache_.emplace(statement, stmt).first->second;
    }

    // $N is bound by name: the texts use each number where they need it, in any order.
    void bind(sqlite3_stmt* stmt, int n, const SqlValue& v) {
        char name[16];
        std::snprintf(name, sizeof name, "$%d", n);
        const int i = sqlite3_bind_parameter_index(stmt, name);
        if (i == 0) throw StoreError(std::string("statement has no parameter ") + name);
        int rc = SQLITE_OK;
        switch (v.kind) {
            case SqlValue::Kind::null: rc = sqlite3_bind_null(stmt, i); break;
            case SqlValue::Kind::integer: rc = sqlite3_bind_int64(stmt, i, v.integer); break;
            case SqlValue::Kind::real: rc = sqlite3_bind_double(stmt, i, v.real); break;
            case SqlValue::Kind::text:
                rc = sqlite3_bind_text64(stmt, i, v.text.data(), v.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            case SqlValue::Kind::bytes:
                rc = sqlite3_bind_blob64(stmt, i, v.text.data(), v.text.size(), SQLITE_TRANSIENT);
                break;
        }
        if (rc != SQLITE_OK) fail(db_, rc, "database");
    }

    // SQLite's own busy timeout sleeps ever longer between its tries (up to 100 ms), so a writer
    // of another process can take the lock again and again before it; this one tries each
    // millisecond, until lock_wait has passed.
    static int wait_for_lock(void* self, int tries) {
        auto& c = *static_cast<Connection*>(self);
        const auto now = std::chrono::steady_clock::now();
        // SQLite counts tries from 0 for each lock it waits on, so the clock restarts there.
        // Returning 0 gives up, and the waiting call fails with SQLITE_BUSY.
        if (tries == 0) c.waiting_since_ = now;
        if (now - c.waiting_since_ >= lock_wait) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
    std::chrono::steady_clock::time_point waiting_since_;
};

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

    // Blocks the caller until the job is answered, so the job and the work it points to can live
    // on the caller's stack. The work runs on the writer's thread: calling write() from inside it
    // would wait forever for the thread it occupies.
    void run(const Work& work) {
        Job job{&work, nullptr, false};
        std::unique_lock lock(mutex_);
        waiting_.push_back(&job);
        wake_.notify_all();
        answered_.wait(lock, [&] { return job.done; });
        if (job.error) std::rethrow_exception(job.error);
    }

private:
    struct Job {
        const Work* work;
        std::exception_ptr error;
        bool done;
    };

    void loop() {
        std::vector<Job*> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                // Leaves only with an empty queue, so jobs queued before the stop are still
                // answered.
                if (waiting_.empty()) return;
                // Jobs that arrive during a commit gather in waiting_: if three come while one is
                // being synced, the next swap takes all three for a single COMMIT.
                batch.swap(waiting_);
            }
            commit(batch);
            {
                std::lock_guard lock(mutex_);
                // Once done is set and the lock released, a caller may return and its Job is gone;
                // after this point the batch's pointers may only be dropped.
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
            // Called directly, since Connection::exec() throws on failure and an exception leaving
            // the thread would end the process.
            if (!sqlite3_get_autocommit(c_->db())) sqlite3_exec(c_->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            const std::exception_ptr failure = std::current_exception();
            // Overwrites each job's own result: with nothing committed, even jobs whose work
            // succeeded must report the failure.
            for (Job* job : batch) job->error = failure;
        }
    }

    std::unique_ptr<Connection> c_;
    std::mutex mutex_;
    std::condition_variable wake_, answered_;
    std::vector<Job*> waiting_;
    bool stopping_ = false;
    // Declared last so that the members loop() uses are constructed before the thread starts.
    std::thread thread_;
};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {
    auto c = std::make_unique<Connection>(path_);
    // Takes the write lock before migrating, so processes opening the same file at once migrate
    // one after the other.
    c->exec("BEGIN IMMEDIATE");
    try {
        migrate(*c, Dialect::sqlite);
        c->exec("COMMIT");
    } catch (...) {
        sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    writer_ = std::make_unique<Writer>(std::move(c));
}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore::Connection> SqliteStore::take() {
    {
        std::lock_guard lock(mutex_);
        if (!connections_.empty()) {
            auto c = std::move(connections_.back());
            connections_.pop_back();
            return c;
        }
    }
    return std::make_unique<Connection>(path_);
}

void SqliteStore::give_back(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(c));
}

void SqliteStore::read(const Work& work, bool snapshot) {
    std::unique_ptr<Connection> c = take();
    try {
        // A deferred BEGIN: in WAL mode the snapshot is fixed by the first statement that reads,
        // and lasts until the COMMIT.
        if (snapshot) c->exec("BEGIN");
        work(*c);
        if (snapshot) c->exec("COMMIT");
    } catch (...) {
        // A connection must go back to the pool without an open transaction, or the next
        // snapshot's BEGIN would fail on it.
        if (!sqlite3_get_autocommit(c->db())) sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        give_back(std::move(c));
        throw;
    }
    give_back(std::move(c));
}

void SqliteStore::write(const Work& work) { writer_->run(work); }

void SqliteStore::write_each(const Work& work) { writer_->run(work); }

}  // namespace board
