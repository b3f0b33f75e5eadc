/*
 * Answers the leaderboard's HTTP requests, turning each into checks, Store calls and a JSON, text
 * or Prometheus reply. The constructor builds the servers and registers the handlers; bind() must
 * then succeed before run(), which blocks until stop() is called from another thread. A client
 * first asks for a session, then posts a demo under its id; submit_run queues it in the store and
 * signals through run_queued_, and the run's outcome is read later by polling. Refusals go out
 * through send_error, while a store failure travels as an exception to the handler set in
 * routes(). Handlers run on a thread pool and share the store and the status counts, which have
 * their own mutex.
 */
#include "board/server.h"

#include "board/codec.h"
#include "board/daily.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <regex>

namespace board {

namespace {

// Debian's cpp-httplib is a shared library built to listen with a queue of 5 connections: more
// clients arriving at once wait for their connection's retransmission (a second or more). The
// queue of the socket listening on `port` is widened here, once it listens (listen() again on a
// listening socket sets its queue).
void widen_listen_queue(int port) {
    // Nothing here is handed the server's own descriptor, so the process's descriptors are tried
    // in turn, starting after the three standard streams. Closed ones, plain files and sockets
    // that aren't listening fail the first test and are passed over.
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
        // sockaddr_storage has room and alignment for both the IPv4 and the IPv6 form; ss_family
        // tells which one was filled in.
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
        // Stays -1, which matches no port, for a socket of another family such as a Unix one. The
        // ports are kept in network byte order, hence ntohs.
        int bound = -1;
        if (address.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        if (address.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        // The kernel cuts 1024 down to its own ceiling (net.core.somaxconn on Linux). The scan
        // goes on after a match, so a second socket listening on the same port is widened too.
        if (bound == port) ::listen(fd, 1024);
    }
}

using nlohmann::json;

// The two kinds of limit are kept in different places: httplib enforces this one, set in routes(),
// while read_body counts unpacked bytes against the limit its caller passes, max_demo or max_json.
constexpr size_t max_sent = size_t{2} << 20;   // a body as sent
constexpr size_t max_demo = size_t{32} << 20;  // a demo unpacked
constexpr size_t max_json = size_t{64} << 10;  // a JSON request unpacked
constexpr int64_t max_limit = 100;             // board rows a read
constexpr int64_t max_offset = 1000000;

// Repeats the values of max_sent and max_demo in words, so a change to either constant has to be
// made here too. It serves both limits for a demo.
const char* const too_large_sentence =
    "The demo is larger than 2 MiB as sent or 32 MiB unpacked. At about 6 bytes a frame "
    "gzipped, 2 MiB is about 90 minutes of session: start a new session (a fresh program run, or "
    "a new page) before that.";

// `extra` carries further keys for the reply, such as the run id of a duplicate; "error" and
// "message" are written last and win over the same keys in it. The body is never empty, which is
// how the error handler in routes() knows to leave the reply alone.
void send_error(httplib::Response& res, int status, const std::string& code, const std::string& message,
                json extra = json::object()) {
    extra["error"] = code;
    extra["message"] = message;
    res.status = status;
    res.set_content(extra.dump(), "application/json");
}

void send_json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Run and session ids must have this form: exactly 32 characters, lowercase only, so "AB..." is
// refused. Handlers test it first and spare the store a lookup that could not match.
bool is_hex_id(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The same alphabet and length as the label part of the pattern in board_exists. The cast matters:
// isalnum is undefined for a negative char, which a non-ASCII byte can be.
bool is_challenge_id(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// A whole number in [0, max], all digits; none otherwise.
std::optional<int64_t> whole(const std::string& text, int64_t max) {
    // Eighteen digits give at most 999999999999999999, well inside int64_t, so the loop below
    // cannot overflow and `max` can be compared at the end. "0042" gives 42; "", "-1", "+1" and
    // "1.5" give none.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// What the board reads of a demo before it is stored: that it is one, and its `start` item. The
// verifier reads the rest.
struct DemoHead {
    // Set from the first line alone. When it is false, `start` is empty too, since reading stops
    // there.
    bool is_demo = false;
    std::optional<int64_t> start;
};

// Walks the header line by line and stops at the first frame, so a long demo costs no more than
// its header. With "citadelskyguard-demo 3", "start 120" and then a line beginning with a digit,
// it returns is_demo true and start 120. An empty body never enters the loop and is no demo.
DemoHead read_head(const std::string& demo) {
    DemoHead head;
    size_t at = 0;
    bool first = true;
    while (at < demo.size()) {
        size_t end = demo.find('\n', at);
        // The last line may lack its newline; it then ends with the text, and `at` moves past the
        // end, which stops the loop.
        if (end == std::string::npos) end = demo.size();
        // At most 4096 bytes of a line are copied, however long it is, but `at` still advances by
        // the line's real length, so the rest isn't taken for a new line.
        std::string line = demo.substr(at, std::min<size_t>(end - at, 4096));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            // Static, so the pattern is compiled once, on first use, and shared by the handler
            // threads. regex_match wants the whole line: trailing text after the number makes it
            // no demo.
            static const std::regex magic("citadelskyguard-demo [0-9]+");
            head.is_demo = std::regex_match(line, magic);
            if (!head.is_demo) return head;
            first = false;
            continue;
        }
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') break;  // the first frame's line: the header is over
        // A later start line replaces an earlier one, and one whose number cannot be read leaves
        // `start` empty, as if there were none. The 6 is the length of "start ".
        if (line.rfind("start ", 0) == 0) head.start = whole(line.substr(6), INT64_MAX / 10);
    }
    return head;
}

// A body read through a content receiver: at most max_sent bytes as sent (httplib's payload
// limit), at most `limit` bytes once unpacked (counted here, as the gzip or brotli decoder hands
// them on). Answers the error itself and returns none when the body is refused.
std::optional<std::string> read_body(const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader, size_t limit,
                                     const std::string& unpacked_sentence) {
    // The checks run before the reader is touched. Each refusal also closes the connection: the
    // body may still be on its way, and its bytes would otherwise stand where the next request on
    // a kept-alive connection begins.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity" && encoding != "gzip" && encoding != "br") {
        res.set_header("Connection", "close");
        send_error(res, 415, "unsupported_encoding",
                   "The body's Content-Encoding is not one the board reads (gzip, br or none).");
        return std::nullopt;
    }
    if (!req.has_header("Content-Length")) {
        res.set_header("Connection", "close");
        send_error(res, 411, "length_required", "The body must be sent with its Content-Length.");
        return std::nullopt;
    }
    std::string body;
    bool over = false;
    const bool ok = reader([&](const char* data, size_t n) {
        // Tested before the append, so `body` never grows past `limit`; exactly `limit` bytes are
        // still taken. With a limit of 65536 and 65000 bytes held, a piece of 600 is refused and
        // returning false ends the reading.
        if (body.size() + n > limit) {
            over = true;
            return false;
        }
        body.append(data, n);
        return true;
    });
    if (ok) return body;
    // The reader fails for three reasons told apart here: httplib set 413 because the body as sent
    // was too long, the receiver above stopped it, or the transfer or the unpacking broke, which
    // gets 400.
    if (res.status == 413 || over) {
        res.set_header("Connection", "close");
        send_error(res, 413, "too_large", res.status == 413 ? too_large_sentence : unpacked_sentence);
    } else {
        res.set_header("Connection", "close");
        send_error(res, 400, "bad_body", "The body could not be read or unpacked.");
    }
    return std::nullopt;
}

// Absent optional values are written as JSON null rather than left out, so a client finds the same
// keys in every session. The time is given twice, as text and in milliseconds.
json session_json(const Session& s) {
    json out = {{"session", s.id},
                {"seed", s.seed},
                {"mode", s.mode},
                {"challenge", s.challenge ? json(*s.challenge) : json()},
                {"board", s.board},
                {"rules", s.rules},
                {"name", s.name ? json(*s.name) : json()},
                {"issued", iso_time(s.issued_ms)},
                {"issued_ms", s.issued_ms}};
    return out;
}

}  // namespace

// metrics_http_ has to exist before routes() runs, since routes() registers /metrics only when it
// is set. An empty metrics_host therefore means no metrics at all, not metrics on the main port.
BoardServer::BoardServer(Store& store, ServerSettings settings, std::function<void()> run_queued)
    : store_(store),
      settings_(std::move(settings)),
      run_queued_(std::move(run_queued)),
      http_(std::make_unique<httplib::Server>()) {
    if (!settings_.metrics_host.empty()) metrics_http_ = std::make_unique<httplib::Server>();
    routes();
}

// Defaulted here, where httplib::Server is a complete type, as deleting it through a unique_ptr
// requires.
BoardServer::~BoardServer() = default;

// Called from the logger on handler threads, while get_metrics may be reading the same map, hence
// the lock. A status seen for the first time starts from zero.
void BoardServer::count(int status) {
    std::lock_guard lock(counts_mutex_);
    ++status_counts_[status];
}

// The address that the per-address limits count by. X-Forwarded-For is looked at only when the
// direct peer is a listed proxy; from anyone else the header is ignored, since a client could
// write what it likes there and dodge the limits.
std::string BoardServer::client_address(const httplib::Request& req) const {
    const auto& proxies = settings_.trusted_proxies;
    if (std::find(proxies.begin(), proxies.end(), req.remote_addr) == proxies.end()) return req.remote_addr;
    // The proxy appends the address it saw: the last item is the one it vouches for.
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    // With "a, b " the last item is " b ", trimmed to "b"; without a comma the whole header is the
    // item. A missing, blank or over-long item falls back to the peer's own address.
    const size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    last.erase(0, last.find_first_not_of(" \t"));
    last.erase(last.find_last_not_of(" \t") + 1);
    return last.empty() || last.size() > 64 ? req.remote_addr : last;
}

// Made from the store's secret and the UTC date, so it stays the same all day; create_session
// relies on this when it compares a given id with today's.
std::string BoardServer::daily_id(int64_t now_ms) { return daily_challenge_id(store_.secret(), utc_date(now_ms)); }

// Decides between an empty board and an unknown one. A classic name needs only the right form, so
// it counts as existing before it has any runs, and the store isn't asked.
bool BoardServer::board_exists(const std::string& board) {
    static const std::regex classic("r[1-9][0-9]{0,5}-classic");
    static const std::regex challenge("r[1-9][0-9]{0,5}-challenge-([A-Za-z0-9_-]{1,64})");
    if (std::regex_match(board, classic)) return true;
    std::smatch m;
    if (!std::regex_match(board, m, challenge)) return false;
    const std::string label = m[1];
    // Today's label is accepted before anyone has opened the daily challenge, since its row is
    // made only by the first session; other labels must be in the store.
    return label == utc_date(store_.now_ms()) || store_.challenge_label_exists(label);
}

// httplib tries patterns in the order they were registered and takes the first that matches the
// whole path, so the catch-all handlers must stay last. Called once, from the constructor.
void BoardServer::routes() {
    httplib::Server& s = *http_;
    // httplib takes ownership of the pool returned here. The thread count is copied into the
    // lambda.
    s.new_task_queue = [n = settings_.threads] { return new httplib::ThreadPool(n); };
    s.set_payload_max_length(max_sent);
    s.set_keep_alive_max_count(1000);
    // Replies go out whole at once: without it a kept-alive client's next request waits for the
    // delayed acknowledgement of the last one (40 ms on Linux).
    s.set_tcp_nodelay(true);
    s.set_read_timeout(30, 0);
    s.set_write_timeout(30, 0);
    // These go on error replies as well, so a page from another origin can read why it was
    // refused. Browsers hide Retry-After from such a page unless it is exposed by name.
    s.set_default_headers({{"Access-Control-Allow-Origin", settings_.cors_origin},
                           {"Access-Control-Expose-Headers", "Retry-After"},
                           {"Vary", "Origin"}});
    // Runs with the final status, after the error handler has had its turn. Only this server has
    // it, so requests for /metrics are not counted.
    s.set_logger([this](const httplib::Request&, const httplib::Response& res) { count(res.status); });
    // Every error gets its code and a sentence, httplib's own (a bad request line, no route) too.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // A reply that already has a body came from send_error with its own code and sentence;
        // only bare statuses set by httplib are filled in below.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
            case 404: send_error(res, 404, "not_found", "There is nothing at this address."); break;
            case 413: send_error(res, 413, "too_large", too_large_sentence); break;
            case 414: send_error(res, 414, "uri_too_long", "The request's address is too long."); break;
            default: send_error(res, res.status, "bad_request", "The request could not be read.");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    // The database away: 503, and the client tries again.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
        // StoreUnavailable must be caught first, or the general clause would turn a passing outage
        // into a 500 without Retry-After. The details go to stderr; the client gets only a fixed
        // sentence.
        try {
            std::rethrow_exception(failure);
        } catch (const StoreUnavailable& e) {
            std::fprintf(stderr, "citadelskyguard-board: %s\n", e.what());
            res.set_header("Retry-After", "5");
            send_error(res, 503, "unavailable", "The board's database is not available; try again.");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "citadelskyguard-board: %s\n", e.what());
            send_error(res, 500, "internal", "The board failed on this request.");
        }
    });
    // httplib looks for a GET's path among these files before it tries the handlers, so a file
    // named like an API path would hide that handler.
    if (!settings_.site.empty()) s.set_mount_point("/", settings_.site);

