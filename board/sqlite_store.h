// The board's storage in a SQLite file: WAL journal, synchronous commits (a run is on the disk
// before its 202), a bounded wait for the writers of other processes. Reads take a connection of
// their own from a pool. Writes go to one writer thread, which runs those waiting together in one
// transaction (each in a savepoint of its own, BEGIN IMMEDIATE taking the write lock at the start)
// and answers each once it is committed: one synced commit for a batch of runs.
#pragma once

#include "board/sql_store.h"

#include <memory>
#include <mutex>
#include <vector>

namespace board {

class SqliteStore : public SqlStore {
public:
    explicit SqliteStore(std::string path);
    ~SqliteStore() override;

    class Connection;

protected:
    void read(const Work& work, bool snapshot) override;
    void write(const Work& work) override;
    void write_each(const Work& work) override;

private:
    class Writer;
    std::unique_ptr<Connection> take();
    void give_back(std::unique_ptr<Connection> c);

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace board
