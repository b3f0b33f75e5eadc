// The board's storage: one schema (board/schema.h) behind one interface, on SQLite or PostgreSQL.
//
// Every method is safe to call from any thread; a backend keeps its own connections. Times are
// milliseconds since the Unix epoch on the database's clock (now_ms()), never the caller's, so that
// several servers and workers on one database agree. A failure of the database itself (gone, locked
// past the busy timeout, disk full) throws StoreUnavailable, which the server answers with 503;
// every other misuse throws StoreError.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached or cannot take the write now.
class StoreUnavailable : public StoreError {
public:
    using StoreError::StoreError;
};

// A session as issued: what the client must play (seed, mode, challenge) and with which versions.
struct Session {
    std::string id;                        // 32 lowercase hex digits (128 random bits)
    int64_t seed = 0;                      // 0 .. 2^31-1
    std::string mode;                      // "classic" or "challenge"
    std::optional<std::string> challenge;  // the challenge id, with mode "challenge"
    std::string board;                     // "r1-classic", "r1-challenge-2026-12-18", ...
    int rules = 0;                         // the rules version the client plays
    std::string program;                   // the client's program version (informative)
    std::optional<std::string> name;       // the name given at the start, three characters
    std::string address;                   // the client's address ("" once expired)
    int64_t issued_ms = 0;                 // database clock
};

// A challenge that has a board: a day's (label = the UTC date) or one an operator made.
struct Challenge {
    std::string id;     // what the game plays (--challenge ID)
    std::string label;  // what the board is called after: "2026-12-18", or the operator's id
    int64_t created_ms = 0;
};

// A submitted run as stored with its 202.
struct NewRun {
    std::string id;  // 32 lowercase hex digits
    std::string session_id;
    int64_t game_start = 0;  // the game's first frame (the demo's `start` item)
    std::string address;
    std::vector<int64_t> claimed_scores;  // what the client saw, one a player
    std::string claimed_trace;            // the client's trace SHA-256, 64 lowercase hex
    std::string demo_gz;                  // the demo as unpacked from the body, stored gzip-compressed
    int64_t demo_bytes = 0;               // its unpacked size
};

enum class InsertStatus {
    inserted,   // stored durably; id is the new run's
    duplicate,  // the session already has a run for this game; id is that run's
    no_session,
};

struct InsertResult {
    InsertStatus status = InsertStatus::no_session;
    std::string id;
};

// A queued run handed to one worker, with everything the worker checks it against.
struct Claim {
    std::string run_id;
    int64_t seq = 0;          // the run's order of arrival (ties on a board go to the lower)
    std::string lease_token;  // 32 hex digits; completing needs it
    int64_t lease_expires_ms = 0;
    int attempts = 0;  // claims so far, this one included
    Session session;
    int64_t game_start = 0;
    int64_t submitted_ms = 0;  // database clock at the 202
    std::vector<int64_t> claimed_scores;
    std::string claimed_trace;
    std::string demo_gz;
};

// One player's line of a verified run.
struct Entry {
    int player = 0;    // 0 or 1
    std::string name;  // as shown: the name entry's, else the session's, else "???"
    int64_t score = 0;
    int level = 0;
};

// A worker's answer for one claim.
struct Verdict {
    bool verified = false;
    std::string reason_code;     // rejected: a short code ("desync", "seed_mismatch", ...)
    std::string reason;          // rejected: a sentence
    std::vector<Entry> entries;  // verified: one a player
    std::string clean_demo_gz;   // the demo as the verifier re-wrote it, gzip: stored in place of the
                                 // one sent; empty keeps the one sent
    double verify_ms = 0;        // wall time the verifier took
};

enum class RunState { queued, verifying, verified, rejected };

const char* run_state_name(RunState state);

struct RunView {
    std::string id;
    int64_t seq = 0;
    std::string session_id;
    std::string board;
    RunState state = RunState::queued;
    std::string reason_code, reason;
    int64_t game_start = 0;
    int64_t submitted_ms = 0;
    std::optional<int64_t> verified_ms;
    bool hidden = false;
    struct Line : Entry {
        std::optional<int64_t> rank;  // on its board; none when hidden or not the player's best
    };
    std::vector<Line> entries;  // verified runs only
};

