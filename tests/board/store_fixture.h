// The storage backends the store tests run on, and the fixture they share: each backend makes a
// fresh, empty database and opens it (again, for the tests that reopen one). A backend that cannot
// run here makes nothing and its tests are skipped with its name.
#pragma once

#include "board/schema.h"
#include "board/store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace board {

class StoreBackendInstance {
public:
    virtual ~StoreBackendInstance() = default;
    // What --db names it by.
    virtual std::string db() const = 0;
    // Runs statements as they are, outside any store (a database of an older schema).
    virtual void exec(const std::string& statements) = 0;
    std::unique_ptr<Store> open() { return open_store(db()); }
};

struct StoreBackend {
    std::string name;
    Dialect dialect;
    std::function<std::unique_ptr<StoreBackendInstance>()> make;
};

std::vector<StoreBackend> store_backends();

// A fresh database of the test's backend, opened, with sessions and runs made in it.
class StoreFixture : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override;

    Session session(int64_t seed = 7, std::optional<std::string> name = std::nullopt,
                    std::string address = "192.0.2.1", int rules = 1);
    // A run of the session's game from frame `start`, stored (checked) as the server stores it.
    std::string submit(const Session& s, int64_t start, std::vector<int64_t> scores = {100});
    // Claims the next run and verifies it with these scores (one entry a player).
    std::string verify_next(const std::vector<int64_t>& scores, const std::string& name = "ABC");

    std::unique_ptr<StoreBackendInstance> backend_;
    std::unique_ptr<Store> store_;
};

}  // namespace board
