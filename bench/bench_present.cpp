// Presenting the 640 x 480 RGB565 back buffer into a 32-bit window's pixels at 1x (640 x 480), 2x
// (1280 x 960) and full-screen 1920 x 1080 (letterboxed, 2.25x): our presenter, the per-pixel
// presenter it replaced (kept here as it was), and SDL's software renderer (the renderer that
// SDL_RENDER_DRIVER=software gives, here drawing into a surface of the window's size) with a
// streaming RGB565 texture updated and copied scaled every frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ddi/core/present_scaler.h"
#include "ddi/core/surface.h"

namespace {

// The presenter before: every window pixel converted on its own, every row scaled again.
class CPerPixelPresenter {
public:
    // Fills the window in two passes: black bars first, then the picture row by row through the
    // tables Prepare made. `pitch` counts 32-bit pixels, not bytes, since it is added to a
    // uint32_t pointer. A lost source returns before anything is written, so the window keeps its
    // last contents.
    void ToXrgb8888(const ddi::CSurface& source, uint32_t* window, int32_t windowWidth, int32_t windowHeight,
                    int32_t pitch) {
        if (source.Lost()) return;
        Prepare(source, windowWidth, windowHeight);
        ClearBars(window, windowWidth, windowHeight, pitch, m_area, 0xFF000000u);
        const ddi::CPresentScaler::Area a = m_area;
        // An area as wide as the source makes m_columns[x] equal to x, so the plain row loop gives
        // the same pixels without the table lookup. Rows still go through m_rows in both cases.
        const bool unscaled = a.width == m_sourceWidth;
        for (int32_t y = 0; y < a.height; ++y) {
            const uint16_t* in = source.Row(m_rows[y]);
            uint32_t* out = window + static_cast<size_t>(a.y + y) * pitch + a.x;
            if (unscaled) {
                WidenRow(in, out, a.width);
            } else {
                WidenRowScaled(in, m_columns.data(), out, a.width);
            }
        }
    }

private:
    // Rebuilds the area and both tables only when the source or window size differs from the last
    // call, so with fixed sizes the divisions are paid once and the later frames only read the
    // tables.
    void Prepare(const ddi::CSurface& source, int32_t windowWidth, int32_t windowHeight) {
        if (source.Width() == m_sourceWidth && source.Height() == m_sourceHeight && windowWidth == m_windowWidth &&
            windowHeight == m_windowHeight)
            return;
        m_sourceWidth = source.Width();
        m_sourceHeight = source.Height();
        m_windowWidth = windowWidth;
        m_windowHeight = windowHeight;
        m_area = ddi::CPresentScaler::Letterbox(m_sourceWidth, m_sourceHeight, windowWidth, windowHeight);
        m_columns.resize(static_cast<size_t>(m_area.width));
        // Nearest sampling, rounding down: 640 source columns over an area 1440 wide give 0, 0, 0
        // for x = 0 to 2, then 1 for x = 3, and 639 for the last, x = 1439. As x stays below the
        // area's width, the result stays below the source's. The product is taken in 64 bits so
        // that it cannot overflow.
        for (int32_t x = 0; x < m_area.width; ++x)
            m_columns[x] = static_cast<int32_t>(int64_t{x} * m_sourceWidth / m_area.width);
        m_rows.resize(static_cast<size_t>(m_area.height));
        for (int32_t y = 0; y < m_area.height; ++y)
            m_rows[y] = static_cast<int32_t>(int64_t{y} * m_sourceHeight / m_area.height);
    }
    // Writes only outside the area: whole rows above and below it, and the two side strips on the
    // rows it crosses. Where the area reaches an edge the range is empty and nothing is written.
    // The area must lie within the window, or the fills would run past the row.
    static void ClearBars(uint32_t* window, int32_t windowWidth, int32_t windowHeight, int32_t pitch,
                          const ddi::CPresentScaler::Area& a, uint32_t black) {
        for (int32_t y = 0; y < windowHeight; ++y) {
            uint32_t* row = window + static_cast<size_t>(y) * pitch;
            if (y < a.y || y >= a.y + a.height) {
                std::fill(row, row + windowWidth, black);
            } else {
                std::fill(row, row + a.x, black);
                std::fill(row + a.x + a.width, row + windowWidth, black);
            }
        }
    }
    // __restrict promises that the two rows do not overlap, which lets the compiler convert
    // several pixels at once. Callers must keep that promise.
    static void WidenRow(const uint16_t* __restrict in, uint32_t* __restrict out, int32_t count) {
        for (int32_t x = 0; x < count; ++x) out[x] = ddi::CPresentScaler::Widen(in[x]);
    }
    static void WidenRowScaled(const uint16_t* __restrict in, const int32_t* __restrict columns,
                               uint32_t* __restrict out, int32_t count) {
        for (int32_t x = 0; x < count; ++x) out[x] = ddi::CPresentScaler::Widen(in[columns[x]]);
    }

