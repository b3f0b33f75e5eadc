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

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One statement parameter: text (numbers as their decimal text), bytes sent as binary, or NULL.
struct Param {
    std::optional<std::string> value;
    bool binary = false;

    Param() = default;
    Param(std::string text) : value(std::move(text)) {}
    Param(const char* text) : value(std::string(text)) {}
    Param(std::optional<std::string> text) : value(std::move(text)) {}
    Param(int64_t number) : value(std::to_string(number)) {}
    Param(int number) : value(std::to_string(number)) {}
    Param(double number) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", number);
        value = text;
    }
    static Param bytes(const std::string& data) {
        Param param(data);
        param.binary = true;
        return param;
    }
};

// A server-side failure that means the database is away or cannot take work now (connection
// lost, shutting down, starting up, out of connections or disk), rather than a bad statement.
bool is_unavailable_state(const char* sqlstate) {
    if (!sqlstate) return true;
    const std::string state = sqlstate;
    return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state.rfind("53", 0) == 0 || state == "40001" ||
           state == "40P01";
}

// Reading one result: row and column, text values.
struct Rows {
    PGresult* result;
    int count() const { return PQntuples(result); }
    bool null(int row, int column) const { return PQgetisnull(result, row, column); }
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column)));
    }
    std::optional<std::string> maybe_text(int row, int column) const {
        if (null(row, column)) return std::nullopt;
        return text(row, column);
    }
    int64_t number(int row, int column) const { return null(row, column) ? 0 : std::stoll(text(row, column)); }
    double real(int row, int column) const { return null(row, column) ? 0 : std::stod(text(row, column)); }
    // A BYTEA value in the text result format (hex), as its bytes.
    std::optional<std::string> bytes(int row, int column) const {
        if (null(row, column)) return std::nullopt;
        size_t length = 0;
        unsigned char* data =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column)), &length);
        if (!data) throw StoreError("PostgreSQL: a stored value could not be read");
        std::string out(reinterpret_cast<const char*>(data), length);
        PQfreemem(data);
        return out;
    }
};

Session session_from(const Rows& rows, int row) {
    Session session;
    session.id = rows.text(row, 0);
    session.seed = rows.number(row, 1);
    session.mode = rows.text(row, 2);
    session.challenge = rows.maybe_text(row, 3);
    session.board = rows.text(row, 4);
    session.rules = static_cast<int>(rows.number(row, 5));
    session.program = rows.text(row, 6);
    session.name = rows.maybe_text(row, 7);
    session.address = rows.text(row, 8);
    session.issued_ms = rows.number(row, 9);
    return session;
}

}  // namespace

// One libpq connection with the statements it has prepared.
class PgStore::Connection {
public:
    explicit Connection(PGconn* connection) : connection_(connection) {}
    ~Connection() { PQfinish(connection_); }

    // The connection still works as far as the client can tell (reading what the server sent
    // meanwhile, such as its shutdown notice).
    bool healthy() {
        if (broken_ || PQstatus(connection_) != CONNECTION_OK) return false;
        PQconsumeInput(connection_);
        return PQstatus(connection_) == CONNECTION_OK;
    }
    bool broken() const { return broken_ || PQstatus(connection_) != CONNECTION_OK; }
    bool in_transaction() const { return PQtransactionStatus(connection_) != PQTRANS_IDLE; }

    // Runs one of the statements of board/schema.h (prepared on this connection at its first use).
    Result run(const char* statement, std::initializer_list<Param> params) {
        auto known = prepared_.find(statement);
        if (known == prepared_.end()) {
            const std::string name = "s" + std::to_string(prepared_.size());
            const std::string text = sql_for(statement, Dialect::postgresql);
            check(Result(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr)), statement);
            known = prepared_.emplace(statement, name).first;
        }
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Param& param : params) {
            values.push_back(param.value ? param.value->data() : nullptr);
            lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
            formats.push_back(param.binary ? 1 : 0);
        }
        return check(Result(PQexecPrepared(connection_, known->second.c_str(), static_cast<int>(values.size()),
                                           values.data(), lengths.data(), formats.data(), 0)),
                     statement);
    }

    // Runs a statement without parameters as it is (transactions, migrations).
    Result run_text(const std::string& text) { return check(Result(PQexec(connection_, text.c_str())), text.c_str()); }

