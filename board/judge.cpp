/*
 * Decides what a finished verifier run means for a submitted game. judge() first sorts runs by how
 * the process ended; only exit status 0 leads on to judge_report(), which compares the JSON report
 * with the claim and its session. A rejection blames the demo and carries a code and a reason,
 * while an empty result blames the verifier and leaves the submission undecided. Checks run in a
 * fixed order and the first that fails gives the reason.
 */
#include "board/judge.h"

#include "board/codec.h"

#include <nlohmann/json.hpp>

#include <csignal>

namespace board {

namespace {

Verdict reject(std::string code, std::string reason) {
    Verdict v;
    v.reason_code = std::move(code);
    v.reason = std::move(reason);
    return v;
}

// The line the verifier gave on stderr, without its program name.
std::string why(const VerifierResult& r) {
    // Without a newline find() gives npos and substr() takes the entire text, so a single
    // unfinished line works too.
    std::string line = r.err.substr(0, r.err.find('\n'));
    const std::string prefix = "citadelskyguard-verify: ";
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    if (line.size() > 200) line.resize(200);
    // Brings its own leading space and brackets, so callers can put it between a sentence and its
    // full stop; with no text it vanishes.
    return line.empty() ? std::string() : " (" + line + ")";
}

// A name as shown: three letters, digits or spaces; anything else is not shown.
std::optional<std::string> shown_name(const nlohmann::json& name) {
    if (!name.is_string()) return std::nullopt;
    const std::string text = name.get<std::string>();
    // Sizes are bytes: "AB" passes, "ABCD" and an empty name do not.
    if (text.empty() || text.size() > 3) return std::nullopt;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return std::nullopt;
    return text;
}

// Gives no value when the report itself is unusable. Missing keys and wrong types throw from at()
// and get(), and judge() turns those exceptions into the same empty result.
std::optional<Verdict> judge_report(const Claim& claim, const VerifierResult& result, int rules) {
    // With exceptions off, text that is not JSON parses to a discarded value, which is no object
    // and so fails the next test.
    const auto report = nlohmann::json::parse(result.out, nullptr, false);
    if (!report.is_object() || report.value("report", 0) != 1) return std::nullopt;
    const Session& s = claim.session;
    const auto& demo = report.at("demo");
    const int demo_rules = demo.at("rules").get<int>();
    // The demo must match its session's rules, and the verifier that ran must play the rules
    // version the caller passed in.
    if (demo_rules != s.rules || report.at("verifier").at("rules").get<int>() != rules)
        return reject("rules_mismatch", "The demo plays rules version " + std::to_string(demo_rules) +
                                            "; its session was issued for rules version " + std::to_string(s.rules) +
                                            ".");
    if (report.at("seed").get<int64_t>() != s.seed)
        return reject("seed_mismatch", "The demo was played with another seed than its session's.");
    const std::string mode = report.at("mode").get<std::string>();
    const auto& challenge = report.at("challenge");
    // A null challenge becomes an empty optional, which equals a session that has none. A session
    // with a challenge then needs the same id in the demo.
    const std::optional<std::string> demo_challenge =
        challenge.is_string() ? std::optional<std::string>(challenge.get<std::string>()) : std::nullopt;
    if (mode != s.mode || demo_challenge != s.challenge)
        return reject("mode_mismatch", "The demo was played in another mode or challenge than its session's.");
    const auto& start = report.at("start");
    // A start that is not an integer, such as null, skips this check; the search through the games
    // below still has to find the claimed one.
    if (start.is_number_integer() && start.get<int64_t>() != claim.game_start)
        return reject("game_mismatch", "The demo names another game than the one submitted.");
    // Points into `report`, which lives until the function returns.
    const nlohmann::json* game = nullptr;
    for (const auto& g : report.at("games"))
        if (g.at("first_frame").get<int64_t>() == claim.game_start) game = &g;
    if (!game)
        return reject("game_not_finished",
                      "The demo does not play to the end of the game it names "
                      "(the game from frame " +
                          std::to_string(claim.game_start) + ").");

    const double recorded = game->at("elapsed_ms").get<double>();
    // Wall time runs from the session's issue to the submission, in milliseconds like the recorded
    // time. The two checks that follow bound the recorded time from above and from below.
    const double wall = static_cast<double>(claim.submitted_ms - s.issued_ms);
    if (recorded > wall + time_margin_ms)
        return reject("older_than_session",
                      "The demo's time up to the game's end is longer than the time from the "
                      "session's issue to the submission: the game was played before its session.");
    // With the 0.65 and 10 minutes of the message, a submission 30 minutes after issue needs at
    // least 0.65 x 20 = 13 recorded minutes. Within the first 10 minutes the bound is zero or
    // less, so quick submissions pass.
    if (recorded < least_pace * (wall - sending_allowance_ms))
        return reject("too_slow",
                      "The demo's time up to the game's end is less than 0.65 of the time "
                      "from the session's issue to the submission, less 10 minutes for "
                      "sending: a game played in slow motion, or sent long after it was "
                      "played.");

    const auto& scores = game->at("scores");
    const auto& levels = game->at("levels");
    const auto& names = game->at("names");
    const int players = game->at("players").get<int>();
    // The loop at the end indexes these arrays by player, so their sizes must be proven first. A
    // mismatch is the report's fault, hence no verdict rather than a rejection.
    if (players < 1 || players > 2 || scores.size() != static_cast<size_t>(players) ||
        levels.size() != static_cast<size_t>(players) || names.size() != static_cast<size_t>(players))
        return std::nullopt;
    std::vector<int64_t> verified_scores;
    for (const auto& v : scores) verified_scores.push_back(v.get<int64_t>());
    const auto& trace = report.at("trace_sha256");
    // Vectors compare by length and order, so a claim with too few scores, or with two players'
    // scores swapped, is a desync as well.
    if (verified_scores != claim.claimed_scores || !trace.is_string() ||
        trace.get<std::string>() != claim.claimed_trace)
        return reject("desync",
                      "The replay does not give the scores or the trace the client "
                      "reported: the demo is not the game that was played.");

    Verdict v;
    v.verified = true;
    for (int p = 0; p < players; ++p) {
        Entry e;
        e.player = p;
        e.name = shown_name(names[p]).value_or(s.name.value_or("???"));
        e.score = verified_scores[p];
        e.level = levels[p].get<int>();
        v.entries.push_back(e);
    }
    return v;
}

}  // namespace

// An empty result means the run says nothing about the demo. Limits are tested before other
// signals, because SIGXCPU and SIGXFSZ are signals too and would otherwise count as a verifier
// failure.
std::optional<Verdict> judge(const Claim& claim, const VerifierResult& result, int rules) {
    std::optional<Verdict> verdict;
    // Past its CPU seconds, its file size or its wall time: the demo's doing. Any other signal (a
    // crash, a kill from outside) is the verifier's failure, and the run is tried again.
    if (result.timed_out || result.signal == SIGXCPU || result.signal == SIGXFSZ) {
        verdict = reject("verifier_limit",
                         "Verifying the demo went past the verifier's limits "
                         "(CPU time, file size or wall time).");
    } else if (!result.started || result.signal != 0) {
        return std::nullopt;
    } else if (!result.started) {
        return std::nullopt;
    } else {
        switch (result.exit_status) {
            // Only this status promises a report. Statuses 2 to 6 are refusals of the demo and
            // reject it without reading stdout; any other status gives no verdict.
            case 0: try { verdict = judge_report(claim, result, rules);
                } catch (const nlohmann::json::exception&) {
                    verdict = std::nullopt;
                }
                if (!verdict) return std::nullopt;
                break;
            case 2: verdict = reject("demo_damaged", "The demo does not parse" + why(result) + "."); break;
            case 3: verdict = reject("too_many_frames", "The demo has more frames than this board verifies."); break;
            case 4:
                verdict = reject("demo_format",
                                 "The demo is of a demo format version this board does not read" + why(result) + ".");
                break;
            case 5:
                verdict = reject("rules_version",
                                 "The demo is of a rules version this board does not verify" + why(result) + ".");
                break;
            case 6: verdict = reject("too_large", "The demo is larger than 32 MiB unpacked."); break;
            default: return std::nullopt;
        }
    }
    // Every path that left the verdict empty has returned by now, so it can be dereferenced. Time
    // and demo output are attached to rejections as well as to verified games.
    verdict->verify_ms = result.wall_ms;
    if (!result.demo_out.empty()) verdict->clean_demo_gz = gzip(result.demo_out);
    return verdict;
}

}  // namespace board
