/*
 * Loaded sounds wait in a handle table with their voices, and every rendered frame sums the active
 * voices and the fading tails. Play claims an idle voice; Stop hands what still sounds to m_tails,
 * so the voice is free at once. Time passes either through Mix, which adds into m_accumulator as
 * floats and limits only the finished sum, or through Advance, which makes no samples. The two
 * must move position, age and left alike, so a change to stepping in one belongs in the other, and
 * in MixSteady and Step.
 */
#include "ddi/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ddi {

namespace {
// When this many tails are already fading, Stop ends further copies at once, without a fade.
constexpr size_t kMaxTails = 64;
constexpr int32_t kMaxCopies = 256;
// A faded-in copy from frame f on, while its position is short of the last sample: the same sums as
// the general step (an envelope of 1 changes nothing), without its checks, in registers. Returns the
// frame where it stopped.
int32_t MixSteady(const float* data, double n, double step, bool loop, double& position, bool& active, float* acc,
                  int32_t f, int32_t frames) {
    double p = position;
    // Interpolation reads data[i + 1], so p must stay below n - 1. With n = 4, p = 2.9 reads
    // samples 2 and 3, while p = 3.0 is left to Sample, which knows what follows the last one.
    const double last = n - 1.0;
    for (; f < frames && p < last; ++f) {
        const size_t i = static_cast<size_t>(p);
        const float frac = static_cast<float>(p - static_cast<double>(i));
        acc[f] += (data[i] + (data[i + 1] - data[i]) * frac) * kMixGain;
        p += step;
        // A step above 1 can jump from below n - 1 past n: with n = 4 and step 2, p = 2.5 becomes
        // 4.5 and a loop goes on at 0.5.
        if (p >= n) {
            if (!loop) {
                active = false;
                // Frame f has already been mixed, so it counts as done before leaving.
                ++f;
                break;
            }
            p = std::fmod(p, n);
        }
    }
    position = p;
    return f;
}

}  // namespace

// The fade lasts 3 ms, 132 frames at 44100 Hz. The lower bound of 1 keeps the fades' divisor from
// being zero at very low rates.
CMixer::CMixer(int32_t deviceRate) : m_rate(deviceRate), m_rampFrames(std::max(1, deviceRate * 3 / 1000)) {}

uint32_t CMixer::Load(CWaveDecoder::Wave wave, const std::string& name, int32_t copies) {
    auto samples = std::make_shared<std::vector<float>>(std::move(wave.samples));
    // std::function needs a copyable callable, so the samples sit behind a shared_ptr. Calling it
    // moves them out, which means it can deliver them only once; Play clears make after that call.
    return Load(
        wave.rate, [samples] { return std::move(*samples); }, name, copies);
}

uint32_t CMixer::Load(int32_t rate, std::function<std::vector<float>()> make, const std::string& name, int32_t copies) {
    auto sound = std::make_unique<Sound>();
    sound->name = name;
    // A 22050 Hz sound on a 44100 Hz device gets step 0.5, so each source sample spans two output
    // frames.
    sound->step = static_cast<double>(rate) / m_rate;
    sound->make = std::move(make);
    sound->voices.resize(static_cast<size_t>(std::clamp(copies, 1, kMaxCopies)));
    return m_sounds.Add(std::move(sound));
}

bool CMixer::Release(uint32_t sound) {
    Sound* s = m_sounds.Get(sound);
    if (!s) return false;
    // Fading copies of the sound go with it.
    std::erase_if(m_tails, [&](const Tail& t) { return t.samples == s->samples; });
    // This comes after the tails are erased, because that search still reads s->samples. Tails
    // share ownership of the buffer and would otherwise play on after the sound is gone.
    return m_sounds.Remove(sound);
}

std::string CMixer::Name(uint32_t sound) const {
    const Sound* s = m_sounds.Get(sound);
    return s ? s->name : std::string();
}

