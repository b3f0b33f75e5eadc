// A challenge's attack: its waves, the plane's appearances and its drops drawn from three streams of
// their own, seeded per level, whatever the frame times, the game's generator and the play did.
#include <string>
#include <vector>

#include "battle/attack.h"
#include "battle/managers.h"
#include "common/challenge_seed.h"
#include "common/random.h"
#include "common/random_stream.h"
#include "tests/battle/battlefield_test.h"

namespace {

struct Launch {
    int32_t level;
    csg::AttackStream stream;
    int32_t startX;
    int32_t targetX;

    bool operator==(const Launch&) const = default;
};

std::vector<Launch> g_launches;

void RecordLaunch(int32_t level, csg::AttackStream stream, int32_t startX, int32_t targetX) {
    g_launches.push_back({level, stream, startX, targetX});
}

std::vector<Launch> Only(const std::vector<Launch>& launches, csg::AttackStream stream) {
    std::vector<Launch> some;
    for (const Launch& launch : launches) {
        if (launch.stream == stream) some.push_back(launch);
    }
    return some;
}

// How a run of a level is played.
struct Play {
    float ms = 10.0f;
    int32_t otherDraws = 0;  // draws of the game's generator each frame (stars, the front end)
    bool shootPlane = false;
    uint32_t seed = 1;  // of the game's generator
};

class ChallengeAttackTest : public BattlefieldTest {
protected:
    void SetUp() override {
        BattlefieldTest::SetUp();
        ASSERT_EQ(m_attack.Load(g_device), 1);
        g_launches.clear();
        CAttack::SetLaunchObserver(&RecordLaunch);
    }

    void TearDown() override {
        CAttack::SetLaunchObserver(nullptr);
        m_attack.Release();
        BattlefieldTest::TearDown();
    }

    // Plays one level to its end (every missile to the ground) and returns its launches.
    std::vector<Launch> PlayLevel(const std::string& challenge, int32_t level, const Play& play) {
        ResetBattlefield();
        csg::srand(play.seed);
        g_launches.clear();
        m_attack.SetChallenge(challenge);
        m_attack.SetLevel(level);
        for (int32_t frame = 0; frame < 100000; ++frame) {
            for (int32_t i = 0; i < play.otherDraws; ++i) csg::rand();
            g_explosionManager.Update(play.ms);
            g_smallExplosionManager.Update(play.ms);
            g_smokeManager.Update(play.ms);
            g_missileManager.Update(play.ms);
            if (play.shootPlane && m_attack.GetPlane().IsVisible() && m_attack.GetPlane().GetX() < 600.0f) {
                g_explosionManager.AddBlast(m_attack.GetPlane().GetX() - 30.0f, m_attack.GetPlane().GetY());
            }
            if (m_attack.Update(play.ms) == CAttack::kOver) break;
        }
        EXPECT_EQ(m_attack.GetLaunched(), m_attack.GetTotal());
        return g_launches;
    }

    CAttack m_attack;
};

// The k-th draw pair of a level's wave stream is its k-th wave missile, and the plane's drops come
// from their own stream: what the README says the seeds are.
TEST_F(ChallengeAttackTest, LaunchesDrawFromTheLevelsOwnStreams) {
    const std::vector<Launch> launches = PlayLevel("daily-1", 6, {});
    const std::vector<Launch> waves = Only(launches, csg::AttackStream::Waves);
    const std::vector<Launch> drops = Only(launches, csg::AttackStream::Drops);
    ASSERT_GT(drops.size(), 0u);
    ASSERT_EQ(waves.size() + drops.size(), launches.size());

    CRandomStream waveStream(csg::ChallengeSeed("daily-1", 6, csg::AttackStream::Waves));
    for (const Launch& launch : waves) {
        EXPECT_EQ(launch.level, 6);
        EXPECT_EQ(launch.targetX, g_attackTargetX[waveStream.Next() % kAttackTargetCount]);
        EXPECT_EQ(launch.startX, waveStream.Next() % 640);
    }
    CRandomStream dropStream(csg::ChallengeSeed("daily-1", 6, csg::AttackStream::Drops));
    for (const Launch& launch : drops) {
        EXPECT_EQ(launch.targetX, g_attackTargetX[dropStream.Next() % kAttackTargetCount]);
    }
}

TEST_F(ChallengeAttackTest, PlaneAppearsWhereItsOwnStreamSays) {
    m_attack.SetChallenge("daily-1");
    m_attack.SetLevel(3);
    for (int32_t i = 0; i < 1000 && !m_attack.GetPlane().IsVisible(); ++i) m_attack.Update(10.0f);
    ASSERT_TRUE(m_attack.GetPlane().IsVisible());
    CRandomStream planeStream(csg::ChallengeSeed("daily-1", 3, csg::AttackStream::Plane));
    EXPECT_FLOAT_EQ(m_attack.GetPlane().GetY(), static_cast<float>(planeStream.Next() % 200));
    EXPECT_EQ(m_attack.GetReleaseX(), planeStream.Next() % 640);
}

// Other frame times, other draws of the game's generator in between, and the plane shot down as
// soon as it shows (so it drops nothing and comes again): the same wave missiles in the same order.
TEST_F(ChallengeAttackTest, WavesStayTheSameWhateverTheFrameTimesTheGeneratorAndThePlane) {
    for (const int32_t level : {3, 6, 12}) {
        SCOPED_TRACE(level);
        const std::vector<Launch> calm =
            Only(PlayLevel("week_7", level, {10.0f, 0, false, 1}), csg::AttackStream::Waves);
        const std::vector<Launch> busy =
            Only(PlayLevel("week_7", level, {7.0f, 3, true, 99}), csg::AttackStream::Waves);
        const size_t common = std::min(calm.size(), busy.size());
        ASSERT_GE(common, 9u);
        EXPECT_EQ(std::vector<Launch>(calm.begin(), calm.begin() + common),
                  std::vector<Launch>(busy.begin(), busy.begin() + common));
        EXPECT_NE(PlayLevel("week_8", level, {}), PlayLevel("week_7", level, {}));
    }
}

TEST_F(ChallengeAttackTest, RestartingALevelMeetsItsWavesAgain) {
    const std::vector<Launch> first = PlayLevel("daily-1", 4, {});
    EXPECT_EQ(PlayLevel("daily-1", 4, {13.0f, 5, true}).front(), first.front());
    m_attack.SetChallenge("daily-1");
    m_attack.SetLevel(4);
    m_attack.NextLevel();
    m_attack.RestartLevel();
    g_launches.clear();
    for (int32_t i = 0; i < 1000 && g_launches.empty(); ++i) m_attack.Update(10.0f);
    ASSERT_FALSE(g_launches.empty());
    EXPECT_EQ(g_launches.front(), PlayLevel("daily-1", 5, {}).front());
}

// The challenge leaves the game's generator to everything else; the classic game draws everything
// from it and tells no observer.
TEST_F(ChallengeAttackTest, OnlyTheChallengeLeavesTheGamesGeneratorAlone) {
    PlayLevel("daily-1", 6, {10.0f, 0, false, 5});
    EXPECT_EQ(csg::rand(), CRandomStream(5).Next());

    EXPECT_TRUE(PlayLevel("", 6, {10.0f, 0, false, 5}).empty());
    EXPECT_NE(csg::rand(), CRandomStream(5).Next());
}

}  // namespace
