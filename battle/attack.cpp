/*
 * Runs the enemy attack of a level. SetLevel derives speed and quotas from the level number;
 * Update then moves the plane and launches waves until the quota is used up. Waves and plane drops
 * share one budget through Allowance, and both add what was really launched to m_inFlight and
 * m_launched. Each missile reports its end to OnMissileEnd, which lowers m_inFlight and so makes
 * room for more.
 */
#include "battle/attack.h"

#include <algorithm>

#include "battle/managers.h"
#include "common/globals.h"
#include "common/random.h"

int32_t g_attackTargetX[kAttackTargetCount] = {
    16, g_screenWidth - 16, 116, 216, 316, 416, 516,
};

namespace {

constexpr float kTopSpeed = 0.15f;
constexpr int32_t kMissilePoints = 100;
constexpr int32_t kPlanePoints = 200;
// Where the plane waits, hidden, and where it appears (beyond the right edge).
constexpr float kPlaneHomeX = 640.0f;
constexpr float kPlaneHomeY = 100.0f;
constexpr int32_t kPlaneHeightRange = 200;

CAttack::LaunchObserver g_launchObserver = nullptr;

}  // namespace

CAttack::CAttack() = default;

CAttack::~CAttack() = default;

int32_t CAttack::Load(HDDIDEVICE device) {
    m_plane.CSprite::Init(device);
    m_plane.LoadFrames("PLANE", 0, 9);
    m_plane.SetFrameTime(100.0f);
    m_plane.SetMode(ANIM_PING_PONG);
    m_plane.CentreHotSpot();
    return 1;
}

void CAttack::Release() { m_plane.Release(); }

void CAttack::SetLaunchObserver(LaunchObserver observer) { g_launchObserver = observer; }

int32_t CAttack::NextRandom(csg::AttackStream stream) {
    if (m_challenge.empty()) return csg::rand();
    return m_streams[static_cast<int32_t>(stream)].Next();
}

void CAttack::SetLevel(int32_t level) {
    m_level = level;
    // Pixels per millisecond, for missiles and plane alike: level 1 gives about 0.026, and from
    // level 24 on the cap of 0.15 holds.
    m_speed = static_cast<float>(level) * 0.0055555557f + 0.02f;
    if (!(m_speed < kTopSpeed)) {
        m_speed = kTopSpeed;
    }
    // Level 1 has 12 missiles in waves of 2 and no plane load. The wave size stays at 6 from level
    // 8 on, the plane load at 4 from level 12 on.
    m_total = 3 * level + 9;
    m_perWave = std::min(level / 2 + 2, 6);
    m_planeLoad = std::min(level / 3, 4);
    m_mostInFlight = 8;
    m_waveInterval = 3000.0f;
    // Starting at 2000 of 3000 brings the first wave after about one second instead of three.
    m_waveTimer = 2000.0f;
    m_planeInterval = 5000.0f;
    m_planeTimer = 0.0f;
    m_inFlight = 0;
    m_launched = 0;
    m_plane.SetVisible(0);
    m_plane.SetPosition(kPlaneHomeX, kPlaneHomeY);
    if (!m_challenge.empty()) {
        for (const csg::AttackStream stream :
             {csg::AttackStream::Waves, csg::AttackStream::Plane, csg::AttackStream::Drops}) {
            m_streams[static_cast<int32_t>(stream)].Seed(csg::ChallengeSeed(m_challenge, level, stream));
        }
    }
}

// The smallest of the free places in flight, the rest of the quota and one wave. At level 8 with 5
// in flight and 10 launched, min(8 - 5, 33 - 10) = 3 is below the wave size of 6, so 3 may go.
int32_t CAttack::Allowance() const {
    int32_t allowance = 0;
    if (m_launched < m_total) {
        allowance = std::min(m_mostInFlight - m_inFlight, m_total - m_launched);
    }
    return std::min(allowance, m_perWave);
}

