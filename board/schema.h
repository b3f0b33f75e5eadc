// The board's one schema and the statements both backends run, in portable SQL.
//
// Texts use $1, $2, ... for parameters (PostgreSQL's own; SQLite reads them as named parameters
// "$1", "$2", bound by name) and a few markers for what the dialects spell differently, replaced by
// sql_for(): @SERIAL_PK@ (an integer key that counts up), @BLOB@ (bytes), @NOW_MS@ (the database's
// clock in ms since the epoch), @SKIP_LOCKED@ and @FOR_UPDATE@ (PostgreSQL's row locks for the
// queue's claim and a session's entries; SQLite takes the whole database's write lock instead,
// with BEGIN IMMEDIATE) and @INTEGERS_OF_JSON_3@ (the numbers of the JSON array $3, as a
// subquery).
#pragma once

#include <string>
#include <vector>

namespace board {

enum class Dialect { sqlite, postgresql };

std::string sql_for(const std::string& text, Dialect dialect);

struct Migration {
    int version;
    const char* sql;  // one or more statements, separated by ";\n"
};

// In order; a database records the versions it has applied in schema_migrations.
const std::vector<Migration>& migrations();

// The statements, split on ";\n" (the migrations hold no other semicolons at a line's end).
std::vector<std::string> split_statements(const std::string& text);

namespace sql {
extern const char* const create_migrations_table;
extern const char* const applied_versions;  // -> version
extern const char* const record_migration;  // $1 version
extern const char* const now_ms;            // -> now
extern const char* const get_setting;       // $1 key -> value
extern const char* const put_setting;       // $1 key, $2 value (kept when present)
extern const char* const insert_session;    // $1 id .. $10 issued_ms (NULL: the database's
                                            // clock) -> issued_ms
extern const char* const select_session;    // $1 id
extern const char* const insert_challenge;  // $1 id, $2 label (kept when present)
extern const char* const select_challenge;  // $1 id -> id, label, created_ms
extern const char* const challenge_label;   // $1 label -> 1
extern const char* const insert_run;        // $1 id .. $8 demo_bytes (nothing when the session
                                            // $2 is missing)
extern const char* const run_for_game;      // $1 session, $2 game_start -> id
extern const char* const reject_exhausted;  // $1 max attempts
extern const char* const requeue_expired;   // the runs whose lease expired, queued again
extern const char* const claim;             // $1 lease token, $2 lease ms, $3 the rules versions
                                            // (a JSON array)
extern const char* const complete;          // $1 id, $2 token, $3 state, $4 code, $5 reason,
                                            // $6 verify_ms, $7 clean demo (replaces the sent
                                            // one; NULL keeps it) -> seq, session_id
extern const char* const lock_session;      // $1 id (PostgreSQL: its row, till the commit)
extern const char* const lock_sessions_of_name;  // $1 name: those of its entries, in order
extern const char* const insert_entry;      // $1 run seq, $2 player, $3 board, $4 session,
                                            // $5 name, $6 score, $7 level
extern const char* const select_run;        // $1 id
extern const char* const select_entries;    // $1 run seq -> player, name, score, level, rank
                                            // (NULL unless the entry is on its board)
extern const char* const best_of_session;   // $1 session: marks its players' best entries
extern const char* const best_of_name;      // $1 name: the same for each session with the name
extern const char* const session_of_run;    // $1 id -> session_id
extern const char* const clean_demo;        // $1 id -> the re-written demo
extern const char* const board_rows;        // $1 board, $2 limit, $3 offset -> name, score, level,
                                            // submitted_ms, run id, player; the rank is the offset
                                            // and the row's place
extern const char* const sessions_from;     // $1 address, $2 since ms
extern const char* const runs_in_session;   // $1 session
extern const char* const queued_from;       // $1 address
extern const char* const queued_total;
extern const char* const hide_run;          // $1 id, $2 hidden
extern const char* const hide_run_entries;  // $1 id, $2 hidden
extern const char* const delete_run;        // $1 id
extern const char* const hide_name;         // $1 name, $2 hidden
extern const char* const delete_name;       // $1 name
extern const char* const expire_sessions;
extern const char* const expire_runs;
extern const char* const expire_session_addresses;
extern const char* const expire_run_addresses;
extern const char* const count_states;    // -> state, count
extern const char* const count_rejected;  // -> reason_code, count
extern const char* const verify_time;     // -> sum, count
}  // namespace sql

}  // namespace board
