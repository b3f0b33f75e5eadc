// The storage contract of board/store.h, the same cases on each backend: a SQLite file, and a real
// PostgreSQL server started for the suite (tests/board/support/pg_cluster.sh). The queue's leases,
// duplicates, boards, claims from many threads, two stores on one database, and (PostgreSQL) the
// database going away and coming back.
#include "board/store.h"
#include "tests/board/support/scratch_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using board::Claim;
using board::Entry;
using board::InsertStatus;
using board::NewRun;
using board::RunState;
using board::Session;
using board::Store;
using board::Verdict;

// One PostgreSQL server for the whole suite; each test gets a database of its own on it.
ScratchServer* pg_server() {
  // Built on the first call, so a run of the SQLite cases alone starts no server, and kept until
  // the program ends.
  static std::unique_ptr<ScratchServer> server;
  if (!server)
    server = std::make_unique<ScratchServer>(PgClusterHelper(), "pg", std::vector<std::string>{});
  return server.get();
}

// The parameter is the backend's name: "postgresql" gets a database on the suite's server, any
// other value a SQLite file in a temporary directory. Tests go through store_ and open further
// stores from db_ when they need several on the same data.
class StoreBackend : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    // Turned into a string because the parameter is a char pointer, and comparing pointers would
    // not compare the text.
    if (std::string(GetParam()) == "postgresql") {
      // A fresh database of this test's own on the suite's server.
      static int count = 0;
      // The counter is static and goes up before use, so the names run t1, t2 and so on and no two
      // tests of one program run share a database.
      const std::string name = "t" + std::to_string(++count);
      ScratchServer* server = pg_server();
      // With -X psql skips the user's start-up file, which could otherwise change how the command
      // behaves.
      const std::string create = "psql -q -X \"" + server->printed() + "\" -c 'CREATE DATABASE " +
                                 name + "' >/dev/null";
      // A fatal failure in SetUp makes the test framework skip the test's body, so the body never
      // runs with store_ still null.
      ASSERT_EQ(std::system(create.c_str()), 0);
      // A host given as a directory path makes the PostgreSQL client connect through the Unix
      // socket in that directory.
      db_ = "postgresql:///" + name + "?host=" + server->dir() + "&user=postgres";
    } else {
      dir_ = std::make_unique<ScopedTempDir>("csg_store", false);
      db_ = (dir_->Path() / "board.sqlite").string();
    }
    // The database is still empty here; opening the store sets up the schema that the tests then
    // use.
    store_ = board::open_store(db_);
  }

  Session make_session(const std::string& board_name = "r1-classic") {
    Session session;
    session.id = next_id();
    session.seed = 1234567;
    session.mode = "classic";
    session.board = board_name;
    session.rules = 1;
    session.program = "1.0.0";
    session.address = "192.0.2.7";
    // With false the store stamps the issue time itself, so callers need the returned session and
    // not the one built here.
    return store_->create_session(session, false);
  }

  // The session and game_start together identify a game. Two calls with the same pair give runs
  // with different ids that the store treats as one.
  NewRun make_run(const Session& session, int64_t game_start) {
    NewRun run;
    run.id = next_id();
    run.session_id = session.id;
    run.game_start = game_start;
    run.address = session.address;
    run.claimed_scores = {1200, 300};
    run.claimed_trace = std::string(64, 'a');
    run.demo_gz = std::string("\x1f\x8b\x00demo\x00bytes", 13);
    run.demo_bytes = 4321;
    return run;
  }

  // Builds the answer of a successful worker. The entries are whatever the test passes and need
  // not match the claimed scores, as the store does not compare them.
  static Verdict verified(std::vector<Entry> entries) {
    Verdict verdict;
    verdict.verified = true;
    verdict.entries = std::move(entries);
    verdict.clean_demo_gz = "clean";
    verdict.verify_ms = 12.5;
    return verdict;
  }

  // Ids are 32 hex digits padded with zeros, and the buffer has one more byte for the terminator.
  // The counter is shared by all tests, so an id not yet passed to the store is sure to be unknown
  // to it.
  static std::string next_id() {
    static std::atomic<int> count{0};
    char id[33];
    std::snprintf(id, sizeof id, "%032x", ++count);
    return id;
  }

  // Members are destroyed in reverse order, so the store closes its database before the directory
  // holding the file is removed.
  std::unique_ptr<ScopedTempDir> dir_;
  std::string db_;
  std::unique_ptr<Store> store_;
};

