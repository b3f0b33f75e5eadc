// One verifier executable (citadelskyguard-verify of one rules version), run as a child process
// on one demo at a time, within limits: CPU seconds, address space, file size, open files and wall
// time. No shell: fork and exec, the limits set in the child, stdin from /dev/null, the demo and
// the re-written demo in a temporary folder of the run's own, removed afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct VerifierLimits {
    int cpu_seconds = 120;
    int64_t memory_mb = 1024;  // address space; 0: no limit (sanitizer builds reserve terabytes)
    int64_t file_mb = 64;      // largest file it may write
    int open_files = 32;
    int wall_seconds = 300;
    int64_t max_frames = 2000000;  // --max-frames
};

struct VerifierResult {
    bool started = false;    // false: the executable could not be run at all
    int exit_status = -1;    // the exit status, when it exited
    int signal = 0;          // the signal that ended it, when one did
    bool timed_out = false;  // killed for its wall time
    std::string out;         // stdout (the report)
    std::string err;         // stderr
    std::string demo_out;    // the re-written demo (--demo-out), when it exited with 0
    double wall_ms = 0;
};

class Verifier {
public:
    // The path is made absolute: the verifier runs in a folder of its own.
    explicit Verifier(std::string path);

    const std::string& path() const { return path_; }

    // Runs `PATH --version`: its rules version, or -1 when it does not answer as a verifier does
    // ("citadelskyguard-verify VERSION rules N"); the program version in `program`.
    int probe(std::string& program) const;

    VerifierResult run(const std::string& demo, const VerifierLimits& limits) const;

private:
    VerifierResult spawn(const std::vector<std::string>& args, const VerifierLimits& limits,
                         const std::string& folder) const;

    std::string path_;
};

}  // namespace board
