// The sound mixer: wave sounds with a fixed number of copies (voices) each, resampled by linear
// interpolation to the device's rate, mixed to signed 16-bit mono. Each copy is scaled by kMixGain;
// the sum passes a soft limiter, so many copies at once saturate smoothly and never wrap. Copies fade
// in over a few milliseconds when started and fade out when stopped, so neither clicks.
// Not thread-safe: the owner serialises Mix with the other calls (the live device locks around them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ddi/core/handle_table.h"
#include "ddi/core/wave_decoder.h"

// Level of one copy in the mix: a sound's peak times 10 aligned copies times kMixGain must stay
// below full scale to pass the limiter unbent.
constexpr float kMixGain = 0.25f;

namespace ddi {

class CMixer {
public:
    explicit CMixer(int32_t deviceRate);

    int32_t Rate() const { return m_rate; }
    // Frames of each start and stop fade.
    int32_t RampFrames() const { return m_rampFrames; }

    // Takes the wave with `copies` voices (at least 1); returns its handle, 0 if none is left.
    uint32_t Load(CWaveDecoder::Wave wave, const std::string& name, int32_t copies);
    // The same for a sound of that rate whose samples `make` gives at its first Play.
    uint32_t Load(int32_t rate, std::function<std::vector<float>()> make, const std::string& name, int32_t copies);
    bool Release(uint32_t sound);
    bool Valid(uint32_t sound) const { return m_sounds.Get(sound) != nullptr; }
    // The name the sound was loaded with; empty for a bad handle.
    std::string Name(uint32_t sound) const;

    // Starts a free copy from the beginning; false (nothing happens) for a bad handle or when every
    // copy is playing.
    bool Play(uint32_t sound, bool loop);
    // Stops every copy; each fades out while its voice is already free for the next Play.
    bool Stop(uint32_t sound);
    void StopAll();

    int32_t PlayingCopies(uint32_t sound) const;
    int64_t StartCount() const { return m_starts; }

    // Renders the next `frames` samples of the mix into out.
    void Mix(int16_t* out, int32_t frames);
    // Lets `frames` samples of time pass unheard: every copy's position, fade, ending and freeing
    // come out exactly as after Mix of the same frames, without making a sample.
    void Advance(int32_t frames);
    // Soft limiter: identity up to half scale, then bends towards (never past) full scale.
    static float Limit(float x);

private:
    struct Voice {
        bool active = false;
        bool loop = false;
        double position = 0.0;  // in source samples
        int32_t age = 0;        // frames since start, for the fade-in (stops at the fade length)
    };
    struct Tail {  // a stopped copy fading out
        std::shared_ptr<const std::vector<float>> samples;
        double step = 0.0;
        bool loop = false;
        double position = 0.0;
        float level = 0.0f;  // envelope at the stop
        int32_t left = 0;    // frames of fade still to go
    };
    struct Sound {
        std::string name;
        std::shared_ptr<const std::vector<float>> samples;  // nullptr until made
        std::function<std::vector<float>()> make;           // set until the first Play
        double step = 1.0;                                  // source samples per device frame
        std::vector<Voice> voices;
    };

    float Envelope(const Voice& voice) const;
    // Moves a position `frames` steps on as Mix does, one addition a frame, wrapping at n when
    // looping; returns the steps taken, or -(the steps taken) when the last one reached the end of a
    // sound that does not loop.
    static int32_t Step(double& position, double step, double n, bool loop, int32_t frames);
    static float Sample(const std::vector<float>& s, double position, bool loop);

    int32_t m_rate;
    int32_t m_rampFrames;
    int64_t m_starts = 0;
    CHandleTable<Sound> m_sounds;
    std::vector<Tail> m_tails;
    std::vector<float> m_accumulator;
};

}  // namespace ddi