TEST_P(StoreBackend, SessionsKeepWhatWasIssuedOnTheDatabaseClock) {
  // Both limits come from the store's own clock, so a difference from this machine's clock cannot
  // fail the test.
  const int64_t before = store_->now_ms();
  const Session issued = make_session();
  EXPECT_GE(issued.issued_ms, before);
  EXPECT_LE(issued.issued_ms, store_->now_ms());
  const auto read = store_->session(issued.id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->seed, 1234567);
  EXPECT_EQ(read->board, "r1-classic");
  EXPECT_FALSE(read->challenge);
  EXPECT_FALSE(store_->session(next_id()));

  // An operator's session keeps the issue time it was given.
  Session event = issued;
  event.id = next_id();
  // One hour before the test began, a time the store would not stamp by itself.
  event.issued_ms = before - 3600000;
  event.name = "ABC";
  EXPECT_EQ(store_->create_session(event, true).issued_ms, before - 3600000);
  EXPECT_EQ(store_->session(event.id)->name, "ABC");
}

TEST_P(StoreBackend, OneRunAGameAndRetriesFindTheFirst) {
  const Session session = make_session();
  const NewRun first = make_run(session, 100);
  EXPECT_EQ(store_->insert_run(first).status, InsertStatus::inserted);
  // The new run has its own id, yet the answer names the first one, so a client that sends its
  // game again learns which run to follow.
  NewRun again = make_run(session, 100);
  const auto duplicate = store_->insert_run(again);
  EXPECT_EQ(duplicate.status, InsertStatus::duplicate);
  EXPECT_EQ(duplicate.id, first.id);
  EXPECT_EQ(store_->insert_run(make_run(session, 900)).status, InsertStatus::inserted);
  // A copy with an id that was never stored, which is refused before any run is created.
  Session missing = session;
  missing.id = next_id();
  EXPECT_EQ(store_->insert_run(make_run(missing, 100)).status, InsertStatus::no_session);
  // Two, because neither the duplicate nor the run without a session left a row behind.
  EXPECT_EQ(store_->runs_in_session(session.id), 2);
  EXPECT_EQ(store_->queued_total(), 2);
  EXPECT_EQ(store_->queued_from("192.0.2.7"), 2);
  EXPECT_EQ(store_->run(first.id)->state, RunState::queued);
}

TEST_P(StoreBackend, AnExpiredLeaseGoesToTheNextWorkerAndItsLateAnswerIsDropped) {
  const Session session = make_session();
  const NewRun run = make_run(session, 100);
  ASSERT_EQ(store_->insert_run(run).status, InsertStatus::inserted);

  // Arguments are the lease in ms and the highest number of attempts. A lease of 1 ms has run out
  // after the sleep below, as if the worker had died.
  const auto first = store_->claim(1, 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->run_id, run.id);
  EXPECT_EQ(first->demo_gz, run.demo_gz);
  EXPECT_EQ(first->claimed_scores, run.claimed_scores);
  EXPECT_EQ(first->session.id, session.id);
  EXPECT_EQ(first->attempts, 1);
  EXPECT_EQ(store_->run(run.id)->state, RunState::verifying);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const auto second = store_->claim(60000, 5);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->run_id, run.id);
  // The token is new for each claim. It is how the store tells the present holder from one whose
  // lease ran out, since both know the run's id.
  EXPECT_NE(second->lease_token, first->lease_token);
  EXPECT_EQ(second->attempts, 2);
  EXPECT_FALSE(store_->claim(60000, 5)); // held now

  EXPECT_FALSE(store_->complete(run.id, first->lease_token, verified({{0, "OLD", 1, 1}})));
  EXPECT_TRUE(store_->complete(run.id, second->lease_token, verified({{0, "NEW", 1200, 4}})));
  // Even the right token fails once the run is complete, so an answer sent twice cannot replace
  // the first.
  EXPECT_FALSE(store_->complete(run.id, second->lease_token, verified({{0, "TWO", 9, 1}})));

  const auto view = store_->run(run.id);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->state, RunState::verified);
  ASSERT_EQ(view->entries.size(), 1u);
  // Neither "OLD" nor "TWO" left a trace; only the accepted answer's entry is stored.
  EXPECT_EQ(view->entries[0].name, "NEW");
  EXPECT_EQ(view->entries[0].rank, 1);
  EXPECT_TRUE(view->verified_ms);
  EXPECT_EQ(store_->clean_demo_gz(run.id), "clean");
  EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 1u);
  const auto metrics = store_->metrics();
  EXPECT_EQ(metrics.verified, 1);
  EXPECT_EQ(metrics.queued + metrics.verifying, 0);
}

