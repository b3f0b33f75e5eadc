#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/challenge_seed.h"

namespace {

// The seed is the first four bytes of SHA-256("ID/LEVEL/STREAM"), as sha256sum gives them: the same
// on every build.
TEST(ChallengeSeed, IsTheHashOfIdLevelAndStream) {
    // printf 'daily-2027-01-02/3/waves' | sha256sum -> f5ad0d9b...; printf 'a/1/plane' -> 4fef4b00...
    EXPECT_EQ(csg::ChallengeSeed("daily-2027-01-02", 3, csg::AttackStream::Waves), 0xf5ad0d9bu);
    EXPECT_EQ(csg::ChallengeSeed("a", 1, csg::AttackStream::Plane), 0x4fef4b00u);
}

TEST(ChallengeSeed, DiffersByIdLevelAndStream) {
    std::set<uint32_t> seeds;
    int count = 0;
    for (const char* id : {"a", "b", "daily-1"}) {
        for (int level = 1; level <= 12; ++level) {
            for (const auto stream : {csg::AttackStream::Waves, csg::AttackStream::Plane, csg::AttackStream::Drops}) {
                seeds.insert(csg::ChallengeSeed(id, level, stream));
                ++count;
            }
        }
    }
    EXPECT_EQ(static_cast<int>(seeds.size()), count);
}

}  // namespace
