// The board's storage, run against each backend on a fresh database: the queue's leases, one run
// a game, the boards' order, the caps' counts and the operator's actions.
#include "board/store.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace board {
namespace {

class StoreTest : public StoreFixture {};

// Closing the store and opening the same backend again means that what is read afterwards comes
// from the database, not from the first object's memory.
TEST_P(StoreTest, ReopeningKeepsWhatWasStoredAndTheSecret) {
    const Session s = session(42, "XYZ");
    const std::string secret = store_->secret();
    EXPECT_EQ(secret.size(), 64u);
    // The first store is closed before the second opens, so what follows can't lean on a
    // connection that is still up.
    store_.reset();
    store_ = backend_->open();  // the migrations are applied once
    const auto again = store_->session(s.id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->seed, 42);
    EXPECT_EQ(again->name, "XYZ");
    EXPECT_EQ(again->issued_ms, s.issued_ms);
    EXPECT_EQ(store_->secret(), secret);
    // An ID that was not stored gives an empty optional, not a default session.
    EXPECT_FALSE(store_->session(random_hex(16)));
}

TEST_P(StoreTest, SessionsTakeTheDatabasesClockUnlessAnOperatorGivesATime) {
    // Both limits are read from the store's own clock, so the test holds even where the database
    // server's clock differs from the test process's.
    const int64_t before = store_->now_ms();
    const Session now = session();
    EXPECT_GE(now.issued_ms, before);
    EXPECT_LE(now.issued_ms, store_->now_ms());
    Session old = now;
    // The copy still carries the ID of the session stored above, so it needs one of its own.
    old.id = random_hex(16);
    old.issued_ms = 1700000000000;
    // With true as the second argument the caller's issued_ms is kept. The returned session and
    // the stored row must both show it.
    EXPECT_EQ(store_->create_session(old, true).issued_ms, 1700000000000);
    EXPECT_EQ(store_->session(old.id)->issued_ms, 1700000000000);
}

// A run is a duplicate by its session and game_start together. Its own ID, trace and demo play no
// part in that.
TEST_P(StoreTest, OneRunAGame) {
    const Session s = session();
    const std::string first = submit(s, 100);
    NewRun again;
    // The ID, trace and demo all differ from the first run's, so only the shared session and start
    // of 100 can make this a duplicate.
    again.id = random_hex(16);
    again.session_id = s.id;
    again.game_start = 100;
    again.address = s.address;
    again.claimed_trace = std::string(64, 'b');
    again.demo_gz = "other";
    const InsertResult dup = store_->insert_run(again);
    EXPECT_EQ(dup.status, InsertStatus::duplicate);
    // The answer names the run already stored, not the one offered, so a client that sends a game
    // twice learns the ID that counts.
    EXPECT_EQ(dup.id, first);
    again.game_start = 5000;  // the session's next game
    // The same ID can be used here because the refused duplicate left no row behind.
    EXPECT_EQ(store_->insert_run(again).status, InsertStatus::inserted);
    // That ID is stored now. A new one leaves the unknown session as the only ground for refusal.
    again.id = random_hex(16);
    again.session_id = random_hex(16);
    EXPECT_EQ(store_->insert_run(again).status, InsertStatus::no_session);
    // The games that started at 100 and 5000 count; the duplicate and the run without a session do
    // not.
    EXPECT_EQ(store_->runs_in_session(s.id), 2);
}

TEST_P(StoreTest, ClaimHandsOutTheRunWithItsSessionAndDemo) {
    const Session s = session(99, "NEO");
    const std::string id = submit(s, 321, {1500, 700});
    // The arguments are the lease in milliseconds, the number of attempts a run may have, and the
    // rules versions this worker can verify.
    const auto claim = store_->claim(60000, 3, {1});
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->run_id, id);
    EXPECT_EQ(claim->session.seed, 99);
    EXPECT_EQ(claim->session.name, "NEO");
    EXPECT_EQ(claim->session.issued_ms, s.issued_ms);
    EXPECT_EQ(claim->game_start, 321);
    EXPECT_EQ(claim->claimed_scores, (std::vector<int64_t>{1500, 700}));
    EXPECT_EQ(claim->claimed_trace, std::string(64, 'a'));
    EXPECT_EQ(claim->demo_gz, "demo bytes");
    EXPECT_EQ(claim->attempts, 1);
    EXPECT_GE(claim->submitted_ms, s.issued_ms);
    // Claiming moves the run from queued to verifying in the store itself, so other workers see it
    // as taken.
    EXPECT_EQ(store_->run(id)->state, RunState::verifying);
    EXPECT_FALSE(store_->claim(60000, 3, {1}));  // held under its lease
    EXPECT_EQ(store_->queued_total(), 1);   // verifying still counts against the caps
}

