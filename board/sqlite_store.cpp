#include "board/sqlite_store.h"

namespace board {

class SqliteStore::Connection {};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}
SqliteStore::~SqliteStore() = default;

int64_t SqliteStore::now_ms() { throw StoreError("SqliteStore::now_ms: not written yet"); }
std::string SqliteStore::secret() { throw StoreError("SqliteStore::secret: not written yet"); }
Session SqliteStore::create_session(const Session& session, bool keep_issue_time) { throw StoreError("SqliteStore::create_session: not written yet"); }
std::optional<Session> SqliteStore::session(const std::string& id) { throw StoreError("SqliteStore::session: not written yet"); }
void SqliteStore::create_challenge(const Challenge& challenge) { throw StoreError("SqliteStore::create_challenge: not written yet"); }
std::optional<Challenge> SqliteStore::challenge(const std::string& id) { throw StoreError("SqliteStore::challenge: not written yet"); }
bool SqliteStore::challenge_label_exists(const std::string& label) { throw StoreError("SqliteStore::challenge_label_exists: not written yet"); }
InsertResult SqliteStore::insert_run(const NewRun& run) { throw StoreError("SqliteStore::insert_run: not written yet"); }
std::optional<Claim> SqliteStore::claim(int64_t lease_ms, int max_attempts) { throw StoreError("SqliteStore::claim: not written yet"); }
bool SqliteStore::complete(const std::string& run_id, const std::string& lease_token,
                const Verdict& verdict) { throw StoreError("SqliteStore::complete: not written yet"); }
std::optional<RunView> SqliteStore::run(const std::string& id) { throw StoreError("SqliteStore::run: not written yet"); }
std::optional<std::string> SqliteStore::clean_demo_gz(const std::string& run_id) { throw StoreError("SqliteStore::clean_demo_gz: not written yet"); }
std::vector<BoardRow> SqliteStore::board(const std::string& board, int64_t limit, int64_t offset) { throw StoreError("SqliteStore::board: not written yet"); }
int64_t SqliteStore::sessions_from(const std::string& address, int64_t since_ms) { throw StoreError("SqliteStore::sessions_from: not written yet"); }
int64_t SqliteStore::runs_in_session(const std::string& session_id) { throw StoreError("SqliteStore::runs_in_session: not written yet"); }
int64_t SqliteStore::queued_from(const std::string& address) { throw StoreError("SqliteStore::queued_from: not written yet"); }
int64_t SqliteStore::queued_total() { throw StoreError("SqliteStore::queued_total: not written yet"); }
int64_t SqliteStore::hide_run(const std::string& run_id, bool hidden) { throw StoreError("SqliteStore::hide_run: not written yet"); }
int64_t SqliteStore::delete_run(const std::string& run_id) { throw StoreError("SqliteStore::delete_run: not written yet"); }
int64_t SqliteStore::hide_name(const std::string& name, bool hidden) { throw StoreError("SqliteStore::hide_name: not written yet"); }
int64_t SqliteStore::delete_name(const std::string& name) { throw StoreError("SqliteStore::delete_name: not written yet"); }
ExpireCounts SqliteStore::expire() { throw StoreError("SqliteStore::expire: not written yet"); }
Metrics SqliteStore::metrics() { throw StoreError("SqliteStore::metrics: not written yet"); }

} // namespace board
