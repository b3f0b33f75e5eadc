// The board client's checks that need no board: which addresses it takes, and what --board-show
// prints of whatever a server sends.
#include <gtest/gtest.h>

#include "control/board_client.h"

namespace {

using control::CBoardClient;

TEST(BoardClientTest, TakesHttpsAnywhereAndPlainHttpOnlyToLoopback) {
    const struct {
        const char* url;
        bool taken;
    } cases[] = {
        {"https://board.example.org", true}, {"https://board.example.org:8443/x", true},
        {"http://127.0.0.1:8470", true},     {"http://127.5.6.7", true},
        {"http://localhost:8470", true},     {"http://[::1]:8470", true},
        {"http://board.example.org", false}, {"http://10.0.0.1:8470", false},
        {"ftp://127.0.0.1/", false},         {"file:///etc/passwd", false},
        {"board.example.org", false},        {"", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(CBoardClient::CheckUrl(c.url, error), c.taken) << c.url;
        EXPECT_EQ(error.empty(), c.taken) << c.url << ": " << error;
    }
}

// The percent sign is escaped too (%25), so text that already holds "%0A" can't be mistaken for an
// escaped newline. Escaping goes byte by byte: the two UTF-8 bytes C3 A9 give two escapes.
TEST(BoardClientTest, EscapesEverythingButPrintableAscii) {
    EXPECT_EQ(CBoardClient::Escape("ACE 1"), "ACE 1");
    EXPECT_EQ(CBoardClient::Escape("\x1b[2J\n%"), "%1B[2J%0A%25");
    EXPECT_EQ(CBoardClient::Escape("\xc3\xa9"), "%C3%A9");
}

TEST(BoardClientTest, ShowsABoardAsATableWithItsFieldsEscaped) {
    const std::string answer =
        R"({"board":"r1-classic","limit":10,"offset":0,"rows":[)"
        R"({"rank":1,"name":"KMN","score":3640,"level":3,"when":"2026-12-19T00:12:28.954Z","run":"7ba3","player":1},)"
        R"({"rank":2,"name":"\u001b[31m","score":"lots","level":null,"when":"x\ny","run":"9","player":2}]})";
    std::string table;
    ASSERT_TRUE(CBoardClient::FormatBoard(answer, table));
    EXPECT_EQ(table,
              "r1-classic\n"
              "RANK  NAME     SCORE  LEVEL  WHEN                      RUN\n"
              "   1  KMN       3640      3  2026-12-19T00:12:28.954Z  7ba3\n"
              "   2  %1B[31m   lots      -  x%0Ay                     9\n");

    // The table from the call before must be replaced, not added to.
    ASSERT_TRUE(CBoardClient::FormatBoard(R"({"board":"r1-classic","rows":[]})", table));
    EXPECT_EQ(table, "r1-classic\nRANK  NAME  SCORE  LEVEL  WHEN  RUN\n(no runs yet)\n");

    for (const char* bad : {"", "[]", "{\"rows\":3}", "{\"rows\":[1]}", "not json"})
        EXPECT_FALSE(CBoardClient::FormatBoard(bad, table)) << bad;
}

}  // namespace
