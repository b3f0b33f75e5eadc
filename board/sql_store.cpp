/*
 * Turns the board's storage calls into the statements of board/schema.h, once for both backends. A
 * backend supplies read, write and write_each, which call the given lambda with a connection;
 * results come out through captured locals. In PgStore, write is one transaction that a throw
 * undoes, write_each lets each statement commit by itself, and read holds one snapshot only when
 * its last argument is true. Rows are read by column position, so a statement's columns and the
 * indexes here must change together. complete, hide_run, delete_run and hide_name lock sessions
 * while they change entries, then mark the best entries again before the commit.
 */
#include "board/sql_store.h"

#include <algorithm>

namespace board {

namespace {

// The key under which secret() keeps its value in the settings; under another key the stored value
// would not be found and a new one would be made.
constexpr const char* daily_secret = "daily_secret";

// Column order is that of select_session. The challenge and the name may be NULL and stay
// optional.
Session session_of(const SqlRows& r, int row) {
    Session s;
    s.id = r.text(row, 0);
    s.seed = r.number(row, 1);
    s.mode = r.text(row, 2);
    s.challenge = r.maybe_text(row, 3);
    s.board = r.text(row, 4);
    s.rules = static_cast<int>(r.number(row, 5));
    s.program = r.text(row, 6);
    s.name = r.maybe_text(row, 7);
    s.address = r.text(row, 8);
    s.issued_ms = r.number(row, 9);
    return s;
}

// Takes the caller's connection instead of opening a read of its own, so claim() and complete()
// see the session inside their own transaction. An unknown id gives nullopt.
std::optional<Session> read_session(SqlConnection& c, const std::string& id) {
    const SqlRows r = c.run(sql::select_session, {id});
    if (r.count() == 0) return std::nullopt;
    return session_of(r, 0);
}

}  // namespace

// Runs the migrations whose version is not yet recorded, in list order: with 1 and 2 recorded and
// 1, 2, 3 in the list, only the statements of 3 run. It opens no transaction itself. PgStore calls
// it inside one, so a migration that fails halfway leaves neither its changes nor its version
// behind.
void SqlStore::migrate(SqlConnection& c, Dialect dialect) {
    // Runs at each call, before the versions can be read, so the statement must accept a table
    // that is already there.
    c.exec(sql_for(sql::create_migrations_table, dialect));
    const SqlRows applied = c.run(sql::applied_versions, {});
    std::vector<int64_t> versions;
    for (int row = 0; row < applied.count(); ++row) versions.push_back(applied.number(row, 0));
    for (const Migration& m : migrations()) {
        if (std::find(versions.begin(), versions.end(), m.version) != versions.end()) continue;
        for (const std::string& statement : split_statements(sql_for(m.sql, dialect))) c.exec(statement);
        // Recorded only after its statements have succeeded; recorded earlier without a
        // transaction, a failed migration would be skipped next time.
        c.run(sql::record_migration, {m.version});
    }
}

// The time comes from the database, so servers and workers on several machines share one clock.
int64_t SqlStore::now_ms() {
    int64_t now = 0;
    read([&](SqlConnection& c) { now = c.run(sql::now_ms, {}).number(0, 0); }, false);
    return now;
}

// Reads the stored value, and only when there is none offers a random one and reads again. After
// the first call on a database, the first read is enough.
std::string SqlStore::secret() {
    std::optional<std::string> value;
    auto look = [&](SqlConnection& c) {
        const SqlRows r = c.run(sql::get_setting, {daily_secret});
        if (r.count() > 0) value = r.text(0, 0);
    };
    read(look, false);
    if (value) return *value;
    // The first server to get here makes it; the others read that one.
    write_each([&](SqlConnection& c) { c.run(sql::put_setting, {daily_secret, random_hex(32)}); });
    // The insert keeps a value that is already present, so the one just generated may not be the
    // one stored. Returning it unread could give two servers different secrets.
    read(look, false);
    if (!value) throw StoreError("the board's secret was not stored");
    return *value;
}

// Returns the session with the issue time the database stored. Unless keep_issue_time is set,
// s.issued_ms is ignored and NULL is sent, which makes the database use its own clock.
Session SqlStore::create_session(const Session& s, bool keep_issue_time) {
    Session out = s;
    write_each([&](SqlConnection& c) {
        const SqlRows r = c.run(sql::insert_session, {s.id, s.seed, s.mode, s.challenge, s.board, s.rules, s.program,
                                                      s.name, s.address,
                                                      keep_issue_time ? SqlValue(s.issued_ms) : SqlValue()});
        if (r.count() == 0) throw StoreError("session not stored");
        out.issued_ms = r.number(0, 0);
    });
    return out;
}

std::optional<Session> SqlStore::session(const std::string& id) {
    std::optional<Session> out;
    read([&](SqlConnection& c) { out = read_session(c, id); }, false);
    return out;
}

// A challenge already present is kept as it was, and the caller is not told.
void SqlStore::create_challenge(const Challenge& ch) {
    write_each([&](SqlConnection& c) { c.run(sql::insert_challenge, {ch.id, ch.label}); });
}

std::optional<Challenge> SqlStore::challenge(const std::string& id) {
    std::optional<Challenge> out;
    read(
        [&](SqlConnection& c) {
            const SqlRows r = c.run(sql::select_challenge, {id});
            if (r.count() > 0) out = Challenge{r.text(0, 0), r.text(0, 1), r.number(0, 2)};
        },
        false);
    return out;
}

bool SqlStore::challenge_label_exists(const std::string& label) {
    bool found = false;
    read([&](SqlConnection& c) { found = c.run(sql::challenge_label, {label}).count() > 0; }, false);
    return found;
}

// A run is identified by its session and game_start. Sending the same pair again stores nothing
// and gives duplicate with the id of the first run, not run.id, so a client can repeat a
// submission whose answer it lost.
InsertResult SqlStore::insert_run(const NewRun& run) {
    InsertResult result;
    // The look-up after a conflict reads what another commit stored.
    write_each([&](SqlConnection& c) {
        // The demo must go as bytes: libpq reads a text parameter only up to its first zero byte.
        const SqlRows inserted =
            c.run(sql::insert_run, {run.id, run.session_id, run.game_start, run.address, scores_text(run.claimed_scores),
                                    run.claimed_trace, SqlValue::bytes(run.demo_gz), run.demo_bytes});
        if (inserted.changed == 1) {
            result = {InsertStatus::inserted, run.id};
            return;
        }
        // No row was inserted, either because the game is already stored or because the session is
        // missing. Finding a run for the game tells the two apart.
        const SqlRows existing = c.run(sql::run_for_game, {run.session_id, run.game_start});
        result = existing.count() > 0 ? InsertResult{InsertStatus::duplicate, existing.text(0, 0)}
                                      : InsertResult{InsertStatus::no_session, {}};
    });
    return result;
}

// Hands one queued run to a worker under a lease of lease_ms, limited to the given rules versions.
// Clean-up and claim share a transaction, so a run whose lease has just expired can be queued
// again and claimed in the same call. Gives nullopt when nothing fits.
std::optional<Claim> SqlStore::claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) {
    std::optional<Claim> out;
    write([&](SqlConnection& c) {
        // Starts from empty, so that nothing stays from an earlier pass if a backend calls the
        // work more than once.
        out.reset();
        c.run(sql::reject_exhausted, {max_attempts});
        c.run(sql::requeue_expired, {});
        Claim claim;
        // A new token for each claim. complete() has to present it, so a worker whose run has
        // since been claimed by another can no longer store a verdict.
        claim.lease_token = random_hex(16);
        const SqlRows r = c.run(sql::claim, {claim.lease_token, lease_ms, rules_text(rules)});
        // A plain return still commits, so the rejections and requeues above are kept even when
        // there is nothing to claim.
        if (r.count() == 0) return;
        claim.seq = r.number(0, 0);
        claim.run_id = r.text(0, 1);
        const std::string session_id = r.text(0, 2);
        claim.game_start = r.number(0, 3);
        claim.submitted_ms = r.number(0, 4);
        claim.claimed_scores = scores_of(r.text(0, 5));
        claim.claimed_trace = r.text(0, 6);
        claim.demo_gz = r.text(0, 7);
        claim.attempts = static_cast<int>(r.number(0, 8));
        claim.lease_expires_ms = r.number(0, 9);
        const auto session = read_session(c, session_id);
        // The throw rolls the claim back along with the clean-up before it.
        if (!session) throw StoreError("a claimed run has no session");
        claim.session = *session;
        out = std::move(claim);
    });
    return out;
}

