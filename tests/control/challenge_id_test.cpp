/*
 * Checks the rule for challenge IDs, by length and by character, with one table of accepted and
 * refused strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/challenge_id.h"

namespace {

TEST(ChallengeId, TakesOneTo64LettersDigitsDashesAndUnderscores) {
    struct Case {
        std::string id;
        bool valid;
    };
    // The explicit length 5 keeps the NUL inside the string; built from the bare literal it would
    // end at "nul" and be valid.
    const Case cases[] = {
        {"a", true},
        {"daily-2027-01-02", true},
        {"Week_7-B", true},
        {std::string(64, 'z'), true},
        {"", false},
        {std::string(65, 'z'), false},
        {"two words", false},
        {"dot.ted", false},
        {"slash/", false},
        {"caf\xc3\xa9", false},
        {std::string("nul\0x", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(control::IsChallengeId(c.id), c.valid);
    }
}

}  // namespace