private:
    Result check(Result result, const char* what) {
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const char* sqlstate = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        std::string message = result ? PQresultErrorMessage(result.get()) : "";
        if (message.empty()) message = PQerrorMessage(connection_);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        if (PQstatus(connection_) != CONNECTION_OK || is_unavailable_state(sqlstate)) {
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
        connection_.run_text(begin);
    }
    ~Transaction() {
        if (!done_ && !connection_.broken()) {
            try {
                connection_.run_text("ROLLBACK");
            } catch (const StoreError&) {}
        }
    }
    void commit() {
        connection_.run_text("COMMIT");
        done_ = true;
    }

private:
    PgStore::Connection& connection_;
    bool done_ = false;
};

int64_t affected(const Result& result) {
    const char* count = PQcmdTuples(result.get());
    return count && *count ? std::stoll(count) : 0;
}

int64_t single_number(const Result& result) {
    const Rows rows{result.get()};
    return rows.count() > 0 ? rows.number(0, 0) : 0;
}

// How long a call waits for a connection while all of them are in use.
constexpr auto connection_wait = std::chrono::seconds(10);
// Any number that names the board's migrations among other users of the database's locks.
constexpr int64_t migration_lock = 0x63736762;  // "csgb"

}  // namespace

std::unique_ptr<Store> open_postgresql_store(const std::string& url) { return std::make_unique<PgStore>(url); }

PgStore::PgStore(std::string url, int max_connections)
    : url_(std::move(url)), max_connections_(max_connections < 1 ? 1 : max_connections) {
    migrate();
}

PgStore::~PgStore() = default;

std::unique_ptr<PgStore::Connection> PgStore::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            if (connection->healthy()) return connection;
            --open_;
            continue;
        }
        if (open_ < max_connections_) break;
        if (!idle_changed_.wait_for(lock, connection_wait, [&] { return !idle_.empty() || open_ < max_connections_; }))
            throw StoreUnavailable("PostgreSQL: every connection is busy");
    }
    ++open_;
    lock.unlock();

    // A bounded connect, unless the URL says otherwise (its own connect_timeout comes later).
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "citadelskyguard-board", url_.c_str(), nullptr};
    PGconn* raw = PQconnectdbParams(keys, values, 1);
    if (!raw || PQstatus(raw) != CONNECTION_OK) {
        std::string message = raw ? PQerrorMessage(raw) : "out of memory";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        PQfinish(raw);
        {
            std::lock_guard<std::mutex> guard(mutex_);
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
        if (connection->broken() || connection->in_transaction()) {
            // The server went away or restarted: the idle connections are as dead as this one.
            --open_;
            if (connection->broken()) {
                open_ -= static_cast<int>(idle_.size());
                idle_.clear();
            }
            connection.reset();
        } else {
            idle_.push_back(std::move(connection));
        }
    }
    idle_changed_.notify_all();
}

template <typename Work>
auto PgStore::with_connection(Work&& work) {
    std::unique_ptr<Connection> connection = acquire();
    try {
        auto result = work(*connection);
        release(std::move(connection));
        return result;
    } catch (...) {
        release(std::move(connection));
        throw;
    }
}

void PgStore::migrate() {
    with_connection([&](Connection& c) {
        Transaction transaction(c);
        // Servers starting together on a new database take their turns.
        c.run_text("SELECT pg_advisory_xact_lock(" + std::to_string(migration_lock) + ")");
        c.run_text(sql_for(sql::create_migrations_table, Dialect::postgresql));
        const Result applied = c.run(sql::applied_versions, {});
        const Rows rows{applied.get()};
        std::vector<int64_t> versions;
        for (int row = 0; row < rows.count(); ++row) versions.push_back(rows.number(row, 0));
        for (const Migration& migration : migrations()) {
            if (std::find(versions.begin(), versions.end(), migration.version) != versions.end()) continue;
            for (const std::string& statement : split_statements(sql_for(migration.sql, Dialect::postgresql)))
                c.run_text(statement);
            c.run(sql::record_migration, {migration.version});
        }
        transaction.commit();
        return 0;
    });
}

int64_t PgStore::now_ms() {
    return with_connection([&](Connection& c) { return single_number(c.run(sql::now_ms, {})); });
}