bool CMixer::Play(uint32_t sound, bool loop) {
    Sound* s = m_sounds.Get(sound);
    if (!s) return false;
    if (s->make) {
        s->samples = std::make_shared<const std::vector<float>>(s->make());
        s->make = nullptr;
    }
    // No voice ever becomes active on an empty buffer. Mix, Sample and Step rely on this: they
    // read s[0] and wrap by n without checking for zero.
    if (s->samples->empty()) return false;
    for (Voice& v : s->voices) {
        if (!v.active) {
            // Age 0 makes the first frame silent; the level then climbs by 1 / m_rampFrames a
            // frame.
            v = Voice{true, loop, 0.0, 0};
            ++m_starts;
            return true;
        }
    }
    return false;
}

bool CMixer::Stop(uint32_t sound) {
    Sound* s = m_sounds.Get(sound);
    if (!s) return false;
    for (Voice& v : s->voices) {
        if (!v.active) continue;
        if (m_tails.size() < kMaxTails) {
            // The tail starts from the level the voice had reached, so stopping during the fade-in
            // makes no jump: at age 66 of 132 it fades from 0.5 down.
            m_tails.push_back(Tail{s->samples, s->step, v.loop, v.position, Envelope(v), m_rampFrames});
        }
        v.active = false;
    }
    return true;
}

void CMixer::StopAll() {
    m_sounds.ForEach([](Sound& s) {
        // Unlike Stop, this makes no tails and drops the existing ones, so the next Mix is silent
        // at once.
        for (Voice& v : s.voices) v.active = false;
    });
    m_tails.clear();
}

int32_t CMixer::PlayingCopies(uint32_t sound) const {
    const Sound* s = m_sounds.Get(sound);
    if (!s) return 0;
    return static_cast<int32_t>(
        std::count_if(s->voices.begin(), s->voices.end(), [](const Voice& v) { return v.active; }));
}

float CMixer::Envelope(const Voice& voice) const {
    return voice.age >= m_rampFrames ? 1.0f : static_cast<float>(voice.age) / m_rampFrames;
}

float CMixer::Sample(const std::vector<float>& s, double position, bool loop) {
    const size_t n = s.size();
    const size_t i = static_cast<size_t>(position);
    const float frac = static_cast<float>(position - static_cast<double>(i));
    const float a = s[i];
    // The last sample has no right neighbour: a loop blends it into s[0], so the seam is
    // interpolated too, and a one-shot sound holds its value. The position must be in [0, n).
    const float b = i + 1 < n ? s[i + 1] : (loop ? s[0] : a);
    return a + (b - a) * frac;
}

float CMixer::Limit(float x) {
    constexpr float kKnee = 0.5f;
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    // tanh has slope 1 at zero, so the curve leaves the straight part without a corner. A sum of
    // 1.0 gives 0.5 + 0.5 * tanh(1), about 0.88.
    const float bent = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return x < 0 ? -bent : bent;
}

int32_t CMixer::Step(double& position, double step, double n, bool loop, int32_t frames) {
    // Where the step and the position are whole multiples of 2^-kBits and every sum stays far below
    // 2^53 of those units (steps of 1/4, 1/2 or 1 from 11025, 22050 or 44100 Hz sounds), each
    // addition is exact: k of them are one multiplication, and the end is found by division.
    constexpr int kBits = 16;
    constexpr double kUnit = 65536.0;
    constexpr double kLimit = 1e15;  // units; < 2^53 with room for n + frames * step
    const double s = step * kUnit, p = position * kUnit, end = n * kUnit;
    // A 22050 Hz sound at 48000 Hz has 30105.6 units a step, not a whole number, and takes the
    // loop below. Requiring p < end makes toEnd at least 1, so each pass progresses.
    if (s > 0.0 && s == std::floor(s) && p == std::floor(p) && end + s * (frames + 1.0) < kLimit && p < end) {
        static_assert(kBits < 52);
        int64_t units = static_cast<int64_t>(p);
        const int64_t stepUnits = static_cast<int64_t>(s), endUnits = static_cast<int64_t>(end);
        int32_t done = 0;
        while (done < frames) {
            // Steps until the position reaches n: the least k with units + k * stepUnits >= endUnits.
            const int64_t toEnd = (endUnits - units + stepUnits - 1) / stepUnits;
            // Strictly greater: landing on the end with the very last frame must still count as
            // ending or wrapping. With n = 3 and step 2 from 0, toEnd is 2, the position reaches 4
            // and a loop resumes at 1.
            if (toEnd > frames - done) {
                units += (frames - done) * stepUnits;
                done = frames;
                break;
            }
            units += toEnd * stepUnits;
            done += static_cast<int32_t>(toEnd);
            if (!loop) {
                position = static_cast<double>(units) / kUnit;
                return -done;
            }
            units %= endUnits;  // fmod of exact values
        }
        position = static_cast<double>(units) / kUnit;
        return done;
    }
    for (int32_t f = 0; f < frames; ++f) {
        // Repeated addition rounds differently from one multiplication, so inexact steps are added
        // one by one to match Mix bit for bit.
        position += step;
        if (position >= n) {
            if (!loop) return -(f + 1);
            position = std::fmod(position, n);
        }
    }
    return frames;
}