// Stores a verdict if the token still holds the lease, and returns false with nothing changed if
// not. The run's new state, its entries and the best marks commit together, so readers never see a
// verified run without its entries.
bool SqlStore::complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) {
    bool stored = false;
    write([&](SqlConnection& c) {
        // NULL keeps the demo as it was sent; an empty value would replace it.
        const SqlValue clean = verdict.clean_demo_gz.empty() ? SqlValue() : SqlValue::bytes(verdict.clean_demo_gz);
        const SqlRows done = c.run(sql::complete, {run_id, lease_token, verdict.verified ? "verified" : "rejected",
                                                   verdict.verified ? SqlValue() : SqlValue(verdict.reason_code),
                                                   verdict.verified ? SqlValue() : SqlValue(verdict.reason),
                                                   verdict.verify_ms, clean});
        stored = done.count() > 0;  // else the lease is no longer this token's: the answer goes whole
        // A rejected run is finished here: it gets no entries, so the best marks stay as they are.
        if (!stored || !verdict.verified) return;
        const int64_t seq = done.number(0, 0);
        const std::string session_id = done.text(0, 1);
        // The session's entries are marked one transaction at a time (PostgreSQL: its row lock).
        c.run(sql::lock_session, {session_id});
        const auto session = read_session(c, session_id);
        if (!session) throw StoreError("a verified run has no session");
        // The board comes from the stored session, not from the verdict.
        for (const Entry& e : verdict.entries)
            c.run(sql::insert_entry, {seq, e.player, session->board, session_id, e.name, e.score, e.level});
        // Has to follow the inserts, as it compares the session's entries including the new ones.
        c.run(sql::best_of_session, {session_id});
    });
    return stored;
}

