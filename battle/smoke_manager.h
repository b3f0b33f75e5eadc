// Owner of every smoke puff: a pool of 1000 that share the template's frames, the stack of the idle
// ones and the list of the living ones in start order. The base puff is the template: never started
// or drawn. Release is the puff's own, which frees the template's frames.
#pragma once

#include <cstdint>

#include "battle/item_pool.h"
#include "battle/smoke.h"

class CSmokeManager : public CSmoke {
public:
    static constexpr int32_t kPoolSize = 1000;

    CSmokeManager();
    ~CSmokeManager() override;

    // Every puff set up and onto the free stack, then the template; returns the template's result.
    int32_t Init(HDDIDEVICE device);
    // Loads the template's frames and lets every puff share them.
    int32_t Load();
    // Starts a puff at (x, y); nothing when all 1000 live.
    void Add(float x, float y);
    // Advances each living puff once; finished ones go back to the pool. Returns 1.
    int32_t Update(float elapsedMs);
    // Draws the living puffs, oldest first.
    void Draw();
    // Ends every living puff at once.
    void Clear();

    int32_t GetCount() const { return m_pool.GetActiveCount(); }
    // Pool puff by index (0..999), for callers that inspect the pool.
    CSmoke& GetPuff(int32_t index) { return m_pool.GetItem(index); }
    const CSmoke& GetPuff(int32_t index) const { return m_pool.GetItem(index); }
    // The index-th running item in start order (0 is the oldest), or nullptr.
    CSmoke* GetActive(int32_t index) { return m_pool.GetActive(index); }
    const CSmoke* GetActive(int32_t index) const { return m_pool.GetActive(index); }

private:
    CItemPool<CSmoke, kPoolSize> m_pool;
};
