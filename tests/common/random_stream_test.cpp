#include <gtest/gtest.h>

#include "common/random.h"
#include "common/random_stream.h"

namespace {

// The formula's first draws from seed 1 and seed 12345, worked out apart from the code; the
// game's one generator is such a stream.
TEST(RandomStream, DrawsTheFormulasSequence) {
    struct Case {
        uint32_t seed;
        int first[4];
    };
    const Case cases[] = {{1, {41, 18467, 6334, 26500}}, {12345, {7584, 19164, 25795, 22125}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        CRandomStream stream(c.seed);
        csg::srand(c.seed);
        for (const int expected : c.first) {
            EXPECT_EQ(stream.Next(), expected);
            EXPECT_EQ(csg::rand(), expected);
        }
    }
}

TEST(RandomStream, StreamsAreIndependentOfEachOtherAndOfTheGamesGenerator) {
    CRandomStream a(7);
    CRandomStream b(7);
    csg::srand(7);
    for (int i = 0; i < 5; ++i) csg::rand();
    a.Next();
    EXPECT_EQ(b.Next(), CRandomStream(7).Next());
    b.Seed(7);
    CRandomStream c(7);
    c.Next();
    EXPECT_EQ(a.Next(), c.Next());
}

}  // namespace
