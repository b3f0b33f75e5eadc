#include "board/pg_store.h"

#include "board/schema.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

namespace board {

namespace {

constexpr Oid bytea_type = 17;  // BYTEAOID

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A server-side failure that means the database is away or cannot take work now (connection
// lost, shutting down, starting up, out of connections or disk), rather than a bad statement.
bool is_unavailable_state(const char* sqlstate) {
    // No SQLSTATE means the error did not come from the server, as when libpq lost the connection,
    // so it counts as unavailable.
    if (!sqlstate) return true;
    const std::string state = sqlstate;
    // The first three tests match by prefix, so 57P01 (shutdown) counts but 57014 (a cancelled
    // query) does not. 40001 and 40P01 are serialization failures and deadlocks, where the same
    // work may succeed if tried again.
    return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state.rfind("53", 0) == 0 || state == "40001" ||
           state == "40P01";
}

}  // namespace

// One libpq connection with the statements it has prepared.
class PgStore::Connection : public SqlConnection {
public:
    explicit Connection(PGconn* connection) : connection_(connection) {}
    ~Connection() override { PQfinish(connection_); }

    // The connection still works as far as the client can tell (reading what the server sent
    // meanwhile, such as its shutdown notice).
    bool healthy() {
        // Used by acquire before an idle connection is handed out. PQconsumeInput's own result
        // isn't needed, since a closed socket shows in the status read after it.
        if (broken_ || PQstatus(connection_) != CONNECTION_OK) return false;
        PQconsumeInput(connection_);
        return PQstatus(connection_) == CONNECTION_OK;
    }
    // Unlike healthy, this reads nothing from the socket, so it reports what earlier calls have
    // already found.
    bool broken() const { return broken_ || PQstatus(connection_) != CONNECTION_OK; }
    // Anything but idle counts, including a failed transaction waiting for its rollback and the
    // unknown state of a bad connection.
    bool in_transaction() const { return PQtransactionStatus(connection_) != PQTRANS_IDLE; }

    // Runs one of the statements of board/schema.h (prepared on this connection at its first use):
    // numbers and texts sent as text, bytes as binary; read back as text, bytes unescaped.
    SqlRows run(const char* statement, std::initializer_list<SqlValue> params) override {
        auto known = prepared_.find(statement);
        if (known == prepared_.end()) {
            std::string name = "s";
            name += std::to_string(prepared_.size());
            const std::string text = sql_for(statement, Dialect::postgresql);
            check(Result(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr)), statement);
            known = prepared_.emplace(statement, name).first;
        }
        std::vector<std::string> numbers;
        numbers.reserve(params.size());
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const SqlValue& param : params) {
            const std::string* text = &param.text;
            if (param.kind == SqlValue::Kind::integer) text = &numbers.emplace_back(std::to_string(param.integer));
            if (param.kind == SqlValue::Kind::real) {
                char digits[32];
                std::snprintf(digits, sizeof digits, "%.17g", param.real);
                text = &numbers.emplace_back(digits);
            }
            const bool null = param.kind == SqlValue::Kind::null;
            values.push_back(null ? nullptr : text->data());
            lengths.push_back(null ? 0 : static_cast<int>(text->size()));
            formats.push_back(param.kind == SqlValue::Kind::bytes ? 1 : 0);
        }
        const Result result =
            check(Result(PQexecPrepared(connection_, known->second.c_str(), static_cast<int>(values.size()),
                                        values.data(), lengths.data(), formats.data(), 0)),
                  statement);
        SqlRows out;
        const int columns = PQnfields(result.get());
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            auto& cells = out.rows.emplace_back(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), row, c)) continue;
                const char* value = PQgetvalue(result.get(), row, c);
                if (PQftype(result.get(), c) != bytea_type) {
                    cells[c] = std::string(value, static_cast<size_t>(PQgetlength(result.get(), row, c)));
                    continue;
                }
                size_t length = 0;
                unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &length);
                if (!data) throw StoreError("PostgreSQL: a stored value could not be read");
                cells[c] = std::string(reinterpret_cast<const char*>(data), length);
                PQfreemem(data);
            }
        }
        const char* changed = PQcmdTuples(result.get());
        out.changed = changed && *changed ? std::stoll(changed) : 0;
        return out;
    }

    void exec(const std::string& text) override { run_text(text); }

    // Runs a statement without parameters as it is (transactions, migrations).
    Result run_text(const std::string& text) { return check(Result(PQexec(connection_, text.c_str())), text.c_str()); }

private:
    // Both ways of running a statement end here. Success hands the result on; everything else
    // throws, so callers never see a failed result.
    Result check(Result result, const char* what) {
        // libpq can return a null result, for instance when memory runs out. The message then
        // comes from the connection instead.
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const char* sqlstate = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        std::string message = result ? PQresultErrorMessage(result.get()) : "";
        if (message.empty()) message = PQerrorMessage(connection_);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        if (PQstatus(connection_) != CONNECTION_OK || is_unavailable_state(sqlstate)) {
            // Being unavailable doesn't always cost the connection. A deadlock (40P01) leaves
            // broken_ false, so Transaction can roll back and the connection is pooled again;
            // 53300 (too many connections) sets it, and release then drops the idle connections
            // too. A unique violation (23505) doesn't get here and throws StoreError below.
            broken_ = PQstatus(connection_) != CONNECTION_OK || (sqlstate && sqlstate[0] != '4');
            throw StoreUnavailable("PostgreSQL: " + message);
        }
        throw StoreError("PostgreSQL: " + message + " (in: " + std::string(what).substr(0, 60) + ")");
    }

    PGconn* connection_;
    std::map<const char*, std::string> prepared_;
    bool broken_ = false;
};

