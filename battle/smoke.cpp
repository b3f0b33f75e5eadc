/*
 * Plays a puff as two animations in turn, with m_phase choosing which one is advanced and drawn.
 * Update moves the phase on, first by elapsed time and then when the second animation has hidden
 * itself. Init must precede Load, which reuses the stored device.
 */
#include "battle/smoke.h"

namespace {

constexpr float kFrameTime = 50.0f;
// Over the 1500 ms of billowing this adds up to about 15 pixels.
constexpr float kBillowRise = -0.01f;  // pixels per millisecond, upwards
constexpr float kDissolveRise = -0.02f;

}  // namespace

CSmoke::CSmoke() = default;

CSmoke::~CSmoke() = default;

int32_t CSmoke::Init(HDDIDEVICE device) {
    CSprite::Init(device);
    m_firstPhase.Init(device);
    m_secondPhase.Init(device);
    return 1;
}

int32_t CSmoke::Load() {
    m_firstPhase.Init(m_device);
    m_secondPhase.Init(m_device);
    m_firstPhase.LoadFrames("Smoke", 1, 4);
    // The end number is exclusive, so this takes pictures 3 to 9; picture 3 also ends the first
    // phase.
    m_secondPhase.LoadFrames("Smoke", 3, 10);
    return 1;
}

void CSmoke::ShareFrames(CSmoke* smokeTemplate) {
    m_firstPhase.ShareFrames(&smokeTemplate->m_firstPhase);
    m_secondPhase.ShareFrames(&smokeTemplate->m_secondPhase);
}

void CSmoke::Start(float x, float y) {
    m_firstPhase.Restart();
    m_secondPhase.Restart();
    m_firstPhase.SetPosition(x, y);
    m_firstPhase.CentreHotSpot();
    m_secondPhase.CentreHotSpot();
    m_phase = kBillowing;
    m_firstPhase.SetFrameTime(kFrameTime);
    m_secondPhase.SetFrameTime(kFrameTime);
    m_elapsed = 0.0f;
    m_firstPhase.SetMode(ANIM_PING_PONG);
    m_secondPhase.SetMode(ANIM_PLAY_ONCE | ANIM_HIDE_AT_END);
}

int32_t CSmoke::Update(float elapsedMs) {
    m_elapsed += elapsedMs;
    switch (m_phase) {
        case kBillowing:
            m_firstPhase.Animate(elapsedMs);
            // The test is strict: in steps of 10 ms the puff still billows at 1500 and changes
            // phase at 1510.
            if (m_elapsed > m_firstPhaseDuration) {
                m_phase = kDissolving;
                // The second phase gets its place here, not in Start, because the first has risen
                // since then.
                m_secondPhase.SetPosition(m_firstPhase.GetX(), m_firstPhase.GetY());
            }
            m_firstPhase.Move(0.0f, elapsedMs * kBillowRise);
            return 1;
        case kDissolving:
            m_secondPhase.Animate(elapsedMs);
            m_secondPhase.Move(0.0f, elapsedMs * kDissolveRise);
            // This call still returns 1; the next one finds kFinished and returns 0, so the owner
            // retires the puff one update later.
            if (!m_secondPhase.IsVisible()) {
                m_phase = kFinished;
            }
            return 1;
        default: return 0;
    }
}

void CSmoke::Draw() {
    if (m_phase == kBillowing) {
        m_firstPhase.Draw();
    } else if (m_phase == kDissolving) {
        m_secondPhase.Draw();
    }
}

void CSmoke::Release() {
    m_firstPhase.Release();
    m_secondPhase.Release();
}
