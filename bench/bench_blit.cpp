// Our blits against SDL's software blits on the same RGB565 pictures, into 640 x 480 surfaces in
// memory: a colour-keyed 32 x 32 sprite, a keyed 128 x 128 picture stretched to 100 x 100, and an
// opaque 640 x 480 background.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "ddi/core/blitter.h"
#include "ddi/core/surface.h"

namespace {

// A disc of shaded colours on black (the key colour), or a busy opaque picture.
uint16_t PicturePixel(int x, int y, int w, int h, bool disc) {
    const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
    if (disc && dx * dx + dy * dy > w * h) return 0;
    return static_cast<uint16_t>((((x * 7) & 31) << 11) | (((y * 5 + x) & 63) << 5) | ((x ^ y) & 31) | 0x0821);
}

struct Picture {
    ddi::CSurface ours;
    SDL_Surface* sdl;

    Picture(int w, int h, bool disc) : ours(w, h, false) {
        sdl = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch);
            for (int x = 0; x < w; ++x) row[x] = ours.Row(y)[x] = PicturePixel(x, y, w, h, disc);
        }
        if (disc) {
            ours.SetKey(0);
            SDL_SetColorKey(sdl, SDL_TRUE, 0);
        }
    }
    ~Picture() { SDL_FreeSurface(sdl); }
};

struct Screen {
    ddi::CSurface ours{640, 480, false};
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    ~Screen() { SDL_FreeSurface(sdl); }
};

void BM_Keyed32_Ours(benchmark::State& state) {
    Picture sprite(32, 32, true);
    Screen screen;
    for (auto _ : state) {
        ddi::CBlitter::Blit(screen.ours, 301, 200, sprite.ours, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Keyed32_Ours);

void BM_Keyed32_Sdl(benchmark::State& state) {
    Picture sprite(32, 32, true);
    Screen screen;
    for (auto _ : state) {
        SDL_Rect at{301, 200, 32, 32};
        SDL_BlitSurface(sprite.sdl, nullptr, screen.sdl, &at);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Keyed32_Sdl);

// Ours without kept copies (each stretch samples the picture again), then with them (the same
// stretch again is a keyed copy of the scaled picture).
void BM_Stretch128To100_Ours(benchmark::State& state) {
    Picture blast(128, 128, true);
    Screen screen;
    ddi::CBlitter blitter(state.range(0) != 0 ? ddi::CScaledCopyCache::kDefaultCapacity : 0);
    const RECT to{270, 190, 370, 290};
    for (auto _ : state) {
        blitter.StretchBlit(screen.ours, to, blast.ours, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Stretch128To100_Ours)->ArgName("kept")->Arg(0)->Arg(1);

void BM_Stretch128To100_Sdl(benchmark::State& state) {
    Picture blast(128, 128, true);
    Screen screen;
    for (auto _ : state) {
        SDL_Rect to{270, 190, 100, 100};
        SDL_BlitScaled(blast.sdl, nullptr, screen.sdl, &to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Stretch128To100_Sdl);

void BM_Opaque640_Ours(benchmark::State& state) {
    Picture background(640, 480, false);
    Screen screen;
    for (auto _ : state) {
        ddi::CBlitter::Blit(screen.ours, 0, 0, background.ours, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Opaque640_Ours);

void BM_Opaque640_Sdl(benchmark::State& state) {
    Picture background(640, 480, false);
    Screen screen;
    for (auto _ : state) {
        SDL_BlitSurface(background.sdl, nullptr, screen.sdl, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Opaque640_Sdl);

}  // namespace

BENCHMARK_MAIN();
