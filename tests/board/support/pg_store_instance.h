// The PostgreSQL server of the store tests: one for the test program (pg_cluster.sh), a fresh
// database on it for each instance.
#pragma once

#include <string>

namespace board {

// The URL of a new, empty database on the test program's server. Throws, failing the test, where
// no PostgreSQL server can be run (setup.sh installs one).
std::string new_postgresql_database();

}  // namespace board