// A worker that dies hands its run back when the lease expires; its late answer is dropped, so
// the run enters the board once.
TEST_P(StoreTest, AnExpiredLeasesAnswerIsIgnored) {
    const Session s = session();
    const std::string id = submit(s, 1);
    // A lease of 1 ms is over long before the 20 ms sleep ends, which stands in for a worker that
    // died.
    const auto first = store_->claim(1, 3, {1});
    ASSERT_TRUE(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto second = store_->claim(60000, 3, {1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->run_id, id);
    // Attempts are counted when a run is claimed, not when it is answered: the first claim made it
    // 1, this one 2.
    EXPECT_EQ(second->attempts, 2);
    // Both claims name the same run, so the token is what tells the present holder from the
    // earlier one.
    EXPECT_NE(second->lease_token, first->lease_token);
    Verdict v;
    v.verified = true;
    v.entries.push_back({0, "ABC", 500, 2});
    // The late answer comes while the second lease still runs. Sent after the second answer, it
    // would be refused because the run is finished, and the token would go untested.
    EXPECT_FALSE(store_->complete(id, first->lease_token, v));
    EXPECT_TRUE(store_->complete(id, second->lease_token, v));
    EXPECT_FALSE(store_->complete(id, second->lease_token, v));  // finished: nothing more
    // Three answers were sent and one was taken, so there is one entry.
    EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 1u);
    EXPECT_EQ(store_->run(id)->state, RunState::verified);
    EXPECT_FALSE(store_->claim(60000, 3, {1}));
}

// No second claim is made before the answer, so the token is still the run's latest. The lease's
// end alone must be enough to refuse it.
TEST_P(StoreTest, ALeaseThatExpiredUntakenIsNotCompletedEither) {
    const Session s = session();
    const std::string id = submit(s, 1);
    const auto claim = store_->claim(1, 3, {1});
    ASSERT_TRUE(claim);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(store_->complete(id, claim->lease_token, Verdict{}));
    // The refused answer left the run unfinished, and with one attempt of three used it can be
    // claimed again.
    EXPECT_TRUE(store_->claim(60000, 3, {1}));  // handed out again
}

TEST_P(StoreTest, ARunThatOutlivesEveryAttemptIsRejected) {
    const Session s = session();
    const std::string id = submit(s, 1);
    // The limit is 2 here. This claim is attempt 1 and the next is attempt 2, and both leases run
    // out without an answer.
    ASSERT_TRUE(store_->claim(1, 2, {1}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(store_->claim(1, 2, {1}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Both attempts are spent, so nothing is handed out, and the run must then read as rejected
    // instead of waiting for good.
    EXPECT_FALSE(store_->claim(60000, 2, {1}));
    const auto run = store_->run(id);
    EXPECT_EQ(run->state, RunState::rejected);
    EXPECT_EQ(run->reason_code, "verifier_failed");
    // A missing key would read as 0 here and fail the comparison, where at() would throw.
    EXPECT_EQ(store_->metrics().rejected["verifier_failed"], 1);
}

TEST_P(StoreTest, RejectedRunsKeepTheirReason) {
    const Session s = session();
    const std::string id = submit(s, 1);
    const auto claim = store_->claim(60000, 3, {1});
    // The verdict's verified field keeps its default of false, and that makes the run a rejected
    // one.
    Verdict v;
    v.reason_code = "desync";
    v.reason = "The replay differs.";
    v.verify_ms = 12.5;
    v.clean_demo_gz = "clean";
    ASSERT_TRUE(store_->complete(id, claim->lease_token, v));
    const auto run = store_->run(id);
    EXPECT_EQ(run->state, RunState::rejected);
    EXPECT_EQ(run->reason_code, "desync");
    EXPECT_EQ(run->reason, "The replay differs.");
    EXPECT_TRUE(run->entries.empty());
    // A rejected run keeps the verifier's demo too, when the verdict brings one.
    EXPECT_EQ(store_->clean_demo_gz(id), "clean");
    EXPECT_TRUE(store_->board("r1-classic", 10, 0).empty());
    const Metrics m = store_->metrics();
    EXPECT_EQ(m.rejected.at("desync"), 1);
    // Time spent on a rejected run counts in the metrics as well: one verification, 12.5 ms in
    // sum.
    EXPECT_EQ(m.verify_count, 1);
    EXPECT_DOUBLE_EQ(m.verify_ms_sum, 12.5);
}

// Best first, ties to the earlier run, one entry per session and player (its best).
TEST_P(StoreTest, BoardsRankEachSessionsPlayersBest) {
    const Session a = session(), b = session(), c = session();
    // Each run is verified before the next is submitted. With one run in the queue at a time,
    // verify_next can't give its scores to another run.
    submit(a, 1);
    const std::string a1 = verify_next({300}, "AAA");
    submit(b, 1);
    const std::string b1 = verify_next({500, 300}, "BBB");  // two players: two entries
    submit(a, 2);
    const std::string a2 = verify_next({800}, "AAA");  // a's better game replaces its first
    submit(c, 1);
    const std::string c1 = verify_next({500}, "CCC");  // ties with b's player 1, later

    const auto rows = store_->board("r1-classic", 10, 0);
    ASSERT_EQ(rows.size(), 4u);
    // Five scores came in: 300, 500, 300, 800, 500. Session a's 300 gives way to its 800, and the
    // other four are listed. Of the two 500s, b1 stands first as the earlier run.
    const std::vector<std::pair<std::string, int64_t>> expected = {{a2, 800}, {b1, 500}, {c1, 500}, {b1, 300}};
    for (size_t i = 0; i < rows.size(); ++i) {
        // Equal scores do not share a rank: the two 500s are ranks 2 and 3.
        EXPECT_EQ(rows[i].rank, static_cast<int64_t>(i + 1));
        EXPECT_EQ(rows[i].run_id, expected[i].first) << "row " << i;
        EXPECT_EQ(rows[i].score, expected[i].second) << "row " << i;
    }
    // Players are numbered from 0, so b1's 500 belongs to player 0 and its 300 to player 1.
    EXPECT_EQ(rows[3].player, 1);
    EXPECT_EQ(rows[0].name, "AAA");
    EXPECT_EQ(rows[0].level, 3);

    // The arguments are the number of rows and the number to skip. Two rows after the first are
    // ranks 2 and 3: ranks count from the top of the board, not of the page.
    const auto page = store_->board("r1-classic", 2, 1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].rank, 2);
    EXPECT_EQ(page[1].run_id, c1);
    // A board nobody has played gives no rows and is not an error.
    EXPECT_TRUE(store_->board("r1-challenge-x", 10, 0).empty());

    EXPECT_EQ(store_->run(a2)->entries.at(0).rank, 1);
    EXPECT_FALSE(store_->run(a1)->entries.at(0).rank);  // not a's best: not on the board
    // Both of b1's entries stay on the board, since the best is taken for each player and not for
    // the session as a whole.
    EXPECT_EQ(store_->run(b1)->entries.at(1).rank, 4);
}

TEST_P(StoreTest, HiddenAndDeletedRunsAndNamesLeaveTheBoard) {
    const Session a = session(), b = session();
    submit(a, 1);
    const std::string ra = verify_next({900}, "BAD");
    submit(b, 1);
    const std::string rb = verify_next({100}, "GUD");
    // The operator's actions return how many runs or entries they changed, so 0 tells the operator
    // that nothing matched.
    EXPECT_EQ(store_->hide_run(ra, true), 1);
    auto rows = store_->board("r1-classic", 10, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].run_id, rb);
    // Ranks close up over the hidden run: rb was second behind 900 and is now first.
    EXPECT_EQ(rows[0].rank, 1);
    // Hiding takes the run off the board only. It can still be read by its ID, marked as hidden.
    EXPECT_TRUE(store_->run(ra)->hidden);
    EXPECT_EQ(store_->hide_run(ra, false), 1);
    EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 2u);

    EXPECT_EQ(store_->hide_name("BAD", true), 1);
    EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 1u);
    // The name is shown again before it is deleted, so the two rows expected below don't depend on
    // how a hidden entry is treated.
    EXPECT_EQ(store_->hide_name("BAD", false), 1);
    EXPECT_EQ(store_->delete_name("BAD"), 1);
    rows = store_->board("r1-classic", 10, 0);
    ASSERT_EQ(rows.size(), 2u);
    // Deleting a name keeps the score and its place, and only the name is replaced.
    EXPECT_EQ(rows[0].name, "???");

    EXPECT_EQ(store_->delete_run(ra), 1);
    EXPECT_FALSE(store_->run(ra));
    EXPECT_EQ(store_->board("r1-classic", 10, 0).size(), 1u);
    // Deleting a second time finds nothing and reports 0 without failing.
    EXPECT_EQ(store_->delete_run(ra), 0);
    EXPECT_EQ(store_->hide_name("NOBODY", true), 0);
}

TEST_P(StoreTest, CountsForTheCaps) {
    const Session a = session(7, std::nullopt, "192.0.2.1");
    // The returned session is not needed. It exists to be the second one counted from this
    // address.
    session(7, std::nullopt, "192.0.2.1");
    const Session b = session(7, std::nullopt, "192.0.2.2");
    // The time limit includes its own moment: session a, issued exactly then, is one of the two.
    EXPECT_EQ(store_->sessions_from("192.0.2.1", a.issued_ms), 2);
    // A limit one second ahead of the clock leaves both sessions out.
    EXPECT_EQ(store_->sessions_from("192.0.2.1", store_->now_ms() + 1000), 0);
    EXPECT_EQ(store_->sessions_from("192.0.2.3", 0), 0);
    submit(a, 1);
    submit(a, 2);
    submit(b, 1);
    EXPECT_EQ(store_->runs_in_session(a.id), 2);
    EXPECT_EQ(store_->queued_from("192.0.2.1"), 2);
    EXPECT_EQ(store_->queued_total(), 3);
    // The oldest queued run is taken, which is a's first. Its address falls from 2 to 1 and the
    // total from 3 to 2.
    verify_next({10});
    EXPECT_EQ(store_->queued_from("192.0.2.1"), 1);
    EXPECT_EQ(store_->queued_total(), 2);
    const Metrics m = store_->metrics();
    EXPECT_EQ(m.queued, 2);
    EXPECT_EQ(m.verified, 1);
}

TEST_P(StoreTest, ExpiryDropsIdleSessionsAndOldAddresses) {
    // 24 hours of 3600 seconds, in milliseconds.
    const int64_t day = 86400000;
    // Makes a session of a given age. It passes true to create_session so that the time in the
    // past is kept and not replaced by the clock's.
    auto made = [&](int64_t age_ms) {
        Session s;
        s.id = random_hex(16);
        s.mode = "classic";
        s.board = "r1-classic";
        s.rules = 1;
        s.program = "1.0.0";
        s.address = "192.0.2.9";
        s.issued_ms = store_->now_ms() - age_ms;
        return store_->create_session(s, true);
    };
    // Half a day is recent enough to stay, two days without a run is not, and the session of eight
    // days gets a run to keep it.
    const Session fresh = made(day / 2), idle = made(2 * day), played = made(8 * day);
    submit(played, 1);
    const ExpireCounts n = store_->expire();
    EXPECT_EQ(n.sessions, 1);
    EXPECT_TRUE(store_->session(fresh.id));
    EXPECT_FALSE(store_->session(idle.id));
    ASSERT_TRUE(store_->session(played.id));
    // A session kept for its run still loses its address once that is old; the row and the address
    // expire separately.
    EXPECT_EQ(store_->session(played.id)->address, "");
    EXPECT_EQ(store_->session(fresh.id)->address, "192.0.2.9");
    // Only the eight-day session's address is counted. The idle session went as a whole and adds
    // nothing here.
    EXPECT_EQ(n.addresses, 1);
}

TEST_P(StoreTest, ChallengesKeepTheirFirstRecord) {
    store_->create_challenge({"2026-12-18-0011223344556677", "2026-12-18", 0});
    // The ID is the same and the label another: the call is accepted, but changes nothing.
    store_->create_challenge({"2026-12-18-0011223344556677", "other", 0});
    const auto c = store_->challenge("2026-12-18-0011223344556677");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->label, "2026-12-18");
    EXPECT_TRUE(store_->challenge_label_exists("2026-12-18"));
    EXPECT_FALSE(store_->challenge_label_exists("other"));
    EXPECT_FALSE(store_->challenge("unknown"));
}