    // Each address with the methods it answers; the others get 405 with Allow.
    struct Route {
        std::string pattern;
        std::string allow;
    };
    const std::vector<Route> table = {
        {"/api/v1/sessions", "POST"},      {"/api/v1/sessions/([^/]+)/runs", "POST"},
        {"/api/v1/runs/([^/]+)", "GET"},   {"/api/v1/runs/([^/]+)/demo", "GET"},
        {"/api/v1/boards/([^/]+)", "GET"}, {"/healthz", "GET"},
    };
    // Bodies are never read for them (httplib would unpack a body with no bound before a plain
    // handler), nor for an address with no route.
    for (const Route& r : table) {
        // `allow` is copied into the lambda, because the handlers outlive this function and its
        // table.
        auto refuse = [allow = r.allow](const httplib::Request&, httplib::Response& res,
                                        const httplib::ContentReader&) {
            res.set_header("Allow", allow + ", OPTIONS");
            res.set_header("Connection", "close");
            send_error(res, 405, "method_not_allowed", "This address answers " + allow + " only.");
        };
        // For "/api/v1/sessions", which answers POST, this loop refuses GET, PUT, PATCH and DELETE
        // and leaves POST free for the real handler below.
        if (r.allow != "GET")
            s.Get(r.pattern, [refuse](const httplib::Request& req, httplib::Response& res) {
                // httplib's GET handlers have no content reader, so an empty one fills the
                // parameter; `refuse` never calls it.
                refuse(req, res, httplib::ContentReader({}, {}));
            });
        if (r.allow != "POST") s.Post(r.pattern, refuse);
        s.Put(r.pattern, refuse);
        s.Patch(r.pattern, refuse);
        s.Delete(r.pattern, refuse);
    }
    // Answers the preflight a browser sends before a cross-origin POST with a JSON body or a
    // Content-Encoding. Without these two allowed headers it would never send the real request.
    // The answer may be cached for 86400 seconds, one day.
    s.Options(".*", [this](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, Content-Encoding");
        res.set_header("Access-Control-Max-Age", "86400");
    });

