// Whole runs of the real program, headless and on a virtual clock, checked on their traces, their
// screenshots and the high-score file they leave behind.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

#ifndef CSG_GAME_EXE
#error "CSG_GAME_EXE must name the game executable"
#endif

namespace {

namespace fs = std::filesystem;

// ---- Trace -----------------------------------------------------------------------------------------

struct Event {
    int64_t f = -1;
    std::string ev;
    std::map<std::string, std::string> values;  // strings unquoted, numbers as written

    int64_t Int(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? INT64_MIN : std::stoll(it->second);
    }
    std::string Str(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

// Parses one flat, compact JSON object of strings and integers. False on anything else.
bool ParseLine(const std::string& line, Event& event) {
    size_t i = 0;
    auto readString = [&](std::string& out) {
        if (i >= line.size() || line[i] != '"') return false;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                out += line[i] == 'n' ? '\n' : line[i];
            } else {
                out += line[i];
            }
        }
        if (i >= line.size()) return false;
        ++i;
        return true;
    };
    if (line.empty() || line[i++] != '{') return false;
    while (i < line.size() && line[i] != '}') {
        std::string key, value;
        if (!readString(key) || i >= line.size() || line[i++] != ':') return false;
        if (i < line.size() && line[i] == '"') {
            if (!readString(value)) return false;
        } else {
            while (i < line.size() && (line[i] == '-' || std::isdigit(static_cast<unsigned char>(line[i]))))
                value += line[i++];
            if (value.empty()) return false;
        }
        event.values[key] = value;
        if (i < line.size() && line[i] == ',') ++i;
    }
    if (i + 1 != line.size()) return false;
    event.ev = event.Str("ev");
    event.f = event.Int("f");
    return !event.ev.empty() && event.f >= 0;
}

struct Trace {
    std::vector<Event> events;

    std::vector<Event> Of(const std::string& kind) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.ev == kind) out.push_back(e);
        return out;
    }
    // (state, screen) at the end of frame f.
    std::pair<int64_t, int64_t> StateAt(int64_t f) const {
        std::pair<int64_t, int64_t> s{-1, -1};
        for (const Event& e : events) {
            if (e.f > f) break;
            if (e.ev == "state") s = {e.Int("state"), e.Int("screen")};
        }
        return s;
    }
    // First frame at whose end the game is in this state (and screen, if given); -1 if never.
    int64_t FirstFrame(int64_t state, int64_t screen = -1, int64_t after = -1) const {
        for (const Event& e : events)
            if (e.ev == "state" && e.f > after && e.Int("state") == state && (screen < 0 || e.Int("screen") == screen))
                return e.f;
        return -1;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const Event& e : Of("box")) out.push_back(e.Str("text"));
        return out;
    }
    int64_t Count(const std::string& kind, const std::string& name) const {
        int64_t n = 0;
        for (const Event& e : events) n += e.ev == kind && e.Str("name") == name;
        return n;
    }
};

// ---- Runs ------------------------------------------------------------------------------------------

struct RunPlan {
    double frameMs = 50.0;
    int64_t frames = 100;
    uint32_t seed = 7;
    std::string input;                                   // the --input script, empty for none
    std::vector<std::pair<int64_t, std::string>> shots;  // frame, file name in the run's folder
    std::vector<std::string> extra;                      // further options
    std::vector<std::string> env;                        // "NAME=VALUE" set, "NAME" unset
    bool unprivileged = false;                           // run as user nobody when the test runs as root
    std::string killOnceWritten;  // a file of the run's folder: SIGKILL the run as soon as it exists
    int signalAfterTrace = 0;     // a signal sent once the run's trace file has begun
    bool playback = false;        // --play this file's demo: no --frame-ms, --seed or --frames
    bool trace = true;            // --trace trace.jsonl
    off_t fileSizeLimit = 0;      // RLIMIT_FSIZE of the run (ulimit -f), when not 0
    size_t memoryLimit = 0;       // RLIMIT_AS of the run (ulimit -v), when not 0
};

constexpr uid_t kNobody = 65534;
constexpr int kCannotRunAsNobody = 77;  // the build folder is closed to other users

struct RunResult {
    int exitCode = -1;
    Trace trace;
    std::string output;    // stdout and stderr
    bool written = false;  // killOnceWritten: the file appeared while the run went on
};

// Builds an --input script line by line.
class Script {
public:
    Script& At(int64_t frame, const std::string& what) {
        m_text << frame << ' ' << what << '\n';
        return *this;
    }
    // Puts the cross-hair at (x, y): first into the top-left corner, where it stops.
    Script& MoveTo(int64_t frame, int32_t x, int32_t y) {
        At(frame, "mouse move -2000 -2000");
        return At(frame, "mouse move " + std::to_string(x) + " " + std::to_string(y));
    }
    // From the logo screen to the main menu, then a press on the line at screen y. The game starts
    // in frame `start` + 3, with the button held.
    Script& ChooseMenuLine(int64_t start, int32_t y) {
        At(start, "mouse down left");
        At(start + 1, "mouse up left");
        MoveTo(start + 2, 320, y);
        return At(start + 3, "mouse down left");
    }
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

constexpr int32_t kOnePlayerY = 218;   // inside "   1 PLAYER" (y 210 to 226)
constexpr int32_t kTwoPlayersY = 238;  // inside "   2 PLAYERS" (y 230 to 246)
constexpr int64_t kMenuStart = 2;
constexpr int64_t kGameStart = kMenuStart + 3;

class GameRunTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) m_temp.Keep();
    }

    // In a run's child process: into the run's folder, stdout and stderr to `output`, SDL's dummy
    // drivers; the argv to exec.
    std::vector<char*> EnterRun(std::vector<std::string>& args, const char* output) {
        if (chdir(m_dir.c_str()) != 0) _exit(126);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        return argv;
    }

    RunResult Run(const RunPlan& plan) {
        std::vector<std::string> args = {CSG_GAME_EXE, "--headless"};
        if (plan.trace) args.insert(args.end(), {"--trace", "trace.jsonl"});
        std::ostringstream ms;
        ms << plan.frameMs;
        if (!plan.playback)
            args.insert(args.end(), {"--frame-ms", ms.str(), "--seed", std::to_string(plan.seed), "--frames",
                                     std::to_string(plan.frames)});
        if (!plan.input.empty()) {
            std::ofstream(m_dir / "input.txt") << plan.input;
            args.insert(args.end(), {"--input", "input.txt"});
        }
        for (const auto& [frame, name] : plan.shots)
            args.insert(args.end(), {"--shot", std::to_string(frame) + ":" + name});
        args.insert(args.end(), plan.extra.begin(), plan.extra.end());

        RunResult result;
        fs::remove(m_dir / "trace.jsonl");
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv = EnterRun(args, "output.txt");
            for (const std::string& variable : plan.env) {
                const size_t eq = variable.find('=');
                if (eq == std::string::npos)
                    unsetenv(variable.c_str());
                else
                    setenv(variable.substr(0, eq).c_str(), variable.substr(eq + 1).c_str(), 1);
            }
            // Root may write anywhere: folder permissions only hold for another user.
            if (plan.unprivileged && geteuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
                if (access(argv[0], X_OK) != 0) _exit(kCannotRunAsNobody);
            }
            if (plan.fileSizeLimit != 0) {
                const rlimit limit = {static_cast<rlim_t>(plan.fileSizeLimit), static_cast<rlim_t>(plan.fileSizeLimit)};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            }
            if (plan.memoryLimit != 0) {
                const rlimit limit = {static_cast<rlim_t>(plan.memoryLimit), static_cast<rlim_t>(plan.memoryLimit)};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
            }
            alarm(60);  // a hung run ends instead of outliving the test
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (plan.signalAfterTrace != 0) {
            for (int waited = 0; waited < 20000 && waitpid(pid, &status, WNOHANG) == 0; ++waited) {
                std::error_code ec;
                if (fs::file_size(m_dir / "trace.jsonl", ec) > 0 && !ec) {
                    kill(pid, plan.signalAfterTrace);
                    break;
                }
                usleep(500);
            }
            waitpid(pid, &status, 0);
        } else if (plan.killOnceWritten.empty()) {
            waitpid(pid, &status, 0);
        } else {
            // At most 30 s; a run that never writes the file is killed all the same.
            for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
                const bool written = fs::exists(m_dir / plan.killOnceWritten);
                if (written || waited > 60000) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    result.written = written;
                    break;
                }
                usleep(500);
            }
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

        std::ifstream trace(m_dir / "trace.jsonl");
        std::string line;
        while (std::getline(trace, line)) {
            Event e;
            EXPECT_TRUE(ParseLine(line, e)) << "bad trace line: " << line;
            result.trace.events.push_back(e);
        }
        std::ifstream output(m_dir / "output.txt");
        result.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
        return result;
    }

    // Starts the game headless in the run's folder without waiting for it: `name`.jsonl is its trace,
    // `name`.txt its output, `name`.input its script when one is given.
    pid_t Spawn(const std::string& name, const std::string& input, int64_t frames) {
        std::vector<std::string> args = {CSG_GAME_EXE, "--headless",   "--frame-ms", "50",
                                         "--seed",     "10",           "--frames",   std::to_string(frames),
                                         "--trace",    name + ".jsonl"};
        if (!input.empty()) {
            std::ofstream(m_dir / (name + ".input")) << input;
            args.insert(args.end(), {"--input", name + ".input"});
        }
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv = EnterRun(args, (name + ".txt").c_str());
            alarm(60);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }
    // The exit code of a spawned run (128 + the signal that ended it).
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The one-player game of seed 10 played on to its high-score entry.
    struct NameEntry {
        int64_t frame = 0;  // the entry comes up
        int64_t score = 0;  // player 1's score it takes
    };
    // Call through ASSERT_NO_FATAL_FAILURE.
    void ReachNameEntry(NameEntry* entry) {
        Script probe;
        probe.ChooseMenuLine(kMenuStart, kOnePlayerY);
        RunResult first = Run({.frames = 3400, .seed = 10, .input = probe.Text()});
        ASSERT_EQ(first.exitCode, 0) << first.output;
        entry->frame = first.trace.FirstFrame(6);
        ASSERT_GT(entry->frame, 0) << "the game did not reach the name entry";
        entry->score = first.trace.Of("score").back().Int("p1");
    }

    ScopedTempDir m_temp{"csg_game_run", false};
    const fs::path m_dir = m_temp.Path();
};

