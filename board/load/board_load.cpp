// board_load: a bounded load on running board servers, over HTTP on loopback.
//
// It replays one demo (verified once beforehand with the verifier, for the scores and trace digest
// a client would send) as RUNS runs, each in a session of its own made in the database as the
// operator's `session` command makes them (the demo's seed, issued the demo's length ago), sent by
// CLIENTS concurrent clients gzipped, while READERS clients read the board. Then it waits for the
// workers to verify the queue and checks every run: stored once (each 202 a run of its own, no run
// lost), verified once (its scores on the board, one line a player). It prints the figures:
// runs accepted a second, board reads a second and their latency, verifier time a run.
//
// Every loop is bounded by count and by --time-limit; exit status 0 when every check holds.
#include "board/codec.h"
#include "board/store.h"
#include "board/verifier.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

struct Options {
    std::vector<std::string> urls;  // http://HOST:PORT of each server (or of the proxy)
    std::string db;
    std::string demo;
    std::string verifier;
    int clients = 50;
    int readers = 4;
    int runs = 2000;
    double time_limit_s = 120;
    double verify_wait_s = 600;
    int pace_ms = 0;    // each client's pause between its runs
    int run_rate = 0;   // runs a second of all clients together; 0: as many as they can
    int read_rate = 0;  // board reads a second of all readers together; 0: as many as they can
    std::string board = "r1-classic";
};

int usage(const char* message) {
    std::fprintf(stderr,
                 "board_load: %s\nusage: board_load --url http://HOST:PORT [--url ...] --db DB "
                 "--demo FILE --verifier PATH [--clients N] [--readers N] [--runs N] "
                 "[--time-limit S] [--verify-wait S] [--pace-ms MS] [--run-rate N] [--read-rate N]\n",
                 message);
    return 2;
}

// What a client sends with the demo, from the verifier's own report on it.
struct Claims {
    int64_t seed = 0;
    int64_t start = 0;
    double elapsed_ms = 0;
    std::vector<int64_t> scores;
    std::string trace;
    int players = 0;
};

bool claims_of(const Options& options, const std::string& demo, Claims& claims) {
    board::Verifier verifier(options.verifier);
    // The load's own demo: no address-space limit (a sanitizer build's verifier reserves terabytes).
    board::VerifierLimits limits;
    limits.memory_mb = 0;
    const board::VerifierResult result = verifier.run(demo, limits);
    const json report = json::parse(result.out, nullptr, false);
    if (result.exit_status != 0 || !report.is_object() || !report["games"].is_array() || report["games"].empty()) {
        std::fprintf(stderr, "board_load: the verifier gives no game for %s (exit %d): %s\n", options.demo.c_str(),
                     result.exit_status, result.err.c_str());
        return false;
    }
    const json& game = report["games"].back();
    claims.seed = report["seed"].get<int64_t>();
    claims.start = game["first_frame"].get<int64_t>();
    claims.elapsed_ms = game["elapsed_ms"].get<double>();
    claims.scores = game["scores"].get<std::vector<int64_t>>();
    claims.trace = report["trace_sha256"].get<std::string>();
    claims.players = game["players"].get<int>();
    return true;
}

// Latencies of one kind of request, in microseconds, shared by the threads that make them.
class Latencies {
public:
    void add(double us) {
        std::lock_guard<std::mutex> lock(mutex_);
        all_.push_back(us);
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_.size();
    }
    double percentile(double p) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (all_.empty()) return 0;
        std::sort(all_.begin(), all_.end());
        return all_[std::min(all_.size() - 1, static_cast<size_t>(p * static_cast<double>(all_.size())))];
    }

private:
    std::mutex mutex_;
    std::vector<double> all_;
};