void CMixer::Advance(int32_t frames) {
    if (frames <= 0) return;
    m_sounds.ForEach([&](Sound& s) {
        if (!s.samples) return;
        const double n = static_cast<double>(s.samples->size());
        for (Voice& v : s.voices) {
            if (!v.active) continue;
            const int32_t steps = Step(v.position, s.step, n, v.loop, frames);
            // The sign only tells that the sound ended; the frames up to the end still count
            // towards the age.
            const int32_t done = std::abs(steps);
            if (v.age < m_rampFrames) v.age = std::min(m_rampFrames, v.age + done);
            if (steps < 0) v.active = false;
        }
    });
    for (Tail& t : m_tails) {
        const double n = static_cast<double>(t.samples->size());
        const int32_t run = std::min(frames, t.left);
        if (run <= 0) continue;
        const int32_t steps = Step(t.position, t.step, n, t.loop, run);
        t.left = steps < 0 ? 0 : t.left - steps;
    }
    std::erase_if(m_tails, [](const Tail& t) { return t.left <= 0; });
}

void CMixer::Mix(int16_t* out, int32_t frames) {
    if (frames <= 0) return;
    m_accumulator.assign(static_cast<size_t>(frames), 0.0f);
    float* acc = m_accumulator.data();
    m_sounds.ForEach([&](Sound& s) {
        if (!s.samples) return;  // never played
        const std::vector<float>& samples = *s.samples;
        const double n = static_cast<double>(samples.size());
        for (Voice& v : s.voices) {
            int32_t f = 0;
            while (f < frames && v.active) {
                // The fast path needs a finished fade-in and a right neighbour. Both hold on
                // entry, so MixSteady mixes at least one frame and this loop cannot stall.
                if (v.age >= m_rampFrames && v.position < n - 1.0) {
                    f = MixSteady(samples.data(), n, s.step, v.loop, v.position, v.active, acc, f, frames);
                    continue;
                }
                acc[f] += Sample(samples, v.position, v.loop) * Envelope(v) * kMixGain;
                if (v.age < m_rampFrames) ++v.age;  // stops counting once faded in: never wraps
                v.position += s.step;
                if (v.position >= n) {
                    if (v.loop) {
                        v.position = std::fmod(v.position, n);
                    } else {
                        v.active = false;
                    }
                }
                ++f;
            }
        }
    });
    for (Tail& t : m_tails) {
        const std::vector<float>& samples = *t.samples;
        const double n = static_cast<double>(samples.size());
        for (int32_t f = 0; f < frames && t.left > 0; ++f) {
            // On the first frame left equals m_rampFrames, so the tail begins at exactly t.level
            // and then falls in a straight line.
            acc[f] +=
                Sample(samples, t.position, t.loop) * t.level * (static_cast<float>(t.left) / m_rampFrames) * kMixGain;
            --t.left;
            t.position += t.step;
            if (t.position >= n) {
                if (!t.loop) {
                    // A one-shot sound that runs out during its fade has nothing more to give;
                    // zero lets the erase below drop it.
                    t.left = 0;
                    break;
                }
                t.position = std::fmod(t.position, n);
            }
        }
    }
    std::erase_if(m_tails, [](const Tail& t) { return t.left <= 0; });
    for (int32_t f = 0; f < frames; ++f) {
        // For finite sums Limit stays within -1 to 1, so the product fits int16_t without a clamp.
        out[f] = static_cast<int16_t>(std::lrint(Limit(acc[f]) * 32767.0f));
    }
}

}  // namespace ddi