// The same game to its name entry, the press that answered "Hit Fire!" let go after it.
Script ToNameEntry(int64_t entry) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY).At(entry + 1, "mouse up left");
    return script;
}

// The same game, then three presses of the left button without moving at the entry: "III".
Script EntersIII(int64_t entry) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY);
    for (int i = 0; i < 3; ++i) script.At(entry + 1 + 2 * i, "mouse up left").At(entry + 2 + 2 * i, "mouse down left");
    return script;
}

// ---- Pictures and the high-score file --------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    bool Load(const fs::path& path) {
        int channels = 0;
        uint8_t* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (data == nullptr) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    // Pixels that are not black within a rectangle of the 640 x 480 picture (scaled if larger).
    int64_t Lit(int x0, int y0, int x1, int y1) const {
        const int sx = width / 640, sy = height / 480;
        int64_t n = 0;
        for (int y = y0 * sy; y < y1 * sy; ++y)
            for (int x = x0 * sx; x < x1 * sx; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                n += (p[0] | p[1] | p[2]) > 24;
            }
        return n;
    }
};

struct HiScoreEntry {
    std::string name;
    int32_t score;
};

// How often `what` occurs in `text`.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Every byte of a file; empty when it cannot be read.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads "HiScores.dat" back: undoes the CR LF translation, then count and 132-byte records.
std::vector<HiScoreEntry> ReadHiScores(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 0x0D && i + 1 < raw.size() && raw[i + 1] == 0x0A) continue;
        bytes.push_back(raw[i]);
    }
    std::vector<HiScoreEntry> table;
    if (bytes.size() < 4) return table;
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    for (int32_t r = 0; r < count && 4 + (r + 1) * 132u <= bytes.size(); ++r) {
        const uint8_t* rec = bytes.data() + 4 + r * 132;
        HiScoreEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), 128));
        std::memcpy(&entry.score, rec + 128, 4);
        table.push_back(entry);
    }
    return table;
}

// Whether the table at `file` holds that name with that score.
::testing::AssertionResult Entered(const fs::path& file, const std::string& name, int64_t score) {
    const std::vector<HiScoreEntry> table = ReadHiScores(file);
    for (const HiScoreEntry& e : table)
        if (e.name == name && e.score == score) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << name << "\" with " << score << " in the table"
                                         << (table.empty() ? " (none)" : ", which begins " + table[0].name);
}

