/*
 * Sends finished games to a score board over HTTP with libcurl and reports what became of them.
 * StartSession or UseSession sets the address and session; Submit then queues a run, and the first
 * one starts a worker thread that sends the runs in turn and follows each accepted one to its
 * verdict. Finish sets how long the worker may go on and joins it. m_mutex guards the queue and
 * the finishing state. The session and table calls work on the caller's thread and return their
 * errors, while the worker prints lines on stderr.
 */
#include "control/board_client.h"

#include <curl/curl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "control/trace.h"

namespace control {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// An HTTP error such as 404 is still an answer, with its status and body. Only a request that curl
// could not complete leaves status at 0, and Send tries such a request again.
struct Answer {
    long status = 0;  // 0: no answer (the error says why)
    std::string body;
    long retryAfter = -1;  // seconds, when the answer said
    std::string error;
};

void Say(const std::string& what) {
    std::fprintf(stderr, "%s: board: %s\n", ProgramName(), what.c_str());
    std::fflush(stderr);
}

// libcurl may call this several times for one body, so it appends. Returning another number than
// the bytes given would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// libcurl calls this for each header line, which has no closing null, hence the copy. Header names
// ignore case, so the name is compared in lowercase. "Retry-After: 5" gives 5; a date gives 0,
// which Send ignores.
size_t ReadRetryAfter(char* data, size_t size, size_t count, void* into) {
    const std::string line(data, size * count);
    const std::string name = "retry-after:";
    if (line.size() > name.size()) {
        std::string head = line.substr(0, name.size());
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        if (head == name) *static_cast<long*>(into) = std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return size * count;
}

// The request is given up at once when the client stops.
int Progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes curl abort the transfer, and the request ends with status 0.
    return (*static_cast<const std::function<bool()>*>(stop))() ? 1 : 0;
}

// Two decisions hang on this: CheckUrl allows plain http to these hosts, and Request turns
// certificate checks off for them. Adding a host here changes both.
bool IsLoopback(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "::1";
}

struct UrlParts {
    std::string scheme, host;
};

// libcurl's own parser splits the address, so the host tested is the one libcurl itself reads from
// it. A missing scheme or host gives false.
bool SplitUrl(const std::string& url, UrlParts& parts) {
    CURLU* handle = curl_url();
    if (handle == nullptr) return false;
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    for (auto [part, into] : {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* value = nullptr;
        if (ok && curl_url_get(handle, part, &value, 0) == CURLUE_OK) {
            *into = value;
            // curl_url_get allocates the text, and curl_free must release it.
            curl_free(value);
        } else {
            ok = false;
        }
    }
    curl_url_cleanup(handle);
    return ok;
}

void GlobalInit() {
    // A static local is initialised once, even when threads arrive together, so each entry point
    // can call this without counting.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

// One request with the client's time-outs; `stop` (when given) gives it up.
Answer Request(const std::string& url, const char* method, const std::string& body,
               const std::vector<std::string>& headers, const std::function<bool()>* stop = nullptr) {
    Answer answer;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        answer.error = "cannot make a request";
        return answer;
    }
    UrlParts parts;
    // An address that does not parse counts as not loopback, so the certificate checks stay on.
    const bool loopback = SplitUrl(url, parts) && IsLoopback(parts.host);
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Other schemes that libcurl knows, such as file, are refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Requests also run on the worker thread, where signals for time-outs would disturb the rest
    // of the process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(CBoardClient::kConnectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(CBoardClient::kRequestTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "citadelskyguard");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadRetryAfter);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.retryAfter);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(4 << 20));
    if (loopback) {
        // A board on this machine: a certificate of its own is fine.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (stop != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stop);
        // curl calls the progress function only when NOPROGRESS is 0.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (std::string(method) == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl keeps the pointer without copying, so body must live until the request is done. The
        // size is given because gzip data can hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        // The buffer holds the more detailed text when curl filled it; otherwise the general text
        // for the code is used.
        answer.error = error[0] != '\0' ? error : curl_easy_strerror(code);
    }
    // The list may be freed only after the request, since curl uses it without a copy.
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
}

// What an answer says, for a line on stderr: the board's own sentence and code, escaped.
std::string Why(const Answer& answer) {
    if (answer.status == 0) return CBoardClient::Escape(answer.error);
    // With exceptions off, text that is not JSON gives a value that is no object. A 502 with an
    // HTML page therefore ends as "HTTP 502".
    const Json json = Json::parse(answer.body, nullptr, false);
    if (json.is_object() && json.contains("message") && json["message"].is_string()) {
        std::string text = CBoardClient::Escape(json["message"].get<std::string>());
        if (json.contains("error") && json["error"].is_string())
            text += " (" + CBoardClient::Escape(json["error"].get<std::string>()) + ")";
        return text;
    }
    return "HTTP " + std::to_string(answer.status);
}

// Makes one printable cell: a missing name gives "", null gives "-", 7 gives "7", and other kinds
// their JSON text. Follow relies on "-" to tell an unranked player. contains comes first because
// reading a missing key from a const object is undefined.
std::string Field(const Json& row, const char* name) {
    if (!row.contains(name)) return "";
    const Json& value = row[name];
    if (value.is_string()) return CBoardClient::Escape(value.get<std::string>());
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_null()) return "-";
    return CBoardClient::Escape(value.dump());
}

std::string Gzip(const std::string& text) {
    z_stream z{};
    // 15 is the largest window and the added 16 asks zlib for a gzip header and trailer instead of
    // its own format.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    // deflateBound gives room for the whole result, so one call with Z_FINISH can complete it; the
    // text is then cut to the real length. Even empty input makes some gzip bytes, so "" can stand
    // for failure.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(done ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

// Reads exactly the first `bytes` bytes and fails if the file ends sooner. pread takes its own
// offset, so the descriptor's position neither matters nor moves. With full reads, 150000 bytes
// come as 65536, 65536 and 18928.
bool ReadRun(int fd, int64_t bytes, std::string& text) {
    text.clear();
    char block[64 * 1024];
    for (off_t at = 0; static_cast<int64_t>(at) < bytes;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof block, bytes - at));
        const ssize_t got = ::pread(fd, block, want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        text.append(block, static_cast<size_t>(got));
        at += got;
    }
    return true;
}

}  // namespace