TEST_P(StoreBackend, ARunNoWorkerFinishesIsRejectedAfterItsAttempts) {
  const NewRun run = make_run(make_session(), 100);
  ASSERT_EQ(store_->insert_run(run).status, InsertStatus::inserted);
  // With at most two attempts, both are used up by claims whose leases expire without an answer.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(store_->claim(1, 2)) << attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The third claim finds nothing to hand out although no worker ever answered. The run ends as
  // rejected instead of staying in the queue for good.
  EXPECT_FALSE(store_->claim(60000, 2));
  const auto view = store_->run(run.id);
  EXPECT_EQ(view->state, RunState::rejected);
  EXPECT_EQ(view->reason_code, "verifier_failed");
  EXPECT_EQ(store_->metrics().rejected["verifier_failed"], 1);
}

TEST_P(StoreBackend, RejectedRunsKeepTheirReasonAndStayOffTheBoard) {
  const NewRun run = make_run(make_session(), 100);
  ASSERT_EQ(store_->insert_run(run).status, InsertStatus::inserted);
  const auto claim = store_->claim(60000, 3);
  ASSERT_TRUE(claim);
  // A verdict starts out as not verified, so setting the reason is enough for a refusal.
  Verdict verdict;
  verdict.reason_code = "desync";
  verdict.reason = "The replay's scores are not the ones sent.";
  ASSERT_TRUE(store_->complete(run.id, claim->lease_token, verdict));
  const auto view = store_->run(run.id);
  EXPECT_EQ(view->state, RunState::rejected);
  EXPECT_EQ(view->reason_code, "desync");
  EXPECT_EQ(view->reason, verdict.reason);
  EXPECT_TRUE(view->entries.empty());
  EXPECT_TRUE(store_->board("r1-classic", 10, 0).empty());
}

TEST_P(StoreBackend, BoardsRankEachSessionAndPlayersBestWithTiesToTheEarlierRun) {
  // Session A: two games (its best 500 counts once), two players in the second; session B ties
  // A's best later; another board stays apart.
  const Session a = make_session();
  const Session b = make_session();
  const Session other = make_session("r1-challenge-2026-12-18");
  struct Game {
    const Session* session;
    int64_t start;
    std::vector<Entry> entries;
  };
  const std::vector<Game> games = {
      {&a, 100, {{0, "AAA", 300, 2}}},
      {&a, 900, {{0, "AAA", 500, 3}, {1, "A2 ", 450, 3}}},
      {&b, 100, {{0, "BBB", 500, 4}}},
      {&other, 100, {{0, "OTH", 9999, 9}}},
  };
  std::vector<std::string> ids;
  // Each run is completed before the next is inserted. That makes the claim return this very run,
  // and it fixes the order of completion that decides ties.
  for (const Game& game : games) {
    const NewRun run = make_run(*game.session, game.start);
    ASSERT_EQ(store_->insert_run(run).status, InsertStatus::inserted);
    const auto claim = store_->claim(60000, 3);
    ASSERT_TRUE(claim);
    ASSERT_EQ(claim->run_id, run.id);
    ASSERT_TRUE(store_->complete(run.id, claim->lease_token, verified(game.entries)));
    ids.push_back(run.id);
  }
  const auto rows = store_->board("r1-classic", 10, 0);
  // Five entries give three rows: AAA's 300 gives way to its 500, and OTH belongs to the other
  // board. AAA leads BBB at 500 each by being earlier, and the second player of session A ranks
  // separately with 450.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "AAA");
  EXPECT_EQ(rows[0].run_id, ids[1]);
  EXPECT_EQ(rows[1].name, "BBB");
  EXPECT_EQ(rows[2].name, "A2 ");
  EXPECT_EQ(rows[2].player, 1);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].rank, static_cast<int64_t>(i + 1));
  // Limit 1 and offset 1 give the second row alone.
  const auto page = store_->board("r1-classic", 1, 1);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].name, "BBB");
  EXPECT_EQ(store_->board("r1-challenge-2026-12-18", 10, 0).size(), 1u);
  // The first game of A is not A's best: no rank.
  EXPECT_FALSE(store_->run(ids[0])->entries[0].rank);

  // Hidden runs and names leave the board; a deleted name shows as "???".
  EXPECT_EQ(store_->hide_run(ids[1], true), 1);
  // Without session A's second game BBB leads with 500. Showing the run again on the next line
  // restores the old order for the checks after it.
  EXPECT_EQ(store_->board("r1-classic", 10, 0)[0].name, "BBB");
  EXPECT_EQ(store_->hide_run(ids[1], false), 1);
  EXPECT_GE(store_->delete_name("BBB"), 1);
  // Deleting a name keeps the score: the row stays in second place and only its text changes.
  EXPECT_EQ(store_->board("r1-classic", 10, 0)[1].name, "???");
  EXPECT_EQ(store_->delete_run(ids[2]), 1);
  // Session B's only run is gone, which leaves the two players of session A.
  EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 2u);
}