// Writes a table in the stored form (the scores used here hold no 0x0A byte).
void WriteHiScores(const fs::path& path, const std::vector<HiScoreEntry>& table) {
    std::vector<uint8_t> bytes(4 + table.size() * 132, 0);
    const int32_t count = static_cast<int32_t>(table.size());
    std::memcpy(bytes.data(), &count, 4);
    for (size_t r = 0; r < table.size(); ++r) {
        std::memcpy(bytes.data() + 4 + r * 132, table[r].name.c_str(), table[r].name.size());
        std::memcpy(bytes.data() + 4 + r * 132 + 128, &table[r].score, 4);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const std::vector<HiScoreEntry> kHighTable = {
    {"AAA", 900000}, {"BBB", 800000}, {"CCC", 700000}, {"DDD", 600000}, {"EEE", 500000}};

// ---- Game-level views of a trace -------------------------------------------------------------------

struct Tally {
    int64_t player = 0;  // 1 or 2
    int64_t level = 0;
    std::vector<int64_t> steps;  // points added by each counting step
    bool bowedOut = false;
};

// Splits a game's trace into its level ends: the score changes of frames that began in state 3.
std::vector<Tally> Tallies(const Trace& trace) {
    std::vector<Tally> tallies;
    int64_t state = 0, p1 = 0, p2 = 0, player = 1, level = 1;
    int64_t frameState = 0;  // state at the start of the frame being read
    int64_t frame = -1;
    for (const Event& e : trace.events) {
        if (e.f != frame) {
            frame = e.f;
            frameState = state;
        }
        if (e.ev == "turn") {
            player = e.Int("player");
            level = e.Int("level");
        } else if (e.ev == "state") {
            if (e.Int("state") == 3 && state != 3) tallies.push_back({player, level, {}, false});
            if (e.Int("state") == 5 && !tallies.empty()) tallies.back().bowedOut = true;
            state = e.Int("state");
        } else if (e.ev == "score") {
            const int64_t before = player == 1 ? p1 : p2;
            const int64_t after = player == 1 ? e.Int("p1") : e.Int("p2");
            if (frameState == 3 && !tallies.empty()) tallies.back().steps.push_back(after - before);
            p1 = e.Int("p1");
            p2 = e.Int("p2");
        }
    }
    return tallies;
}

// Checks one tally: m steps of 10 then k of 100 (after a first step of 0 for each line), with m
// the missiles of 0, 1 or 2 intact bases and k at most 5; a bow-out exactly when k is 0.
void ExpectTallyShape(const Tally& t) {
    SCOPED_TRACE("tally of player " + std::to_string(t.player) + " level " + std::to_string(t.level));
    size_t i = 0;
    int64_t tens = 0, hundreds = 0;
    while (i < t.steps.size() && t.steps[i] == 10) ++tens, ++i;
    while (i < t.steps.size() && t.steps[i] == 100) ++hundreds, ++i;
    EXPECT_EQ(i, t.steps.size()) << "steps other than +10 then +100";
    EXPECT_TRUE(tens == 0 || tens == 25 || tens == 50) << tens;
    EXPECT_LE(hundreds, 5);
    EXPECT_EQ(t.bowedOut, hundreds == 0);
}

// Replays the turn rules on a two-player game's bow-outs: player 2 plays each level after player 1
// on the same number; a player left alone goes up one level every turn; the game ends when both
// have bowed out.
void ExpectTurnRules(const Trace& t) {
    const std::vector<Event> turns = t.Of("turn");
    const std::vector<Tally> tallies = Tallies(t);
    ASSERT_GE(turns.size(), 3u);
    ASSERT_EQ(tallies.size(), turns.size());
    bool in[3] = {false, true, true};
    int64_t player = 1, level = 1;
    for (size_t i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE("turn " + std::to_string(i));
        EXPECT_EQ(turns[i].Int("player"), player);
        EXPECT_EQ(turns[i].Int("level"), level);
        ExpectTallyShape(tallies[i]);
        if (tallies[i].bowedOut) in[player] = false;
        const int64_t other = 3 - player;
        if (in[other]) {
            if (player == 2) ++level;
            player = other;
        } else {
            ++level;
        }
        if (!in[1] && !in[2]) {
            EXPECT_EQ(i + 1, turns.size()) << "a turn after both bowed out";
            break;
        }
    }
    EXPECT_FALSE(in[1] || in[2]) << "the game did not end";
    EXPECT_EQ(t.Count("sound", "GameOver"), 2);
    EXPECT_GT(t.FirstFrame(1, 3, turns.back().f), turns.back().f);
}

// ---- Tests -----------------------------------------------------------------------------------------

TEST_F(GameRunTest, StartsOnTheLogoWithTheDefaultBestScore) {
    RunResult r = Run({.frames = 3, .shots = {{1, "logo.png"}}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_GE(r.trace.events.size(), 2u);
    const Event& first = r.trace.events[0];
    const Event& second = r.trace.events[1];
    EXPECT_EQ(first.f, 0);
    EXPECT_EQ(first.ev, "state");
    EXPECT_EQ(first.Int("state"), 1);
    EXPECT_EQ(first.Int("screen"), 2);
    EXPECT_EQ(second.ev, "score");
    EXPECT_EQ(second.Int("p1"), 0);
    EXPECT_EQ(second.Int("p2"), 0);
    EXPECT_EQ(second.Int("hi"), 20000);
    EXPECT_TRUE(r.trace.Boxes().empty());

    // The cross-hair sits at (320, 240) on a black sky: lit pixels near the centre.
    Picture shot;
    ASSERT_TRUE(shot.Load(m_dir / "logo.png"));
    EXPECT_GT(shot.Lit(304, 224, 336, 256), 10);

    // The orderly exit writes the table, although no game was played.
    const std::vector<HiScoreEntry> table = ReadHiScores(m_dir / "HiScores.dat");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].name, "VZQ");
    EXPECT_EQ(table[0].score, 20000);
    EXPECT_EQ(table[4].score, 1000);
}

TEST_F(GameRunTest, FrontEndCyclesUnattended) {
    RunResult r = Run({.frames = 2400});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // With 50 ms frames: the logo screen ends after 2 s of quiet, 3 s of salvo, 10 s of stream, the
    // slide of the logo from x = -520 to 100 at 2.5 px a frame and 15 s of rest.
    const int64_t credits = r.trace.FirstFrame(1, 4);
    EXPECT_EQ(credits, 41 + 61 + 201 + 248 + 301);
    const int64_t hiScores = r.trace.FirstFrame(1, 3, credits);
    ASSERT_GT(hiScores, credits);
    // The credits type 13 lines of at most 25 characters at 100 ms a step, then hold for 6 s.
    EXPECT_GT((hiScores - credits) * 50, 6000 + 13 * 2 * 100);
    EXPECT_LE((hiScores - credits) * 50, 6000 + 13 * 27 * 100 + 100);
    // The high-score screen shows for 10 s, then the logo screen starts again.
    EXPECT_EQ(r.trace.FirstFrame(1, 2, hiScores), hiScores + 201);
    EXPECT_EQ(r.trace.Of("turn").size(), 0u);
}

TEST_F(GameRunTest, IdleMainMenuGivesWayToTheHighScores) {
    Script script;
    script.At(5, "mouse down left").At(6, "mouse up left");        // any click on the logo: main menu
    script.At(400, "mouse down right").At(401, "mouse up right");  // a click on the high scores: menu
    RunResult r = Run({.frames = 1200, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(1, 1), 5);
    // 15 s without a menu key (the mouse does not count), then the high scores.
    EXPECT_EQ(r.trace.FirstFrame(1, 3), 5 + 300);
    EXPECT_EQ(r.trace.FirstFrame(1, 1, 305), 400);
    EXPECT_EQ(r.trace.FirstFrame(1, 3, 400), 400 + 300);
    EXPECT_EQ(r.trace.FirstFrame(1, 2, 700), 700 + 201);
}

TEST_F(GameRunTest, KeyMovingTheMenuSelectionRestartsTheIdleCount) {
    Script script;
    script.At(5, "mouse down left").At(6, "mouse up left");
    script.At(200, "key down DOWN").At(201, "key up DOWN");
    RunResult r = Run({.frames = 700, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The key's frame sets the count to 0 after adding its own time.
    EXPECT_EQ(r.trace.FirstFrame(1, 3), 200 + 301);
}

TEST_F(GameRunTest, QuitInTheMenuEndsTheProgram) {
    Script script;
    script.At(5, "mouse down left").At(6, "mouse up left");
    for (int i = 0; i < 3; ++i) script.At(10 + 2 * i, "key down DOWN").At(11 + 2 * i, "key up DOWN");
    script.At(20, "key down RETURN");
    RunResult r = Run({.frames = 500, .input = script.Text(), .shots = {{20, "last.png"}, {21, "after.png"}}});
    // The picture of frame 21 was asked for but never came: the run says so and fails.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("--shot 21:after.png: the run ended at frame 20"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(m_dir / "last.png"));
    EXPECT_FALSE(fs::exists(m_dir / "after.png")) << "a frame ran after the quit";
    EXPECT_EQ(ReadHiScores(m_dir / "HiScores.dat").size(), 5u);
}

TEST_F(GameRunTest, OnePlayerWithoutShotsBowsOutWithTheTallysPoints) {
    WriteHiScores(m_dir / "HiScores.dat", kHighTable);
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY);  // the button stays held: every wait is skipped
    RunResult r = Run({.frames = 2500, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Trace& t = r.trace;

    EXPECT_EQ(t.Count("sound", "Launch"), 0);
    EXPECT_EQ(t.Of("score").front().Int("hi"), 900000);

    // Turns: player 1 on levels 1, 2, 3, ... , the first at the menu choice.
    const std::vector<Event> turns = t.Of("turn");
    ASSERT_GE(turns.size(), 2u);
    EXPECT_EQ(turns[0].f, kGameStart);
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].Int("player"), 1);
        EXPECT_EQ(turns[i].Int("level"), static_cast<int64_t>(i) + 1);
    }
    // The banner shows for 3 s (61 frames of 50 ms), then play.
    EXPECT_EQ(t.StateAt(kGameStart + 60).first, 4);
    EXPECT_EQ(t.StateAt(kGameStart + 61).first, 2);

    const std::vector<Tally> tallies = Tallies(t);
    ASSERT_EQ(tallies.size(), turns.size());
    for (const Tally& tally : tallies) ExpectTallyShape(tally);
    EXPECT_TRUE(tallies.back().bowedOut);

    // The bow-out shows for 5 s; with the button held the game is then over: the high scores.
    const int64_t out = t.FirstFrame(5);
    ASSERT_GT(out, 0);
    EXPECT_EQ(t.FirstFrame(1, 3, out), out + 101);
    EXPECT_EQ(t.Count("sound", "GameOver"), 1);
    EXPECT_EQ(ReadHiScores(m_dir / "HiScores.dat")[0].score, 900000);
}

TEST_F(GameRunTest, ShotsAtTheFallingMissilesScore) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY).At(kGameStart + 1, "mouse up left");
    // From the start of play, a shot every 400 ms, alternately from each base, at points above the
    // cities.
    const int aims[][2] = {{116, 300}, {516, 300}, {216, 260}, {416, 260}, {316, 320}, {166, 280}, {466, 280}};
    int n = 0;
    for (int64_t f = kGameStart + 62; f < kGameStart + 62 + 8 * 40; f += 8, ++n) {
        const auto& aim = aims[n % 7];
        const char* button = n % 2 == 0 ? "left" : "right";
        script.MoveTo(f, aim[0], aim[1]);
        script.At(f, std::string("mouse down ") + button).At(f + 1, std::string("mouse up ") + button);
    }
    RunResult r = Run({.frames = kGameStart + 62 + 8 * 40 + 600, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Trace& t = r.trace;

    const int64_t launches = t.Count("sound", "Launch");
    EXPECT_GT(launches, 10);
    EXPECT_LE(launches, 40);

    // Points during play come in hundreds (missiles) and two hundreds (the plane).
    int64_t playPoints = 0, last = 0;
    for (const Event& e : t.Of("score")) {
        const int64_t delta = e.Int("p1") - last;
        if (t.StateAt(e.f - 1).first == 2 && delta != 0) {
            EXPECT_TRUE(delta % 100 == 0) << delta;
            playPoints += delta;
        }
        last = e.Int("p1");
        EXPECT_EQ(e.Int("p2"), 0);
    }
    EXPECT_GE(playPoints, 100);
}

TEST_F(GameRunTest, TwoPlayersTakeTurnsUntilBothBowOut) {
    // Seed 12: player 2 bows out first and player 1 plays on alone; seed 17: player 1 bows out at
    // level 1 and player 2 plays on alone.
    for (uint32_t seed : {12u, 17u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteHiScores(m_dir / "HiScores.dat", kHighTable);
        Script script;
        script.ChooseMenuLine(kMenuStart, kTwoPlayersY);
        RunResult r = Run({.frames = 5500, .seed = seed, .input = script.Text()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ExpectTurnRules(r.trace);
    }
}

TEST_F(GameRunTest, NewHighScoreIsEnteredAndSavedAtExit) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame, score = probe.score;
    ASSERT_GT(score, 1000);

    // The same game again, entering "III".
    fs::remove(m_dir / "HiScores.dat");
    RunResult r =
        Run({.frames = entry + 40, .seed = 10, .input = EntersIII(entry).Text(), .shots = {{entry + 3, "entry.png"}}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(6), entry);
    EXPECT_EQ(r.trace.FirstFrame(1, 3, entry), entry + 6);

    // Name entry: the strip across the middle and no cross-hair at the aim point.
    Picture shot;
    ASSERT_TRUE(shot.Load(m_dir / "entry.png"));
    EXPECT_GT(shot.Lit(288, 300, 352, 364), 50);

    const std::vector<HiScoreEntry> table = ReadHiScores(m_dir / "HiScores.dat");
    ASSERT_EQ(table.size(), 5u);
    bool found = false;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == "III") {
            found = true;
            EXPECT_EQ(table[i].score, score);
            if (i > 0) {
                EXPECT_GE(table[i - 1].score, score);
            }
            if (i + 1 < table.size()) {
                EXPECT_LT(table[i + 1].score, score);
            }
        }
    }
    EXPECT_TRUE(found);
}

// ---- Controllers and the keyboard ------------------------------------------------------------------

// The shots of a run: base, x, y of each "fire" line.
std::vector<std::tuple<std::string, int64_t, int64_t>> Shots(const Trace& t) {
    std::vector<std::tuple<std::string, int64_t, int64_t>> shots;
    for (const Event& e : t.Of("fire")) shots.emplace_back(e.Str("base"), e.Int("x"), e.Int("y"));
    return shots;
}

// With 10 ms frames a game chosen at frame 10 leaves its 3 s banner for play in frame 311.
constexpr int64_t kPlayFrom = 311;

TEST_F(GameRunTest, ControllerStartsAGameAimsWithTheStickAndFiresFromEachBase) {
    Script script;
    script.At(2, "pad down a").At(3, "pad up a");    // "Hit Fire!" on the logo: the main menu
    script.At(10, "pad down a").At(11, "pad up a");  // Return in the menu: "1 PLAYER"
    // A full push moves 800 pixels a second: 8 a frame; the cross-hair starts at (320, 240).
    script.At(400, "pad axis leftx 32767").At(420, "pad axis leftx 0");
    script.At(430, "pad axis righttrigger 32767").At(431, "pad axis righttrigger 0");
    script.At(440, "pad axis lefty -32768").At(445, "pad axis lefty 0");
    script.At(446, "pad down leftshoulder").At(447, "pad up leftshoulder");
    script.At(450, "pad axis leftx -6000").At(460, "pad axis leftx 0");  // within the dead zone
    // A and B, once both shots have landed (a base has one in flight at a time).
    script.At(600, "pad down a").At(601, "pad up a").At(600, "pad down b").At(601, "pad up b");
    RunResult r = Run({.frameMs = 10, .frames = 610, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(1, 1), 2);
    EXPECT_EQ(r.trace.Of("turn").size(), 1u);
    EXPECT_EQ(r.trace.FirstFrame(2), kPlayFrom);
    using Shot = std::tuple<std::string, int64_t, int64_t>;
    EXPECT_EQ(Shots(r.trace),
              (std::vector<Shot>{{"right", 480, 240}, {"left", 480, 200}, {"left", 480, 200}, {"right", 480, 200}}));
}

TEST_F(GameRunTest, StartPausesAndBackAbandonsTheGame) {
    Script script;
    script.At(2, "pad down a").At(3, "pad up a").At(10, "pad down a").At(11, "pad up a");
    script.At(100, "pad down start").At(101, "pad up start");  // 50 frames paused in the banner
    script.At(150, "pad down start").At(151, "pad up start");
    script.At(500, "pad down back").At(501, "pad up back");
    RunResult r = Run({.frameMs = 10, .frames = 520, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(2), kPlayFrom + 50);
    EXPECT_EQ(r.trace.FirstFrame(1, 2, kPlayFrom), 500);
}

TEST_F(GameRunTest, KeyboardAloneStartsAGameAimsAndFires) {
    Script script;
    script.At(2, "key down Z").At(3, "key up Z");  // "Hit Fire!"
    script.At(10, "key down RETURN").At(11, "key up RETURN");
    // A held key steps one pixel, then speeds up over 500 ms: frame k of the hold moves
    // 8 (k / 50)^2 pixels, 30.256 in 30 frames.
    script.At(400, "key down RIGHT").At(430, "key up RIGHT");
    script.At(440, "key down X").At(441, "key up X");
    script.At(450, "key down W").At(460, "key up W");  // 1 + 1.232
    script.At(470, "key down Z").At(471, "key up Z");
    RunResult r = Run({.frameMs = 10, .frames = 480, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(2), kPlayFrom);
    using Shot = std::tuple<std::string, int64_t, int64_t>;
    EXPECT_EQ(Shots(r.trace), (std::vector<Shot>{{"right", 351, 240}, {"left", 351, 238}}));
}

TEST_F(GameRunTest, MouseSpeedScalesTheMouse) {
    Script script;
    script.At(2, "key down Z").At(3, "key up Z").At(4, "key down RETURN").At(5, "key up RETURN");
    for (int i = 0; i < 9; ++i) script.At(100 + i, "mouse move 3 -1");  // 9 x 0.5 x (3, -1): (13.5, -4.5)
    script.At(110, "mouse down right");
    RunResult r = Run({.frames = 120, .input = script.Text(), .extra = {"--mouse-speed", "0.5"}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    using Shot = std::tuple<std::string, int64_t, int64_t>;
    EXPECT_EQ(Shots(r.trace), (std::vector<Shot>{{"right", 320 + 13, 240 - 4}}));
}

TEST_F(GameRunTest, TypedNameIsEnteredAndSaved) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame, score = probe.score;

    // The same game again; then Q, Backspace, P (a letter here, no pause), W (a letter, no aim), 7.
    fs::remove(m_dir / "HiScores.dat");
    Script script = ToNameEntry(entry);
    int64_t f = entry + 2;
    for (const char* key : {"Q", "BACKSPACE", "P", "W", "7"}) {
        script.At(f, std::string("key down ") + key).At(f + 1, std::string("key up ") + key);
        f += 2;
    }
    RunResult r = Run({.frames = f + 10, .seed = 10, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.FirstFrame(6), entry);
    EXPECT_EQ(r.trace.FirstFrame(1, 3, entry), f - 2) << "the entry ends with the third character";
    EXPECT_TRUE(Entered(m_dir / "HiScores.dat", "PW7", score));
}

TEST_F(GameRunTest, EscInTheNameEntryKeepsTheScoreUnderTheLettersTypedSoFar) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame, score = probe.score;
    const struct {
        std::vector<const char*> keys;  // one a frame, each down and up in its frame
        const char* name;
    } cases[] = {
        {{"ESCAPE"}, "   "},
        {{"Q", "ESCAPE"}, "Q  "},
        {{"Q", "7", "ESCAPE"}, "Q7 "},
        {{"Q", "PAUSE", "P", "ESCAPE"}, "Q  "},  // P resumes the pause, it types nothing
        {{"Q", "PAUSE", "ESCAPE"}, "Q  "},       // Esc resumes and leaves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_dir / "HiScores.dat");
        Script script = ToNameEntry(entry);
        int64_t f = entry + 2;
        for (const char* key : c.keys) {
            script.At(f, std::string("key down ") + key).At(f, std::string("key up ") + key);
            ++f;
        }
        RunResult r = Run({.frames = f + 5, .seed = 10, .input = script.Text()});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.trace.StateAt(f - 1), std::make_pair(int64_t{1}, int64_t{2})) << "back on the logo";
        const std::vector<Event> pauses = r.trace.Of("pause");
        EXPECT_TRUE(pauses.empty() || pauses.back().Int("on") == 0) << "paused over the logo";
        EXPECT_TRUE(Entered(m_dir / "HiScores.dat", c.name, score));
    }
}

TEST_F(GameRunTest, LeftAndRightStepTheNameOneCharacterAndRepeatWhenHeld) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame, score = probe.score;
    fs::remove(m_dir / "HiScores.dat");
    // From I: a tap of Right (J), taken; Left held for 12 frames of 50 ms: a step, and repeats at
    // 400 and 525 ms (G), taken; the d-pad's right tapped (H), taken with A.
    Script script = ToNameEntry(entry);
    const int64_t f = entry + 2;
    script.At(f, "key down RIGHT").At(f, "key up RIGHT").At(f + 1, "key down RETURN").At(f + 2, "key up RETURN");
    script.At(f + 3, "key down LEFT").At(f + 15, "key up LEFT");
    script.At(f + 16, "key down RETURN").At(f + 17, "key up RETURN");
    script.At(f + 18, "pad down dpright").At(f + 19, "pad up dpright");
    script.At(f + 20, "pad down a").At(f + 21, "pad up a");
    RunResult r = Run({.frames = f + 30, .seed = 10, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Entered(m_dir / "HiScores.dat", "JGH", score));
}

TEST_F(GameRunTest, ReturnAndSpaceAnswerHitFireAndDoNothingInPlay) {
    Script script;
    script.At(2, "key down RETURN").At(3, "key up RETURN");    // the logo: the menu, no game yet
    script.At(10, "key down RETURN").At(11, "key up RETURN");  // the menu: "1 PLAYER"
    script.At(kPlayFrom + 10, "key down SPACE").At(kPlayFrom + 11, "key up SPACE");
    script.At(kPlayFrom + 20, "key down RETURN").At(kPlayFrom + 21, "key up RETURN");
    script.At(kPlayFrom + 30, "key down Z").At(kPlayFrom + 31, "key up Z");
    RunResult r = Run({.frameMs = 10, .frames = kPlayFrom + 40, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.StateAt(2), std::make_pair(int64_t{1}, int64_t{1}));
    const std::vector<Event> turns = r.trace.Of("turn");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].f, 10);
    EXPECT_EQ(r.trace.FirstFrame(2), kPlayFrom);
    EXPECT_EQ(Shots(r.trace).size(), 1u) << "only Z fired";

    // The high scores' "Hit Fire!" (after the idle menu's 15 s) answered with Space: the menu.
    Script idle;
    idle.At(2, "key down Z").At(3, "key up Z").At(400, "key down SPACE").At(401, "key up SPACE");
    RunResult h = Run({.frames = 410, .input = idle.Text()});
    ASSERT_EQ(h.exitCode, 0) << h.output;
    EXPECT_EQ(h.trace.StateAt(399), std::make_pair(int64_t{1}, int64_t{3}));
    EXPECT_EQ(h.trace.StateAt(400), std::make_pair(int64_t{1}, int64_t{1}));
    EXPECT_TRUE(h.trace.Of("turn").empty());
}

TEST_F(GameRunTest, AnEnteredHighScoreSurvivesAKillRightAfterTheEntry) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame;

    // "III" entered, then a long front end; the process is killed the moment the file appears.
    const Script script = EntersIII(entry);
    fs::remove(m_dir / "HiScores.dat");
    RunResult killed =
        Run({.frames = int64_t{1} << 40, .seed = 10, .input = script.Text(), .killOnceWritten = "HiScores.dat"});
    ASSERT_TRUE(killed.written) << "no HiScores.dat while the run went on after the entry: " << killed.output;
    const std::string kept = FileBytes(m_dir / "HiScores.dat");
    const std::vector<HiScoreEntry> table = ReadHiScores(m_dir / "HiScores.dat");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [](const HiScoreEntry& e) { return e.name == "III"; }));

    // The same bytes as the orderly exit of the same game writes.
    fs::remove(m_dir / "HiScores.dat");
    RunResult orderly = Run({.frames = entry + 40, .seed = 10, .input = script.Text()});
    ASSERT_EQ(orderly.exitCode, 0) << orderly.output;
    EXPECT_EQ(kept, FileBytes(m_dir / "HiScores.dat"));
}

// The same game with "PW7" typed at the entry; the entry ends at frame `end`.
Script EntersPW7(int64_t entry, int64_t* end) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY).At(entry + 1, "mouse up left");
    int64_t f = entry + 2;
    for (const char* key : {"P", "W", "7"}) {
        script.At(f, std::string("key down ") + key).At(f + 1, std::string("key up ") + key);
        f += 2;
    }
    *end = f;
    return script;
}

const std::vector<HiScoreEntry> kLowTable = {{"E", 500}, {"D", 400}, {"C", 300}, {"B", 200}, {"A", 100}};

TEST_F(GameRunTest, RunsSharingTheTableKeepEachOthersScores) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const int64_t entry = probe.frame;
    const int32_t score = static_cast<int32_t>(probe.score);
    ASSERT_GT(score, 500);
    int64_t typedEnd = 0;
    const std::string typed = EntersPW7(entry, &typedEnd).Text();

    // An idle run, started first and ended by SIGTERM after another run entered a score, keeps it.
    WriteHiScores(m_dir / "HiScores.dat", kLowTable);
    const pid_t idle = Spawn("idle", "", int64_t{1} << 40);
    for (int waited = 0; waited < 20000 && FileBytes(m_dir / "idle.jsonl").empty(); ++waited) usleep(500);
    ASSERT_FALSE(FileBytes(m_dir / "idle.jsonl").empty()) << "the idle run did not start";
    RunResult entered = Run({.frames = entry + 40, .seed = 10, .input = EntersIII(entry).Text()});
    ASSERT_EQ(entered.exitCode, 0) << entered.output;
    kill(idle, SIGTERM);
    EXPECT_EQ(Wait(idle), 0) << FileBytes(m_dir / "idle.txt");
    std::vector<HiScoreEntry> table = ReadHiScores(m_dir / "HiScores.dat");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].name, "III");
    EXPECT_EQ(table[0].score, score);
    EXPECT_EQ(table[1].name, "E");

    // Two runs entering at once keep both, the one stored second below the first.
    WriteHiScores(m_dir / "HiScores.dat", kLowTable);
    const pid_t first = Spawn("first", EntersIII(entry).Text(), entry + 40);
    const pid_t second = Spawn("second", typed, typedEnd + 10);
    EXPECT_EQ(Wait(first), 0) << FileBytes(m_dir / "first.txt");
    EXPECT_EQ(Wait(second), 0) << FileBytes(m_dir / "second.txt");
    table = ReadHiScores(m_dir / "HiScores.dat");
    ASSERT_EQ(table.size(), 5u);
    std::vector<std::string> names;
    for (const HiScoreEntry& e : table) names.push_back(e.name);
    EXPECT_TRUE((names == std::vector<std::string>{"III", "PW7", "E", "D", "C"}) ||
                (names == std::vector<std::string>{"PW7", "III", "E", "D", "C"}))
        << names[0] << " " << names[1] << " " << names[2];
    EXPECT_EQ(table[0].score, score);
    EXPECT_EQ(table[1].score, score);
    for (const auto& file : fs::directory_iterator(m_dir))
        EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << file.path();
}