    s.Post("/api/v1/sessions",
           [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               // When read_body returns none it has already written the refusal, so there is
               // nothing more to do.
               const auto body = read_body(req, res, reader, max_json, "The request is larger than 64 KiB.");
               if (body) create_session(req, res, *body);
           });
    s.Post("/api/v1/sessions/([^/]+)/runs",
           [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               const std::string id = req.matches[1];
               // The id and the type are checked before up to 32 MiB of demo is unpacked; whether
               // the session really exists is asked later, in submit_run.
               if (!is_hex_id(id)) return send_error(res, 404, "unknown_session", "There is no such session.");
               const std::string type = req.get_header_value("Content-Type");
               // Only the beginning is compared, so "text/plain; charset=utf-8" passes.
               if (type.rfind("text/plain", 0) != 0) {
                   res.set_header("Connection", "close");
                   return send_error(res, 415, "unsupported_type",
                                     "A demo is sent as text/plain (gzip or br with its "
                                     "Content-Encoding).");
               }
               const auto body = read_body(req, res, reader, max_demo, too_large_sentence);
               if (body) submit_run(req, res, id, *body);
           });
    s.Get("/api/v1/runs/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) { get_run(req, res); });
    s.Get("/api/v1/runs/([^/]+)/demo",
          [this](const httplib::Request& req, httplib::Response& res) { get_demo(req, res); });
    s.Get("/api/v1/boards/([^/]+)",
          [this](const httplib::Request& req, httplib::Response& res) { get_board(req, res); });
    s.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
        // The time itself is dropped: the call is there to reach the store. If it throws, the 200
        // is never sent and the exception handler answers instead.
        store_.now_ms();
        send_json(res, 200, {{"ok", true}});
    });

    // Takes a content reader without calling it, so a body sent to an unknown address stays
    // unread, and the connection is closed for that reason. GET has no such handler; its 404 comes
    // from the error handler.
    const auto nowhere = [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
        res.set_header("Connection", "close");
        send_error(res, 404, "not_found", "There is nothing at this address.");
    };
    s.Post(".*", nowhere);
    s.Put(".*", nowhere);
    s.Patch(".*", nowhere);
    s.Delete(".*", nowhere);

    if (metrics_http_) {
        metrics_http_->new_task_queue = [] { return new httplib::ThreadPool(2); };
        metrics_http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
            // The exception handler above is set on the main server only, so the metrics server
            // catches store failures itself.
            try {
                get_metrics(res);
            } catch (const StoreError& e) {
                res.status = 503;
                res.set_content(std::string("# the database is not available: ") + e.what() + "\n", "text/plain");
            }
        });
    }
}

