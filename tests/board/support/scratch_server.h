#pragma once
// A throw-away server for a test, run by one of the shell helpers beside this file
// (pg_cluster.sh, nginx_proxy.sh): started in a folder of its own under the temporary folder, and
// stopped and removed by the helper's `guard` when this object goes, or when the test process
// dies in any way (the guard waits for its pipe from this process to close).
#include <string>
#include <vector>

class ScratchServer {
public:
    // Runs `HELPER start DIR ARGS...` and keeps its standard output (the URL or port it prints).
    // Throws std::runtime_error with the helper's messages when it fails.
    ScratchServer(const std::string& helper, const std::string& name, const std::vector<std::string>& args);
    ~ScratchServer();
    ScratchServer(const ScratchServer&) = delete;
    ScratchServer& operator=(const ScratchServer&) = delete;

    // What `start` printed, without its line end.
    const std::string& printed() const { return printed_; }
    const std::string& dir() const { return dir_; }
    // Runs `HELPER COMMAND DIR` (halt, resume, ...); true when it succeeded.
    bool command(const std::string& command) const;

private:
    // Closes the guard's pipe and waits until it has stopped the server and removed its folder.
    void stop();

    std::string helper_;
    std::string dir_;
    std::string printed_;
    int guard_pipe_ = -1;
    int guard_pid_ = -1;
};

// The helpers' paths, from this source folder.
std::string PgClusterHelper();
std::string NginxProxyHelper();