    // The sizes the tables were built for. -1 matches no real size, so the first call always
    // builds them.
    int32_t m_sourceWidth = -1, m_sourceHeight = -1, m_windowWidth = -1, m_windowHeight = -1;
    ddi::CPresentScaler::Area m_area{};
    // For each column of the area, the source column it shows; m_rows holds the same for rows.
    // Both are indexed from the area's corner, not the window's.
    std::vector<int32_t> m_columns;
    std::vector<int32_t> m_rows;
};

// A busy picture: neighbouring pixels differ, as in play.
ddi::CSurface Picture() {
    ddi::CSurface s(640, 480, false);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            s.Row(y)[x] = static_cast<uint16_t>((((x * 7) & 31) << 11) | (((y * 5 + x) & 63) << 5) | ((x ^ y) & 31));
    return s;
}

// Shared by the three benchmarks through Sizes, so that their results compare line by line. The
// first size takes the unscaled path of the per-pixel presenter.
const int64_t kSizes[][2] = {{640, 480}, {1280, 960}, {1920, 1080}};

void Sizes(benchmark::internal::Benchmark* b) {
    for (const auto& size : kSizes) b->Args({size[0], size[1]});
    b->ArgNames({"w", "h"});
}

// The counter is multiplied by the iterations and divided by the time, giving window pixels per
// second. Bars count too: at 1920 x 1080 each frame adds 2,073,600 pixels, not just those the
// picture covers.
void SetPixelsPerSecond(benchmark::State& state) {
    state.counters["window_px"] = benchmark::Counter(static_cast<double>(state.range(0) * state.range(1)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Present_Ours(benchmark::State& state) {
    const ddi::CSurface picture = Picture();
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    std::vector<uint32_t> window(static_cast<size_t>(w) * h);
    // Made once outside the timed loop, like the picture and the window, so whatever it keeps
    // between calls lasts over the whole run.
    ddi::CPresentScaler scaler;
    for (auto _ : state) {
        scaler.ToXrgb8888(picture, window.data(), w, h, w);
        benchmark::ClobberMemory();
    }
    SetPixelsPerSecond(state);
}
BENCHMARK(BM_Present_Ours)->Apply(Sizes);

void BM_Present_Before(benchmark::State& state) {
    const ddi::CSurface picture = Picture();
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    std::vector<uint32_t> window(static_cast<size_t>(w) * h);
    CPerPixelPresenter presenter;
    for (auto _ : state) {
        presenter.ToXrgb8888(picture, window.data(), w, h, w);
        benchmark::ClobberMemory();
    }
    SetPixelsPerSecond(state);
}
BENCHMARK(BM_Present_Before)->Apply(Sizes);

void BM_Present_SdlSoftware(benchmark::State& state) {
    const ddi::CSurface picture = Picture();
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    // SDL reads this hint when a texture is created, so it must be set before SDL_CreateTexture.
    // Nearest sampling matches what the per-pixel presenter does.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Renderer* renderer = window ? SDL_CreateSoftwareRenderer(window) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480) : nullptr;
    // Each creation is tried only if the one before it succeeded, so this single test covers the
    // surface, the renderer and the texture.
    if (!texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_RenderSetLogicalSize(renderer, 640, 480);  // letterboxed, as the renderer path does
    for (auto _ : state) {
        // SDL wants the pitch in bytes while Pitch() counts 16-bit pixels, hence the factor of 2.
        SDL_UpdateTexture(texture, nullptr, picture.Pixels(), picture.Pitch() * 2);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        benchmark::ClobberMemory();
    }
    SetPixelsPerSecond(state);
    // The texture belongs to the renderer and the renderer draws into the surface, so they are
    // released in the reverse order of their creation.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
}
BENCHMARK(BM_Present_SdlSoftware)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
