// A long headless run of a generated random script (games started, played, paused and abandoned,
// idle spells in the front end) that checks the program's resident memory stays flat once the first
// game is over. The run is the default one, without --record: the session kept for last.dem is
// spooled to a file, so it must not grow the memory either. CSG_SOAK_FRAMES sets the length (the test suite's default is compiled in); e.g.
//   CSG_SOAK_FRAMES=1000000 build/tests/soak/soak_tests
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef CSG_GAME_EXE
#error "CSG_GAME_EXE must name the game executable"
#endif
#ifndef CSG_SOAK_FRAMES
#error "CSG_SOAK_FRAMES must give the number of frames"
#endif
#ifndef CSG_SOAK_CHECK_MEMORY
#error "CSG_SOAK_CHECK_MEMORY must say whether resident memory is checked"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kOnePlayerY = 218;   // inside "   1 PLAYER"
constexpr int32_t kTwoPlayersY = 238;  // inside "   2 PLAYERS"

// Writes a script of sessions until `frames`: each goes back to the logo (Esc), starts a game of one
// or two players from the main menu and plays it with random moves and shots, a pause now and then
// and a spell without focus, until it is abandoned or runs out by itself; some sessions first idle
// in the front end. The first game is over at `firstGameEnd`; `sessions` games are started.
std::string RandomScript(int64_t frames, uint32_t seed, int64_t& firstGameEnd, int& sessions) {
    std::mt19937 random(seed);
    auto between = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
    std::ostringstream out;
    auto at = [&](int64_t frame, const std::string& what) { out << frame << ' ' << what << '\n'; };
    firstGameEnd = -1;
    int64_t f = 1;
    sessions = 0;
    for (int session = 0; f < frames - 200; ++session, ++sessions) {
        at(f, "key down ESCAPE");
        at(f + 1, "key up ESCAPE");
        f += 10;
        if (session > 0 && between(0, 3) == 0) f += between(100, 1500);  // the front end cycles
        // Logo to menu, the cross-hair onto a line, a press: the game starts with the button held.
        at(f, "mouse down left");
        at(f + 1, "mouse up left");
        at(f + 2, "mouse move -2000 -2000");
        at(f + 2, "mouse move 320 " + std::to_string(between(0, 1) == 0 ? kOnePlayerY : kTwoPlayersY));
        at(f + 3, "mouse down left");
        at(f + 4, "mouse up left");
        f += 5;
        // The first game is long and busy, so that it meets what later ones meet.
        const bool runsOut = session > 0 && between(0, 3) == 0;
        const int64_t end = f + (session == 0 ? 8000 : runsOut ? 6000 : between(200, 5000));
        while (f < end) {
            f += between(2, 30);
            at(f, "mouse move " + std::to_string(between(-80, 80)) + " " + std::to_string(between(-60, 60)));
            if (runsOut) continue;  // no shots: the cities fall and the game ends by itself
            const int choice = static_cast<int>(between(0, 99));
            if (choice < 30) {
                const std::string button = between(0, 1) == 0 ? "left" : "right";
                at(f, "mouse down " + button);
                at(f + 1, "mouse up " + button);
            } else if (choice < 31) {
                at(f, "key down PAUSE");
                at(f + 1, "key up PAUSE");
                f += between(20, 300);
                at(f, "key down PAUSE");
                at(f + 1, "key up PAUSE");
            } else if (choice < 32) {
                at(f, "focus lost");
                f += between(10, 200);
                at(f, "focus gained");
            }
        }
        if (session == 0) firstGameEnd = f + 1;
    }
    return out.str();
}

struct Sample {
    int64_t frame;  // the last frame the trace has reached
    int64_t rssKb;
};

int64_t ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// Reads what the trace gained since the last call; returns the frame of its last whole line.
class TraceFollower {
public:
    explicit TraceFollower(const fs::path& path) : m_path(path) {}
    int64_t Poll() {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_offset));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // a line still being written
            m_offset += line.size() + 1;
            const size_t at = line.find("\"f\":");
            if (at != std::string::npos) m_frame = std::stoll(line.substr(at + 4));
            if (line.find("\"ev\":\"state\"") != std::string::npos) {
                m_banners += line.find("\"state\":4,") != std::string::npos;
                const bool play = line.find("\"state\":2,") != std::string::npos;
                const bool frontEnd = line.find("\"state\":1,") != std::string::npos;
                if (play) m_played = true;
                if (frontEnd && m_played && m_firstGameOver < 0) m_firstGameOver = m_frame;
            }
        }
        return m_frame;
    }
    int64_t FirstGameOver() const { return m_firstGameOver; }
    // Turns begun: every turn of every game opens with its banner.
    int64_t Banners() const { return m_banners; }

