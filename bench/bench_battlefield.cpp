// One frame of the battlefield at full load, in a steady scene: 200 missiles in flight that blasts
// cannot hit and that do not reach their targets, 1000 smoke puffs from their trails, 128 blasts near
// full size, 32 small explosions, 80 stars, five cities and two gun bases, all updated and drawn into
// the back buffer of the headless display in the game's order, 10 ms per frame.
//
// Every 20 frames the scene is put back outside the timed part: the missiles are launched again
// from the top edge, the blasts start again at 90 pixels and the small explosions from their first
// frame, so the load stays the same however long the run is.
//
// Beside it, in the same run:
// - the same scene through SDL's own blits: the draw calls of one 20-frame round are recorded (the
//   library's drawing calls are wrapped at link time) and played again on SDL surfaces holding the
//   same pictures, with SDL_FillRect, SDL_BlitSurface and SDL_BlitScaled;
// - the memory-traffic floor: a memcpy that reads and writes as many bytes as one frame's drawing
//   does (every pixel written, every source sample read, and the destination read under a keyed
//   source), counted from the recorded calls;
// - the frame without kept scaled copies, and the copies' hits and misses.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "battle/managers.h"
#include "bench/battlefield_scene.h"
#include "common/globals.h"
#include "ddi/core/scaled_copy_cache.h"
#include "ddi/ddi_test.h"
#include "tests/support/headless_display.h"

// ---- The library's drawing calls, recorded on their way through -------------------------------------

namespace {

struct DrawCall {
    enum Kind { Fill, Blit, Stretch } kind;
    HDDISURFACE destination, source;
    bool hasRect, hasSourceRect;
    RECT rect;  // Fill, Stretch: the destination rectangle; Blit: x, y in left, top
    RECT sourceRect;
    uint32_t colour;
};

bool g_recording = false;
std::vector<std::vector<DrawCall>> g_frames;  // one list of calls a frame
std::map<HDDISURFACE, uint32_t> g_keys;       // colour key of every keyed surface

}  // namespace

// The library's calls are C++ functions: the linker wraps their mangled names (see CMakeLists.txt).
extern "C" {
DDIRESULT __real__Z15DDISurface_BlitiiPK4RECTjj(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination,
                                                HDDISURFACE source);
DDIRESULT __real__Z22DDISurface_StretchBlitPK4RECTS1_jj(const RECT* destRect, const RECT* sourceRect,
                                                        HDDISURFACE destination, HDDISURFACE source);
DDIRESULT __real__Z21DDISurface_ColourBlitjPK4RECTj(uint32_t colour, const RECT* destRect, HDDISURFACE surface);
DDIRESULT __real__Z23DDISurface_SetColourKeyjj(uint32_t colour, HDDISURFACE surface);
DDIRESULT __real__Z26DDISurface_RemoveColourKeyj(HDDISURFACE surface);

DDIRESULT __wrap__Z15DDISurface_BlitiiPK4RECTjj(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination,
                                                HDDISURFACE source) {
    if (g_recording) {
        g_frames.back().push_back({DrawCall::Blit, destination, source, true, sourceRect != nullptr, RECT{x, y, 0, 0},
                                   sourceRect ? *sourceRect : RECT{}, 0});
    }
    return __real__Z15DDISurface_BlitiiPK4RECTjj(x, y, sourceRect, destination, source);
}

DDIRESULT __wrap__Z22DDISurface_StretchBlitPK4RECTS1_jj(const RECT* destRect, const RECT* sourceRect,
                                                        HDDISURFACE destination, HDDISURFACE source) {
    if (g_recording) {
        g_frames.back().push_back({DrawCall::Stretch, destination, source, destRect != nullptr, sourceRect != nullptr,
                                   destRect ? *destRect : RECT{}, sourceRect ? *sourceRect : RECT{}, 0});
    }
    return __real__Z22DDISurface_StretchBlitPK4RECTS1_jj(destRect, sourceRect, destination, source);
}

DDIRESULT __wrap__Z21DDISurface_ColourBlitjPK4RECTj(uint32_t colour, const RECT* destRect, HDDISURFACE surface) {
    if (g_recording) {
        g_frames.back().push_back(
            {DrawCall::Fill, surface, 0, destRect != nullptr, false, destRect ? *destRect : RECT{}, RECT{}, colour});
    }
    return __real__Z21DDISurface_ColourBlitjPK4RECTj(colour, destRect, surface);
}

DDIRESULT __wrap__Z23DDISurface_SetColourKeyjj(uint32_t colour, HDDISURFACE surface) {
    g_keys[surface] = colour;
    return __real__Z23DDISurface_SetColourKeyjj(colour, surface);
}

DDIRESULT __wrap__Z26DDISurface_RemoveColourKeyj(HDDISURFACE surface) {
    g_keys.erase(surface);
    return __real__Z26DDISurface_RemoveColourKeyj(surface);
}
}  // extern "C"

