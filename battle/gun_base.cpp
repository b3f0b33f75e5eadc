/*
 * Handles a gun base's stock, shots and damage. Fire launches through the missile manager and
 * blocks further shots until the missile's end callback, OnShotEnd, clears m_shotInFlight. Update
 * applies the blast test and refreshes the stock text that Draw shows.
 */
#include "battle/gun_base.h"

#include "battle/ground_target.h"
#include "battle/managers.h"

CGunBase::CGunBase() = default;

CGunBase::~CGunBase() = default;

int32_t CGunBase::Init(HDDIDEVICE device, CBitmapFont* font) {
    CSprite::Init(device);
    m_gunPicture.Init(device);
    m_smashedPicture.Init(device);
    m_stockText.Init(device);
    m_stockText.SetFont(font);
    m_stockText.Create(kStockTextWidth, font != nullptr ? font->GetCellHeight() : 0);
    return 1;
}

int32_t CGunBase::Load(const char* pictureName) {
    m_gunPicture.Load(pictureName, LOAD_AUTO);
    m_smashedPicture.Load("SmashedGun", LOAD_AUTO);
    m_stock = kFullStock;
    m_state = kIntact;
    m_shotInFlight = 0;
    ShareSurface(&m_gunPicture);
    return 1;
}

void CGunBase::Release() {
    m_gunPicture.Release();
    m_smashedPicture.Release();
    m_stockText.Release();
    CSprite::Release();
}

void CGunBase::Reset() {
    m_stock = kFullStock;
    m_state = kIntact;
    m_shotInFlight = 0;
    ShareSurface(&m_gunPicture);
}

int32_t CGunBase::Update(float ms) {
    // Read before the blast test, so the call in which the gun base is smashed still returns 1.
    const int32_t wasIntact = IsIntact();
    if (wasIntact) {
        if (BurstIfBlastReaches(*this) == 1) {
            m_state = kSmashed;
            // The text set below then shows 0 in the same update.
            m_stock = 0;
        }
    }
    m_stockText.SetPosition(GetX(), GetY() + static_cast<float>(GetHeight()));
    m_stockText.SetNumber(m_stock);
    return wasIntact;
}

int32_t CGunBase::Fire(float x0, float y0, float x1, float y1, float speed) {
    if (m_stock < 1 || m_state != kIntact || m_shotInFlight != 0) {
        return 0;
    }
    CMissile* missile = g_missileManager.Launch(x0, y0, x1, y1, 0, speed, 1);
    // A refused launch costs no stock and leaves the gun base ready to fire.
    if (missile == nullptr) {
        return 0;
    }
    missile->SetEndCallback(&CGunBase::OnShotEnd, this);
    m_shotInFlight = 1;
    --m_stock;
    return 1;
}

void CGunBase::ShowPicture() { ShareSurface(IsIntact() ? &m_gunPicture : &m_smashedPicture); }

void CGunBase::Draw() {
    ShowPicture();
    CSprite::Draw();
    m_stockText.Draw();
}

// The hit flag makes no difference here: however the missile ended, the next shot is allowed.
void CGunBase::OnShotEnd(void* context, int32_t hit) { static_cast<CGunBase*>(context)->m_shotInFlight = 0; }
