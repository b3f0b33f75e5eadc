// The live backend's parts that run without a screen: reset news from SDL's event stream and the
// audio device feeding from the mixer (on SDL's dummy audio driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "ddi/sdl/sdl_backend.h"

namespace {

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
};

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
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ddi::CMixer mixer(ddi::CBackend::kAudioRate);
    ddi::CSdlBackend backend(nullptr);
    ASSERT_TRUE(backend.OpenAudio(&mixer)) << SDL_GetError();
    EXPECT_EQ(backend.AudioRate(), ddi::CBackend::kAudioRate);
    ddi::CWaveDecoder::Wave wave{22050, 16, std::vector<float>(2205, 0.5f)};  // 100 ms
    backend.LockAudio();
    const uint32_t sound = mixer.Load(wave, "TONE", 1);
    EXPECT_TRUE(mixer.Play(sound, false));
    backend.UnlockAudio();
    // The device's own thread mixes the sound to its end.
    int32_t playing = 1;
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

}  // namespace
