// Owner of every small explosion: 32 short burst animations, played once where something was
// destroyed, sharing the template's 12 frames. The base animation is the template: never started or
// drawn. Release is the animated sprite's own, which frees the template's frames.
#pragma once

#include <cstdint>

#include "battle/item_pool.h"
#include "sprite/anim_sprite.h"

class CSmallExplosionManager : public CAnimSprite {
public:
    static constexpr int32_t kPoolSize = 32;
    static constexpr float kFrameTime = 90.0f;

    CSmallExplosionManager();
    ~CSmallExplosionManager() override;

    // All 32 onto the free stack, then the template's sprite set-up, whose result it returns.
    int32_t Init(HDDIDEVICE device);
    // Loads "SmallExplosion1".."SmallExplosion12" into the template and lets all 32 share them.
    int32_t Load();
    // Starts a small explosion centred on (x, y); nothing when all 32 are playing.
    void Add(float x, float y);
    // Advances each playing one once; those that hid at their end go back to the pool. Returns 1.
    int32_t Update(float elapsedMs);
    // Draws the playing ones, oldest first.
    void Draw();

    int32_t GetCount() const { return m_pool.GetActiveCount(); }
    // Pool animation by index (0..31), for callers that inspect the pool.
    CAnimSprite& GetExplosion(int32_t index) { return m_pool.GetItem(index); }
    const CAnimSprite& GetExplosion(int32_t index) const { return m_pool.GetItem(index); }
    // The index-th running item in start order (0 is the oldest), or nullptr.
    CAnimSprite* GetActive(int32_t index) { return m_pool.GetActive(index); }
    const CAnimSprite* GetActive(int32_t index) const { return m_pool.GetActive(index); }

private:
    CItemPool<CAnimSprite, kPoolSize> m_pool;
};