// Leaves the counters to the caller, so a refused launch uses up none of the quota.
int32_t CAttack::LaunchMissile(float x0, float y0, int32_t targetX, csg::AttackStream stream) {
    CMissile* missile =
        g_missileManager.Launch(x0, y0, static_cast<float>(targetX), static_cast<float>(g_screenHeight), 1, m_speed, 1);
    if (missile == nullptr) {
        return 0;
    }
    missile->SetEndCallback(&CAttack::OnMissileEnd, this);
    if (!m_challenge.empty() && g_launchObserver != nullptr) {
        g_launchObserver(m_level, stream, static_cast<int32_t>(x0), targetX);
    }
    return 1;
}

int32_t CAttack::Update(float ms) {
    UpdatePlane(ms);

    if (m_launched == m_total && m_inFlight == 0 && !m_plane.IsVisible()) {
        return g_explosionManager.GetCount() > 0 ? kBlastsBurning : kOver;
    }

    m_waveTimer += ms;
    if (m_waveTimer <= m_waveInterval) {
        return kRunning;
    }

    const int32_t n = Allowance();
    int32_t launched = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Target before start: the order of the two draws decides what a challenge's seed
        // produces.
        const int32_t targetX = g_attackTargetX[NextRandom(csg::AttackStream::Waves) % kAttackTargetCount];
        const int32_t startX = NextRandom(csg::AttackStream::Waves) % g_screenWidth;
        launched += LaunchMissile(static_cast<float>(startX), 0.0f, targetX, csg::AttackStream::Waves);
    }
    m_inFlight += launched;
    m_launched += launched;
    m_waveTimer = 0.0f;
    return kRunning;
}

void CAttack::UpdatePlane(float ms) {
    const float planeWidth = static_cast<float>(m_plane.GetWidth());

    if (!m_plane.IsVisible()) {
        // Only hidden time counts, so the wait begins anew once the plane is shot down or has
        // left.
        m_planeTimer += ms;
        if (m_planeTimer <= m_planeInterval) {
            return;
        }
        if (m_launched < m_total && m_planeLoad > 0) {
            const int32_t y = NextRandom(csg::AttackStream::Plane) % kPlaneHeightRange;
            m_plane.SetPosition(planeWidth + kPlaneHomeX, static_cast<float>(y));
            m_plane.SetVisible(1);
            m_releaseX = NextRandom(csg::AttackStream::Plane) % g_screenWidth;
        }
        m_planeTimer = 0.0f;
        return;
    }

    m_plane.Animate(ms);
    m_plane.Move(-ms * m_speed, 0.0f);
    const float px = m_plane.GetX();
    const float py = m_plane.GetY();

    const float radius = static_cast<float>(static_cast<int32_t>(m_plane.GetHeight()) / 2);
    if (g_explosionManager.HitTest(px, py, radius) == 1) {
        g_playerScore[g_currentPlayer] += kPlanePoints;
        g_smallExplosionManager.Add(px, py);
        m_plane.SetVisible(0);
        return;
    }
    if (px < -planeWidth) {
        m_plane.SetVisible(0);
        return;
    }
    // The drop is due once the plane has passed m_releaseX and is still right of x = 0. With no
    // allowance the point is kept and tried again on the next update.
    if (static_cast<float>(m_releaseX) > px && px > 0.0f) {
        const int32_t n = Allowance();
        if (n <= 0) {
            return;
        }
        const int32_t k = std::min(m_planeLoad, n);
        int32_t launched = 0;
        for (int32_t i = 0; i < k; ++i) {
            launched +=
                LaunchMissile(px, py, g_attackTargetX[NextRandom(csg::AttackStream::Drops) % kAttackTargetCount],
                              csg::AttackStream::Drops);
        }
        m_inFlight += launched;
        m_launched += launched;
        // A release point of zero or less can't lie right of a plane with positive x, so there is
        // one drop per crossing.
        m_releaseX = -static_cast<int32_t>(m_plane.GetWidth());
    }
}

void CAttack::Draw() { m_plane.CSprite::Draw(); }

void CAttack::OnMissileEnd(void* context, int32_t hit) {
    CAttack* attack = static_cast<CAttack*>(context);
    attack->m_inFlight -= 1;
    if (hit == 1) {
        g_playerScore[g_currentPlayer] += kMissilePoints;
    }
}
