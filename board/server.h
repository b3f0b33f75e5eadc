// The board's HTTP API (/api/v1, JSON), /healthz, an optional static site at /, and /metrics on
// a listen address of its own. The server keeps no state of its own beyond counters: everything
// lives in the store, so several servers can serve one database.
#pragma once

#include "board/store.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace board {

struct ServerSettings {
    std::string host = "127.0.0.1";
    int port = 8470;           // 0: any free port (see port())
    std::string metrics_host;  // empty: no /metrics
    int metrics_port = 0;
    std::string site;                          // a folder served at /, or empty
    std::vector<std::string> trusted_proxies;  // whose X-Forwarded-For is believed
    std::set<int> rules;                       // the rules versions this board verifies
    std::string cors_origin = "*";
    int threads = 64;                     // one a kept-alive connection
    int64_t max_sessions_per_hour = 120;  // a client address's
    int64_t max_runs_per_session = 200;
    int64_t max_queued_per_address = 20;
    int64_t max_queued = 10000;
};

class BoardServer {
public:
    BoardServer(Store& store, ServerSettings settings, std::function<void()> run_queued);
    BoardServer(const BoardServer&) = delete;
    ~BoardServer();

    // Binds the listen addresses; false (with a line on stderr) when one cannot be bound.
    bool bind();
    int port() const { return port_; }
    int metrics_port() const { return metrics_port_; }
    // Serves until stop().
    void run();
    void stop();

private:
    struct Reply;
    void routes();
    void count(int status);
    std::string client_address(const httplib::Request& req) const;
    void create_session(const httplib::Request& req, httplib::Response& res, const std::string& body);
    void submit_run(const httplib::Request& req, httplib::Response& res, const std::string& id,
                    const std::string& body);
    void get_run(const httplib::Request& req, httplib::Response& res);
    void get_demo(const httplib::Request& req, httplib::Response& res);
    void get_board(const httplib::Request& req, httplib::Response& res);
    void get_metrics(httplib::Response& res);
    bool board_exists(const std::string& board);
    std::string daily_id(int64_t now_ms);

    Store& store_;
    ServerSettings settings_;
    std::function<void()> run_queued_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<httplib::Server> metrics_http_;
    int port_ = 0;
    int metrics_port_ = 0;
    std::mutex counts_mutex_;
    std::map<int, int64_t> status_counts_;
};

}  // namespace board