struct BoardRow {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    int level = 0;
    int64_t when_ms = 0;  // the run's submission
    std::string run_id;
    int player = 0;
};

struct Metrics {
    int64_t queued = 0;
    int64_t verifying = 0;
    int64_t verified = 0;
    std::map<std::string, int64_t> rejected;  // by reason code
    double verify_ms_sum = 0;                 // over every finished verification
    int64_t verify_count = 0;
};

struct ExpireCounts {
    int64_t sessions = 0;   // sessions without runs, older than a day
    int64_t runs = 0;       // rejected runs older than a week
    int64_t addresses = 0;  // records whose client address was erased (older than a week)
};

class Store {
public:
    virtual ~Store() = default;

    // The database's clock.
    virtual int64_t now_ms() = 0;

    // The board's secret (32 random bytes as hex) that daily challenge ids derive from: made at
    // the first call on a new database, the same for every server on it afterwards.
    virtual std::string secret() = 0;

    // Sessions. issued_ms of the record is ignored unless `keep_issue_time` (operator sessions):
    // otherwise the database's clock is used. Returns the stored record.
    virtual Session create_session(const Session& session, bool keep_issue_time) = 0;
    virtual std::optional<Session> session(const std::string& id) = 0;

    // Challenges with a board. create_challenge keeps the first record of an id.
    virtual void create_challenge(const Challenge& challenge) = 0;
    virtual std::optional<Challenge> challenge(const std::string& id) = 0;
    virtual bool challenge_label_exists(const std::string& label) = 0;

    // Stores a run durably (committed and synced) before it returns `inserted`.
    virtual InsertResult insert_run(const NewRun& run) = 0;

    // Claims the oldest run of one of these rules versions that is queued, or verifying with an
    // expired lease, in one transaction: it becomes `verifying` under a new lease token until now +
    // lease_ms. A run already claimed `max_attempts` times is rejected ("verifier_failed") instead
    // of handed out, whatever its rules version.
    virtual std::optional<Claim> claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) = 0;

    // Finishes a claim: true when stored; false when the lease is no longer this token's (it
    // expired and another worker holds or finished the run): the answer is then dropped whole.
    virtual bool complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) = 0;

    virtual std::optional<RunView> run(const std::string& id) = 0;
    // The demo as the verifier re-wrote it; none before (or without) one.
    virtual std::optional<std::string> clean_demo_gz(const std::string& run_id) = 0;

    // A board, best first, ties by the earlier run; one entry per session and player (its best),
    // hidden entries left out.
    virtual std::vector<BoardRow> board(const std::string& board, int64_t limit, int64_t offset) = 0;

    // Counts for the caps (429).
    virtual int64_t sessions_from(const std::string& address, int64_t since_ms) = 0;
    virtual int64_t runs_in_session(const std::string& session_id) = 0;
    virtual int64_t queued_from(const std::string& address) = 0;
    virtual int64_t queued_total() = 0;

    // Operator actions; each returns how many records it changed.
    virtual int64_t hide_run(const std::string& run_id, bool hidden) = 0;
    virtual int64_t delete_run(const std::string& run_id) = 0;
    virtual int64_t hide_name(const std::string& name, bool hidden) = 0;
    virtual int64_t delete_name(const std::string& name) = 0;  // shown as "???" from then on
    virtual ExpireCounts expire() = 0;

    virtual Metrics metrics() = 0;
};

// The claimed scores as both backends store them (a JSON array of numbers), and back (what is not
// such an array reads as no scores).
std::string scores_text(const std::vector<int64_t>& scores);
std::vector<int64_t> scores_of(const std::string& text);
// Rules versions as the claim takes them (a JSON array of numbers).
std::string rules_text(const std::set<int>& rules);
// A run's state from its stored name (run_state_name's inverse; anything else reads as queued).
RunState run_state_of(const std::string& name);

// `bytes` random bytes from the system's generator, as lowercase hex (ids, lease tokens, secrets).
std::string random_hex(size_t bytes);

// Opens the database named by --db: `postgresql://...` (or `postgres://...`) for PostgreSQL,
// anything else a SQLite file (made when missing). Applies the pending migrations.
std::unique_ptr<Store> open_store(const std::string& db);

}  // namespace board