void BoardServer::create_session(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/json", 0) != 0)
        return send_error(res, 415, "unsupported_type", "A session is asked for as application/json.");
    // The false turns parse exceptions off: malformed text gives a discarded value, which is not
    // an object and so gets the 400 below.
    const json request = json::parse(body, nullptr, false);
    if (!request.is_object()) return send_error(res, 400, "bad_json", "The body is not a JSON object.");
    // A missing field reads as null, the same as one sent as null, so the checks below need only
    // test types.
    const auto field = [&](const char* name) { return request.contains(name) ? request[name] : json(); };
    const json mode = field("mode"), challenge = field("challenge"), name = field("name"), program = field("program"),
               rules = field("rules");
    if (!mode.is_string() || (mode != "classic" && mode != "challenge" && mode != "daily"))
        return send_error(res, 400, "bad_field", "\"mode\" is \"classic\", \"challenge\" or \"daily\".");
    if (!program.is_string() || program.get<std::string>().empty() || program.get<std::string>().size() > 32)
        return send_error(res, 400, "bad_field", "\"program\" is the client's program version.");
    if (!rules.is_number_integer())
        return send_error(res, 400, "bad_field", "\"rules\" is the client's rules version, a number.");
    if (!name.is_null()) {
        // get_ref gives both iterators into the one stored string; two get<std::string>() calls
        // would give iterators into two different copies. The isalnum test is made only after the
        // type and the length of three bytes have passed.
        const bool ok =
            name.is_string() && name.get<std::string>().size() == 3 &&
            std::all_of(name.get_ref<const std::string&>().begin(), name.get_ref<const std::string&>().end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ' '; });
        if (!ok) return send_error(res, 400, "bad_field", "\"name\" is three characters: letters, digits or spaces.");
    }
    // Only this mode looks at the field; in the other two it is ignored, whatever it holds.
    if (mode == "challenge" && !(challenge.is_string() && is_challenge_id(challenge.get<std::string>())))
        return send_error(res, 400, "bad_field", "\"challenge\" is a challenge id: 1 to 64 letters, digits, - or _.");
    const int64_t rules_version = rules.get<int64_t>();
    if (!settings_.rules.count(static_cast<int>(rules_version)))
        return send_error(res, 422, "rules_not_verified",
                          "This board does not verify games of rules version " + std::to_string(rules_version) +
                              "; update the game to play on this board.");

    const std::string address = client_address(req);
    // One reading of the store's clock serves the hourly window, the daily id and the date, so a
    // request at midnight cannot mix two days.
    const int64_t now = store_.now_ms();
    // The window is the last 3600000 ms, one hour. With a maximum of 20, the request that finds 20
    // sessions already there is refused.
    if (store_.sessions_from(address, now - 3600000) >= settings_.max_sessions_per_hour) {
        res.set_header("Retry-After", "600");
        return send_error(res, 429, "too_many_sessions", "Too many sessions from this address in the last hour.");
    }
    Session s;
    s.id = random_hex(16);
    // The random hex text is read as a base-16 number to give the game's seed.
    s.seed = static_cast<int64_t>(std::stoull(random_hex(4), nullptr, 16));
    s.rules = static_cast<int>(rules_version);
    s.program = program.get<std::string>();
    if (name.is_string()) s.name = name.get<std::string>();
    s.address = address;
    const std::string prefix = "r" + std::to_string(s.rules) + "-";
    if (mode == "classic") {
        s.mode = "classic";
        s.board = prefix + "classic";
    } else {
        s.mode = "challenge";
        std::optional<Challenge> known;
        if (mode == "daily") {
            const std::string date = utc_date(now);
            // The day's challenge is made on demand by whoever asks first. The insert keeps a row
            // that is already there, so later requests can repeat it.
            known = Challenge{daily_id(now), date, now};
            store_.create_challenge(*known);
        } else {
            known = store_.challenge(challenge.get<std::string>());
            // Today's id can also be given outright, before anyone has asked for "daily"; it then
            // makes the same challenge. An id known to neither the store nor the day is refused
            // below.
            if (!known && challenge.get<std::string>() == daily_id(now)) {
                known = Challenge{daily_id(now), utc_date(now), now};
                store_.create_challenge(*known);
            }
            if (!known)
                return send_error(res, 404, "unknown_challenge",
                                  "There is no such challenge: only the day's (\"daily\") and those the "
                                  "board's operator made have boards.");
            // A day's challenge takes sessions on its day only: afterwards its attack has been
            // known long enough to search.
            if (begins_with_date(known->label) && known->label != utc_date(now))
                return send_error(res, 404, "challenge_over", "That day's challenge is over; today's is \"daily\".");
        }
        s.challenge = known->id;
        // The board is named by the label, not the id: rules version 3 and label "x" give
        // "r3-challenge-x", the form board_exists takes apart again.
        s.board = prefix + "challenge-" + known->label;
    }
    send_json(res, 201, session_json(store_.create_session(s, false)));
}

