// The enemy side of a level: timed waves of missiles from the top edge and, from level 3 on, a bomber
// plane that crosses the sky from right to left and releases missiles on its way. Keeps count of the
// level's missiles, scores those destroyed and tells the game when the attack is over.
#pragma once

#include <cstdint>
#include <string>

#include "common/challenge_seed.h"
#include "common/random_stream.h"
#include "sprite/anim_sprite.h"

// The x positions every enemy missile aims at (on the bottom edge): inside the two gun bases, then
// inside cities 0 to 4. Filled at start-up from the screen width.
constexpr int32_t kAttackTargetCount = 7;
extern int32_t g_attackTargetX[kAttackTargetCount];

class CAttack {
public:
    // Update results: the attack goes on; everything is down but blasts still burn; all over.
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kBlastsBurning = 1001;
    static constexpr int32_t kOver = 1002;

    CAttack();
    virtual ~CAttack();

    // Sets up and loads the plane ("PLANE0".."PLANE8"). Returns 1.
    int32_t Load(HDDIDEVICE device);
    void Release();

    // A challenge (a valid id, see challenge_seed.h): from the next SetLevel on, the waves, the
    // plane's appearances and its drops draw from three streams of their own, seeded at every
    // SetLevel from the id, the level and the stream. Empty: the classic game, every draw from the
    // game's one generator.
    void SetChallenge(const std::string& id) { m_challenge = id; }
    const std::string& GetChallenge() const { return m_challenge; }
    // Told of every missile a challenge's attack launches (never in the classic game): the level,
    // the stream it drew from, its start x and its target x. At most one; nullptr for none.
    using LaunchObserver = void (*)(int32_t level, csg::AttackStream stream, int32_t startX, int32_t targetX);
    static void SetLaunchObserver(LaunchObserver observer);

    void SetLevel(int32_t level);
    void Reset() { SetLevel(1); }
    void NextLevel() { SetLevel(m_level + 1); }
    void RestartLevel() { SetLevel(m_level); }
    int32_t GetLevel() const { return m_level; }

    // Advances the plane and the waves. Returns kRunning, kBlastsBurning or kOver.
    int32_t Update(float ms);
    // Draws the plane while it is in the sky.
    void Draw();

    // End callback of every missile of the attack; context is the CAttack.
    static void OnMissileEnd(void* context, int32_t hit);

    // Missiles that may be launched now, at most one wave's worth.
    int32_t Allowance() const;

    float GetSpeed() const { return m_speed; }
    int32_t GetTotal() const { return m_total; }
    int32_t GetPerWave() const { return m_perWave; }
    int32_t GetPlaneLoad() const { return m_planeLoad; }
    int32_t GetMostInFlight() const { return m_mostInFlight; }
    int32_t GetInFlight() const { return m_inFlight; }
    int32_t GetLaunched() const { return m_launched; }
    int32_t GetReleaseX() const { return m_releaseX; }
    float GetWaveTimer() const { return m_waveTimer; }
    float GetPlaneTimer() const { return m_planeTimer; }
    CAnimSprite& GetPlane() { return m_plane; }

protected:
    // Launches one missile of the attack from (x0, y0) to (targetX, bottom edge); 1 if launched.
    int32_t LaunchMissile(float x0, float y0, int32_t targetX, csg::AttackStream stream);
    void UpdatePlane(float ms);
    // The next draw for that stream: the challenge's own stream, or the game's one generator.
    int32_t NextRandom(csg::AttackStream stream);

    CAnimSprite m_plane;
    int32_t m_level = 1;
    float m_planeInterval = 5000.0f;
    float m_planeTimer = 0.0f;
    int32_t m_planeLoad = 0;
    int32_t m_releaseX = 0;
    float m_speed = 0.0f;
    float m_waveInterval = 3000.0f;
    float m_waveTimer = 0.0f;
    int32_t m_mostInFlight = 8;
    int32_t m_total = 0;
    int32_t m_perWave = 0;
    int32_t m_inFlight = 0;
    int32_t m_launched = 0;
    std::string m_challenge;
    CRandomStream m_streams[3];  // by csg::AttackStream
};