std::string PgStore::secret() {
    return with_connection([&](Connection& c) {
        Result found = c.run(sql::get_setting, {"secret"});
        if (PQntuples(found.get()) == 0) {
            // The first server to get here makes it; the others read that one.
            c.run(sql::put_setting, {"secret", random_hex(32)});
            found = c.run(sql::get_setting, {"secret"});
        }
        const Rows rows{found.get()};
        if (rows.count() == 0) throw StoreError("PostgreSQL: the board's secret is missing");
        return rows.text(0, 0);
    });
}

Session PgStore::create_session(const Session& session, bool keep_issue_time) {
    Session stored = session;
    if (stored.id.empty()) stored.id = random_hex(16);
    return with_connection([&](Connection& c) {
        const Result result =
            c.run(sql::insert_session,
                  {stored.id, stored.seed, stored.mode, stored.challenge, stored.board, stored.rules, stored.program,
                   stored.name, stored.address, keep_issue_time ? Param(stored.issued_ms) : Param()});
        stored.issued_ms = single_number(result);
        return stored;
    });
}

std::optional<Session> PgStore::session(const std::string& id) {
    return with_connection([&](Connection& c) -> std::optional<Session> {
        const Result result = c.run(sql::select_session, {id});
        const Rows rows{result.get()};
        if (rows.count() == 0) return std::nullopt;
        return session_from(rows, 0);
    });
}

void PgStore::create_challenge(const Challenge& challenge) {
    with_connection([&](Connection& c) {
        c.run(sql::insert_challenge, {challenge.id, challenge.label});
        return 0;
    });
}

std::optional<Challenge> PgStore::challenge(const std::string& id) {
    return with_connection([&](Connection& c) -> std::optional<Challenge> {
        const Result result = c.run(sql::select_challenge, {id});
        const Rows rows{result.get()};
        if (rows.count() == 0) return std::nullopt;
        return Challenge{rows.text(0, 0), rows.text(0, 1), rows.number(0, 2)};
    });
}

bool PgStore::challenge_label_exists(const std::string& label) {
    return with_connection([&](Connection& c) { return PQntuples(c.run(sql::challenge_label, {label}).get()) > 0; });
}

InsertResult PgStore::insert_run(const NewRun& run) {
    return with_connection([&](Connection& c) {
        // Autocommit: the INSERT's commit is synchronous, so the run is durable once this returns.
        const Result inserted = c.run(
            sql::insert_run, {run.id, run.session_id, run.game_start, run.address, scores_text(run.claimed_scores),
                              run.claimed_trace, Param::bytes(run.demo_gz), run.demo_bytes});
        if (affected(inserted) == 1) return InsertResult{InsertStatus::inserted, run.id};
        const Result existing = c.run(sql::run_for_game, {run.session_id, run.game_start});
        const Rows rows{existing.get()};
        if (rows.count() == 0) return InsertResult{InsertStatus::no_session, ""};
        return InsertResult{InsertStatus::duplicate, rows.text(0, 0)};
    });
}

std::optional<Claim> PgStore::claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) {
    return with_connection([&](Connection& c) -> std::optional<Claim> {
        Transaction transaction(c);
        c.run(sql::reject_exhausted, {max_attempts});
        c.run(sql::requeue_expired, {});
        Claim claim;
        claim.lease_token = random_hex(16);
        const Result claimed = c.run(sql::claim, {claim.lease_token, lease_ms, rules_text(rules)});
        const Rows rows{claimed.get()};
        if (rows.count() == 0) {
            transaction.commit();
            return std::nullopt;
        }
        claim.seq = rows.number(0, 0);
        claim.run_id = rows.text(0, 1);
        const std::string session_id = rows.text(0, 2);
        claim.game_start = rows.number(0, 3);
        claim.submitted_ms = rows.number(0, 4);
        claim.claimed_scores = scores_of(rows.text(0, 5));
        claim.claimed_trace = rows.text(0, 6);
        claim.demo_gz = rows.bytes(0, 7).value_or("");
        claim.attempts = static_cast<int>(rows.number(0, 8));
        claim.lease_expires_ms = rows.number(0, 9);
        const Result session = c.run(sql::select_session, {session_id});
        const Rows session_rows{session.get()};
        if (session_rows.count() == 0) throw StoreError("PostgreSQL: a claimed run has no session");
        claim.session = session_from(session_rows, 0);
        transaction.commit();
        return claim;
    });
}