void BoardServer::submit_run(const httplib::Request& req, httplib::Response& res, const std::string& id,
                             const std::string& body) {
    // The client's claims: what it saw, checked against the replay.
    std::vector<int64_t> scores;
    {
        const std::string text = req.get_param_value("scores");
        size_t at = 0;
        // "100,200" gives 100 and 200, then `at` is 8, past the end. `at` may equal the size so
        // that "100," still yields an empty last piece, which is refused. Stopping at three values
        // is enough to tell there are too many.
        while (!text.empty() && at <= text.size() && scores.size() < 3) {
            size_t end = text.find(',', at);
            if (end == std::string::npos) end = text.size();
            const auto score = whole(text.substr(at, end - at), INT64_MAX / 10);
            if (!score) {
                scores.clear();
                break;
            }
            scores.push_back(*score);
            at = end + 1;
        }
    }
    if (scores.empty() || scores.size() > 2)
        return send_error(res, 400, "bad_field", "\"scores\" is the final score of each player, comma-separated.");
    const std::string trace = req.get_param_value("trace");
    if (trace.size() != 64 || trace.find_first_not_of("0123456789abcdef") != std::string::npos)
        return send_error(res, 400, "bad_field",
                          "\"trace\" is the SHA-256 of the run's trace, 64 lowercase hex digits.");
    // What can be judged from the request alone is settled before the store is asked for anything.
    const DemoHead head = read_head(body);
    if (!head.is_demo)
        return send_error(res, 422, "not_a_demo", "The body is not a demo (it does not begin with its format line).");
    // The demo's own start item and the parameter may each name the game. If both do, they must
    // agree: 120 in the demo and 130 in the address gets 400. One is enough, and none is 422.
    std::optional<int64_t> start = head.start;
    if (req.has_param("start")) {
        const auto given = whole(req.get_param_value("start"), INT64_MAX / 10);
        if (!given) return send_error(res, 400, "bad_field", "\"start\" is the game's first frame.");
        if (start && *start != *given)
            return send_error(res, 400, "bad_field", "\"start\" is not the game the demo's start item names.");
        start = given;
    }
    if (!start)
        return send_error(res, 422, "no_game",
                          "The demo names no game: it has no start item, and no \"start\" was given.");

    const auto session = store_.session(id);
    if (!session) return send_error(res, 404, "unknown_session", "There is no such session.");
    const std::string address = client_address(req);
    // Three limits, from narrow to wide: the session, the address, the whole queue. Each counts
    // what is already stored, so reaching the maximum refuses the next run. The Retry-After is
    // long for the session, since its count doesn't fall as the queue drains.
    if (store_.runs_in_session(id) >= settings_.max_runs_per_session) {
        res.set_header("Retry-After", "3600");
        return send_error(res, 429, "too_many_runs",
                          "This session has taken all the runs it takes; start a new session.");
    }
    if (store_.queued_from(address) >= settings_.max_queued_per_address) {
        res.set_header("Retry-After", "30");
        return send_error(res, 429, "too_many_queued",
                          "Too many runs from this address are waiting to be verified; try again "
                          "shortly.");
    }
    if (store_.queued_total() >= settings_.max_queued) {
        res.set_header("Retry-After", "30");
        return send_error(res, 429, "queue_full", "The board's verification queue is full; try again shortly.");
    }
    NewRun run;
    run.id = random_hex(16);
    run.session_id = id;
    run.game_start = *start;
    run.address = address;
    run.claimed_scores = scores;
    run.claimed_trace = trace;
    // The body arrives here unpacked, whatever encoding it was sent in, and is packed afresh, so
    // what is stored is always gzip. demo_bytes is the unpacked size.
    run.demo_gz = gzip(body);
    run.demo_bytes = static_cast<int64_t>(body.size());
    const InsertResult stored = store_.insert_run(run);
    switch (stored.status) {
        case InsertStatus::inserted:
            // Called after the insert, so that whoever is woken finds the run in the store. The
            // function may be empty, and calling an empty std::function would throw.
            if (run_queued_) run_queued_();
            return send_json(res, 202, {{"run", stored.id}, {"state", "queued"}});
        case InsertStatus::duplicate:
            // The reply carries a run id, so a client that lost the first answer and sent the demo
            // again can still follow its run.
            return send_error(res, 409, "duplicate_run", "This session already has a run for this game.",
                              {{"run", stored.id}});
        // The session was there at the check above but may be gone by the time of the insert; the
        // client then gets the same 404.
        case InsertStatus::no_session: break;
    }
    send_error(res, 404, "unknown_session", "There is no such session.");
}

