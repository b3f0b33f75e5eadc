#include "board/store.h"

#include "board/sqlite_store.h"

namespace board {

#ifdef CSG_BOARD_POSTGRESQL
std::unique_ptr<Store> open_postgresql_store(const std::string& url);
#endif

const char* run_state_name(RunState state) {
  switch (state) {
  case RunState::queued:
    return "queued";
  case RunState::verifying:
    return "verifying";
  case RunState::verified:
    return "verified";
  case RunState::rejected:
    return "rejected";
  }
  return "queued";
}

std::unique_ptr<Store> open_store(const std::string& db) {
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
#ifdef CSG_BOARD_POSTGRESQL
    return open_postgresql_store(db);
#else
    throw StoreError("this build has no PostgreSQL backend");
#endif
  }
  return std::make_unique<SqliteStore>(db);
}

} // namespace board