bool PgStore::complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) {
    return with_connection([&](Connection& c) {
        Transaction transaction(c);
        const Param clean = verdict.clean_demo_gz.empty() ? Param() : Param::bytes(verdict.clean_demo_gz);
        const Result done =
            c.run(sql::complete, {run_id, lease_token, verdict.verified ? "verified" : "rejected",
                                  verdict.verified ? Param() : Param(verdict.reason_code),
                                  verdict.verified ? Param() : Param(verdict.reason), verdict.verify_ms, clean});
        const Rows rows{done.get()};
        if (rows.count() == 0) return false;  // the lease is no longer this token's: the answer goes whole
        if (verdict.verified) {
            const int64_t seq = rows.number(0, 0);
            const std::string session_id = rows.text(0, 1);
            // The session's row lock: its runs' entries are marked one transaction at a time.
            c.run(sql::lock_session, {session_id});
            const Result session = c.run(sql::select_session, {session_id});
            const Rows session_rows{session.get()};
            if (session_rows.count() == 0) throw StoreError("PostgreSQL: a verified run has no session");
            const std::string board = session_rows.text(0, 4);
            for (const Entry& entry : verdict.entries)
                c.run(sql::insert_entry, {seq, entry.player, board, session_id, entry.name, entry.score, entry.level});
            c.run(sql::best_of_session, {session_id});
        }
        transaction.commit();
        return true;
    });
}