void BoardServer::get_run(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    // A badly formed id never reaches the store and gets the same answer as an unknown one.
    const auto run = is_hex_id(id) ? store_.run(id) : std::nullopt;
    if (!run) return send_error(res, 404, "unknown_run", "There is no such run.");
    json out = {{"run", run->id},           {"session", run->session_id},
                {"board", run->board},      {"state", run_state_name(run->state)},
                {"start", run->game_start}, {"submitted", iso_time(run->submitted_ms)}};
    // The players and the reason exist only once a run is decided; in its other states the reply
    // has just the common fields, and the client asks again.
    if (run->state == RunState::verified) {
        out["verified"] = run->verified_ms ? json(iso_time(*run->verified_ms)) : json();
        out["hidden"] = run->hidden;
        json players = json::array();
        for (const auto& line : run->entries)
            players.push_back({{"player", line.player + 1},
                               {"name", line.name},
                               {"score", line.score},
                               {"level", line.level},
                               {"rank", line.rank ? json(*line.rank) : json()}});
        out["players"] = players;
    } else if (run->state == RunState::rejected) {
        out["reason"] = {{"code", run->reason_code}, {"message", run->reason}};
    }
    send_json(res, 200, out);
}

void BoardServer::get_demo(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    const auto packed = is_hex_id(id) ? store_.clean_demo_gz(id) : std::nullopt;
    if (!packed)
        return send_error(res, 404, "no_demo",
                          "There is no verified demo for this run (unknown, not verified yet, or "
                          "one the verifier could not read).");
    // The bound is 64 MiB, twice what a submitted demo may unpack to.
    const auto demo = gunzip(*packed, max_demo * 2);
    if (!demo) return send_error(res, 500, "internal", "The stored demo could not be unpacked.");
    // nosniff keeps a browser from treating the text as some other type. The id can go into the
    // quoted file name as it is, since only one that passed is_hex_id gets this far.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Disposition", "inline; filename=\"" + id + ".dem\"");
    res.set_content(*demo, "text/plain; charset=utf-8");
}