namespace {

// A transaction on one connection: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(PgStore::Connection& connection, const char* begin = "BEGIN") : connection_(connection) {
        // If this throws, the object was never built and its destructor doesn't run, so no
        // ROLLBACK is sent for a transaction that didn't begin.
        connection_.run_text(begin);
    }
    ~Transaction() {
        // Reached on exceptions and on early returns without commit. Nothing is sent on a broken
        // connection; the server rolls back by itself when the connection ends.
        if (!done_ && !connection_.broken()) {
            try {
                connection_.run_text("ROLLBACK");
            } catch (const StoreError&) {}
        }
    }
    void commit() {
        connection_.run_text("COMMIT");
        // Set after COMMIT succeeded, so a failed commit still gets a ROLLBACK.
        done_ = true;
    }

private:
    PgStore::Connection& connection_;
    bool done_ = false;
};

// How long a call waits for a connection while all of them are in use.
constexpr auto connection_wait = std::chrono::seconds(10);
// Any number that names the board's migrations among other users of the database's locks.
constexpr int64_t migration_lock = 0x63736762;  // "csgb"

}  // namespace

// Connects and migrates before it returns, so an unreachable server shows here as an exception.
std::unique_ptr<Store> open_postgresql_store(const std::string& url) { return std::make_unique<PgStore>(url); }

// A maximum below 1 is raised to 1; with 0, acquire could never open a connection and each call
// would time out.
PgStore::PgStore(std::string url, int max_connections)
    : url_(std::move(url)), max_connections_(max_connections < 1 ? 1 : max_connections) {
    migrate();
}

// Defined here because idle_ holds unique_ptrs to Connection, which the header only declares;
// destroying them needs the full type.
PgStore::~PgStore() = default;

std::unique_ptr<PgStore::Connection> PgStore::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            // The most recently returned connection is taken first. If it turns out dead, its slot
            // is given up and the loop tries the next one, so a restart empties the pool step by
            // step until a new connection is made.
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            if (connection->healthy()) return connection;
            --open_;
            continue;
        }
        if (open_ < max_connections_) break;
        // The lock is released during the wait. After waking the loop starts over, because the
        // idle connection may fail its health check.
        if (!idle_changed_.wait_for(lock, connection_wait, [&] { return !idle_.empty() || open_ < max_connections_; }))
            throw StoreUnavailable("PostgreSQL: every connection is busy");
    }
    // The slot is reserved before connecting, and connecting happens without the lock. With 63 of
    // 64 open, two callers can't both connect: the first makes it 64 and the second waits. Other
    // calls can use the pool meanwhile.
    ++open_;
    lock.unlock();

    // A bounded connect, unless the URL says otherwise (its own connect_timeout comes later).
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "citadelskyguard-board", url_.c_str(), nullptr};
    // The 1 tells libpq to expand dbname as a connection URI.
    PGconn* raw = PQconnectdbParams(keys, values, 1);
    if (!raw || PQstatus(raw) != CONNECTION_OK) {
        std::string message = raw ? PQerrorMessage(raw) : "out of memory";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        // The message had to be copied first, since libpq frees it along with the connection.
        // PQfinish accepts null.
        PQfinish(raw);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // The reserved slot goes back, or each failed connect would shrink the pool for good.
            // One slot is free, so one waiter is woken.
            --open_;
        }
        idle_changed_.notify_one();
        throw StoreUnavailable("PostgreSQL: " + message);
    }
    auto connection = std::make_unique<Connection>(raw);
    // A commit returns only once it is on the server's disk, whatever the server's default; the
    // server's notices (a migration's "already exists, skipping") are not errors.
    try {
        connection->run_text("SET synchronous_commit = on");
        connection->run_text("SET client_min_messages = warning");
    } catch (...) {
        release(std::move(connection));
        throw;
    }
    return connection;
}

void PgStore::release(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection still inside a transaction is closed rather than pooled, since the next
        // caller's statements would join that transaction.
        if (connection->broken() || connection->in_transaction()) {
            // The server went away or restarted: the idle connections are as dead as this one.
            --open_;
            if (connection->broken()) {
                // Connections in use by other calls stay counted until they are released. With 5
                // open, 3 of them idle and this one broken, open_ becomes 5 - 1 - 3 = 1.
                open_ -= static_cast<int>(idle_.size());
                idle_.clear();
            }
            connection.reset();
        } else {
            idle_.push_back(std::move(connection));
        }
    }
    // Several slots may have come free at once, so all waiters are woken.
    idle_changed_.notify_all();
}

void PgStore::with_connection(const std::function<void(Connection&)>& work) {
    std::unique_ptr<Connection> connection = acquire();
    try {
        work(*connection);
    } catch (...) {
        release(std::move(connection));
        throw;
    }
    release(std::move(connection));
}

void PgStore::migrate() {
    write([](SqlConnection& c) {
        // Servers starting together on a new database take their turns.
        c.exec("SELECT pg_advisory_xact_lock(" + std::to_string(migration_lock) + ")");
        SqlStore::migrate(c, Dialect::postgresql);
    });
}

void PgStore::read(const Work& work, bool snapshot) {
    with_connection([&](Connection& c) {
        if (!snapshot) return work(c);
        Transaction transaction(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        work(c);
        transaction.commit();
    });
}

// A commit returns once it is on the server's disk (synchronous_commit, set at each connection).
void PgStore::write(const Work& work) {
    with_connection([&](Connection& c) {
        Transaction transaction(c);
        work(c);
        transaction.commit();
    });
}

void PgStore::write_each(const Work& work) { with_connection(work); }

}  // namespace board
