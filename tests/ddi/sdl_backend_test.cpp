// The live backend's parts that run without a screen: reset news from SDL's event stream, the
// audio device feeding from the mixer and the window's own pixels (on SDL's dummy drivers).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "ddi/sdl/sdl_backend.h"
#include "platform/platform.h"

namespace {

// SDL's event queue outlives a single test, so the teardown empties it before the subsystem quits.
// An event left behind by a failed check would otherwise be read by the next test.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

// One event is queued per case and the question is asked twice. The first answer tells whether the
// event counts as a reset, the second must be false because asking uses the news up.
TEST_F(SdlBackendTest, RenderResetsAreReportedOnce) {
    const struct {
        Uint32 type;
        bool reset;
    } cases[] = {{SDL_RENDER_TARGETS_RESET, true}, {SDL_RENDER_DEVICE_RESET, true}, {SDL_USEREVENT, false}};
    ddi::CSdlBackend backend(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SDL_Event event{};
        event.type = c.type;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EXPECT_EQ(backend.TakeDeviceReset(), c.reset);
        EXPECT_FALSE(backend.TakeDeviceReset());
    }
}

TEST_F(SdlBackendTest, NoWindowNoDisplay) {
    ddi::CSdlBackend backend(nullptr);
    EXPECT_FALSE(backend.SetupDisplay(640, 480, false));
}

TEST_F(SdlBackendTest, AudioDevicePlaysTheMixer) {
    // SDL picks its driver when audio starts, so the variable has to be set before OpenAudio.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ddi::CMixer mixer(ddi::CBackend::kAudioRate);
    ddi::CSdlBackend backend(nullptr);
    ASSERT_TRUE(backend.OpenAudio(&mixer)) << SDL_GetError();
    EXPECT_EQ(backend.AudioRate(), ddi::CBackend::kAudioRate);
    ddi::CWaveDecoder::Wave wave{22050, 16, std::vector<float>(2205, 0.5f)};  // 100 ms
    // Once the device is open its thread may be mixing at any moment, so loading, starting and
    // counting sounds all happen between LockAudio and UnlockAudio.
    backend.LockAudio();
    const uint32_t sound = mixer.Load(wave, "TONE", 1);
    EXPECT_TRUE(mixer.Play(sound, false));
    backend.UnlockAudio();
    // The device's own thread mixes the sound to its end.
    int32_t playing = 1;
    // Up to 200 waits of 5 ms give the 100 ms sound about a second to finish. The lock is dropped
    // between looks so that the device thread can get on with mixing.
    for (int i = 0; i < 200 && playing > 0; ++i) {
        SDL_Delay(5);
        backend.LockAudio();
        playing = mixer.PlayingCopies(sound);
        backend.UnlockAudio();
    }
    EXPECT_EQ(playing, 0);
    backend.CloseAudio();
    EXPECT_EQ(backend.AudioRate(), 0);
    unsetenv("SDL_AUDIODRIVER");
}

// A hidden 640 x 480 window on SDL's dummy video driver, presented into by its own pixels.
class WindowPixelsTest : public SdlBackendTest {
protected:
    void SetUp() override {
        SdlBackendTest::SetUp();
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("test", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (m_window != nullptr) SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
        unsetenv("SDL_VIDEODRIVER");
        SdlBackendTest::TearDown();
    }

    // The window's pixels that are not black (it must have 32-bit pixels).
    int NonBlack() const {
        const SDL_Surface* shown = SDL_GetWindowSurface(m_window);
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr) return -1;
        EXPECT_EQ(shown->format->BytesPerPixel, 4);
        int nonBlack = 0;
        for (int y = 0; y < shown->h; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch);
            for (int x = 0; x < shown->w; ++x) nonBlack += (row[x] & 0xFFFFFF) != 0;
        }
        return nonBlack;
    }

    SDL_Window* m_window = nullptr;
};

TEST_F(WindowPixelsTest, WindowPixelsShowTheBackBufferAndBlackOnceItIsLost) {
    ddi::CSdlBackend backend(m_window);
    ASSERT_TRUE(backend.SetupDisplay(640, 480, false));
    ddi::CSurface back(640, 480, false);
    std::fill(back.Pixels(), back.Pixels() + 640 * 480, uint16_t{0xFFFF});
    const struct {
        bool lost;
        int nonBlack;
    } cases[] = {{false, 640 * 480}, {true, 0}, {false, 640 * 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        if (c.lost) back.MarkLost();
        if (!c.lost && back.Lost()) {
            back.Restore();
            std::fill(back.Pixels(), back.Pixels() + 640 * 480, uint16_t{0xFFFF});
        }
        backend.Present(back);
        EXPECT_EQ(NonBlack(), c.nonBlack);
    }
}

// The very pixels of the last Present, paused as then, are not sent again: a window whose contents
// were scribbled over keeps the scribble until it is exposed, the pixels change or the pause does.
TEST_F(WindowPixelsTest, TheSamePixelsAreSentAgainOnlyToAnExposedWindow) {
    ddi::CSdlBackend backend(m_window);
    ASSERT_TRUE(backend.SetupDisplay(640, 480, false));
    ddi::CSurface back(640, 480, false);
    std::fill(back.Pixels(), back.Pixels() + 640 * 480, uint16_t{0xFFFF});
    backend.Present(back);
    enum class Step { Same, Paused, Exposed, Drawn, Resumed };
    const struct {
        Step step;
        bool sent;
    } cases[] = {{Step::Same, false}, {Step::Paused, true}, {Step::Same, false},   {Step::Exposed, true},
                 {Step::Same, false}, {Step::Drawn, true},  {Step::Resumed, true}, {Step::Same, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        SDL_FillRect(SDL_GetWindowSurface(m_window), nullptr, 0);  // what the window showed is gone
        if (c.step == Step::Paused) platform::SetPaused(true);
        if (c.step == Step::Resumed) platform::SetPaused(false);
        if (c.step == Step::Drawn) back.Pixels()[0] = 0xF800;
        if (c.step == Step::Exposed) {
            SDL_Event expose{};
            expose.type = SDL_WINDOWEVENT;
            expose.window.event = SDL_WINDOWEVENT_EXPOSED;
            expose.window.windowID = SDL_GetWindowID(m_window);
            SDL_PushEvent(&expose);
        }
        backend.Present(back);
        EXPECT_EQ(NonBlack(), c.sent ? 640 * 480 : 0);
    }
    platform::SetPaused(false);
}

}  // namespace
