// The store under several users at once, on each backend: workers in processes of their own
// claiming one queue, servers opening one database together, and (PostgreSQL) the database going
// away under a store and coming back.
#include "board/store.h"
#include "store_fixture.h"
#include "tests/board/support/scratch_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace board {
namespace {

class StoreConcurrencyTest : public StoreFixture {};

// Six workers, each with a store of its own as separate processes have, drain one queue: every
// run is handed out once (PostgreSQL: FOR UPDATE SKIP LOCKED; SQLite: the write lock).
TEST_P(StoreConcurrencyTest, WorkersTogetherClaimEveryRunOnce) {
    constexpr int runs = 60;
    for (int i = 0; i < runs; ++i) submit(session(), 100);
    std::vector<std::unique_ptr<Store>> stores;
    for (int i = 0; i < 6; ++i) stores.push_back(backend_->open());
    std::mutex mutex;
    std::multiset<std::string> claimed;
    std::vector<std::thread> threads;
    for (auto& store : stores) {
        threads.emplace_back([&, s = store.get()] {
            for (int bound = 0; bound < runs; ++bound) {
                const auto claim = s->claim(60000, 3, {1});
                if (!claim) break;
                Verdict v;
                v.verified = true;
                v.entries = {{0, "W", 100, 1}};
                EXPECT_TRUE(s->complete(claim->run_id, claim->lease_token, v));
                std::lock_guard<std::mutex> lock(mutex);
                claimed.insert(claim->run_id);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(claimed.size(), static_cast<size_t>(runs));
    EXPECT_EQ(std::set<std::string>(claimed.begin(), claimed.end()).size(), claimed.size());
    const Metrics m = store_->metrics();
    EXPECT_EQ(m.verified, runs);
    EXPECT_EQ(m.queued + m.verifying, 0);
    EXPECT_EQ(store_->board("r1-classic", 100, 0).size(), static_cast<size_t>(runs));
}

// Writes from many threads at once (on SQLite, batched by its writer into shared transactions):
// each stored or refused on its own, a refused one (a session id already taken) undoing nothing of
// the others'.
TEST_P(StoreConcurrencyTest, WritesTogetherSucceedOrFailEachAlone) {
    const Session taken = session();
    constexpr int writers = 24;
    std::vector<std::thread> threads;
    std::vector<std::string> ids(writers);
    std::vector<int> refused(writers, 0);
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            Session s = taken;
            if (i % 3 != 0) s.id = ids[i] = random_hex(16);
            try {
                const std::string run = submit(store_->create_session(s, false), 100);
                EXPECT_FALSE(run.empty());
            } catch (const StoreError&) {
                refused[i] = 1;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < writers; ++i) {
        EXPECT_EQ(refused[i], i % 3 == 0 ? 1 : 0) << "writer " << i;
        if (i % 3 != 0) {
            EXPECT_EQ(store_->runs_in_session(ids[i]), 1) << "writer " << i;
        }
    }
    EXPECT_EQ(store_->queued_total(), writers - writers / 3);
}

// Servers started together on one new database: the migrations are applied once, and all of
// them see one secret and each other's records.
TEST_P(StoreConcurrencyTest, StoresOpenedTogetherShareOneDatabase) {
    std::vector<std::unique_ptr<Store>> stores(4);
    std::vector<std::thread> threads;
    for (auto& store : stores) threads.emplace_back([&] { store = backend_->open(); });
    for (auto& thread : threads) thread.join();
    const std::string secret = store_->secret();
    const Session s = session();
    for (auto& store : stores) {
        ASSERT_TRUE(store);
        EXPECT_EQ(store->secret(), secret);
        EXPECT_TRUE(store->session(s.id));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreConcurrencyTest, ::testing::ValuesIn(store_backends()),
                         [](const auto& info) { return info.param.name; });

// PostgreSQL stopped under a store: its calls fail as "unavailable" (the server's 503), never as a
// bad statement, and the same store goes on once the server is back.
TEST(PgStoreAvailability, AServerAwayIsUnavailableAndTheStoreReconnects) {
    ScratchServer server(PgClusterHelper(), "pg_away", {});
    auto store = open_store(server.printed());
    Session s;
    s.id = random_hex(16);
    s.mode = "classic";
    s.board = "r1-classic";
    s.rules = 1;
    s.program = "1.0.0";
    s.address = "192.0.2.1";
    store->create_session(s, false);

    ASSERT_TRUE(server.command("halt"));
    EXPECT_THROW(store->session(s.id), StoreUnavailable);
    EXPECT_THROW(store->queued_total(), StoreUnavailable);
    EXPECT_THROW(open_store(server.printed()), StoreUnavailable);
    ASSERT_TRUE(server.command("resume"));
    const auto read = store->session(s.id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->address, "192.0.2.1");

    // A bad statement's error is not "unavailable".
    try {
        store->board("r1-classic", -1, 0);
        ADD_FAILURE() << "a negative LIMIT was taken";
    } catch (const StoreUnavailable&) {
        ADD_FAILURE() << "a bad statement was reported as an unavailable database";
    } catch (const StoreError&) {}
}

}  // namespace
}  // namespace board