TEST_P(StoreTest, WorkersClaimOnlyTheRulesVersionsTheyVerify) {
    const std::string one = submit(session(7, std::nullopt, "192.0.2.1", 1), 1);
    const std::string two = submit(session(7, std::nullopt, "192.0.2.1", 2), 1);
    // Run one was submitted first, so a claim that looked at age alone would hand it out here.
    const auto second = store_->claim(60000, 3, {2, 3});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->run_id, two);
    EXPECT_EQ(second->session.rules, 2);
    // Run one is still queued, but its version 1 is not among those asked for.
    EXPECT_FALSE(store_->claim(60000, 3, {2, 3}));
    const auto first = store_->claim(60000, 3, {1});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->run_id, one);
    // Both versions are asked for, yet both runs are held under their leases.
    EXPECT_FALSE(store_->claim(60000, 3, {1, 2}));
}

// The verifier's re-written demo takes the place of the one sent; a run finished without one
// keeps what was sent, and has nothing to watch.
TEST_P(StoreTest, TheRewrittenDemoIsKeptInPlaceOfTheSentOne) {
    const Session s = session();
    const std::string rewritten = submit(s, 1), without = submit(s, 2);
    // The queue's order pairs the passes with the runs: the first pass claims game 1 and sends a
    // re-written demo, the second claims game 2 and sends none.
    for (const bool clean : {true, false}) {
        const auto claim = store_->claim(60000, 3, {1});
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->demo_gz, "demo bytes");
        Verdict v;
        v.verified = true;
        v.entries = {{0, "ABC", 10, 1}};
        if (clean) v.clean_demo_gz = "re-written";
        ASSERT_TRUE(store_->complete(claim->run_id, claim->lease_token, v));
    }
    EXPECT_EQ(store_->clean_demo_gz(rewritten), "re-written");
    EXPECT_FALSE(store_->clean_demo_gz(without));
    // An unknown run gives the same empty answer as a run that has no re-written demo.
    EXPECT_FALSE(store_->clean_demo_gz(random_hex(16)));
}

