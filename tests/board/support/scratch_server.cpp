/*
 * Runs a helper script that starts a server in a scratch folder, with a second copy of the script
 * as a guard. The guard's standard input is a pipe held open by this process, so it sees end of
 * input when stop() closes the pipe or when the process dies. Commands go through the same script
 * and folder.
 */
#include "tests/board/support/scratch_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace {

// Runs ARGV, returns its exit status and its standard output (stderr goes to ours).
int RunCapture(const std::vector<std::string>& argv, std::string* out) {
    int fds[2];
    // Close-on-exec keeps both ends out of the program being run; the dup2 copy on descriptor 1
    // does not inherit the flag and survives.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Our copy of the write end must go, or the read loop would never see end of file.
    close(fds[1]);
    std::array<char, 4096> buf;
    ssize_t n;
    while ((n = read(fds[0], buf.data(), buf.size())) > 0) out->append(buf.data(), static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A program ended by a signal has no exit status, so it is reported as 128.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

}  // namespace

ScratchServer::ScratchServer(const std::string& helper, const std::string& name, const std::vector<std::string>& args)
    : helper_(helper) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/csg_" + name + "_XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for " + name);
    // The helper makes the folder itself (with its owner); the name stays ours.
    rmdir(pattern.c_str());
    dir_ = pattern;

    // The guard first, so a failed start is cleaned up too.
    int fds[2];
    // Close-on-exec matters here too: a server that inherited the write end would keep the guard
    // waiting after this process had gone.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the guard");
    guard_pid_ = fork();
    if (guard_pid_ == 0) {
        dup2(fds[0], 0);
        // Its own process group: a signal to the test's group leaves it to clean up.
        setpgid(0, 0);
        execl("/bin/bash", "bash", helper_.c_str(), "guard", dir_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    guard_pipe_ = fds[1];

    std::vector<std::string> argv = {"bash", helper_, "start", dir_};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = RunCapture(argv, &printed_);
    while (!printed_.empty() && (printed_.back() == '\n' || printed_.back() == '\r')) printed_.pop_back();
    if (status != 0) {
        std::string message = helper_ + " start failed (" + std::to_string(status) + ")";
        // The destructor does not run when the constructor throws, so the guard is ended here.
        stop();
        throw std::runtime_error(message);
    }
}

ScratchServer::~ScratchServer() { stop(); }

// Closes the pipe first and then waits, since the guard is waiting for that end of input.
// Resetting both members makes a second call do nothing.
void ScratchServer::stop() {
    if (guard_pipe_ >= 0) {
        close(guard_pipe_);
        guard_pipe_ = -1;
    }
    if (guard_pid_ > 0) {
        int status;
        waitpid(guard_pid_, &status, 0);
        guard_pid_ = -1;
    }
}

bool ScratchServer::command(const std::string& command) const {
    std::string out;
    return RunCapture({"bash", helper_, command, dir_}, &out) == 0;
}

std::string PgClusterHelper() { return CSG_BOARD_SUPPORT_DIR "/pg_cluster.sh"; }
std::string NginxProxyHelper() { return CSG_BOARD_SUPPORT_DIR "/nginx_proxy.sh"; }