TEST_F(GameRunTest, DemoOfATableWithAWholeFieldNameReplays) {
    // A name of 128 bytes without a 0 byte is a valid table; a recording holds it as it is shown.
    std::vector<HiScoreEntry> table = kLowTable;
    table[0].name = std::string(128, 'N');
    WriteHiScores(m_dir / "HiScores.dat", table);
    RunResult recorded = Run({.frames = 5, .extra = {"--record", "run.dem"}});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    EXPECT_NE(FileBytes(m_dir / "run.dem").find("hiscore 500 " + std::string(127, 'N') + "\n"), std::string::npos);
    RunResult played = Run({.extra = {"--play", "run.dem"}, .playback = true});
    EXPECT_EQ(played.exitCode, 0) << played.output;
}

TEST_F(GameRunTest, OutputsNeverOverwriteInputsOrEachOther) {
    // A short demo and a script to read, each kept as it is by every refused run.
    RunResult recorded = Run({.frames = 5, .extra = {"--record", "d.dem"}});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    std::ofstream(m_dir / "s.txt") << "3 mouse move 1 1\n";
    fs::create_hard_link(m_dir / "d.dem", m_dir / "hard.dem");
    const std::string demo = FileBytes(m_dir / "d.dem"), script = FileBytes(m_dir / "s.txt");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--play", "d.dem", "--trace", "d.dem"}, "--trace d.dem: the same file as --play d.dem"},
        {{"--play", "d.dem", "--shot", "1:./d.dem"}, "--shot 1:./d.dem: the same file as --play d.dem"},
        {{"--timedemo", "d.dem", "--trace", "hard.dem"}, "--trace hard.dem: the same file as --timedemo d.dem"},
        {{"--input", "s.txt", "--record", "s.txt"}, "--record s.txt: the same file as --input s.txt"},
        {{"--record", "x", "--trace", "x"}, "--record x: the same file as --trace x"},
        {{"--shot", "2:a.png", "--shot", "3:a.png"}, "--shot 3:a.png: the same file as --shot 2:a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {CSG_GAME_EXE, "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string command;
        for (const std::string& a : args) command += "'" + a + "' ";
        const std::string out = (m_dir / "refused.txt").string();
        const int status = std::system(("cd '" + m_dir.string() + "' && " + command + " >" + out + " 2>&1").c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        const std::string said = FileBytes(out);
        EXPECT_EQ(said.rfind(std::string("citadelskyguard: ") + c.said, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(FileBytes(m_dir / "d.dem"), demo);
        EXPECT_EQ(FileBytes(m_dir / "s.txt"), script);
        EXPECT_FALSE(fs::exists(m_dir / "x"));
    }

    // An output in a missing folder is one that could not be written: exit 1, as the README says.
    for (const char* option : {"--trace", "--record"}) {
        RunResult r = Run({.frames = 3, .extra = {option, "nowhere/x"}});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(std::string(option) + " nowhere/x: cannot write: there is no folder nowhere"),
                  std::string::npos)
            << r.output;
    }

    // A picture that cannot be written whole (a full disk) fails the run, as the trace does.
    if (access("/dev/full", W_OK) == 0) {
        RunResult full = Run({.frames = 3, .shots = {{2, "/dev/full"}}});
        EXPECT_EQ(full.exitCode, 1) << full.output;
        EXPECT_NE(full.output.find("--shot 2:/dev/full: cannot write the picture"), std::string::npos) << full.output;
    }
}

TEST_F(GameRunTest, ControlBytesFromFilesAndNamesAreShownEscaped) {
    // An escape sequence that would clear a terminal and set its title.
    const std::string sequence = "\x1b[2J\x1b]0;t\x07";
    const std::string shown = "\\x1B[2J\\x1B]0;t\\x07";
    RunResult recorded = Run({.frames = 5, .extra = {"--record", "r.dem"}});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    std::string demo = FileBytes(m_dir / "r.dem");
    const size_t program = demo.find("program ");
    ASSERT_NE(program, std::string::npos);
    demo.insert(demo.find('\n', program), sequence);
    std::ofstream(m_dir / "r.dem", std::ios::binary) << demo;
    struct Case {
        RunPlan plan;
        std::string said;
    };
    const Case cases[] = {
        {{.extra = {"--play", "r.dem"}, .playback = true}, "was recorded by version 1.0.0" + shown + ", this is"},
        {{.input = "1 key down " + sequence + "\n"}, "input.txt:1: unknown key \"" + shown + "\""},
        {{.extra = {"--play", "n" + sequence + ".dem"}, .playback = true}, "n" + shown + ".dem: cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        RunResult r = Run(c.plan);
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "a raw escape byte on stderr";
    }
}

// The table of a run that entered "III".
bool HoldsIII(const fs::path& file) {
    const std::vector<HiScoreEntry> table = ReadHiScores(file);
    return std::any_of(table.begin(), table.end(), [](const HiScoreEntry& e) { return e.name == "III"; });
}

TEST_F(GameRunTest, FileSizeLimitCostsTheLastGameNotTheScoreNorTheRun) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    // Files may not pass 16 KiB: the session spool does long before the entry; the table fits.
    RunResult r = Run({.frames = probe.frame + 40,
                       .seed = 10,
                       .input = EntersIII(probe.frame).Text(),
                       .trace = false,
                       .fileSizeLimit = 16 * 1024});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(HoldsIII(m_dir / "HiScores.dat")) << r.output;
    EXPECT_EQ(Count(r.output,
                    "citadelskyguard: the session could not be spooled (File too large); later games are "
                    "not kept in last.dem\n"),
              1)
        << r.output;
    EXPECT_EQ(Count(r.output, "citadelskyguard:"), 1) << r.output;
}

TEST_F(GameRunTest, NearlyFullDiskKeepsTheScoreBeforeTheLastGame) {
    NameEntry probe;
    ASSERT_NO_FATAL_FAILURE(ReachNameEntry(&probe));
    const fs::path disk = m_dir / "disk";
    fs::create_directory(disk);
    if (mount("csg-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << strerror(errno)
                     << "): the full-disk case is untested";
    // Filled up to the last 40 KiB.
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        struct statvfs room;
        while (statvfs(disk.c_str(), &room) == 0 && room.f_bavail * room.f_frsize > 40 * 1024 &&
               filler.write(block.data(), block.size()))
            filler.flush();
    }
    RunResult r = Run({.frames = probe.frame + 40,
                       .seed = 10,
                       .input = EntersIII(probe.frame).Text(),
                       .extra = {"--data-dir", disk.string()}});
    const bool kept = HoldsIII(disk / "HiScores.dat");
    const std::vector<fs::path> left = {fs::directory_iterator(disk), fs::directory_iterator()};
    umount2(disk.c_str(), MNT_DETACH);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(kept) << r.output;
    EXPECT_NE(r.output.find("later games are not kept in last.dem"), std::string::npos) << r.output;
    for (const fs::path& file : left) EXPECT_EQ(file.filename().string().find(".tmp"), std::string::npos) << file;
}

TEST_F(GameRunTest, ShortOfMemoryTheCachesGiveWayAndNothingAborts) {
#if defined(__SANITIZE_ADDRESS__)
#define CSG_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CSG_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef CSG_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
    // A two-player game full of stretched blasts, under address-space limits around what the
    // program needs: each run plays on with fewer kept copies or ends with one line, never with an
    // abort (the scaled copies and the rows' extents are caches that give way).
    std::ifstream script(CSG_SOURCE_DIR "/bench/two_player_game.txt");
    const std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    for (const size_t megabytes : {28, 32, 36, 40}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        fs::remove(m_dir / "HiScores.dat");
        RunResult r = Run(
            {.frameMs = 10, .frames = 6000, .seed = 17, .input = text, .trace = false, .memoryLimit = megabytes << 20});
        if (r.exitCode == 127) continue;  // the libraries themselves do not fit: nothing ran
        EXPECT_TRUE(r.exitCode == 0 ||
                    (r.exitCode == 1 && r.output == "citadelskyguard: out of memory; the run ends\n"))
            << r.exitCode << ": " << r.output;
    }
}

TEST_F(GameRunTest, TerminationSignalsEndTheRunInOrder) {
    // A run that would go on for hours: each of the three signals closes it as its window's close
    // button does, so the table read at set-up is written back and the exit code is 0.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(m_dir / "HiScores.dat");
        RunResult r = Run({.frames = int64_t{1} << 40, .signalAfterTrace = signal});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ReadHiScores(m_dir / "HiScores.dat").size(), 5u);
    }
}

TEST_F(GameRunTest, EscapeAbandonsAGameForTheLogo) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY).At(kGameStart + 1, "mouse up left");
    script.At(kGameStart + 62, "mouse down left").At(kGameStart + 63, "mouse up left");  // one shot
    script.At(kGameStart + 400, "key down ESCAPE").At(kGameStart + 401, "key up ESCAPE");
    script.ChooseMenuLine(kGameStart + 410, kOnePlayerY);
    RunResult r = Run({.frames = kGameStart + 420,
                       .input = script.Text(),
                       .shots = {{kGameStart + 399, "play.png"}, {kGameStart + 401, "logo.png"}}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Trace& t = r.trace;
    EXPECT_EQ(t.StateAt(kGameStart + 399).first, 2);
    EXPECT_EQ(t.StateAt(kGameStart + 400), std::make_pair(int64_t{1}, int64_t{2}));
    // A fresh game: level 1 again.
    const std::vector<Event> turns = t.Of("turn");
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[1].f, kGameStart + 413);
    EXPECT_EQ(turns[1].Int("level"), 1);

    // Play shows the ground; the logo screen that follows has no missiles of the game left.
    Picture play, logo;
    ASSERT_TRUE(play.Load(m_dir / "play.png"));
    ASSERT_TRUE(logo.Load(m_dir / "logo.png"));
    EXPECT_GT(play.Lit(0, 440, 640, 480), 640 * 20);
    EXPECT_LT(logo.Lit(0, 420, 540, 480), 50);
}