// A session's player has one line on the board, its best visible one: when that one is hidden or
// deleted, the next best takes its place, with its rank.
TEST_P(StoreTest, TheNextBestEntryTakesTheBoardWhenTheBestGoes) {
    const Session a = session(), b = session();
    submit(a, 1);
    const std::string worse = verify_next({300}, "AAA");
    submit(a, 2);
    const std::string better = verify_next({800}, "AAA");
    submit(b, 1);
    const std::string other = verify_next({500}, "BBB");
    // Reads the board anew at each call, so each check below sees the effect of the action just
    // before it.
    auto scores = [&] {
        std::vector<int64_t> out;
        for (const BoardRow& row : store_->board("r1-classic", 10, 0)) out.push_back(row.score);
        return out;
    };
    EXPECT_EQ(scores(), (std::vector<int64_t>{800, 500}));
    EXPECT_FALSE(store_->run(worse)->entries.at(0).rank);
    EXPECT_EQ(store_->run(other)->entries.at(0).rank, 2);

    ASSERT_EQ(store_->hide_run(better, true), 1);
    // With 800 hidden, b's 500 moves up to first and a's 300 comes in behind it.
    EXPECT_EQ(scores(), (std::vector<int64_t>{500, 300}));
    EXPECT_EQ(store_->run(worse)->entries.at(0).rank, 2);
    EXPECT_EQ(store_->run(other)->entries.at(0).rank, 1);
    // The hidden run keeps its entry, but the entry has no rank.
    EXPECT_FALSE(store_->run(better)->entries.at(0).rank);
    ASSERT_EQ(store_->hide_run(better, false), 1);
    EXPECT_EQ(scores(), (std::vector<int64_t>{800, 500}));

    // Two entries carry the name, the one on the board and the one behind it. Hiding both leaves a
    // with nothing to put forward.
    ASSERT_EQ(store_->hide_name("AAA", true), 2);
    EXPECT_EQ(scores(), (std::vector<int64_t>{500}));
    ASSERT_EQ(store_->hide_name("AAA", false), 2);
    EXPECT_EQ(scores(), (std::vector<int64_t>{800, 500}));

    ASSERT_EQ(store_->delete_run(better), 1);
    EXPECT_EQ(scores(), (std::vector<int64_t>{500, 300}));
    // Deleting works on the board as hiding did, and the remaining 300 takes rank 2 again.
    EXPECT_EQ(store_->run(worse)->entries.at(0).rank, 2);
}

