// The verification rules on reports in the verifier's contract: each refusal with its code, the
// time rule at its edges, and scores and names taken from the report alone.
#include "board/judge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>

namespace board {
namespace {

using nlohmann::json;

constexpr int64_t issued = 1800000000000;
// The JSON in report() repeats this number as elapsed_ms, so the two have to change together: the
// edges of the time rule are computed from this one.
constexpr double elapsed = 300000;  // the game's end, 5 minutes into the session

// The claim agrees with report() in seed, mode, rules, first frame, scores and trace, so a test
// can break one point and expect that refusal alone. By default it is submitted 302,000 ms after
// issue for a game of 300,000 ms, well within the time rule.
Claim claim_for(int64_t submitted_after_ms = static_cast<int64_t>(elapsed) + 2000) {
    Claim c;
    c.run_id.assign(1, 'r');
    c.session.seed = 1234567;
    c.session.mode = "classic";
    c.session.rules = 1;
    c.session.name = "SES";
    c.session.issued_ms = issued;
    c.submitted_ms = issued + submitted_after_ms;
    c.game_start = 1234;
    c.claimed_scores = {12345, 6780};
    c.claimed_trace = std::string(64, 'c');
    return c;
}

// The second player has no name in the report, which brings in the fallback to the session's name.
// Each call parses a new object that the caller may change.
json report() {
    return json::parse(R"({"report":1,
    "verifier":{"program":"1.0.0","rules":1},
    "demo":{"format":2,"program":"1.0.0","rules":1},
    "seed":1234567, "mode":"classic", "challenge":null, "start":1234,
    "frames":18417, "time_ms":299000.0, "gap_ms":1000.0,
    "games":[{"first_frame":1234,"last_frame":9000,"players":2,"abandoned":false,
              "elapsed_ms":300000.0,"scores":[12345,6780],"levels":[7,5],
              "names":["ABC",null]}],
    "in_game":false,
    "trace_sha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc"})");
}

// Stands for a verifier that ran and ended. With no JSON given, its output stays empty, as for
// runs that end without a report.
VerifierResult exited(int status, const json& out = json(), std::string err = "") {
    VerifierResult r;
    r.started = true;
    r.exit_status = status;
    r.out = out.is_null() ? "" : out.dump();
    r.err = std::move(err);
    r.wall_ms = 42;
    return r;
}

TEST(Judge, AReportThatHoldsIsVerifiedWithItsOwnScoresAndNames) {
    VerifierResult r = exited(0, report());
    r.demo_out = "citadelskyguard-demo 2\n";
    const auto v = judge(claim_for(), r, 1);
    // judge returns an optional: empty means no verdict, which is different from a refusal, so it
    // has to be checked before its fields are read.
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->verified);
    ASSERT_EQ(v->entries.size(), 2u);
    EXPECT_EQ(v->entries[0].name, "ABC");  // entered in the game
    EXPECT_EQ(v->entries[1].name, "SES");  // none entered: the session's
    EXPECT_EQ(v->entries[0].score, 12345);
    EXPECT_EQ(v->entries[1].level, 5);
    // The wall_ms set by exited().
    EXPECT_DOUBLE_EQ(v->verify_ms, 42);
    EXPECT_FALSE(v->clean_demo_gz.empty());
}

TEST(Judge, NamesFallBackToTheSessionsThenToQuestionMarks) {
    json out = report();
    out["games"][0]["names"] = {"<b>", nullptr};
    Claim c = claim_for();
    c.session.name.reset();
    const auto v = judge(c, exited(0, out), 1);
    ASSERT_TRUE(v && v->verified);
    EXPECT_EQ(v->entries[0].name, "???");  // not a name the entry could give
    EXPECT_EQ(v->entries[1].name, "???");
}

TEST(Judge, RefusalsByTheReport) {
    struct Case {
        const char* what;
        // Gets both sides, so a case can alter the report, the claim or both.
        std::function<void(json&, Claim&)> change;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"other scores than claimed", [](json& j, Claim&) { j["games"][0]["scores"][1] = 6781; }, "desync"},
        {"claims another score", [](json&, Claim& c) { c.claimed_scores = {12345}; }, "desync"},
        {"another trace", [](json& j, Claim&) { j["trace_sha256"] = std::string(64, 'd'); }, "desync"},
        {"another seed", [](json& j, Claim&) { j["seed"] = 7; }, "seed_mismatch"},
        {"a challenge in a classic session",
         [](json& j, Claim&) {
             j["mode"] = "challenge";
             j["challenge"] = "2026-12-18-x";
         },
         "mode_mismatch"},
        {"another challenge",
         [](json& j, Claim& c) {
             // Both sides say "challenge" here, so the refusal comes from the differing ids: an
             // equal mode alone is not enough.
             j["mode"] = "challenge";
             j["challenge"] = "a";
             c.session.mode = "challenge";
             c.session.challenge = "b";
         },
         "mode_mismatch"},
        {"classic in a challenge session",
         [](json&, Claim& c) {
             c.session.mode = "challenge";
             c.session.challenge = "b";
         },
         "mode_mismatch"},
        {"another rules version", [](json& j, Claim&) { j["demo"]["rules"] = 2; }, "rules_mismatch"},
        {"the demo names another game", [](json& j, Claim&) { j["start"] = 99; }, "game_mismatch"},
        {"the game never ends",
         [](json& j, Claim&) {
             // The frames ran out during play: no game is listed as ended and one is still open.
             j["games"] = json::array();
             j["in_game"] = true;
         },
         "game_not_finished"},
        {"only another game ends", [](json& j, Claim&) { j["games"][0]["first_frame"] = 77; }, "game_not_finished"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no change carries over into the next.
        json out = report();
        Claim claim = claim_for();
        c.change(out, claim);
        const auto v = judge(claim, exited(0, out), 1);
        ASSERT_TRUE(v) << c.what;
        EXPECT_FALSE(v->verified) << c.what;
        EXPECT_EQ(v->reason_code, c.code) << c.what;
        EXPECT_FALSE(v->reason.empty()) << c.what;
        // A refused run yields no entries, even though the report lists scores.
        EXPECT_TRUE(v->entries.empty()) << c.what;
    }
}

