// citadelskyguard-board: the high-score board server and its operator commands.
#include "board/daily.h"
#include "board/server.h"
#include "board/store.h"
#include "board/worker_pool.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace board;

// Plain text, printed to stdout for --help and to stderr when the command is absent or unknown.
// The defaults quoted in it are typed by hand, not built from the settings, so a changed default
// or range has to be changed here too.
const char* const usage =
    "usage: citadelskyguard-board COMMAND --db DB [options]\n"
    "  DB is a SQLite file (made when missing) or postgresql://...\n"
    "\n"
    "  serve      the API and its verifier workers\n"
    "             --listen HOST:PORT (127.0.0.1:8470; port 0: any free one, printed)\n"
    "             --metrics-listen HOST:PORT (/metrics there only; none unless given)\n"
    "             --site DIR (a static folder served at /)\n"
    "             --trusted-proxy ADDR (repeatable: X-Forwarded-For is believed from it)\n"
    "             --cors-origin ORIGIN (*), --threads N (64)\n"
    "             --max-sessions-per-hour N (120, per client address)\n"
    "             --max-runs-per-session N (200), --max-queued-per-address N (20)\n"
    "             --max-queued N (10000)\n"
    "             and the worker options below\n"
    "  verify     verifier workers alone, on the database's queue\n"
    "             --workers N (the cores less one, at least 1)\n"
    "             --verifier RULES=PATH (repeatable; by default the citadelskyguard-verify\n"
    "               beside this program, for the rules version it reports)\n"
    "             --verifier-cpu-seconds N (120), --verifier-memory-mb N (1024; 0: no limit)\n"
    "             --verifier-wall-seconds N (300), --max-frames N (2000000)\n"
    "             --max-attempts N (3), --lease-seconds N (the wall time and a minute)\n"
    "  session    makes a session: --seed N [--challenge ID] [--rules N (1)]\n"
    "             [--program V] [--name ABC] [--issued ISO-TIME | --issued-ago SECONDS]\n"
    "  challenge ID          makes a challenge with a board of its own\n"
    "  hide-run RUN, show-run RUN, delete-run RUN\n"
    "  hide-name NAME, show-name NAME, delete-name NAME (shown as ??? from then on)\n"
    "  expire     sessions without runs after a day, rejected runs after a week, client\n"
    "             addresses after a week\n"
    "  --version\n";

// Returns 2 so that a caller can report and leave in one statement, `return fail(...)`. The exit
// statuses are 2 for bad usage or an unusable verifier, 1 for a store or bind failure and 3 for an
// operator command that changed nothing.
int fail(const std::string& message) {
    std::fprintf(stderr, "citadelskyguard-board: %s\n", message.c_str());
    return 2;
}

// A cursor over the command line that only moves forward. next() doesn't check the end, so a
// caller must have seen more() return true first; option_value does this for the option readers.
struct Arguments {
    std::vector<std::string> items;
    size_t at = 0;

    bool more() const { return at < items.size(); }
    const std::string& next() { return items[at++]; }
};

// Takes digits only, so a sign, a space or a decimal point gives none, as does a value outside low
// to high, both ends included. At most 18 digits are let through, which stays below the int64_t
// maximum of about 9.2e18, so stoll can't throw.
std::optional<int64_t> number(const std::string& text, int64_t low, int64_t high) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int64_t v = std::stoll(text);
    if (v < low || v > high) return std::nullopt;
    return v;
}

// Writes host and port only on success. The split is at the last colon because an IPv6 host has
// colons of its own: "[::1]:8470" gives "[::1]" and 8470, and the brackets then come off to leave
// "::1". An empty host, as in ":8470", is refused.
bool split_address(const std::string& text, std::string& host, int& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const auto p = number(text.substr(colon + 1), 0, 65535);
    if (!p) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    port = static_cast<int>(*p);
    return true;
}