namespace {

constexpr int32_t kFramesPerScene = CBattlefieldScene::kFramesPerScene;

// The managers are program-wide objects that are set up once, so the scene lives for the whole run.
CBattlefieldScene* g_scene = nullptr;

// A full frame (update and draw), or with range 0 only the update, which shows what the blits cost.
void BM_BattlefieldFrame(benchmark::State& state) {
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
    const DDISCALEDCOPYCOUNTS copies = DDIExt_ScaledCopyCounts();
    state.counters["copy_hits"] = static_cast<double>(copies.hits);
    state.counters["copy_misses"] = static_cast<double>(copies.misses);
}
BENCHMARK(BM_BattlefieldFrame)->ArgName("draw")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The full frame with no kept scaled copies: every blast is stretched from its picture.
void BM_BattlefieldFrameWithoutKeptCopies(benchmark::State& state) {
    DDIExt_SetScaledCopyCapacity(0);
    BM_BattlefieldFrame(state);
    DDIExt_SetScaledCopyCapacity(ddi::CScaledCopyCache::kDefaultCapacity);
}
BENCHMARK(BM_BattlefieldFrameWithoutKeptCopies)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- The same frames through SDL -------------------------------------------------------------------

SDL_Rect ToSdl(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// SDL surfaces with the pixels and keys of every surface the recorded frames use.
class CSdlScene {
public:
    CSdlScene() {
        for (const auto& frame : g_frames) {
            for (const DrawCall& call : frame) {
                Mirror(call.destination);
                if (call.source) Mirror(call.source);
            }
        }
    }
    ~CSdlScene() {
        for (auto& [handle, surface] : m_surfaces) SDL_FreeSurface(surface);
    }

    void Draw(const std::vector<DrawCall>& frame) {
        for (const DrawCall& call : frame) {
            SDL_Surface* d = m_surfaces[call.destination];
            SDL_Rect sourceRect = ToSdl(call.sourceRect);
            SDL_Rect* source = call.hasSourceRect ? &sourceRect : nullptr;
            switch (call.kind) {
                case DrawCall::Fill: {
                    SDL_Rect rect = ToSdl(call.rect);
                    SDL_FillRect(d, call.hasRect ? &rect : nullptr, call.colour);
                    break;
                }
                case DrawCall::Blit: {
                    SDL_Rect at{call.rect.left, call.rect.top, 0, 0};
                    SDL_BlitSurface(m_surfaces[call.source], source, d, &at);
                    break;
                }
                case DrawCall::Stretch: {
                    SDL_Rect to = ToSdl(call.rect);
                    SDL_BlitScaled(m_surfaces[call.source], source, d, call.hasRect ? &to : nullptr);
                    break;
                }
            }
        }
    }

private:
    void Mirror(HDDISURFACE handle) {
        if (m_surfaces.count(handle)) return;
        const int32_t w = static_cast<int32_t>(DDISurface_GetWidth(handle));
        const int32_t h = static_cast<int32_t>(DDISurface_GetHeight(handle));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
        int32_t pitch = 0;
        const uint16_t* pixels = DDIExt_GetPixels(handle, &pitch);
        for (int32_t y = 0; pixels && y < h; ++y) {
            std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, pixels + y * pitch,
                        static_cast<size_t>(w) * 2);
        }
        if (const auto key = g_keys.find(handle); key != g_keys.end()) SDL_SetColorKey(surface, SDL_TRUE, key->second);
        m_surfaces[handle] = surface;
    }

    std::map<HDDISURFACE, SDL_Surface*> m_surfaces;
};

CSdlScene* g_sdlScene = nullptr;

void BM_BattlefieldDrawnBySdl(benchmark::State& state) {
    size_t frame = 0;
    for (auto _ : state) {
        g_sdlScene->Draw(g_frames[frame]);
        frame = (frame + 1) % g_frames.size();
    }
}
BENCHMARK(BM_BattlefieldDrawnBySdl)->Unit(benchmark::kMicrosecond);

// ---- The memory-traffic floor ----------------------------------------------------------------------

struct Traffic {
    int64_t written = 0, read = 0;  // bytes
};

int64_t Width(HDDISURFACE s) { return DDISurface_GetWidth(s); }
int64_t Height(HDDISURFACE s) { return DDISurface_GetHeight(s); }

// Pixels of a left, top, right, bottom box inside the destination.
int64_t VisiblePixels(HDDISURFACE d, int64_t l, int64_t t, int64_t r, int64_t b) {
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    r = std::min(r, Width(d));
    b = std::min(b, Height(d));
    return r > l && b > t ? (r - l) * (b - t) : 0;
}

// Bytes one frame's drawing moves: each pixel written (2 bytes), its source sample read, and under
// a keyed source the destination pixel read too.
Traffic FrameTraffic(const std::vector<DrawCall>& frame) {
    Traffic t;
    for (const DrawCall& call : frame) {
        const HDDISURFACE d = call.destination;
        int64_t pixels = 0;
        if (call.kind == DrawCall::Fill) {
            pixels = call.hasRect ? VisiblePixels(d, call.rect.left, call.rect.top, call.rect.right, call.rect.bottom)
                                  : Width(d) * Height(d);
            t.written += 2 * pixels;
            continue;
        }
        if (call.kind == DrawCall::Blit) {
            int64_t l = 0, top = 0, r = Width(call.source), b = Height(call.source);
            int64_t x = call.rect.left, y = call.rect.top;
            if (call.hasSourceRect) {
                l = std::max<int64_t>(call.sourceRect.left, 0);
                top = std::max<int64_t>(call.sourceRect.top, 0);
                r = std::min<int64_t>(call.sourceRect.right, r);
                b = std::min<int64_t>(call.sourceRect.bottom, b);
                x += l - call.sourceRect.left;
                y += top - call.sourceRect.top;
            }
            pixels = VisiblePixels(d, x, y, x + r - l, y + b - top);
        } else {
            const RECT whole{0, 0, static_cast<LONG>(Width(d)), static_cast<LONG>(Height(d))};
            const RECT& to = call.hasRect ? call.rect : whole;
            pixels = VisiblePixels(d, to.left, to.top, to.right, to.bottom);
        }
        t.written += 2 * pixels;
        t.read += 2 * pixels * (g_keys.count(call.source) ? 2 : 1);
    }
    return t;
}

Traffic g_traffic;  // one frame's, averaged over the recorded round

// memcpy of half the frame's bytes: it reads and writes as many as the frame does.
void BM_MemcpyFloor(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>((g_traffic.read + g_traffic.written) / 2);
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.counters["MB_read"] = static_cast<double>(g_traffic.read) / 1e6;
    state.counters["MB_written"] = static_cast<double>(g_traffic.written) / 1e6;
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CHeadlessDisplay display;
    {
        CBattlefieldScene scene;
        g_scene = &scene;
        // One round of frames, recorded.
        g_recording = true;
        for (int32_t frame = 0; frame < kFramesPerScene; ++frame) {
            g_frames.emplace_back();
            scene.Update();
            scene.Draw();
        }
        g_recording = false;
        scene.Refresh();
        for (const auto& frame : g_frames) {
            const Traffic t = FrameTraffic(frame);
            g_traffic.read += t.read / kFramesPerScene;
            g_traffic.written += t.written / kFramesPerScene;
        }
        CSdlScene sdlScene;
        g_sdlScene = &sdlScene;
        benchmark::RunSpecifiedBenchmarks();
        g_sdlScene = nullptr;
        g_scene = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