// A wait of zero stops pending work at once, unless an earlier Finish has already set a deadline,
// which then stands. The join matters because the worker uses this object's members.
CBoardClient::~CBoardClient() { Finish(std::chrono::milliseconds(0)); }

bool CBoardClient::CheckUrl(const std::string& url, std::string& error) {
    GlobalInit();
    UrlParts parts;
    if (!SplitUrl(url, parts) || (parts.scheme != "http" && parts.scheme != "https")) {
        error = "\"" + Escape(url) + "\" is not an http:// or https:// address";
        return false;
    }
    if (parts.scheme == "http" && !IsLoopback(parts.host)) {
        error = "\"" + Escape(url) + "\": plain http only to this machine (a loopback address); use https://";
        return false;
    }
    return true;
}

// Asks the board for a session and adopts it through UseSession, so Submit can follow directly. It
// blocks until the answer or a time-out, because no stop function is passed. On failure session is
// left as it was.
bool CBoardClient::StartSession(const std::string& url, const std::string& challenge, int rules,
                                const std::string& program, const std::string& name, Session& session,
                                std::string& error) {
    GlobalInit();
    Json request = {{"program", program}, {"rules", rules}};
    // An empty challenge plays "classic" and "daily" the day's one; another text is sent as the
    // challenge's id. The comma keeps both assignments under the else.
    if (challenge.empty())
        request["mode"] = "classic";
    else if (challenge == "daily")
        request["mode"] = "daily";
    else
        request["mode"] = "challenge", request["challenge"] = challenge;
    if (!name.empty()) request["name"] = name;
    const Answer answer = Request(url + "/api/v1/sessions", "POST", request.dump(), {"Content-Type: application/json"});
    if (answer.status != 201) {
        error = Why(answer);
        return false;
    }
    const Json json = Json::parse(answer.body, nullptr, false);
    // Each field's kind is checked before get, which throws on a wrong kind. A negative or
    // fractional seed is refused here.
    if (!json.is_object() || !json.contains("session") || !json["session"].is_string() || !json.contains("seed") ||
        !json["seed"].is_number_unsigned() || !json.contains("board") || !json["board"].is_string()) {
        error = "the board's answer is not a session";
        return false;
    }
    session.id = json["session"].get<std::string>();
    session.seed = json["seed"].get<uint32_t>();
    // The challenge is optional in the answer; without it the session holds "".
    session.challenge =
        json.contains("challenge") && json["challenge"].is_string() ? json["challenge"].get<std::string>() : "";
    session.board = json["board"].get<std::string>();
    UseSession(url, session);
    return true;
}

// These members are written without the lock and the worker reads them, so this belongs before the
// first Submit.
void CBoardClient::UseSession(const std::string& url, const Session& session) {
    GlobalInit();
    m_url = url;
    m_session = session;
}

// Takes over the run's descriptor: it is closed here when the run is turned away, otherwise by
// Send. The time stored with the job starts its sending allowance, so waiting behind other runs
// counts against it.
void CBoardClient::Submit(Run run) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!HasSession() || m_finishing) {
        if (run.fd >= 0) ::close(run.fd);
        return;
    }
    m_jobs.push_back({std::move(run), Clock::now()});
    if (!m_worker.joinable()) m_worker = std::thread(&CBoardClient::Work, this);
    m_wake.notify_all();
}

