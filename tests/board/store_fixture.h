// The storage backends the store tests run on: each makes a fresh, empty database and opens it
// (again, for the tests that reopen one). A backend that cannot run here makes nothing and its
// tests are skipped with its name.
#pragma once

#include "board/store.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace board {

class StoreBackendInstance {
public:
    virtual ~StoreBackendInstance() = default;
    virtual std::unique_ptr<Store> open() = 0;
};

struct StoreBackend {
    std::string name;
    std::function<std::unique_ptr<StoreBackendInstance>()> make;
};

std::vector<StoreBackend> store_backends();

}  // namespace board