private:
    fs::path m_path;
    size_t m_offset = 0;
    int64_t m_frame = 0;
    bool m_played = false;
    int64_t m_firstGameOver = -1;
    int64_t m_banners = 0;
};

TEST(Soak, ResidentMemoryStaysFlatAfterTheFirstGame) {
    int64_t frames = CSG_SOAK_FRAMES;
    if (const char* asked = std::getenv("CSG_SOAK_FRAMES")) frames = std::atoll(asked);
    ASSERT_GT(frames, 20000);

    char pattern[] = "/tmp/csg_soak_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    int64_t scriptedGameEnd = 0;
    int sessions = 0;
    std::ofstream(dir / "input.txt") << RandomScript(frames, 12, scriptedGameEnd, sessions);

    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!freopen("output.txt", "w", stdout) || !freopen("output.txt", "a", stderr)) _exit(126);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(CSG_GAME_EXE, CSG_GAME_EXE, "--headless", "--frame-ms", "16", "--seed", "3", "--frames",
              std::to_string(frames).c_str(), "--input", "input.txt", "--trace", "trace.jsonl",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    TraceFollower trace(dir / "trace.jsonl");
    std::vector<Sample> samples;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const int64_t rss = ResidentKb(pid);
        const int64_t frame = trace.Poll();
        if (rss > 0) samples.push_back({frame, rss});
        if (std::chrono::steady_clock::now() - started > std::chrono::minutes(10)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the run took more than ten minutes";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    trace.Poll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ifstream output(dir / "output.txt");
    const std::string said((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << said;
    EXPECT_GE(trace.Banners(), sessions) << "fewer games were started than the script starts";

    const int64_t firstGameOver = trace.FirstGameOver();
    ASSERT_GT(firstGameOver, 0) << "no game was played";
    EXPECT_LE(firstGameOver, scriptedGameEnd + 1);
    // Up to the end of the first game: the highest; after it: the highest, and the level of the last
    // tenth of the run (its median), which a leak raises and a passing peak does not.
    int64_t atFirstGameOver = 0, after = 0;
    std::vector<int64_t> lastTenth;
    for (const Sample& s : samples) {
        if (s.frame <= firstGameOver)
            atFirstGameOver = std::max(atFirstGameOver, s.rssKb);
        else
            after = std::max(after, s.rssKb);
        if (s.frame >= frames - frames / 10) lastTenth.push_back(s.rssKb);
    }
    std::sort(lastTenth.begin(), lastTenth.end());
    const int64_t finalLevel = lastTenth.empty() ? 0 : lastTenth[lastTenth.size() / 2];
    std::printf(
        "soak: %lld frames, %d games, in %.1f s; resident memory %lld KB at most up to the end of the "
        "first game (frame %lld), %lld KB at most after it, %lld KB in the last tenth (median of %zu "
        "samples)\n",
        static_cast<long long>(frames), sessions, seconds, static_cast<long long>(atFirstGameOver),
        static_cast<long long>(firstGameOver), static_cast<long long>(after), static_cast<long long>(finalLevel),
        lastTenth.size());
    if (std::getenv("CSG_SOAK_PROFILE")) {
        for (size_t i = 0; i < samples.size(); i += samples.size() / 40 + 1)
            std::printf("  frame %8lld  %lld KB\n", static_cast<long long>(samples[i].frame),
                        static_cast<long long>(samples[i].rssKb));
    }
    if (CSG_SOAK_CHECK_MEMORY) {
        ASSERT_GT(lastTenth.size(), 10u) << "too few samples at the end";
        // Slack for what is made once, when first needed, after the first game (pictures made at
        // their first draw, sounds decoded at their first play, the scaled-copy cache filling up to
        // its bound) and for glibc's heap fragmenting a little under the cache's turnover: about
        // 1 MB in 200,000 frames, then flat. A leak of 10 bytes a frame exceeds it in this run.
        EXPECT_LE(finalLevel, atFirstGameOver + 2048) << "resident memory grew after the first game";
    }
    EXPECT_GT(fs::file_size(dir / "last.dem"), 0u) << "no last game was kept";
    fs::remove_all(dir);
}

}  // namespace