// Needs the snapshot because the run and its entries are two statements; a change between them
// could otherwise pair the state of one moment with the entries of another.
std::optional<RunView> SqlStore::run(const std::string& id) {
    std::optional<RunView> out;
    read(
        [&](SqlConnection& c) {
            const SqlRows r = c.run(sql::select_run, {id});
            if (r.count() == 0) return;
            RunView v;
            v.id = r.text(0, 0);
            v.seq = r.number(0, 1);
            v.session_id = r.text(0, 2);
            v.board = r.text(0, 3);
            v.state = run_state_of(r.text(0, 4));
            v.reason_code = r.text(0, 5);
            v.reason = r.text(0, 6);
            v.game_start = r.number(0, 7);
            v.submitted_ms = r.number(0, 8);
            // Only a verified run reports this time; in other states it stays unset even if the
            // column has a value.
            if (v.state == RunState::verified && !r.null(0, 9)) v.verified_ms = r.number(0, 9);
            v.hidden = r.number(0, 10) != 0;
            if (v.state == RunState::verified) {
                const SqlRows lines = c.run(sql::select_entries, {v.seq});
                for (int row = 0; row < lines.count(); ++row) {
                    RunView::Line line;
                    line.player = static_cast<int>(lines.number(row, 0));
                    line.name = lines.text(row, 1);
                    line.score = lines.number(row, 2);
                    line.level = static_cast<int>(lines.number(row, 3));
                    // A NULL rank means the entry is not on its board, so the rank stays unset
                    // rather than becoming 0.
                    if (!lines.null(row, 4)) line.rank = lines.number(row, 4);
                    v.entries.push_back(line);
                }
            }
            out = std::move(v);
        },
        true);
    return out;
}

// nullopt stands both for no matching row and for a NULL demo.
std::optional<std::string> SqlStore::clean_demo_gz(const std::string& run_id) {
    std::optional<std::string> out;
    read(
        [&](SqlConnection& c) {
            const SqlRows r = c.run(sql::clean_demo, {run_id});
            if (r.count() > 0) out = r.maybe_text(0, 0);
        },
        false);
    return out;
}

std::vector<BoardRow> SqlStore::board(const std::string& board, int64_t limit, int64_t offset) {
    std::vector<BoardRow> out;
    read(
        [&](SqlConnection& c) {
            const SqlRows r = c.run(sql::board_rows, {board, limit, offset});
            for (int row = 0; row < r.count(); ++row) {
                BoardRow line;
                // The rank is the place in the whole list, counted from 1: with offset 50 the
                // first row gets 51. This relies on the statement returning its rows in rank
                // order.
                line.rank = offset + row + 1;
                line.name = r.text(row, 0);
                line.score = r.number(row, 1);
                line.level = static_cast<int>(r.number(row, 2));
                line.when_ms = r.number(row, 3);
                line.run_id = r.text(row, 4);
                line.player = static_cast<int>(r.number(row, 5));
                out.push_back(line);
            }
        },
        false);
    return out;
}

