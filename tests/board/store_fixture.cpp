/*
 * Gives the store tests a fresh database for each backend and helpers to fill it. SetUp calls the
 * parameter's factory, which makes the database, then opens a Store on it. The helpers follow a
 * run's life through that one store: session() creates the row that submit() attaches a run to,
 * and verify_next() claims a queued run and completes it.
 */
#include "store_fixture.h"

#include "tests/board/support/pg_store_instance.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace board {

namespace {

// A SQLite file in a temporary folder of its own, removed afterwards.
class SqliteInstance : public StoreBackendInstance {
public:
    SqliteInstance() {
        std::string pattern = (std::filesystem::temp_directory_path() / "csg-store-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the path is copied only after the call succeeds.
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~SqliteInstance() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    std::string db() const override { return folder_ + "/board.sqlite"; }
    void exec(const std::string& statements) override {
        sqlite3* c = nullptr;
        const int opened = sqlite3_open(db().c_str(), &c);
        char* error = nullptr;
        const int rc = opened == SQLITE_OK ? sqlite3_exec(c, statements.c_str(), nullptr, nullptr, &error) : opened;
        // Copied before sqlite3_free releases the text; when no statement ran, the result code
        // supplies the message.
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        sqlite3_close(c);
        if (rc != SQLITE_OK) throw std::runtime_error("SQLite: " + message);
    }

private:
    std::string folder_;
};

// A database of its own on the test program's PostgreSQL server.
class PostgresqlInstance : public StoreBackendInstance {
public:
    PostgresqlInstance() : url_(new_postgresql_database()) {}
    std::string db() const override { return url_; }
    void exec(const std::string& statements) override {
        PGconn* c = PQconnectdb(url_.c_str());
        PGresult* result = PQexec(c, statements.c_str());
        // A failed connection ends here too: PQexec then yields no good status, so ok is false. A
        // script ending in a SELECT reports PGRES_TUPLES_OK.
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        // The message belongs to the connection, so it is copied before PQfinish.
        const std::string message = PQerrorMessage(c);
        PQclear(result);
        PQfinish(c);
        if (!ok) throw std::runtime_error("PostgreSQL: " + message);
    }

private:
    std::string url_;
};

}  // namespace

std::vector<StoreBackend> store_backends() {
    return {{"SQLite", Dialect::sqlite, [] { return std::make_unique<SqliteInstance>(); }},
            {"PostgreSQL", Dialect::postgresql, [] { return std::make_unique<PostgresqlInstance>(); }}};
}

void StoreFixture::SetUp() {
    backend_ = GetParam().make();
    // GTEST_SKIP returns from SetUp, so open() is never reached on a null backend.
    if (!backend_) GTEST_SKIP() << GetParam().name << " is not available here";
    store_ = backend_->open();
}

Session StoreFixture::session(int64_t seed, std::optional<std::string> name, std::string address, int rules) {
    Session s;
    s.id = random_hex(16);
    s.seed = seed;
    s.mode = "classic";
    s.rules = rules;
    char board[32];
    // Rules 1 gives "r1-classic".
    std::snprintf(board, sizeof board, "r%d-classic", rules);
    s.board = board;
    s.program = "1.0.0";
    s.name = std::move(name);
    s.address = std::move(address);
    return store_->create_session(s, false);
}

std::string StoreFixture::submit(const Session& s, int64_t start, std::vector<int64_t> scores) {
    NewRun r;
    r.id = random_hex(16);
    r.session_id = s.id;
    r.game_start = start;
    r.address = s.address;
    r.claimed_scores = std::move(scores);
    r.claimed_trace = std::string(64, 'a');
    r.demo_gz = "demo bytes";
    r.demo_bytes = 10;
    const InsertResult result = store_->insert_run(r);
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(result.status, InsertStatus::inserted);
    return result.id;
}

std::string StoreFixture::verify_next(const std::vector<int64_t>& scores, const std::string& name) {
    const auto claim = store_->claim(60000, 3, {1});
    EXPECT_TRUE(claim);
    // With nothing to claim the test has already failed; returning here avoids dereferencing an
    // empty claim.
    if (!claim) return {};
    Verdict v;
    v.verified = true;
    // The index becomes the player number: scores {300, 200} give entries for player 0 with 300
    // and player 1 with 200.
    for (size_t p = 0; p < scores.size(); ++p) v.entries.push_back({static_cast<int>(p), name, scores[p], 3});
    EXPECT_TRUE(store_->complete(claim->run_id, claim->lease_token, v));
    return claim->run_id;
}

}  // namespace board
