// The board's storage on a PostgreSQL server (libpq): the schema and statements of board/schema.h,
// synchronous commits (a run is on the server's disk before its 202), the queue's claims with
// FOR UPDATE SKIP LOCKED so that workers on many machines never take one run together.
//
// Connections are pooled; one that breaks (the server stopped, restarted, unreachable) is dropped
// with every idle one, the call throws StoreUnavailable, and the next call connects anew, so the
// store goes on by itself once the server is back.
#pragma once

#include "board/sql_store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace board {

class PgStore : public SqlStore {
public:
    // url: a libpq connection URI (postgresql://...). Connects and applies pending migrations.
    explicit PgStore(std::string url, int max_connections = 64);
    ~PgStore() override;

    class Connection;

protected:
    void read(const Work& work, bool snapshot) override;
    void write(const Work& work) override;
    void write_each(const Work& work) override;

private:
    // Runs `work` on a pooled connection (made when none is idle, up to the maximum).
    void with_connection(const std::function<void(Connection&)>& work);
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);
    void migrate();

    std::string url_;
    int max_connections_;
    std::mutex mutex_;
    std::condition_variable idle_changed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int open_ = 0;  // connections made and not yet dropped, idle or in use
};

}  // namespace board
