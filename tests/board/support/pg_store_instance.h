// The PostgreSQL backend of the store tests: one server for the test program (pg_cluster.sh),
// a fresh database on it for each instance.
#pragma once

#include "tests/board/store_fixture.h"

#include <memory>
#include <string>

namespace board {

// Throws, failing the test, where no PostgreSQL server can be run (setup.sh installs one).
std::unique_ptr<StoreBackendInstance> make_postgresql_instance();

// The URL of a new, empty database on the test program's server.
std::string new_postgresql_database();

}  // namespace board