TEST_F(GameRunTest, GameAbandonedAtABonusCityLeavesTheNextGameItsOwn) {
    // Seed 10: the first level end keeps one city and rebuilds another; Esc while it flashes, then
    // a new game, whose first level end keeps some cities too.
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY).At(kGameStart + 1, "mouse up left");
    script.At(1100, "key down ESCAPE").At(1101, "key up ESCAPE");
    script.ChooseMenuLine(1105, kOnePlayerY);
    RunResult r = Run({.frames = 2000, .seed = 10, .input = script.Text()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Trace& t = r.trace;
    const int64_t firstTally = t.FirstFrame(3);
    const int64_t secondTally = t.FirstFrame(3, -1, 1108);
    ASSERT_GT(firstTally, 0);
    ASSERT_LT(firstTally, 1100);
    ASSERT_GT(secondTally, 1108);
    std::vector<int64_t> bonusFrames;
    for (const Event& e : t.Of("sound"))
        if (e.Str("name") == "BonuscitySound") bonusFrames.push_back(e.f);
    ASSERT_EQ(bonusFrames.size(), 2u);
    EXPECT_LT(bonusFrames[0], 1100);
    EXPECT_GT(bonusFrames[1], secondTally);
}

TEST_F(GameRunTest, MissingGroundShowsItsBoxAndTheGamePlaysOn) {
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY);
    RunResult r = Run({.frames = kGameStart + 100,
                       .input = script.Text(),
                       .shots = {{kGameStart + 90, "play.png"}},
                       .extra = {"--omit-resource", "Ground"}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.trace.Boxes(), std::vector<std::string>{"failed Ground"});
    EXPECT_EQ(r.trace.StateAt(kGameStart + 90).first, 2);
    // Without the ground the strip between the cities stays black.
    Picture play;
    ASSERT_TRUE(play.Load(m_dir / "play.png"));
    EXPECT_LT(play.Lit(52, 470, 96, 480) + play.Lit(152, 470, 196, 480), 10);
}

TEST_F(GameRunTest, MissingTitleStopsTheStartUp) {
    struct Case {
        const char* omitted;
        const char* box;
    };
    for (const Case& c :
         {Case{"Title", "failed Title"}, Case{"QORCOPYRIGHT", "failed QORCOPYRIGHT"}, Case{"Mouse", "failed Mouse"}}) {
        SCOPED_TRACE(c.omitted);
        RunResult r = Run({.frames = 50, .extra = {"--omit-resource", c.omitted}});
        const std::vector<std::string> boxes = r.trace.Boxes();
        ASSERT_EQ(boxes.size(), 3u) << r.output;
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_TRUE(boxes[1] == "Unknown failure during startup" || boxes[1] == "Insufficient memory!" ||
                    boxes[1] == "Unknown direct draw problem!")
            << boxes[1];
        EXPECT_EQ(boxes[2], boxes[1]);
        for (const Event& e : r.trace.events) EXPECT_EQ(e.f, 0) << "a frame ran: " << e.ev;
        EXPECT_NE(r.exitCode, 0);
        // The table read at set-up is written back.
        EXPECT_EQ(ReadHiScores(m_dir / "HiScores.dat").size(), 5u);
    }
}

// ---- Where the table is kept -----------------------------------------------------------------------

TEST_F(GameRunTest, UserDataKeepsTheTableInTheUsersDataFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* folder;  // under the run's folder
    };
    const std::string dir = m_dir.string();
    const Case cases[] = {
        {"XDG_DATA_HOME", {"XDG_DATA_HOME=" + dir + "/xdg", "HOME=" + dir + "/home"}, "xdg/citadelskyguard"},
        {"HOME alone", {"XDG_DATA_HOME", "HOME=" + dir + "/home"}, "home/.local/share/citadelskyguard"},
        {"relative XDG_DATA_HOME", {"XDG_DATA_HOME=xdg", "HOME=" + dir + "/home"}, "home/.local/share/citadelskyguard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(m_dir / "xdg", ec);
        fs::remove_all(m_dir / "home", ec);
        RunResult r = Run({.frames = 3, .extra = {"--user-data"}, .env = c.env});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(ReadHiScores(m_dir / c.folder / "HiScores.dat").size(), 5u) << "no table in " << c.folder;
        EXPECT_FALSE(fs::exists(m_dir / "HiScores.dat")) << "a table in the current directory";
        struct stat info;
        ASSERT_EQ(stat((m_dir / c.folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "a new data folder is the user's own";
    }
}

TEST_F(GameRunTest, TableWrittenInTheDataFolderIsReadBackOnTheNextStart) {
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (m_dir / "xdg").string()};
    const fs::path file = m_dir / "xdg" / "citadelskyguard" / "HiScores.dat";
    Script probe;
    probe.ChooseMenuLine(kMenuStart, kOnePlayerY);
    RunResult first = Run({.frames = 3400, .seed = 10, .input = probe.Text(), .extra = {"--user-data"}, .env = env});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const int64_t entry = first.trace.FirstFrame(6);
    ASSERT_GT(entry, 0) << "the game did not reach the name entry";

    // The same game with "III" entered, from the default table.
    fs::remove(file);
    Script script;
    script.ChooseMenuLine(kMenuStart, kOnePlayerY);
    for (int i = 0; i < 3; ++i) script.At(entry + 1 + 2 * i, "mouse up left").At(entry + 2 + 2 * i, "mouse down left");
    RunResult entered =
        Run({.frames = entry + 40, .seed = 10, .input = script.Text(), .extra = {"--user-data"}, .env = env});
    ASSERT_EQ(entered.exitCode, 0) << entered.output;
    const std::vector<HiScoreEntry> table = ReadHiScores(file);
    ASSERT_EQ(table.size(), 5u);
    int32_t best = 0;
    bool found = false;
    for (const HiScoreEntry& e : table) {
        found = found || e.name == "III";
        best = std::max(best, e.score);
    }
    ASSERT_TRUE(found) << "the new name is not in the data folder's table";

    // Started again, by --user-data and by --data-dir naming the same folder: the table is read
    // (its best score shows) and written back as it was.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--user-data"}, {"--data-dir", (m_dir / "xdg" / "citadelskyguard").string()}}) {
        SCOPED_TRACE(extra[0]);
        RunResult again = Run({.frames = 3, .extra = extra, .env = env});
        ASSERT_EQ(again.exitCode, 0) << again.output;
        const std::vector<Event> scores = again.trace.Of("score");
        ASSERT_FALSE(scores.empty());
        EXPECT_EQ(scores[0].Int("hi"), best);
        const std::vector<HiScoreEntry> kept = ReadHiScores(file);
        ASSERT_EQ(kept.size(), table.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].name, table[i].name);
            EXPECT_EQ(kept[i].score, table[i].score);
        }
    }
    EXPECT_FALSE(fs::exists(m_dir / "HiScores.dat"));
}

