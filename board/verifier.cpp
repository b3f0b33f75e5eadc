/*
 * Runs an external program on a demo in a child process and gathers its exit status, output and
 * rewritten demo. Both probe and run make a temporary folder, hand it to spawn, and take what they
 * need before the folder is removed. In spawn the parent drains the child's two output pipes until
 * both close or the wall time is over, then reaps the child. The only state kept between calls is
 * the executable's path.
 */
#include "board/verifier.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace board {

namespace {

// 1048576 bytes of stdout and 65536 of stderr are kept. spawn goes on reading past these caps and
// drops the rest, so a talkative child does not block on a full pipe.
constexpr size_t max_stdout = 1 << 20;
constexpr size_t max_stderr = 64 << 10;

// The environment a verifier gets: a path, the temporary folder, and the sanitizers' settings.
std::vector<std::string> child_environment(const std::string& folder) {
    // execve gets this list in place of the board's own environment, so a variable not named here
    // does not reach the child.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TMPDIR=" + folder, "LC_ALL=C"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
    return env;
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show in good() only after it.
    out.close();
    return out.good();
}

std::string read_file(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string out;
    char buffer[65536];
    // The size is tested before each block, so the result can pass the limit by up to one buffer.
    // A file that cannot be opened gives an empty string.
    while (in && out.size() <= limit) {
        in.read(buffer, sizeof buffer);
        out.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return out;
}

// A temporary folder of its own, removed with everything in it (the verifier writes only files).
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/csg-verify-XXXXXX";
        // mkdtemp fills in the X's in place. On failure path_ stays empty, which both callers test
        // before they spawn.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    ~TempFolder() {
        if (path_.empty()) return;
        // rmdir removes only an empty folder, so a new file name used by run must be added here
        // too. After probe neither file exists and unlink just fails.
        for (const char* name : {"demo.dem", "clean.dem"}) unlink((path_ + "/" + name).c_str());
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

Verifier::Verifier(std::string path) : path_(std::move(path)) {
    if (char* full = realpath(path_.c_str(), nullptr)) {
        path_ = full;
        std::free(full);
    }
}

VerifierResult Verifier::spawn(const std::vector<std::string>& args, const VerifierLimits& limits,
                               const std::string& folder) const {
    VerifierResult result;
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps these ends out of programs that other threads start meanwhile; a stray
    // copy of a write end would hold back the end-of-file. The copies dup2 makes on 1 and 2 do not
    // carry the flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> argv_text = args;
    // argv and envp hold pointers into path_, argv_text and env_text, so those must not change
    // before execve.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path_.c_str()));
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = child_environment(folder);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const rlim_t cpu = static_cast<rlim_t>(limits.cpu_seconds);
    const rlim_t memory = static_cast<rlim_t>(limits.memory_mb) << 20;
    const rlim_t file = static_cast<rlim_t>(limits.file_mb) << 20;
    const rlim_t files = static_cast<rlim_t>(limits.open_files);
    const pid_t parent = getpid();

    const auto begun = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // If the parent died before this call, no signal would come; the child then has another
        // parent, which the next line detects. The signal is tied to the thread that forked.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in < 0 || dup2(null_in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(126);
        // This must follow the dup2 calls, as it also closes the descriptors they copy from.
        close_range(3, ~0U, 0);  // nothing of the board's: its database, its sockets
        // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL: with 120, at 120
        // and 121 CPU seconds.
        set_limit(RLIMIT_CPU, cpu, cpu + 1);
        if (memory) set_limit(RLIMIT_AS, memory, memory);
        set_limit(RLIMIT_FSIZE, file, file);
        set_limit(RLIMIT_NOFILE, files, files);
        set_limit(RLIMIT_CORE, 0, 0);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held a write end, read could not report end-of-file and the loop below
    // would run to its deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    result.started = true;

    const auto deadline = begun + std::chrono::seconds(limits.wall_seconds);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    const size_t caps[2] = {max_stdout, max_stderr};
    int open_count = 2;
    while (open_count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000))) < 0) {
            if (errno == EINTR) continue;
            kill(pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe may report only POLLHUP; the read then gives 0 and the descriptor is
            // retired. poll ignores entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // With 65000 bytes of stderr kept and 4096 more read, 536 are appended and the
                // rest dropped.
                if (sinks[i]->size() < caps[i])
                    sinks[i]->append(buffer, std::min(static_cast<size_t>(n), caps[i] - sinks[i]->size()));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    // Without the retry an interrupted wait would leave status at 0, which reads as a successful
    // exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // These are the codes the child uses above for a failed set-up and a failed execve.
    if (result.exit_status == 126 || result.exit_status == 127) result.started = false;
    return result;
}

int Verifier::probe(std::string& program) const {
    TempFolder folder;
    if (folder.path().empty()) return -1;
    VerifierLimits limits;
    limits.wall_seconds = 30;
    // 0 leaves the address space unlimited; the limits not set here keep their defaults.
    limits.memory_mb = 0;
    const VerifierResult r = spawn({"--version"}, limits, folder.path());
    if (!r.started || r.exit_status != 0) return -1;
    std::istringstream line(r.out);
    std::string name, word;
    int rules = -1;
    // "citadelskyguard-verify 2.1 rules 7" puts "2.1" in program and returns 7. program may
    // already be changed when the answer is -1.
    if (!(line >> name >> program >> word >> rules) || name != "citadelskyguard-verify" || word != "rules") return -1;
    return rules;
}

VerifierResult Verifier::run(const std::string& demo, const VerifierLimits& limits) const {
    TempFolder folder;
    if (folder.path().empty() || !write_file(folder.path() + "/demo.dem", demo)) {
        VerifierResult r;
        r.err = "the verifier's temporary folder could not be written";
        return r;
    }
    // The names are relative because the child has changed into the folder; they must match those
    // used by TempFolder and by the code around this call.
    VerifierResult r = spawn({"demo.dem", "--max-frames", std::to_string(limits.max_frames), "--demo-out", "clean.dem"},
                             limits, folder.path());
    // After another exit status the file could be partial, so demo_out stays empty. The read limit
    // equals the child's file size limit.
    if (r.exit_status == 0)
        r.demo_out = read_file(folder.path() + "/clean.dem", static_cast<size_t>(limits.file_mb) << 20);
    return r;
}

}  // namespace board