void BoardServer::get_board(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    int64_t limit = 10, offset = 0;
    if (req.has_param("limit")) {
        const auto v = whole(req.get_param_value("limit"), max_limit);
        // whole() checks the upper end and gives none for "101" or "-1"; "0" gets through it and
        // is caught by the second test. An offset of 0 is fine, being the first row.
        if (!v || *v < 1) return send_error(res, 400, "bad_field", "\"limit\" is a number from 1 to 100.");
        limit = *v;
    }
    if (req.has_param("offset")) {
        const auto v = whole(req.get_param_value("offset"), max_offset);
        if (!v) return send_error(res, 400, "bad_field", "\"offset\" is a number from 0 to 1000000.");
        offset = *v;
    }
    if (!board_exists(name)) return send_error(res, 404, "unknown_board", "There is no such board.");
    json rows = json::array();
    for (const BoardRow& r : store_.board(name, limit, offset))
        rows.push_back({{"rank", r.rank},
                        {"name", r.name},
                        {"score", r.score},
                        {"level", r.level},
                        {"when", iso_time(r.when_ms)},
                        {"run", r.run_id},
                        {"player", r.player + 1}});
    send_json(res, 200, {{"board", name}, {"limit", limit}, {"offset", offset}, {"rows", rows}});
}

// Mixes two sources: the run figures are read from the store at each request, while the HTTP
// counts live in this process and start again at zero with it. That is why a restart resets only
// the latter.
void BoardServer::get_metrics(httplib::Response& res) {
    const Metrics m = store_.metrics();
    std::string out;
    auto line = [&](const std::string& text) { out += text + "\n"; };
    line("# HELP csg_board_queue_depth Runs waiting to be verified.");
    line("# TYPE csg_board_queue_depth gauge");
    line("csg_board_queue_depth " + std::to_string(m.queued));
    line("# HELP csg_board_runs_verifying Runs a worker holds now.");
    line("# TYPE csg_board_runs_verifying gauge");
    line("csg_board_runs_verifying " + std::to_string(m.verifying));
    // A gauge, not a counter, because the figure is a count of stored runs, and runs can be
    // deleted.
    line("# HELP csg_board_runs_verified Runs verified into a board.");
    line("# TYPE csg_board_runs_verified gauge");
    line("csg_board_runs_verified " + std::to_string(m.verified));
    line("# HELP csg_board_runs_rejected Runs refused, by reason.");
    line("# TYPE csg_board_runs_rejected gauge");
    for (const auto& [reason, n] : m.rejected)
        line("csg_board_runs_rejected{reason=\"" + reason + "\"} " + std::to_string(n));
    line("# HELP csg_board_verification_seconds Wall time of the verifier's runs.");
    line("# TYPE csg_board_verification_seconds summary");
    char sum[64];
    // The store sums milliseconds and the metric is in seconds: 1500 becomes "1.500000".
    std::snprintf(sum, sizeof sum, "%.6f", m.verify_ms_sum / 1000.0);
    line(std::string("csg_board_verification_seconds_sum ") + sum);
    line("csg_board_verification_seconds_count " + std::to_string(m.verify_count));
    line("# HELP csg_board_http_requests_total Requests this server answered, by status.");
    line("# TYPE csg_board_http_requests_total counter");
    {
        // Held only while the map is read, since each finished request on the main server needs
        // the same lock.
        std::lock_guard lock(counts_mutex_);
        for (const auto& [status, n] : status_counts_)
            line("csg_board_http_requests_total{status=\"" + std::to_string(status) + "\"} " + std::to_string(n));
    }
    res.set_content(out, "text/plain; version=0.0.4");
}

