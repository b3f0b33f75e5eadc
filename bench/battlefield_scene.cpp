/*
 * Builds a battlefield with its pools full and keeps it at that load. The constructor loads the
 * pictures, activates the blasts and small explosions, and runs frames until smoke has built up.
 * After that the caller alternates Update and Draw, and calls Refresh every kFramesPerScene
 * frames, before missiles or explosions can run out.
 */
#include "bench/battlefield_scene.h"

#include <cstdio>
#include <cstdlib>

#include "battle/managers.h"
#include "common/globals.h"
#include "sprite/bitmap_font.h"

namespace {

// A puff lives about 1850 ms (1500 billowing, then 7 frames of 50), so each missile keeps about 9
// alive, and 200 missiles about 1800 against a pool of 1000.
constexpr float kMissileSpeed = 0.1f;  // a puff every 200 ms per missile: more than the pool holds

}  // namespace

CBattlefieldScene::CBattlefieldScene() {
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
            // City 0 is loaded in the first pass, so its pictures are there to share.
            m_cities[i].ShareFrom(m_cities[0]);
        }
        // Puts the bottom edge at y = 468 whatever the picture's height: a height of 40 gives y =
        // 428. The height is read after the pictures are in place.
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
        // The position is a placeholder: this makes every pool blast active, and Refresh then
        // places each one by its index.
        g_explosionManager.AddBlast(0.0f, 0.0f);
    }
    for (int32_t i = 0; i < CSmallExplosionManager::kPoolSize; ++i) {
        g_smallExplosionManager.Add(40.0f + 18.0f * i, 330.0f);
    }
    Refresh();
    // Let the trails fill the smoke pool.
    for (int32_t frame = 0; frame < 300; ++frame) {
        // The 300 frames cover 3000 ms, longer than a puff lives. The last reset in the loop is at
        // frame 280, and the Refresh after the loop falls where the next is due.
        if (frame % kFramesPerScene == 0) {
            Refresh();
        }
        Update();
        Draw();
    }
    Refresh();
}

CBattlefieldScene::~CBattlefieldScene() {
    for (CGunBase& base : m_gunBases) {
        base.Release();
    }
    // Backwards, so that city 0, whose pictures the others share, is released last.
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

void CBattlefieldScene::Refresh() {
    // Launch returns nullptr while the pool is used up, so the old missiles must go back first.
    g_missileManager.Clear();
    for (int32_t i = 0; i < CMissileManager::kPoolSize; ++i) {
        const float x = 3.0f * static_cast<float>(i);
        // The paths cross: missile 0 flies from x = 0 to 640, missile 199 from x = 597 to 43.
        g_missileManager.Launch(x, 0.0f, 640.0f - x, 480.0f, 0, kMissileSpeed, 1);
    }
    for (int32_t i = 0; i < CExplosionManager::kPoolSize; ++i) {
        CExplosion& blast = g_explosionManager.GetBlast(i);
        // Eight columns 65 apart and rows 14 apart: blast 127 is in column 7, row 15, at (515,
        // 270). Starting the pool item directly leaves it in the active list.
        blast.Start(60.0f + 65.0f * static_cast<float>(i % 8), 60.0f + 14.0f * static_cast<float>(i / 8));
        blast.Update(1000.0f);  // 90 pixels, still growing
    }
    for (int32_t i = 0; i < CSmallExplosionManager::kPoolSize; ++i) {
        // A round lasts 200 ms and the animation about 1080 (12 frames of 90), so none ends and
        // leaves the active list between two calls.
        g_smallExplosionManager.GetExplosion(i).Restart();
    }
}

void CBattlefieldScene::Update() {
    g_explosionManager.Update(kFrameMs);
    g_smallExplosionManager.Update(kFrameMs);
    // Smoke goes before the missiles, so slots freed by finished puffs are available to the trails
    // in the same frame.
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

void CBattlefieldScene::Draw() {
    // With no rectangle the whole back buffer is filled, which wipes the previous frame. What is
    // drawn later covers what came before, so the explosions end up on top.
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