// Gives the first column of the first row, or 0 without rows. The list is captured by reference
// and lives only as long as the call, so the work must not be kept for later.
int64_t SqlStore::count(const char* statement, std::initializer_list<SqlValue> values) {
    int64_t n = 0;
    read(
        [&](SqlConnection& c) {
            const SqlRows r = c.run(statement, values);
            n = r.count() > 0 ? r.number(0, 0) : 0;
        },
        false);
    return n;
}

int64_t SqlStore::sessions_from(const std::string& address, int64_t since_ms) {
    return count(sql::sessions_from, {address, since_ms});
}

int64_t SqlStore::runs_in_session(const std::string& session_id) {
    return count(sql::runs_in_session, {session_id});
}

int64_t SqlStore::queued_from(const std::string& address) { return count(sql::queued_from, {address}); }

int64_t SqlStore::queued_total() { return count(sql::queued_total, {}); }

// Returns how many runs changed, 0 for an unknown id. The run and its entries each carry the flag,
// and both are set before the best are marked, since hiding or showing an entry can change which
// one is best.
int64_t SqlStore::hide_run(const std::string& run_id, bool hidden) {
    int64_t changed = 0;
    write([&](SqlConnection& c) {
        const SqlRows session = c.run(sql::session_of_run, {run_id});
        if (session.count() == 0) return;
        c.run(sql::lock_session, {session.text(0, 0)});
        changed = c.run(sql::hide_run, {run_id, hidden ? 1 : 0}).changed;
        c.run(sql::hide_run_entries, {run_id, hidden ? 1 : 0});
        c.run(sql::best_of_session, {session.text(0, 0)});
    });
    return changed;
}

int64_t SqlStore::delete_run(const std::string& run_id) {
    int64_t changed = 0;
    write([&](SqlConnection& c) {
        // Read before the delete: afterwards the run's row is gone and its session could not be
        // looked up for the new marks.
        const SqlRows session = c.run(sql::session_of_run, {run_id});
        if (session.count() == 0) return;
        c.run(sql::lock_session, {session.text(0, 0)});
        changed = c.run(sql::delete_run, {run_id}).changed;
        c.run(sql::best_of_session, {session.text(0, 0)});
    });
    return changed;
}

int64_t SqlStore::hide_name(const std::string& name, bool hidden) {
    int64_t changed = 0;
    write([&](SqlConnection& c) {
        // A name can occur in many sessions. Their rows are locked in a fixed order, so two calls
        // for the same name queue up instead of each holding a row the other wants.
        c.run(sql::lock_sessions_of_name, {name});
        changed = c.run(sql::hide_name, {name, hidden ? 1 : 0}).changed;
        c.run(sql::best_of_name, {name});
    });
    return changed;
}

int64_t SqlStore::delete_name(const std::string& name) {
    int64_t changed = 0;
    // One statement is atomic by itself, so no surrounding transaction is needed.
    write_each([&](SqlConnection& c) { changed = c.run(sql::delete_name, {name}).changed; });
    return changed;
}

ExpireCounts SqlStore::expire() {
    ExpireCounts out;
    write([&](SqlConnection& c) {
        out.sessions = c.run(sql::expire_sessions, {}).changed;
        out.runs = c.run(sql::expire_runs, {}).changed;
        // Adds both kinds of address: 3 from sessions and 5 from runs give 8. C++ leaves the order
        // of the two calls open, so neither statement may depend on the other.
        out.addresses = c.run(sql::expire_session_addresses, {}).changed + c.run(sql::expire_run_addresses, {}).changed;
    });
    return out;
}

// Takes one snapshot, so a run that changes state meanwhile is not counted twice or missed between
// the statements.
Metrics SqlStore::metrics() {
    Metrics m;
    read(
        [&](SqlConnection& c) {
            m = Metrics{};
            const SqlRows states = c.run(sql::count_states, {});
            for (int row = 0; row < states.count(); ++row) {
                const std::string state = states.text(row, 0);
                const int64_t n = states.number(row, 1);
                // Other states are passed over here; rejected runs are counted by reason code
                // below.
                if (state == "queued")
                    m.queued = n;
                else if (state == "verifying")
                    m.verifying = n;
                else if (state == "verified")
                    m.verified = n;
            }
            const SqlRows rejected = c.run(sql::count_rejected, {});
            for (int row = 0; row < rejected.count(); ++row) m.rejected[rejected.text(row, 0)] = rejected.number(row, 1);
            const SqlRows time = c.run(sql::verify_time, {});
            if (time.count() > 0) {
                m.verify_ms_sum = time.real(0, 0);
                m.verify_count = time.number(0, 1);
            }
        },
        true);
    return m;
}

}  // namespace board