// ISO 8601 in UTC ("2026-12-18T20:00:00Z", fractions of a second allowed) to ms.
std::optional<int64_t> parse_iso(const std::string& text) {
    std::tm t{};
    int ms = 0;
    char rest[16] = "";
    // The six date and time fields must be there; the seventh, what follows the seconds, may be
    // absent, so 6 is enough. %15s leaves room in rest for the closing null.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%15s", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, rest) < 6)
        return std::nullopt;
    std::string tail = rest;
    // Each digit of the fraction weighs a tenth of the one before: ".25Z" adds 2 * 100 and 5 * 10
    // for 250 ms and leaves "Z". After three digits scale is 0, so finer digits are read past
    // without effect.
    if (!tail.empty() && tail[0] == '.') {
        size_t i = 1;
        int scale = 100;
        for (; i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i])); ++i) {
            ms += (tail[i] - '0') * scale;
            scale /= 10;
        }
        tail = tail.substr(i);
    }
    // Only "Z" or nothing may remain. An offset such as "+01:00" is refused rather than ignored,
    // as the time is read as UTC.
    if (tail != "Z" && !tail.empty()) return std::nullopt;
    // std::tm counts years from 1900 and months from 0. timegm then reads the fields as UTC, where
    // mktime would apply the machine's own time zone.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&t)) * 1000 + ms;
}

std::string self_folder() {
    char path[4096];
    // readlink doesn't end the text with a null, so the string is built from the returned length.
    // On failure the current folder stands in.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string text(path, static_cast<size_t>(n));
    return text.substr(0, text.rfind('/'));
}

// Options shared by `serve` and `verify`, and those of `serve`.
struct Settings {
    std::string db;
    WorkerSettings workers;
    // Rules version and path in command-line order, not yet checked. load_verifiers probes them
    // and fills workers.verifiers and server.rules, which are what the pool and the server are
    // given.
    std::vector<std::pair<int, std::string>> verifier_paths;
    ServerSettings server;
};

// The value after an option; none, with `error` set, when the command line ends there.
std::optional<std::string> option_value(const std::string& name, Arguments& args, std::string& error) {
    if (!args.more()) {
        error = name + " needs a value";
        return std::nullopt;
    }
    return args.next();
}

// Reads one worker or server option; false with `error` set when it is bad, or when unknown.
bool worker_option(const std::string& name, Arguments& args, Settings& s, std::string& error) {
    auto value = [&] { return option_value(name, args, error); };
    // Gives none both for a lacking value and for a bad one, and error is set either way, so
    // callers just return false.
    auto count = [&](int64_t low, int64_t high) -> std::optional<int64_t> {
        const auto text = value();
        if (!text) return std::nullopt;
        const auto n = number(*text, low, high);
        if (!n)
            error = name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not \"" + *text + "\"";
        return n;
    };
    std::optional<int64_t> n;
    if (name == "--workers") {
        // The test is on whether the optional holds a value, not on the number itself. That is
        // what lets --verifier-memory-mb 0 through below, where 0 is a valid setting.
        if (!(n = count(1, 1024))) return false;
        s.workers.workers = static_cast<int>(*n);
    } else if (name == "--verifier") {
        const auto text = value();
        if (!text) return false;
        const size_t eq = text->find('=');
        // Splits at the first '=', so the path may hold others: "2=/opt/v" gives rules 2 and
        // "/opt/v". Without any '=' rules is none, and the next test stops there before eq + 1
        // could wrap round to 0. "2=" fails too, for its empty path.
        const auto rules = eq == std::string::npos ? std::nullopt : number(text->substr(0, eq), 1, 1000000);
        if (!rules || eq + 1 >= text->size()) {
            error = "--verifier takes RULES=PATH, not \"" + *text + "\"";
            return false;
        }
        s.verifier_paths.emplace_back(static_cast<int>(*rules), text->substr(eq + 1));
    } else if (name == "--verifier-cpu-seconds") {
        if (!(n = count(1, 86400))) return false;
        s.workers.limits.cpu_seconds = static_cast<int>(*n);
    } else if (name == "--verifier-memory-mb") {
        if (!(n = count(0, 1 << 20))) return false;
        s.workers.limits.memory_mb = *n;
    } else if (name == "--verifier-wall-seconds") {
        if (!(n = count(1, 86400))) return false;
        s.workers.limits.wall_seconds = static_cast<int>(*n);
    } else if (name == "--max-frames") {
        if (!(n = count(1, int64_t{1} << 40))) return false;
        s.workers.limits.max_frames = *n;
    } else if (name == "--lease-seconds") {
        if (!(n = count(1, 86400))) return false;
        s.workers.lease_ms = *n * 1000;
    } else if (name == "--max-attempts") {
        if (!(n = count(1, 100))) return false;
        s.workers.max_attempts = static_cast<int>(*n);
    } else {
        error = "unknown option " + name;
        return false;
    }
    return true;
}