double since_us(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string join(const std::vector<int64_t>& numbers) {
    std::string out;
    for (int64_t n : numbers) {
        if (!out.empty()) out += ',';
        out += std::to_string(n);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return usage((name + " needs a value").c_str());
        const std::string value = argv[++i];
        try {
            if (name == "--url")
                options.urls.push_back(value);
            else if (name == "--db")
                options.db = value;
            else if (name == "--demo")
                options.demo = value;
            else if (name == "--verifier")
                options.verifier = value;
            else if (name == "--clients")
                options.clients = std::clamp(std::stoi(value), 1, 1000);
            else if (name == "--readers")
                options.readers = std::clamp(std::stoi(value), 0, 1000);
            else if (name == "--runs")
                options.runs = std::clamp(std::stoi(value), 1, 1000000);
            else if (name == "--time-limit")
                options.time_limit_s = std::clamp(std::stod(value), 1.0, 86400.0);
            else if (name == "--run-rate")
                options.run_rate = std::clamp(std::stoi(value), 0, 1000000);
            else if (name == "--read-rate")
                options.read_rate = std::clamp(std::stoi(value), 0, 1000000);
            else if (name == "--pace-ms")
                options.pace_ms = std::clamp(std::stoi(value), 0, 60000);
            else if (name == "--verify-wait")
                options.verify_wait_s = std::clamp(std::stod(value), 0.0, 86400.0);
            else
                return usage(("unknown option " + name).c_str());
        } catch (const std::exception&) {
            return usage(("bad value for " + name).c_str());
        }
    }
    if (options.urls.empty() || options.db.empty() || options.demo.empty() || options.verifier.empty())
        return usage("--url, --db, --demo and --verifier are needed");

    std::ifstream file(options.demo, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string demo = text.str();
    if (!file || demo.empty()) return usage(("cannot read " + options.demo).c_str());
    Claims claims;
    if (!claims_of(options, demo, claims)) return 1;
    const std::string body = board::gzip(demo);

    // The sessions, as the operator's command makes them: the demo's seed, issued its length ago.
    std::unique_ptr<board::Store> store = board::open_store(options.db);
    std::vector<std::string> sessions;
    const int64_t issued = store->now_ms() - static_cast<int64_t>(claims.elapsed_ms) - 1000;
    for (int i = 0; i < options.runs; ++i) {
        board::Session s;
        s.id = board::random_hex(16);
        s.seed = claims.seed;
        s.mode = "classic";
        s.board = options.board;
        s.rules = 1;
        s.program = "1.0.0";
        s.name = "L" + std::to_string(i % 10) + "D";
        s.address = "";
        s.issued_ms = issued;
        sessions.push_back(store->create_session(s, true).id);
    }
    const int64_t verified_before = store->metrics().verified;

    const std::string query =
        "?scores=" + join(claims.scores) + "&trace=" + claims.trace + "&start=" + std::to_string(claims.start);
    std::fprintf(stderr, "board_load: %d sessions made; submitting\n", options.runs);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::milliseconds(static_cast<int64_t>(options.time_limit_s * 1000));
    std::atomic<int> next{0};
    std::atomic<int> submitting{options.clients};
    std::atomic<int64_t> unavailable{0}, refused{0}, failed{0};
    std::mutex ids_mutex;
    std::vector<std::string> accepted(static_cast<size_t>(options.runs));
    Latencies submit_latency, read_latency;

    std::vector<std::thread> threads;
    for (int c = 0; c < options.clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(options.urls[static_cast<size_t>(c) % options.urls.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            // Paced like the readers below, when a rate is given.
            const auto run_interval = std::chrono::microseconds(
                options.run_rate > 0 ? int64_t{1000000} * options.clients / options.run_rate : 0);
            Clock::time_point due = Clock::now();
            for (int i; (i = next.fetch_add(1)) < options.runs && Clock::now() < deadline;) {
                if (options.pace_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.pace_ms));
                if (run_interval.count() > 0) {
                    due += run_interval;
                    std::this_thread::sleep_until(due);
                }
                const std::string path = "/api/v1/sessions/" + sessions[static_cast<size_t>(i)] + "/runs" + query;
                // A run is sent until it is stored (202) or found stored (409 with its id): a client
                // that saw 503 or lost its connection tries again, as the game does.
                for (int attempt = 0; attempt < 200 && Clock::now() < deadline; ++attempt) {
                    const Clock::time_point sent = Clock::now();
                    httplib::Headers headers = {{"Content-Encoding", "gzip"}};
                    auto res = client.Post(path, headers, body, "text/plain");
                    if (res && (res->status == 202 || res->status == 409)) {
                        submit_latency.add(since_us(sent));
                        const json reply = json::parse(res->body, nullptr, false);
                        std::lock_guard<std::mutex> lock(ids_mutex);
                        accepted[static_cast<size_t>(i)] = reply.value("run", "");
                        break;
                    }
                    if (!res || res->status == 503 || res->status == 502 || res->status == 429) {
                        if (unavailable + refused < 5)
                            std::fprintf(stderr, "board_load: run %d: %s; sent again\n", i,
                                         res ? ("HTTP " + std::to_string(res->status)).c_str()
                                             : httplib::to_string(res.error()).c_str());
                        (res && res->status == 429 ? refused : unavailable)++;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50 + 10 * std::min(attempt, 45)));
                        continue;
                    }
                    std::fprintf(stderr, "board_load: run %d: HTTP %d: %s\n", i, res->status, res->body.c_str());
                    failed++;
                    break;
                }
            }
            submitting--;
        });
    }
    for (int r = 0; r < options.readers; ++r) {
        threads.emplace_back([&, r] {
            httplib::Client client(options.urls[static_cast<size_t>(r) % options.urls.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            const std::string path = "/api/v1/boards/" + options.board + "?limit=20";
            // Paced: each reader's requests at their times (a late one goes at once; latency is
            // taken from the request's own start, so the figures are the server's).
            const auto interval = std::chrono::microseconds(
                options.read_rate > 0 ? int64_t{1000000} * options.readers / options.read_rate : 0);
            Clock::time_point due = Clock::now();
            while (submitting > 0 && Clock::now() < deadline) {
                if (interval.count() > 0) {
                    due += interval;
                    std::this_thread::sleep_until(due);
                }
                const Clock::time_point sent = Clock::now();
                auto res = client.Get(path);
                if (res && res->status == 200)
                    read_latency.add(since_us(sent));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    const double submit_s = std::chrono::duration<double>(Clock::now() - start).count();

    // The workers drain the queue (bounded wait).
    const Clock::time_point verify_deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(options.verify_wait_s * 1000));
    board::Metrics metrics;
    for (;;) {
        try {
            metrics = store->metrics();
            if (metrics.queued + metrics.verifying == 0 || Clock::now() >= verify_deadline) break;
        } catch (const board::StoreUnavailable&) {
            if (Clock::now() >= verify_deadline) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double total_s = std::chrono::duration<double>(Clock::now() - start).count();

    // Every run: stored once, verified once, with the demo's scores: its lines on the board (each
    // session's best, so every run of this load), one a player. One read of the whole board.
    std::map<std::string, std::vector<board::BoardRow>> lines;
    for (const board::BoardRow& row : store->board(options.board, int64_t{1} << 40, 0))
        lines[row.run_id].push_back(row);
    int stored = 0, verified = 0, wrong = 0;
    std::set<std::string> distinct;
    for (const std::string& id : accepted) {
        if (id.empty()) continue;
        ++stored;
        distinct.insert(id);
        const auto found = lines.find(id);
        if (found == lines.end()) continue;
        bool right = found->second.size() == static_cast<size_t>(claims.players);
        for (const board::BoardRow& line : found->second)
            right = right && static_cast<size_t>(line.player) < claims.scores.size() &&
                    line.score == claims.scores[static_cast<size_t>(line.player)];
        (right ? verified : wrong)++;
    }
    for (const auto& [reason, count] : metrics.rejected)
        std::fprintf(stderr, "board_load: %lld runs rejected: %s\n", static_cast<long long>(count), reason.c_str());
    const int64_t verified_now = metrics.verified - verified_before;

    json out = {
        {"runs", options.runs},
        {"clients", options.clients},
        {"readers", options.readers},
        {"servers", options.urls.size()},
        {"demo_bytes", demo.size()},
        {"demo_gzip_bytes", body.size()},
        {"stored", stored},
        {"distinct", distinct.size()},
        {"verified", verified},
        {"verified_in_store", verified_now},
        {"wrong", wrong},
        {"failed", failed.load()},
        {"retried_unavailable", unavailable.load()},
        {"retried_429", refused.load()},
        {"submit_seconds", submit_s},
        {"runs_accepted_per_second", stored / submit_s},
        {"submit_p50_ms", submit_latency.percentile(0.5) / 1000},
        {"submit_p99_ms", submit_latency.percentile(0.99) / 1000},
        {"reads", read_latency.count()},
        {"reads_per_second", static_cast<double>(read_latency.count()) / submit_s},
        {"read_p50_ms", read_latency.percentile(0.5) / 1000},
        {"read_p99_ms", read_latency.percentile(0.99) / 1000},
        {"seconds_to_verified", total_s},
        {"verify_ms_mean", metrics.verify_count ? metrics.verify_ms_sum / metrics.verify_count : 0},
        {"runs_verified_per_core_minute",
         metrics.verify_ms_sum > 0 ? 60000.0 * metrics.verify_count / metrics.verify_ms_sum : 0},
    };
    std::printf("%s\n", out.dump().c_str());
    // Each run sent was stored exactly once and verified once into the board.
    const bool ok = stored == options.runs && distinct.size() == static_cast<size_t>(stored) && verified == stored &&
                    verified_now == stored && wrong == 0 && failed == 0;
    if (!ok)
        std::fprintf(stderr,
                     "board_load: FAILED: %d of %d runs stored (%zu distinct), %d verified "
                     "(%lld in the store), %d wrong\n",
                     stored, options.runs, distinct.size(), verified, static_cast<long long>(verified_now), wrong);
    return ok ? 0 : 1;
}
