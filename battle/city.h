// One of the five cities on the ground: intact or smashed. A blast that touches an intact city smashes
// it, and the city then sets off a blast and a small explosion of its own at its centre. The base
// sprite, placed by its top-left corner, shows one of the two pictures.
#pragma once

#include <cstdint>

#include "sprite/sprite.h"

class CCity : public CSprite {
public:
    static constexpr int32_t kIntact = 1;
    static constexpr int32_t kSmashed = 2;

    CCity();
    ~CCity() override;

    // Sets up the base and both pictures on the device.
    int32_t Init(HDDIDEVICE device);
    // Loads "City" and "SmashedCity"; the city is intact. Returns 1.
    int32_t Load();
    // Shows the pictures of another city (which loaded them); the city is intact.
    void ShareFrom(CCity& city);
    // Releases both pictures and the base (a sharing city frees nothing).
    void Release();
    // Intact again, shown at once.
    void Reset();
    // Smashed without a blast; the smashed picture shows from the next Draw.
    void Smash();
    int32_t IsIntact() const { return m_state != kSmashed ? 1 : 0; }
    // The blast test, while intact. Returns 1.
    int32_t Update(float ms);
    // Shows the intact or the smashed picture, as the city is now (its size is the picture's).
    void ShowPicture();
    // ShowPicture, then draws it.
    void Draw();

    int32_t GetState() const { return m_state; }

protected:
    CSprite m_intactPicture;
    CSprite m_smashedPicture;
    int32_t m_state = kIntact;
};
