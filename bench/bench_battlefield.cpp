// One frame of the battlefield at full load, in a steady scene: 200 missiles in flight that blasts
// cannot hit and that do not reach their targets, 1000 smoke puffs from their trails, 128 blasts near
// full size, 32 small explosions, 80 stars, five cities and two gun bases, all updated and drawn into
// the back buffer of the headless display in the game's order, 10 ms per frame.
//
// Every 20 frames the scene is put back outside the timed part: the missiles are launched again
// from the top edge, the blasts start again at 90 pixels and the small explosions from their first
// frame, so the load stays the same however long the run is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "battle/city.h"
#include "battle/gun_base.h"
#include "battle/managers.h"
#include "common/globals.h"
#include "sprite/bitmap_font.h"
#include "sprite/star_field.h"
#include "tests/support/headless_display.h"

namespace {

constexpr float kFrameMs = 10.0f;
constexpr int32_t kFramesPerScene = 20;
constexpr float kMissileSpeed = 0.1f;  // a puff every 200 ms per missile: more than the pool holds

class CBattlefieldScene {
public:
    CBattlefieldScene()
    {
        g_smokeManager.Init(g_device);
        g_explosionManager.Init(g_device);
        g_smallExplosionManager.Init(g_device);
        g_missileManager.Init(g_device);
        if (g_smokeManager.Load() != 1 || g_explosionManager.Load() != 1 || g_missileManager.Load() != 1 ||
            g_smallExplosionManager.Load() != 1) {
            std::fprintf(stderr, "battlefield pictures missing\n");
            std::exit(1);
        }
        g_font.Init(g_device);
        g_font.Load("Font");
        m_stars.Init(80, g_device);
        for (int32_t i = 0; i < 5; ++i) {
            m_cities[i].Init(g_device);
            if (i == 0) {
                m_cities[i].Load();
            } else {
                m_cities[i].ShareFrom(m_cities[0]);
            }
            m_cities[i].SetPosition(100.0f + 100.0f * i, 468.0f - static_cast<float>(m_cities[i].GetHeight()));
        }
        const char* pictures[2] = {"RightGunBase", "LeftGunBase"};
        for (int32_t i = 0; i < 2; ++i) {
            m_gunBases[i].Init(g_device, &g_font);
            m_gunBases[i].Load(pictures[i]);
        }
        m_gunBases[0].SetPosition(0.0f, 401.0f);
        m_gunBases[1].SetPosition(592.0f, 401.0f);

        for (int32_t i = 0; i < CExplosionManager::kPoolSize; ++i) {
            g_explosionManager.AddBlast(0.0f, 0.0f);
        }
        for (int32_t i = 0; i < CSmallExplosionManager::kPoolSize; ++i) {
            g_smallExplosionManager.Add(40.0f + 18.0f * i, 330.0f);
        }
        Refresh();
        // Let the trails fill the smoke pool.
        for (int32_t frame = 0; frame < 300; ++frame) {
            if (frame % kFramesPerScene == 0) {
                Refresh();
            }
            Frame();
        }
        Refresh();
    }

    ~CBattlefieldScene()
    {
        for (CGunBase& base : m_gunBases) {
            base.Release();
        }
        for (int32_t i = 4; i >= 0; --i) {
            m_cities[i].Release();
        }
        m_stars.Release();
        g_explosionManager.Release();
        g_smallExplosionManager.Release();
        g_smokeManager.Release();
        g_missileManager.Release();
        g_font.Release();
    }

    // Puts every missile, blast and small explosion back to its starting state.
    void Refresh()
    {
        g_missileManager.Clear();
        for (int32_t i = 0; i < CMissileManager::kPoolSize; ++i) {
            const float x = 3.0f * static_cast<float>(i);
            g_missileManager.Launch(x, 0.0f, 640.0f - x, 480.0f, 0, kMissileSpeed, 1);
        }
        for (int32_t i = 0; i < CExplosionManager::kPoolSize; ++i) {
            CExplosion& blast = g_explosionManager.GetBlast(i);
            blast.Start(60.0f + 65.0f * static_cast<float>(i % 8), 60.0f + 14.0f * static_cast<float>(i / 8));
            blast.Update(1000.0f);  // 90 pixels, still growing
        }
        for (int32_t i = 0; i < CSmallExplosionManager::kPoolSize; ++i) {
            g_smallExplosionManager.GetExplosion(i).Restart();
        }
    }

    // One frame as the game runs it during play.
    void Frame()
    {
        Update();
        Draw();
    }

    void Update()
    {
        g_explosionManager.Update(kFrameMs);
        g_smallExplosionManager.Update(kFrameMs);
        g_smokeManager.Update(kFrameMs);
        g_missileManager.Update(kFrameMs);
        m_stars.Update(kFrameMs);
        for (CCity& city : m_cities) {
            city.Update(kFrameMs);
        }
        for (CGunBase& base : m_gunBases) {
            base.Update(kFrameMs);
        }
    }

    void Draw()
    {
        DDISurface_ColourBlit(0, nullptr, g_backBuffer);
        m_stars.Draw();
        g_smokeManager.Draw();
        g_missileManager.Draw();
        for (CGunBase& base : m_gunBases) {
            base.Draw();
        }
        for (CCity& city : m_cities) {
            city.Draw();
        }
        g_explosionManager.Draw();
        g_smallExplosionManager.Draw();
    }

private:
    CStarField m_stars;
    CCity m_cities[5];
    CGunBase m_gunBases[2];
};

// The managers are program-wide objects that are set up once, so the scene lives for the whole run.
CBattlefieldScene* g_scene = nullptr;

// A full frame (update and draw), or with range 0 only the update, which shows what the blits cost.
void BM_BattlefieldFrame(benchmark::State& state)
{
    const bool draw = state.range(0) != 0;
    int32_t frame = 0;
    for (auto _ : state) {
        g_scene->Update();
        if (draw) {
            g_scene->Draw();
        }
        if (++frame % kFramesPerScene == 0) {
            state.PauseTiming();
            g_scene->Refresh();
            state.ResumeTiming();
        }
    }
    state.counters["missiles"] = g_missileManager.GetCount();
    state.counters["puffs"] = g_smokeManager.GetCount();
    state.counters["blasts"] = g_explosionManager.GetCount();
    state.counters["small"] = g_smallExplosionManager.GetCount();
}
BENCHMARK(BM_BattlefieldFrame)->ArgName("draw")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CHeadlessDisplay display;
    {
        CBattlefieldScene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
