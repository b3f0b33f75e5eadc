// One of the two gun bases: it fires counter-missiles at the aimed point, one at a time, from a stock
// of 25, and shows the stock under itself. A blast that touches it smashes it: the stock is lost and
// it sets off a blast and a small explosion at its centre. Placed by its top-left corner.
#pragma once

#include <cstdint>

#include "sprite/bitmap_font.h"
#include "sprite/sprite.h"
#include "sprite/text_sprite.h"

class CGunBase : public CSprite {
public:
    static constexpr int32_t kIntact = 1;
    static constexpr int32_t kSmashed = 2;
    static constexpr int32_t kFullStock = 25;
    static constexpr int32_t kStockTextWidth = 128;

    CGunBase();
    ~CGunBase() override;

    // Sets up the base, both pictures and the stock text (with the font and its own surface).
    int32_t Init(HDDIDEVICE device, CBitmapFont* font);
    // Loads the named gun picture and "SmashedGun"; full stock, intact, nothing in flight. Returns 1.
    int32_t Load(const char* pictureName);
    void Release();
    // Full stock, intact, nothing in flight; the gun picture is shown at once.
    void Reset();
    // The blast test, then the stock text. 1 if the gun base was intact when the call began.
    int32_t Update(float ms);
    // Launches a counter-missile (not hittable, bursting) when intact, stocked and not already
    // firing. Returns 1 when a missile was launched, else 0.
    int32_t Fire(float x0, float y0, float x1, float y1, float speed);
    int32_t GetAmmo() const { return m_stock; }
    // Shows the gun or the smashed picture, as the gun base is now (its size is the picture's).
    void ShowPicture();
    // ShowPicture, then draws it and its stock.
    void Draw();

    // End callback of the counter-missiles: the gun base may fire again.
    static void OnShotEnd(void* context, int32_t hit);

    int32_t GetState() const { return m_state; }
    int32_t IsIntact() const { return m_state != kSmashed ? 1 : 0; }
    int32_t IsShotInFlight() const { return m_shotInFlight; }
    CTextSprite& GetStockText() { return m_stockText; }

protected:
    CSprite m_gunPicture;
    CSprite m_smashedPicture;
    int32_t m_state = kIntact;
    CTextSprite m_stockText;
    int32_t m_stock = 0;
    int32_t m_shotInFlight = 0;
};