void CBoardClient::Finish(std::chrono::milliseconds wait) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first call sets the deadline; a later one just waits for the worker.
        if (!m_finishing) {
            m_finishing = true;
            m_giveUpAt = Clock::now() + wait;
        }
        m_wake.notify_all();
    }
    // The join is outside the lock, because the worker needs the mutex to finish.
    if (m_worker.joinable()) m_worker.join();
}

// True only once Finish was called and its wait is over. Until then a request under way may
// complete.
bool CBoardClient::Stopping() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finishing && Clock::now() >= m_giveUpAt;
}

bool CBoardClient::Pause(std::chrono::milliseconds delay) {
    const Clock::time_point until = Clock::now() + delay;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The limit is worked out anew after each wake-up, since Finish may come in mid-pause. If
        // a 30-second pause is 5 seconds old when Finish allows 2 more, the limit moves from 30 to
        // 7 seconds and the result is false.
        const Clock::time_point limit = m_finishing ? std::min(until, m_giveUpAt) : until;
        if (Clock::now() >= limit) break;
        m_wake.wait_until(lock, limit);
    }
    return !(m_finishing && Clock::now() >= m_giveUpAt);
}

void CBoardClient::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
            // An empty queue here means finishing. Runs still queued at that point pass through
            // Send first, which closes their descriptors and reports them.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The lock is released by now, so Submit and Finish need not wait for the network.
        Send(job);
    }
}

void CBoardClient::Send(Job& job) {
    const std::string game = "the game from frame " + std::to_string(job.run.start);
    std::string demo;
    const bool read = ReadRun(job.run.fd, job.run.bytes, demo);
    // The board receives the run's header followed by the bytes read from the file.
    demo.insert(0, job.run.header);
    ::close(job.run.fd);
    // Compressed once; each try posts the same bytes.
    const std::string body = read ? Gzip(demo) : "";
    if (body.empty()) {
        Say(game + " was not sent: its demo could not be read");
        return;
    }
    std::string scores;
    for (const int32_t score : job.run.scores) {
        if (!scores.empty()) scores += ',';
        scores += std::to_string(score);
    }
    const std::string url = m_url + "/api/v1/sessions/" + m_session.id + "/runs?scores=" + scores +
                            "&trace=" + job.run.traceSha256 + "&start=" + std::to_string(job.run.start);
    const std::function<bool()> stop = [this] { return Stopping(); };
    std::chrono::milliseconds backoff(1000);
    bool toldOfDelay = false;
    std::string runId;
    for (;;) {
        const Answer answer = Request(url, "POST", body, {"Content-Type: text/plain", "Content-Encoding: gzip"}, &stop);
        const Json json = Json::parse(answer.body, nullptr, false);
        const bool named = json.is_object() && json.contains("run") && json["run"].is_string();
        // A 409 that names a run is taken like a 202. If the board took an earlier try but its
        // answer was lost, the repeat can still end as sent.
        if ((answer.status == 202 || answer.status == 409) && named) {
            runId = json["run"].get<std::string>();
            break;
        }
        // No answer, 429 and server errors may pass, so they are tried again. Anything else is
        // final, including a 202 without a run id.
        const bool retry = answer.status == 0 || answer.status == 429 || answer.status >= 500;
        if (!retry) {
            Say(game + " was refused: " + Why(answer));
            return;
        }
        std::chrono::milliseconds delay = backoff;
        // The board's own wait counts only when longer than the backoff, which doubles from 1
        // second up to 30. On the third failure with Retry-After 10, the backoff is 4, the delay
        // 10 and the next backoff 8.
        if (answer.retryAfter > 0) delay = std::max(delay, std::chrono::milliseconds(answer.retryAfter * 1000));
        backoff = std::min(backoff * 2, std::chrono::milliseconds(30000));
        // Tested before the pause: if the next try would fall after the allowance, the run is
        // given up now rather than after a useless wait.
        if (Clock::now() + delay > job.ended + kSendingAllowance) {
            Say(game + " was not sent: the board did not take it within its sending allowance (" + Why(answer) + ")");
            return;
        }
        // Told once per run, however many tries follow.
        if (!toldOfDelay) {
            Say(game + " cannot be sent yet (" + Why(answer) + "); trying again in the background");
            toldOfDelay = true;
        }
        if (!Pause(delay) || Stopping()) {
            Say(game + " was not sent before the program ended (" + Why(answer) + ")");
            return;
        }
    }
    Say(game + " was sent as run " + Escape(runId) + "; verifying");
    // This still runs on the worker, so the next queued run waits until the verdict is in or
    // Follow gives up.
    Follow(runId);
}