TEST_F(GameRunTest, DataDirCreatedWhenMissing) {
    RunResult r = Run({.frames = 3, .extra = {"--data-dir", "saves/new/"}});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadHiScores(m_dir / "saves" / "new" / "HiScores.dat").size(), 5u);
    EXPECT_FALSE(fs::exists(m_dir / "HiScores.dat"));
}

TEST_F(GameRunTest, DataDirThatCannotHoldTheTableIsReportedAndLosesNothing) {
    // A file in the folder's place.
    std::ofstream(m_dir / "plain.txt") << "kept";
    RunResult onFile = Run({.frames = 3, .extra = {"--data-dir", "plain.txt"}});
    ASSERT_EQ(onFile.exitCode, 0) << onFile.output;
    // Said once at start-up, on stderr and in a message box naming the folder and the reason.
    std::string onFileText =
        "the high scores cannot be saved in " + (m_dir / "plain.txt").string() + " (Not a directory)";
    EXPECT_EQ(Count(onFile.output, "citadelskyguard: " + onFileText + "\n"), 1) << onFile.output;
    EXPECT_EQ(Count(onFile.output, "citadelskyguard:"), 1) << onFile.output;
    onFileText[0] = 'T';
    EXPECT_EQ(onFile.trace.Boxes(), std::vector<std::string>{onFileText + "."});
    std::ifstream plain(m_dir / "plain.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), std::istreambuf_iterator<char>()), "kept");

    // A folder we may not write, holding a table: it is read, and stays as it was.
    const fs::path locked = m_dir / "locked";
    fs::create_directory(locked);
    WriteHiScores(locked / "HiScores.dat", kHighTable);
    chmod((locked / "HiScores.dat").c_str(), 0644);
    chmod(locked.c_str(), 0555);
    chmod(m_dir.c_str(), 0777);  // the trace is written in the run's folder
    RunResult onLocked = Run({.frames = 3, .extra = {"--data-dir", locked.string()}, .unprivileged = true});
    chmod(locked.c_str(), 0755);
    if (onLocked.exitCode == kCannotRunAsNobody) GTEST_SKIP() << "the game cannot be run as another user here";
    ASSERT_EQ(onLocked.exitCode, 0) << onLocked.output;
    EXPECT_EQ(Count(onLocked.output, "citadelskyguard: the high scores cannot be saved in " + locked.string() +
                                         " (Permission denied)\n"),
              1)
        << onLocked.output;
    EXPECT_EQ(onLocked.trace.Boxes().size(), 1u);
    const std::vector<Event> scores = onLocked.trace.Of("score");
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores[0].Int("hi"), 900000);
    const std::vector<HiScoreEntry> kept = ReadHiScores(locked / "HiScores.dat");
    ASSERT_EQ(kept.size(), kHighTable.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].score, kHighTable[i].score);
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(locked), fs::directory_iterator()),
              std::vector<fs::path>{locked / "HiScores.dat"});
    EXPECT_FALSE(fs::exists(m_dir / "HiScores.dat"));
}

}  // namespace
