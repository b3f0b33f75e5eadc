/*
 * Lists the databases the store tests run on as factories, so nothing is created until a test
 * calls one. A SQLite instance keeps one file path for its whole life, so every open() reaches the
 * same data.
 */
#include "store_fixture.h"

#include "tests/board/support/pg_store_instance.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace board {

namespace {

// A SQLite file in a temporary folder of its own, removed afterwards.
class SqliteInstance : public StoreBackendInstance {
public:
    SqliteInstance() {
        std::string pattern = (std::filesystem::temp_directory_path() / "csg-store-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~SqliteInstance() override {
        // Passing an error_code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    std::unique_ptr<Store> open() override { return open_store(folder_ + "/board.sqlite"); }

private:
    std::string folder_;
};

}  // namespace

std::vector<StoreBackend> store_backends() {
    return {{"SQLite", [] { return std::make_unique<SqliteInstance>(); }},
            {"PostgreSQL", [] { return make_postgresql_instance(); }}};
}

}  // namespace board
