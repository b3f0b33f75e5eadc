/*
 * Builds the verifier's JSON report and its text and time helpers from known values and compares
 * the results with literal strings. The two helpers are checked first, since the report's strings
 * and times take the same form. The last test then fills a whole VerifyReport and compares all of
 * Json() at once, so a renamed, moved or missing key fails it, and so does a changed number
 * format.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/verify_report.h"

namespace {

TEST(VerifyReport, TextIsEscapedToPrintableAscii) {
    struct Case {
        std::string text;
        const char* json;
    };
    const Case cases[] = {
        {"1.0.0", "\"1.0.0\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\n", "\"tab\\u0009here\\u000a\""},
        {"caf\xc3\xa9", "\"caf\\u00c3\\u00a9\""},
        {std::string("\x00\x7f\xff", 3), "\"\\u0000\\u007f\\u00ff\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonText(c.text), c.json);
}

// The argument counts nanoseconds and the six decimals keep all of them, trailing zeros included:
// 16683112 gives 16.683112.
TEST(VerifyReport, MillisecondsAreExact) {
    EXPECT_EQ(Milliseconds(0), "0.000000");
    EXPECT_EQ(Milliseconds(1), "0.000001");
    EXPECT_EQ(Milliseconds(16683112), "16.683112");
    EXPECT_EQ(Milliseconds(306123456000), "306123.456000");
}

TEST(VerifyReport, WritesEveryFieldInOrder) {
    VerifyReport report;
    // No mode is set here: the filled challenge is what turns "classic" into "challenge".
    report.program = "1.0.0";
    report.demoFormat = 2;
    report.demoProgram = "0.9\xff";
    report.seed = 1234567;
    report.challenge = "daily-1";
    report.start = 1234;
    report.frames = 18417;
    report.frameNs = 306123456789;
    report.gapNs = 1500000;
    CGameLog::Game game;
    game.firstFrame = 1234;
    game.lastFrame = 9000;
    game.players = 2;
    game.scores[0] = 12345;
    game.scores[1] = 6780;
    game.levels[0] = 7;
    game.levels[1] = 5;
    // Player 2 stays unnamed, which must come out as null rather than as an empty string.
    game.named[0] = true;
    game.names[0] = "ABC";
    report.games.push_back(game);
    report.gameElapsedNs.push_back(150000000000);
    report.traceSha256 = std::string(64, 'a');
    EXPECT_EQ(report.Json(),
              "{\"report\":1,\"verifier\":{\"program\":\"1.0.0\",\"rules\":1},"
              "\"demo\":{\"format\":2,\"program\":\"0.9\\u00ff\",\"rules\":1},\"seed\":1234567,"
              "\"mode\":\"challenge\",\"challenge\":\"daily-1\",\"start\":1234,\"frames\":18417,"
              "\"time_ms\":306123.456789,\"gap_ms\":1.500000,\"games\":[{\"first_frame\":1234,"
              "\"last_frame\":9000,\"players\":2,\"abandoned\":false,\"elapsed_ms\":150000.000000,"
              "\"scores\":[12345,6780],\"levels\":[7,5],\"names\":[\"ABC\",null]}],\"in_game\":false,"
              "\"trace_sha256\":\"" +
                  std::string(64, 'a') + "\"}");

    // With just the two program strings set, the unset challenge, start and trace must be written
    // as null, not left out, and the demo format is 1.
    VerifyReport parsed;
    parsed.program = "1.0.0";
    parsed.demoProgram = "1.0.0";
    EXPECT_EQ(parsed.Json(),
              "{\"report\":1,\"verifier\":{\"program\":\"1.0.0\",\"rules\":1},"
              "\"demo\":{\"format\":1,\"program\":\"1.0.0\",\"rules\":1},\"seed\":0,\"mode\":\"classic\","
              "\"challenge\":null,\"start\":null,\"frames\":0,\"time_ms\":0.000000,\"gap_ms\":0.000000,"
              "\"games\":[],\"in_game\":false,\"trace_sha256\":null}");
}

}  // namespace