// Tries the options that only `serve` has and passes the rest on to worker_option, whose last
// branch also reports unknown names for both commands. The result and error follow the same
// convention as there.
bool server_option(const std::string& name, Arguments& args, Settings& s, std::string& error) {
    auto value = [&] { return option_value(name, args, error); };
    auto count = [&](int64_t& out) {
        const auto text = value();
        if (!text) return false;
        const auto n = number(*text, 1, int64_t{1} << 40);
        if (!n) {
            error = name + " takes a whole number from 1 up, not \"" + *text + "\"";
            return false;
        }
        out = *n;
        return true;
    };
    ServerSettings& server = s.server;
    if (name == "--listen" || name == "--metrics-listen") {
        const auto text = value();
        if (!text) return false;
        const bool ok = name == "--listen" ? split_address(*text, server.host, server.port)
                                           : split_address(*text, server.metrics_host, server.metrics_port);
        if (!ok) error = name + " takes HOST:PORT, not \"" + *text + "\"";
        return ok;
    }
    if (name == "--site" || name == "--trusted-proxy" || name == "--cors-origin") {
        const auto text = value();
        if (!text) return false;
        if (name == "--site")
            server.site = *text;
        else if (name == "--trusted-proxy")
            server.trusted_proxies.push_back(*text);
        else
            server.cors_origin = *text;
        return true;
    }
    int64_t n = 0;
    if (name == "--threads") {
        if (!count(n)) return false;
        // A larger number is lowered to 4096 rather than refused, and this is done before the cast
        // so that a value up to 2^40 can't be cut short by int.
        server.threads = static_cast<int>(std::min<int64_t>(n, 4096));
        return true;
    }
    // Pairs each cap's option with the field it sets, so a new int64_t cap needs just a row here.
    // --threads is apart because its field is narrowed to int.
    const std::vector<std::pair<const char*, int64_t*>> caps = {
        {"--max-sessions-per-hour", &server.max_sessions_per_hour},
        {"--max-runs-per-session", &server.max_runs_per_session},
        {"--max-queued-per-address", &server.max_queued_per_address},
        {"--max-queued", &server.max_queued}};
    for (const auto& [cap, target] : caps)
        if (name == cap) return count(*target);
    return worker_option(name, args, s, error);
}

// The verifiers: those given, else the one beside this program; each asked for its rules version.
bool load_verifiers(Settings& s) {
    if (s.verifier_paths.empty()) {
        // With no --verifier given, the version isn't known beforehand, so whatever the probe
        // reports becomes the key. Anything below 1 counts as no answer.
        Verifier beside(self_folder() + "/citadelskyguard-verify");
        std::string program;
        const int rules = beside.probe(program);
        if (rules < 1) {
            fail("no verifier: " + beside.path() +
                 " does not answer --version as "
                 "citadelskyguard-verify does; give --verifier RULES=PATH");
            return false;
        }
        s.workers.verifiers.emplace(rules, beside);
    }
    for (const auto& [rules, path] : s.verifier_paths) {
        Verifier v(path);
        std::string program;
        const int reported = v.probe(program);
        // The version named on the command line must be the one the program reports, or runs would
        // be judged under other rules than their session's. For example, "2=/opt/v" is refused
        // when /opt/v reports 1.
        if (reported != rules) {
            fail("--verifier " + std::to_string(rules) + "=" + path +
                 (reported < 0 ? ": it does not answer --version as citadelskyguard-verify does"
                               : ": it verifies rules version " + std::to_string(reported)));
            return false;
        }
        s.workers.verifiers.emplace(rules, v);
    }
    // Reached only when every probe has passed, so the server's set of rules versions matches the
    // verifiers the workers hold.
    for (const auto& [rules, v] : s.workers.verifiers) s.server.rules.insert(rules);
    return true;
}