// Port 0 asks for any free port, and port_ then holds the one given; -1 stands for failure either
// way. On false the caller must not go on to run().
bool BoardServer::bind() {
    port_ = settings_.port == 0 ? http_->bind_to_any_port(settings_.host)
                                : (http_->bind_to_port(settings_.host, settings_.port) ? settings_.port : -1);
    if (port_ <= 0) {
        std::fprintf(stderr, "citadelskyguard-board: cannot listen on %s:%d\n", settings_.host.c_str(), settings_.port);
        return false;
    }
    // httplib's bind already puts the socket into listening, so its queue can be widened here,
    // before the first connection is accepted.
    widen_listen_queue(port_);
    if (metrics_http_) {
        metrics_port_ =
            settings_.metrics_port == 0
                ? metrics_http_->bind_to_any_port(settings_.metrics_host)
                : (metrics_http_->bind_to_port(settings_.metrics_host, settings_.metrics_port) ? settings_.metrics_port
                                                                                               : -1);
        if (metrics_port_ <= 0) {
            std::fprintf(stderr, "citadelskyguard-board: cannot listen on %s:%d for /metrics\n",
                         settings_.metrics_host.c_str(), settings_.metrics_port);
            return false;
        }
    }
    return true;
}

// The main server keeps the calling thread and the metrics server gets its own. The join waits for
// that one to stop too; destroying a thread that is still joinable would end the process.
void BoardServer::run() {
    std::thread metrics;
    if (metrics_http_) metrics = std::thread([this] { metrics_http_->listen_after_bind(); });
    http_->listen_after_bind();
    if (metrics.joinable()) metrics.join();
}

// Both have to be stopped: with only the main one stopped, run() would go on waiting in its join.
void BoardServer::stop() {
    http_->stop();
    if (metrics_http_) metrics_http_->stop();
}

}  // namespace board
