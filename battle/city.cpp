/*
 * Keeps a city's state and picks its picture from it: Load or ShareFrom supplies both pictures,
 * Update smashes the city when a blast reaches it, and Draw shows the result.
 */
#include "battle/city.h"

#include "battle/ground_target.h"

CCity::CCity() = default;

CCity::~CCity() = default;

int32_t CCity::Init(HDDIDEVICE device) {
    CSprite::Init(device);
    m_intactPicture.Init(device);
    m_smashedPicture.Init(device);
    return 1;
}

int32_t CCity::Load() {
    m_intactPicture.Load("City", LOAD_AUTO);
    m_smashedPicture.Load("SmashedCity", LOAD_AUTO);
    m_state = kIntact;
    ShareSurface(&m_intactPicture);
    return 1;
}

void CCity::ShareFrom(CCity& city) {
    m_intactPicture.ShareSurface(&city.m_intactPicture);
    m_smashedPicture.ShareSurface(&city.m_smashedPicture);
    m_state = kIntact;
    ShareSurface(&m_intactPicture);
}

void CCity::Release() {
    m_intactPicture.Release();
    m_smashedPicture.Release();
    CSprite::Release();
}

void CCity::Reset() {
    m_state = kIntact;
    // Update measures the city by the picture shown, so the intact one has to be back before the
    // next blast test.
    ShareSurface(&m_intactPicture);
}

void CCity::Smash() { m_state = kSmashed; }

int32_t CCity::Update(float ms) {
    // Without this a smashed city would be set off again by its own blast.
    if (!IsIntact()) {
        return 1;
    }
    if (BurstIfBlastReaches(*this) == 1) {
        m_state = kSmashed;
    }
    return 1;
}

void CCity::ShowPicture() { ShareSurface(IsIntact() ? &m_intactPicture : &m_smashedPicture); }

void CCity::Draw() {
    ShowPicture();
    CSprite::Draw();
}