std::optional<RunView> PgStore::run(const std::string& id) {
    return with_connection([&](Connection& c) -> std::optional<RunView> {
        // One snapshot for the run, its lines and their ranks.
        Transaction transaction(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const Result found = c.run(sql::select_run, {id});
        const Rows rows{found.get()};
        if (rows.count() == 0) return std::nullopt;
        RunView view;
        view.id = rows.text(0, 0);
        view.seq = rows.number(0, 1);
        view.session_id = rows.text(0, 2);
        view.board = rows.text(0, 3);
        view.state = run_state_of(rows.text(0, 4));
        view.reason_code = rows.maybe_text(0, 5).value_or("");
        view.reason = rows.maybe_text(0, 6).value_or("");
        view.game_start = rows.number(0, 7);
        view.submitted_ms = rows.number(0, 8);
        if (view.state == RunState::verified && !rows.null(0, 9)) view.verified_ms = rows.number(0, 9);
        view.hidden = rows.number(0, 10) != 0;
        if (view.state == RunState::verified) {
            const Result entries = c.run(sql::select_entries, {view.seq});
            const Rows lines{entries.get()};
            for (int row = 0; row < lines.count(); ++row) {
                RunView::Line line;
                line.player = static_cast<int>(lines.number(row, 0));
                line.name = lines.text(row, 1);
                line.score = lines.number(row, 2);
                line.level = static_cast<int>(lines.number(row, 3));
                if (!lines.null(row, 4)) line.rank = lines.number(row, 4);
                view.entries.push_back(line);
            }
        }
        transaction.commit();
        return view;
    });
}

std::optional<std::string> PgStore::clean_demo_gz(const std::string& run_id) {
    return with_connection([&](Connection& c) -> std::optional<std::string> {
        const Result found = c.run(sql::clean_demo, {run_id});
        const Rows rows{found.get()};
        if (rows.count() == 0) return std::nullopt;
        return rows.bytes(0, 0);
    });
}

std::vector<BoardRow> PgStore::board(const std::string& board, int64_t limit, int64_t offset) {
    return with_connection([&](Connection& c) {
        const Result found = c.run(sql::board_rows, {board, limit, offset});
        const Rows rows{found.get()};
        std::vector<BoardRow> out;
        for (int row = 0; row < rows.count(); ++row) {
            BoardRow line;
            line.rank = offset + row + 1;
            line.name = rows.text(row, 0);
            line.score = rows.number(row, 1);
            line.level = static_cast<int>(rows.number(row, 2));
            line.when_ms = rows.number(row, 3);
            line.run_id = rows.text(row, 4);
            line.player = static_cast<int>(rows.number(row, 5));
            out.push_back(line);
        }
        return out;
    });
}

int64_t PgStore::sessions_from(const std::string& address, int64_t since_ms) {
    return with_connection([&](Connection& c) {
        return single_number(c.run(sql::sessions_from, {address, since_ms}));
    });
}

int64_t PgStore::runs_in_session(const std::string& session_id) {
    return with_connection([&](Connection& c) { return single_number(c.run(sql::runs_in_session, {session_id})); });
}

int64_t PgStore::queued_from(const std::string& address) {
    return with_connection([&](Connection& c) { return single_number(c.run(sql::queued_from, {address})); });
}

int64_t PgStore::queued_total() {
    return with_connection([&](Connection& c) { return single_number(c.run(sql::queued_total, {})); });
}

int64_t PgStore::hide_run(const std::string& run_id, bool hidden) {
    return with_connection([&](Connection& c) {
        Transaction transaction(c);
        const Result session = c.run(sql::session_of_run, {run_id});
        const Rows rows{session.get()};
        if (rows.count() > 0) c.run(sql::lock_session, {rows.text(0, 0)});
        const int64_t changed = affected(c.run(sql::hide_run, {run_id, hidden ? 1 : 0}));
        c.run(sql::hide_run_entries, {run_id, hidden ? 1 : 0});
        if (rows.count() > 0) c.run(sql::best_of_session, {rows.text(0, 0)});
        transaction.commit();
        return changed;
    });
}

int64_t PgStore::delete_run(const std::string& run_id) {
    return with_connection([&](Connection& c) {
        Transaction transaction(c);
        const Result session = c.run(sql::session_of_run, {run_id});
        const Rows rows{session.get()};
        if (rows.count() == 0) return int64_t{0};
        c.run(sql::lock_session, {rows.text(0, 0)});
        const int64_t changed = affected(c.run(sql::delete_run, {run_id}));
        c.run(sql::best_of_session, {rows.text(0, 0)});
        transaction.commit();
        return changed;
    });
}

int64_t PgStore::hide_name(const std::string& name, bool hidden) {
    return with_connection([&](Connection& c) {
        // One name at a time, so that its sessions are marked from what each other committed.
        Transaction transaction(c);
        c.run_text("LOCK TABLE entries IN SHARE ROW EXCLUSIVE MODE");
        const int64_t changed = affected(c.run(sql::hide_name, {name, hidden ? 1 : 0}));
        c.run(sql::best_of_name, {name});
        transaction.commit();
        return changed;
    });
}

int64_t PgStore::delete_name(const std::string& name) {
    return with_connection([&](Connection& c) { return affected(c.run(sql::delete_name, {name})); });
}

ExpireCounts PgStore::expire() {
    return with_connection([&](Connection& c) {
        Transaction transaction(c);
        ExpireCounts counts;
        counts.sessions = affected(c.run(sql::expire_sessions, {}));
        counts.runs = affected(c.run(sql::expire_runs, {}));
        counts.addresses =
            affected(c.run(sql::expire_session_addresses, {})) + affected(c.run(sql::expire_run_addresses, {}));
        transaction.commit();
        return counts;
    });
}

Metrics PgStore::metrics() {
    return with_connection([&](Connection& c) {
        Transaction transaction(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        Metrics metrics;
        const Result states = c.run(sql::count_states, {});
        const Rows state_rows{states.get()};
        for (int row = 0; row < state_rows.count(); ++row) {
            const std::string state = state_rows.text(row, 0);
            const int64_t count = state_rows.number(row, 1);
            if (state == "queued")
                metrics.queued = count;
            else if (state == "verifying")
                metrics.verifying = count;
            else if (state == "verified")
                metrics.verified = count;
        }
        const Result rejected = c.run(sql::count_rejected, {});
        const Rows rejected_rows{rejected.get()};
        for (int row = 0; row < rejected_rows.count(); ++row)
            metrics.rejected[rejected_rows.maybe_text(row, 0).value_or("")] = rejected_rows.number(row, 1);
        const Result time = c.run(sql::verify_time, {});
        const Rows time_rows{time.get()};
        if (time_rows.count() > 0) {
            metrics.verify_ms_sum = time_rows.real(0, 0);
            metrics.verify_count = time_rows.number(0, 1);
        }
        transaction.commit();
        return metrics;
    });
}

}  // namespace board