void CBoardClient::Follow(const std::string& runId) {
    const std::string url = m_url + "/api/v1/runs/" + runId;
    const std::function<bool()> stop = [this] { return Stopping(); };
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    // The pause comes first, so the board is asked after 200 ms, then after 400, 800 and 1600
    // more, and from there at 2000 ms steps. Finish can end a pause early.
    for (std::chrono::milliseconds delay(200); Pause(delay) && Clock::now() < giveUp;
         delay = std::min(delay * 2, std::chrono::milliseconds(2000))) {
        const Answer answer = Request(url, "GET", "", {}, &stop);
        const Json json = Json::parse(answer.body, nullptr, false);
        // A failed or unclear answer is not reported; the next round asks again until time runs
        // out.
        if (answer.status != 200 || !json.is_object() || !json.contains("state")) continue;
        const std::string state = json["state"].is_string() ? json["state"].get<std::string>() : "";
        if (state == "verified" && json.contains("players") && json["players"].is_array()) {
            for (const Json& player : json["players"]) {
                const std::string rank = Field(player, "rank");
                Say("run " + Escape(runId) + " verified: " + Field(player, "name") + " " + Field(player, "score") +
                    (rank == "-" ? std::string(", not ranked (not the session's best)")
                                 : ", rank " + rank + " on " + Field(json, "board")));
            }
            return;
        }
        if (state == "rejected") {
            // Without a reason this is a null value, for which Field returns "" instead of
            // failing.
            const Json reason = json.contains("reason") ? json["reason"] : Json();
            Say("run " + Escape(runId) + " rejected: " + Field(reason, "message") + " (" + Field(reason, "code") + ")");
            return;
        }
    }
    Say("run " + Escape(runId) + " is still being verified: " + Escape(url));
}

bool CBoardClient::ShowBoard(const std::string& url, const std::string& board, int limit, std::string& table,
                             std::string& error) {
    GlobalInit();
    // Percent-encoding keeps a slash, space or question mark in the name inside its one part of
    // the path.
    char* escaped = curl_easy_escape(nullptr, board.c_str(), static_cast<int>(board.size()));
    const std::string name = escaped != nullptr ? escaped : "";
    curl_free(escaped);
    const Answer answer = Request(url + "/api/v1/boards/" + name + "?limit=" + std::to_string(limit), "GET", "", {});
    if (answer.status != 200) {
        error = Why(answer);
        return false;
    }
    if (!FormatBoard(answer.body, table)) {
        error = "the board's answer is not a board";
        return false;
    }
    return true;
}

// Builds the text table in two passes: cells first, then lines padded to the widest cell. On a
// false return table is untouched, because it is assigned only after each row has passed.
bool CBoardClient::FormatBoard(const std::string& text, std::string& table) {
    const Json json = Json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("rows") || !json["rows"].is_array()) return false;
    static const char* const kColumns[] = {"rank", "name", "score", "level", "when", "run"};
    // The headings are the first row, so they count towards the widths, and a size of 1 at the end
    // means no runs.
    std::vector<std::vector<std::string>> rows{{"RANK", "NAME", "SCORE", "LEVEL", "WHEN", "RUN"}};
    for (const Json& row : json["rows"]) {
        if (!row.is_object()) return false;
        std::vector<std::string> cells;
        for (const char* column : kColumns) cells.push_back(Field(row, column));
        rows.push_back(std::move(cells));
    }
    // Widths are in bytes. Field leaves only printable ASCII, so a byte is one column on the
    // screen.
    std::vector<size_t> widths(std::size(kColumns), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    table = Field(json, "board") + "\n";
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // Numbers to the right, texts to the left.
            const bool number = i == 0 || i == 2 || i == 3;
            // In a score column 5 wide, "900" gets two spaces before it.
            const std::string pad(widths[i] - row[i].size(), ' ');
            if (i > 0) line += "  ";
            if (number) line += pad;
            line += row[i];
            // The last column gets no padding, so lines do not end in blanks.
            if (!number && i + 1 < row.size()) line += pad;
        }
        table += line + "\n";
    }
    if (rows.size() == 1) table += "(no runs yet)\n";
    return true;
}

// Makes text from the board or the user fit for one line on a terminal: a newline becomes %0A and
// the two UTF-8 bytes of an accented e become %C3%A9. The percent sign is escaped too, so the
// result can be read back without doubt.
std::string CBoardClient::Escape(const std::string& text) {
    std::string out;
    // As unsigned char, a byte of 0x80 or more compares as a large value and prints as two hex
    // digits, which fits the four-byte buffer.
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '%') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace control