// Recorded time up to the game's end against the wall clock from issue to submission: at most
// wall + 5 s, at least 0.65 of (wall - 10 minutes).
TEST(Judge, TheTimeRuleAtItsEdges) {
    const int64_t e = static_cast<int64_t>(elapsed);
    // 300,000 / 0.65 is 461,538 after truncation, and with the 10 minutes 1,061,538 ms. There the
    // minimum is 0.65 x 461,538 = 299,999.7, just under the recorded time. Ten ms more raise it to
    // 300,006.2, which makes the run too slow.
    const int64_t slowest = static_cast<int64_t>(elapsed / 0.65) + 600000;  // 0.65 edge
    const struct {
        int64_t wall_ms;
        // The early edge is exact to the millisecond: a wall time of 295,000 plus 5,000 equals the
        // recorded 300,000 and passes, while 294,999 falls one short.
        const char* code;  // nullptr: verified
    } cases[] = {
        {e - 5000, nullptr},  // 5 s of clock difference allowed
        {e - 5001, "older_than_session"},
        {e - 60000, "older_than_session"},
        {e, nullptr},
        {e + 600000, nullptr},  // sent 10 minutes after the game
        {slowest, nullptr},
        {slowest + 10, "too_slow"},
        {2 * e + 600000 + 1000, "too_slow"},
    };
    for (const auto& c : cases) {
        const auto v = judge(claim_for(c.wall_ms), exited(0, report()), 1);
        ASSERT_TRUE(v) << c.wall_ms;
        if (c.code) {
            EXPECT_FALSE(v->verified) << c.wall_ms;
            EXPECT_EQ(v->reason_code, c.code) << c.wall_ms;
        } else {
            EXPECT_TRUE(v->verified) << c.wall_ms << " " << v->reason_code;
        }
    }
}

TEST(Judge, RefusalsByTheVerifiersExitStatus) {
    // These statuses are judgements on the demo, so they refuse the run for good, in contrast to
    // status 1 in the next test.
    const struct {
        int status;
        const char* code;
    } cases[] = {
        {2, "demo_damaged"}, {3, "too_many_frames"}, {4, "demo_format"}, {5, "rules_version"}, {6, "too_large"}};
    for (const auto& c : cases) {
        const auto v = judge(claim_for(), exited(c.status, json(), "citadelskyguard-verify: why\n"), 1);
        ASSERT_TRUE(v) << c.status;
        EXPECT_FALSE(v->verified);
        EXPECT_EQ(v->reason_code, c.code);
    }
    const auto damaged = judge(claim_for(), exited(2, json(), "citadelskyguard-verify: line 9\n"), 1);
    // The verifier's message is passed on in the reason without its program name and line end.
    EXPECT_NE(damaged->reason.find("(line 9)"), std::string::npos) << damaged->reason;

    VerifierResult killed = exited(-1);
    killed.signal = SIGXCPU;  // past its CPU seconds
    EXPECT_EQ(judge(claim_for(), killed, 1)->reason_code, "verifier_limit");
    killed.signal = SIGXFSZ;  // a file past its size
    EXPECT_EQ(judge(claim_for(), killed, 1)->reason_code, "verifier_limit");
    // The same SIGKILL gives no verdict in the next test. The timed_out flag is what makes it
    // count as a limit here.
    VerifierResult late = exited(-1);
    late.timed_out = true;
    late.signal = SIGKILL;
    EXPECT_EQ(judge(claim_for(), late, 1)->reason_code, "verifier_limit");
}

// The verifier itself failing is no verdict: the run is handed out again.
TEST(Judge, NoVerdictWhenTheVerifierFails) {
    // Left as constructed, without the started flag that exited() sets.
    VerifierResult absent;
    EXPECT_FALSE(judge(claim_for(), absent, 1));
    for (int signal : {SIGKILL, SIGSEGV, SIGABRT}) {  // killed from outside, or crashed
        VerifierResult crashed = exited(-1);
        crashed.signal = signal;
        EXPECT_FALSE(judge(claim_for(), crashed, 1)) << signal;
    }
    // Status 1 is the verifier's own failure, here a full disk, and says nothing about the demo.
    EXPECT_FALSE(judge(claim_for(), exited(1, json(), "citadelskyguard-verify: disk full\n"), 1));
    VerifierResult garbage = exited(0);
    // A clean exit is not enough. Output that is not JSON, or a report that lacks a required part
    // as below, counts as a failed verifier and not as a refusal.
    garbage.out = "not json";
    EXPECT_FALSE(judge(claim_for(), garbage, 1));
    json partial = report();
    partial.erase("games");
    EXPECT_FALSE(judge(claim_for(), exited(0, partial), 1));
}

}  // namespace
}  // namespace board