// The signal handler does nothing but set this flag, because little else may be done inside a
// handler. volatile sig_atomic_t is the type that C++ allows for such a write, and the watcher
// thread polls it.
volatile std::sig_atomic_t stop_signal = 0;
// What the watcher calls on a signal. It is read without a lock, so it must be set before
// signal_watcher() starts the thread. `verify` leaves it empty and simply waits for the thread to
// end.
std::function<void()> on_stop;

void stop_handler(int signal) { stop_signal = signal; }

// Waits for SIGTERM or SIGINT in a thread of its own, then stops the server.
std::thread signal_watcher() {
    std::signal(SIGTERM, stop_handler);
    std::signal(SIGINT, stop_handler);
    // Otherwise a write to a connection or pipe closed at the other end would kill the whole
    // process; ignored, it makes that write fail with an error.
    std::signal(SIGPIPE, SIG_IGN);
    // Checks ten times a second, so a signal is acted on within about 100 ms. The caller must join
    // the returned thread, since destroying a joinable std::thread ends the program.
    return std::thread([] {
        while (!stop_signal) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (on_stop) on_stop();
    });
}

int serve_or_verify(const std::string& command, Arguments& args) {
    Settings s;
    const unsigned cores = std::thread::hardware_concurrency();
    // Leaves one core free for other work: 8 cores give 7 workers. hardware_concurrency() may
    // return 0 when it can't tell, and that gives 1.
    s.workers.workers = cores > 1 ? static_cast<int>(cores) - 1 : 1;
    std::string error;
    while (args.more()) {
        const std::string name = args.next();
        if (name == "--db") {
            if (!args.more()) return fail("--db needs a value");
            s.db = args.next();
            continue;
        }
        // `verify` goes straight to worker_option, so the options of `serve`, such as --listen,
        // are unknown to it.
        const bool ok = command == "serve" ? server_option(name, args, s, error) : worker_option(name, args, s, error);
        if (!ok) return fail(error);
    }
    if (s.db.empty()) return fail("--db is needed");
    // Done before the store is opened, so a bad verifier leaves the database untouched. The
    // message has already been printed.
    if (!load_verifiers(s)) return 2;
    std::unique_ptr<Store> store;
    try {
        store = open_store(s.db);
        // The result is dropped. Calling it inside the try makes a StoreError from it end the
        // start here with status 1, before any worker or listener exists.
        store->secret();
    } catch (const StoreError& e) {
        std::fprintf(stderr, "citadelskyguard-board: %s: %s\n", s.db.c_str(), e.what());
        return 1;
    }
    WorkerPool workers(*store, s.workers);
    if (command == "verify") {
        std::thread watcher = signal_watcher();
        workers.start();
        std::fprintf(stderr, "citadelskyguard-board: %d verifier workers on %s\n", s.workers.workers, s.db.c_str());
        // Blocks until SIGTERM or SIGINT, as the watcher is the only thing that ends this wait;
        // the workers are stopped after it.
        watcher.join();
        workers.stop();
        return 0;
    }
    // Declared after the pool and the store, so it is destroyed before them; its callback holds a
    // reference to workers.
    BoardServer server(*store, s.server, [&workers] { workers.wake(); });
    // Must come before the watcher and the workers start: returning from here with a joinable
    // watcher thread would end the program through std::terminate.
    if (!server.bind()) return 1;
    on_stop = [&server] { server.stop(); };
    std::thread watcher = signal_watcher();
    workers.start();
    // The port comes from the server, not from the settings, because --listen with port 0 leaves
    // the choice to the system and this line is where the user learns it.
    std::printf("citadelskyguard-board: listening on http://%s:%d/", s.server.host.c_str(), server.port());
    if (server.metrics_port() > 0)
        std::printf(" (metrics on http://%s:%d/metrics)", s.server.metrics_host.c_str(), server.metrics_port());
    std::printf(" with %d verifier workers\n", s.workers.workers);
    // Output to a pipe or file is buffered, and without the flush a script waiting for the address
    // would see nothing while the server runs.
    std::fflush(stdout);
    server.run();
    // Lets the watcher leave its loop when run() has returned without a signal; otherwise the join
    // would wait for ever. The join also has to come before the server goes out of scope, since
    // on_stop refers to it.
    stop_signal = SIGTERM;
    watcher.join();
    workers.stop();
    return 0;
}