// A board made by the first schema: opened, it is migrated with its runs watchable (the re-written
// demo kept, the sent one gone), its queue claimable by rules version, its boards as they were.
TEST_P(StoreTest, ABoardOfTheFirstSchemaIsMigrated) {
    store_.reset();
    // The fixture's own database already has the present schema, so the old board is built in a
    // new one before a store opens it.
    auto fresh = GetParam().make();
    const bool pg = GetParam().dialect == Dialect::postgresql;
    // Writes a binary value as SQL text for the backend. The text "AZ" becomes hex 415a, given as
    // decode('415a', 'hex') to PostgreSQL and as X'415a' otherwise.
    auto bytes = [&](const std::string& text) {
        std::string hex;
        // The type must be unsigned: a signed char above 127 would be negative and index outside
        // the digits.
        for (unsigned char c : text) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return pg ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
    };
    // Runs the first migration by hand and records it as version 1, so that opening the store
    // applies the later ones and does not repeat it.
    std::string old = sql_for(migrations().at(0).sql, GetParam().dialect) + ";\n" + sql::create_migrations_table +
                      ";\nINSERT INTO schema_migrations (version, applied_ms) VALUES (1, 0);\n";
    // No columns are named, so the values must stand in the order of the first schema's sessions
    // table.
    for (const char* id : {"s1", "s2", "s3", "s4"})
        old += std::string("INSERT INTO sessions VALUES ('") + id +
               "', 7, 'classic', NULL, 'r1-classic', 1, '1.0.0', NULL, '', 1700000000000);\n";
    struct OldRun {
        const char* id;
        const char* session;
        const char* state;
        const char* clean;  // or none
        int64_t score;      // verified runs' one entry
        const char* name;
    };
    const OldRun runs[] = {{"worse", "s1", "verified", "clean worse", 300, "AAA"},
                           {"better", "s1", "verified", "clean better", 800, "AAA"},
                           {"refused", "s2", "rejected", nullptr, 0, ""},
                           {"waiting", "s3", "queued", nullptr, 0, ""},
                           {"other", "s4", "verified", "clean other", 500, "BBB"}};
    int64_t start = 0;
    for (const OldRun& r : runs) {
        old += std::string("INSERT INTO runs (id, session_id, game_start, address, submitted_ms, claimed_scores, "
                           "claimed_trace, demo, demo_bytes, state, clean_demo) VALUES ('") +
               r.id + "', '" + r.session + "', " + std::to_string(++start) + ", '', 1700000001000, '[1]', 'aa', " +
               bytes(std::string("sent ") + r.id) + ", 9, '" + r.state + "', " + (r.clean ? bytes(r.clean) : "NULL") +
               ");\n";
        // A score of 0 means no entry. The entry's run_seq is selected back by the run's ID,
        // because the database numbers the rows itself.
        if (r.score)
            old += std::string("INSERT INTO entries (run_seq, player, board, session_id, name, score, level) "
                               "SELECT seq, 0, 'r1-classic', session_id, '") +
                   r.name + "', " + std::to_string(r.score) + ", 2 FROM runs WHERE id = '" + r.id + "';\n";
    }
    fresh->exec(old);
    // Opening the store is what runs the migration.
    store_ = fresh->open();

    const auto rows = store_->board("r1-classic", 10, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].run_id, "better");
    EXPECT_EQ(rows[1].run_id, "other");
    EXPECT_EQ(store_->run("other")->entries.at(0).rank, 2);
    // The 300 and the 800 are both from s1, so the old 300 must come out of the migration off the
    // board and without a rank.
    EXPECT_FALSE(store_->run("worse")->entries.at(0).rank);
    // One demo a run: the re-written one in the place of the one sent.
    EXPECT_EQ(store_->clean_demo_gz("worse"), "clean worse");
    EXPECT_EQ(store_->clean_demo_gz("better"), "clean better");
    EXPECT_FALSE(store_->clean_demo_gz("refused"));
    EXPECT_FALSE(store_->clean_demo_gz("waiting"));
    // The sessions were stored with rules 1, and the migrated queue must already know that.
    EXPECT_FALSE(store_->claim(60000, 3, {2}));
    const auto claim = store_->claim(60000, 3, {1});
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->run_id, "waiting");
    EXPECT_EQ(claim->demo_gz, "sent waiting");
    EXPECT_EQ(claim->session.id, "s3");
    // The migrated board takes new runs and verifies them onto it.
    submit(*store_->session("s3"), 99);
    // The lease taken above still holds, so an empty verdict finishes the waiting run as rejected
    // and adds no entry.
    ASSERT_TRUE(store_->complete(claim->run_id, claim->lease_token, Verdict{}));
    // Only the game just submitted is left to claim, so this verdict goes to it, and 900 passes
    // the old best of 800.
    verify_next({900}, "CCC");
    EXPECT_EQ(store_->board("r1-classic", 10, 0).at(0).score, 900);
}

// Runs the whole suite once for each backend. The lambda puts the backend's name in the test names
// in place of an index; GoogleTest accepts only letters, digits and underscores there, and no name
// twice.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::ValuesIn(store_backends()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace board
