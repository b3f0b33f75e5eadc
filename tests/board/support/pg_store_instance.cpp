/*
 * Gives each caller a PostgreSQL database of its own on one shared scratch server. The first call
 * starts that server; each call connects to it, creates the next numbered database (test1, test2,
 * ...) and returns a URL that reaches it through the server's folder.
 */
#include "tests/board/support/pg_store_instance.h"

#include "tests/board/support/scratch_server.h"

#include <libpq-fe.h>

#include <atomic>
#include <stdexcept>

namespace board {

namespace {

// The program's server, started at the first use and stopped at exit (or by its guard).
ScratchServer& server() {
    static ScratchServer instance(PgClusterHelper(), "pg", {});
    return instance;
}

}  // namespace

std::string new_postgresql_database() {
    static std::atomic<int> count{0};
    const std::string name = "test" + std::to_string(++count);
    ScratchServer& pg = server();
    PGconn* connection = PQconnectdb(pg.printed().c_str());
    const bool connected = PQstatus(connection) == CONNECTION_OK;
    PGresult* result = connected ? PQexec(connection, ("CREATE DATABASE " + name).c_str()) : nullptr;
    const bool made = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied before PQfinish, which frees the connection that holds the message.
    const std::string error = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!made) throw std::runtime_error("could not make database " + name + ": " + error);
    return "postgresql:///" + name + "?host=" + pg.dir() + "&user=postgres";
}

}  // namespace board