// Takes its options without --db, which operator_command has already removed. Store errors aren't
// caught here but reach the catch there.
int make_session(Arguments& args, Store& store) {
    Session s;
    s.mode = "classic";
    s.rules = 1;
    s.program = CSG_VERSION;
    std::optional<int64_t> issued, ago;
    // Kept apart from the value because 0 is a valid seed.
    bool has_seed = false;
    while (args.more()) {
        const std::string name = args.next();
        if (!args.more()) return fail(name + " needs a value");
        const std::string value = args.next();
        if (name == "--seed") {
            const auto n = number(value, 0, 4294967295LL);
            if (!n) return fail("--seed takes a whole number from 0 to 4294967295");
            s.seed = *n;
            has_seed = true;
        } else if (name == "--challenge") {
            const auto known = store.challenge(value);
            if (!known) return fail("no challenge " + value + " (make it with: challenge " + value + ")");
            s.mode = "challenge";
            s.challenge = value;
            // Only the second half of the board name; the rules prefix is added after the loop
            // because --rules may come later on the command line.
            s.board = "challenge-" + known->label;
        } else if (name == "--rules") {
            const auto n = number(value, 1, 1000000);
            if (!n) return fail("--rules takes a whole number from 1");
            s.rules = static_cast<int>(*n);
        } else if (name == "--program") {
            s.program = value;
        } else if (name == "--name") {
            if (value.size() != 3) return fail("--name takes three characters");
            s.name = value;
        } else if (name == "--issued") {
            if (!(issued = parse_iso(value))) return fail("--issued takes a UTC time as 2026-12-18T20:00:00Z");
        } else if (name == "--issued-ago") {
            if (!(ago = number(value, 0, int64_t{1} << 32))) return fail("--issued-ago takes a number of seconds");
        } else {
            return fail("unknown option " + name);
        }
    }
    if (!has_seed) return fail("session needs --seed N");
    // With --rules 2 and a challenge labelled abc this gives "r2-challenge-abc"; with neither
    // option, "r1-classic".
    s.board = "r" + std::to_string(s.rules) + "-" + (s.board.empty() ? "classic" : s.board);
    s.id = random_hex(16);
    s.address = "";
    // --issued wins when both times are given. An age counts back from the store's time:
    // --issued-ago 90 gives now less 90000 ms. With neither, the session is issued now.
    s.issued_ms = issued ? *issued : store.now_ms() - (ago ? *ago * 1000 : 0);
    const Session made = store.create_session(s, true);
    // Printed from what create_session returned rather than from s. The challenge is null in the
    // JSON for a classic session.
    const nlohmann::json out = {{"session", made.id},
                                {"seed", made.seed},
                                {"mode", made.mode},
                                {"challenge", made.challenge ? nlohmann::json(*made.challenge) : nlohmann::json()},
                                {"board", made.board},
                                {"rules", made.rules},
                                {"issued", iso_time(made.issued_ms)},
                                {"issued_ms", made.issued_ms}};
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

// Takes --db out wherever it stands and keeps the other items in order, so "hide-run --db DB RUN"
// and "hide-run RUN --db DB" mean the same. Apart from session and expire, each command then needs
// exactly one item left.
int operator_command(const std::string& command, Arguments& args) {
    std::string db;
    std::vector<std::string> rest;
    while (args.more()) {
        const std::string item = args.next();
        if (item == "--db") {
            if (!args.more()) return fail("--db needs a value");
            db = args.next();
        } else {
            rest.push_back(item);
        }
    }
    if (db.empty()) return fail("--db is needed");
    std::unique_ptr<Store> store;
    try {
        store = open_store(db);
        Arguments tail{rest};
        if (command == "session") return make_session(tail, *store);
        if (command == "expire") {
            if (!rest.empty()) return fail("expire takes no argument");
            const ExpireCounts n = store->expire();
            std::printf(
                "expired %lld sessions without runs, %lld rejected runs; erased %lld client "
                "addresses\n",
                static_cast<long long>(n.sessions), static_cast<long long>(n.runs),
                static_cast<long long>(n.addresses));
            return 0;
        }
        if (rest.size() != 1) return fail(command + " takes one argument");
        const std::string& what = rest[0];
        int64_t changed = 0;
        if (command == "challenge") {
            if (what.empty() || what.size() > 64 ||
                what.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
                    std::string::npos)
                return fail("a challenge id is 1 to 64 letters, digits, - and _");
            if (begins_with_date(what)) return fail("a challenge id beginning with a date is a day's");
            store->create_challenge(Challenge{what, what, 0});
            // Reads the challenge back to see what the store now holds under this id. If there is
            // none, or its label differs from the id, the board name printed below would be wrong,
            // so the id is reported as taken.
            const auto made = store->challenge(what);
            if (!made || made->label != what) return fail("challenge " + what + " is taken");
            std::printf("challenge %s: board r1-challenge-%s\n", what.c_str(), what.c_str());
            return 0;
        } else if (command == "hide-run" || command == "show-run") {
            // One call serves both commands: the flag is true for hide-run and false for show-run.
            // hide_name below works the same way.
            changed = store->hide_run(what, command == "hide-run");
        } else if (command == "delete-run") {
            changed = store->delete_run(what);
        } else if (command == "hide-name" || command == "show-name") {
            changed = store->hide_name(what, command == "hide-name");
        } else if (command == "delete-name") {
            changed = store->delete_name(what);
        }
        std::printf("%s %s: %lld changed\n", command.c_str(), what.c_str(), static_cast<long long>(changed));
        // Status 3 lets a script tell that nothing changed from bad usage and from a store
        // failure.
        return changed > 0 ? 0 : 3;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "citadelskyguard-board: %s: %s\n", db.c_str(), e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return std::fputs(usage, stderr), 2;
    const std::string command = argv[1];
    Arguments args{std::vector<std::string>(argv + 2, argv + argc)};
    if (command == "--version") {
        std::printf("citadelskyguard-board %s\n", CSG_VERSION);
        return 0;
    }
    if (command == "--help" || command == "-h") {
        std::fputs(usage, stdout);
        return 0;
    }
    if (command == "serve" || command == "verify") return serve_or_verify(command, args);
    static const char* const operator_commands[] = {"session",   "challenge", "hide-run",    "show-run", "delete-run",
                                                    "hide-name", "show-name", "delete-name", "expire"};
    // The name is checked here because operator_command doesn't refuse one it has no branch for:
    // it would report 0 changed. A new command therefore needs both an entry in this list and a
    // branch there.
    for (const char* c : operator_commands)
        if (command == c) return operator_command(command, args);
    std::fprintf(stderr, "citadelskyguard-board: unknown command %s\n%s", command.c_str(), usage);
    return 2;
}