TEST_P(StoreBackend, ManyWorkersClaimEveryRunOnce) {
  constexpr int runs = 60;
  // Each run has a session of its own, so all of them can start at frame 100 without being
  // duplicates.
  for (int i = 0; i < runs; ++i)
    ASSERT_EQ(store_->insert_run(make_run(make_session(), 100)).status, InsertStatus::inserted);
  // Each thread with a store of its own, as workers in processes of their own have.
  std::vector<std::unique_ptr<Store>> stores;
  for (int i = 0; i < 6; ++i)
    stores.push_back(board::open_store(db_));
  std::mutex mutex;
  // A multiset keeps repeats, so a run handed out twice would show in its size.
  std::multiset<std::string> claimed;
  std::vector<std::thread> threads;
  for (auto& store : stores) {
    // Copies the plain pointer, so the thread does not depend on the loop variable. The stores
    // outlive the threads, which are joined before the function ends.
    threads.emplace_back([&, s = store.get()] {
      // Bounds the loop, so a store that kept handing out finished runs would fail the counts
      // below and not hang the test.
      for (int guard = 0; guard < runs; ++guard) {
        auto claim = s->claim(60000, 3);
        if (!claim)
          break;
        EXPECT_TRUE(s->complete(claim->run_id, claim->lease_token, verified({{0, "W", 1, 1}})));
        // Taken only for the shared list, after claim and complete, so that the database calls of
        // the six threads can overlap.
        std::lock_guard<std::mutex> lock(mutex);
        claimed.insert(claim->run_id);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(claimed.size(), static_cast<size_t>(runs));
  // 60 claims in all and 60 different ids: none was claimed twice and none was left out.
  EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), claimed.size());
  EXPECT_EQ(store_->metrics().verified, runs);
}

TEST_P(StoreBackend, TwoStoresOnOneDatabaseShareItsSecretAndSchema) {
  const std::string secret = store_->secret();
  EXPECT_EQ(secret.size(), 64u);
  auto second = board::open_store(db_); // migrations already applied: nothing happens
  // The secret belongs to the database and not to the store object, so a server opened later reads
  // the same one.
  EXPECT_EQ(second->secret(), secret);
  const Session session = make_session();
  // Written through one store and read through the other, then the reverse with the challenge:
  // neither relies on a private copy.
  EXPECT_TRUE(second->session(session.id));
  board::Challenge challenge{"dAbC-1", "2026-12-18", 0};
  second->create_challenge(challenge);
  EXPECT_TRUE(store_->challenge_label_exists("2026-12-18"));
  EXPECT_EQ(store_->challenge("dAbC-1")->label, "2026-12-18");
  EXPECT_FALSE(store_->challenge("other"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreBackend, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// PostgreSQL stopped under a store: its calls fail as "unavailable" (503 for the server), never as
// a bad statement, and the same store goes on once the server is back.
TEST(PgStoreAvailability, AServerAwayIsUnavailableAndTheStoreReconnects) {
  // Has a server of its own, because stopping the suite's shared one would break the other tests.
  ScratchServer server(PgClusterHelper(), "pg_away", {});
  auto store = board::open_store(server.printed());
  Session session;
  session.id = std::string(32, 'e');
  session.mode = "classic";
  session.board = "r1-classic";
  session.rules = 1;
  session.program = "1.0.0";
  session.address = "192.0.2.1";
  store->create_session(session, false);

  ASSERT_TRUE(server.command("halt"));
  EXPECT_THROW(store->session(session.id), board::StoreUnavailable);
  EXPECT_THROW(store->queued_total(), board::StoreUnavailable);
  // Opening a new store fails the same way as using an open one, so callers meet one kind of error
  // for both.
  EXPECT_THROW(board::open_store(server.printed()), board::StoreUnavailable);
  ASSERT_TRUE(server.command("resume"));
  // The first call after the restart has to succeed on the same store object, without reopening it
  // or trying again, and finds the row written before the halt.
  const auto read = store->session(session.id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->address, "192.0.2.1");

  // A bad statement's error is not "unavailable".
  try {
    // A negative LIMIT is an error in PostgreSQL, whereas SQLite reads it as no limit, so this
    // check belongs to the PostgreSQL test alone.
    store->board("r1-classic", -1, 0);
    ADD_FAILURE() << "a negative LIMIT was taken";
  } catch (const board::StoreUnavailable&) {
    // The unavailable case is caught ahead of the general store error, so it cannot be mistaken
    // for the error expected here. Any other exception type would escape and fail the test.
    ADD_FAILURE() << "a bad statement was reported as an unavailable database";
  } catch (const board::StoreError&) {
  }
}

} // namespace
