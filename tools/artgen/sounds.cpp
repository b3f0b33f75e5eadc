/*
 * Computes the sounds sample by sample as float vectors and hands them to AddWave. Each generator
 * mixes noise or oscillators, shapes them over time and ends with Normalise, so the gains inside
 * it set the balance of the layers and not the final peak. Filters, noise sources and phases carry
 * state from one sample to the next, so the loops must run in order. The noise seeds are fixed,
 * which makes the result repeatable. The two melodies share Note, which adds into a buffer its
 * caller has sized and zeroed.
 */
#include <algorithm>
#include <cmath>

#include "tools/artgen/art.h"
#include "tools/artgen/band_pass.h"
#include "tools/artgen/exact_math.h"
#include "tools/artgen/low_pass.h"
#include "tools/artgen/synth.h"
#include "tools/artgen/white_noise.h"

namespace artgen {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// 8-bit sound that must stay within +-51 of silence: ten copies at a quarter gain then fit
// into 16 bits without clipping.
constexpr float kStackablePeak = 51.0f / 127.0f - 0.001f;

std::vector<float> Wind() {
    const int rate = 11025, length = rate * 6;
    // Two passes over periodic noise: the second pass starts from the filters' state at the end
    // of the first, so the loop joins without a click.
    WhiteNoise noise(31);
    // The noise is drawn once into a buffer because both passes must filter the same samples;
    // fresh noise in the second pass would break the join.
    std::vector<float> white(static_cast<size_t>(length));
    for (float& w : white) w = noise();
    BandPass low(300, 1.2f, float(rate)), whistle(900, 6.0f, float(rate));
    LowPass smooth(1500, float(rate));
    std::vector<float> out(static_cast<size_t>(length));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < length; ++i) {
            const float t = float(i) / float(length);  // 0..1 around the loop
            // gusts: slow swells with whole numbers of cycles per loop
            const float gust = 0.55f + 0.25f * exact::Sin(kTwoPi * t * 2 + 0.6f) +
                               0.15f * exact::Sin(kTwoPi * t * 5 + 2.0f) + 0.05f * exact::Sin(kTwoPi * t * 11);
            // The swells add up to at most 0.45 either way, so gust stays within 0.1 to 1 and this
            // first argument within 685 to 1000.
            whistle.Set(650.0f + 350.0f * gust, 7.0f, float(rate));
            const float w = white[size_t(i)];
            const float s = smooth(low(w) * 0.9f + whistle(w) * 0.25f * gust) * gust;
            if (pass == 1) out[size_t(i)] = s;
        }
    }
    // Start the loop at its quietest zero crossing, so both ends sit at silence.
    size_t best = 0;
    // If no rising zero crossing is found, best stays 0 and the rotation below changes nothing.
    float quiet = 1e9f;
    for (size_t i = 1; i < out.size(); ++i) {
        const float here = std::fabs(out[i - 1]) + std::fabs(out[i]);
        if (out[i - 1] < 0 && out[i] >= 0 && here < quiet) quiet = here, best = i;
    }
    // Rotating keeps the cyclic order: sample best comes first and its old neighbour best - 1
    // comes last, so the seam falls on the chosen crossing.
    std::rotate(out.begin(), out.begin() + long(best), out.end());
    Normalise(out, 0.5f);
    return out;
}

std::vector<float> Launch() {
    const int rate = 11025;
    const int length = int(float(rate) * 0.9f);
    WhiteNoise noise(41);
    BandPass roar(400, 2.0f, float(rate));
    LowPass thump(120, float(rate));
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const float t = float(i) / float(rate);
        // a whoosh that climbs in pitch as the missile leaves, and a thump of the ignition
        roar.Set(300.0f + 2600.0f * t, 2.5f, float(rate));
        // Body and kick take alternate values from one noise source, so swapping these two lines
        // would change the sound.
        const float body = roar(noise()) * Envelope(t, 0.02f, 0.28f);
        const float kick = thump(noise()) * 6.0f * Envelope(t, 0.003f, 0.05f);
        // Full level until 0.8 s, then a straight fade to zero at 0.9 s, where the buffer ends.
        const float fade = Clamp01((0.9f - t) / 0.1f);
        out[size_t(i)] = (body + kick) * fade;
    }
    Normalise(out, 0.9f);
    return out;
}

std::vector<float> Explosion() {
    const int rate = 22050;
    const int length = rate * 7;
    WhiteNoise noise(51);
    LowPass crackFilter(3000, float(rate));
    LowPass rumbleA(180, float(rate)), rumbleB(180, float(rate));
    LowPass wobble(2, float(rate));
    LowPass crackleFilter(1200, float(rate));
    std::vector<float> out(static_cast<size_t>(length));
    float phase = 0;
    for (int i = 0; i < length; ++i) {
        const float t = float(i) / float(rate);
        // a sharp crack, a falling boom and a long rolling rumble
        const float crack = crackFilter(noise()) * Envelope(t, 0.001f, 0.06f) * 1.6f;
        // The frequency falls from 108 Hz towards 38 Hz. Adding up the phase step by step keeps
        // the wave continuous while it glides; multiplying the current frequency by t would not.
        phase += kTwoPi * (38.0f + 70.0f * exact::Exp(-t / 0.15f)) / float(rate);
        const float boom = exact::Sin(phase) * Envelope(t, 0.004f, 0.45f) * 0.9f;
        const float roll = 0.6f + 0.4f * (wobble(noise()) * 40.0f);
        // Two equal low-passes in series cut the upper part of the noise more steeply than one
        // would.
        const float rumble = rumbleB(rumbleA(noise())) * 9.0f * Envelope(t, 0.02f, 2.4f) * roll;
        // debris crackling in the first seconds
        const float crackle =
            (noise() > 0.9985f - 0.001f * Envelope(t, 0.1f, 0.8f) ? 1.0f : 0.0f) * Envelope(t, 0.05f, 1.2f);
        // The last of the seven seconds fades to zero, as the rumble's slow decay has not died out
        // by then.
        const float tail = Clamp01((7.0f - t) / 1.0f);
        out[size_t(i)] = (crack + boom + rumble + crackleFilter(crackle) * 3.0f) * tail;
    }
    // soft saturation gives the attack weight without raising the peak
    for (float& s : out) s = exact::Tanh(s * 1.8f);
    // This must follow the saturation, which changes the peak. A peak of about 0.4006 becomes 50.9
    // steps in ToU8 and rounds to 51, just within the limit.
    Normalise(out, kStackablePeak);
    return out;
}

std::vector<float> Beep() {
    const int rate = 22050, length = int(float(rate) * 0.16f);
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const float t = float(i) / float(rate);
        // The second sine is the third harmonic, 3 * 1046.5 = 3139.5 Hz, which gives the tone a
        // hint of a square wave.
        const float square = exact::Sin(kTwoPi * 1046.5f * t) + 0.3f * exact::Sin(kTwoPi * 3139.5f * t);
        const float env = Clamp01(t / 0.005f) * Clamp01((0.16f - t) / 0.03f);
        out[size_t(i)] = square * env;
    }
    Normalise(out, 0.85f);
    return out;
}

std::vector<float> BonusTick() {
    const int rate = 22050, length = int(float(rate) * 0.07f);
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const float t = float(i) / float(rate);
        // No closing fade is needed: at 0.07 s the envelope is down to exp(-0.069 / 0.018), about
        // 2 percent.
        const float env = Envelope(t, 0.001f, 0.018f);
        out[size_t(i)] = (exact::Sin(kTwoPi * 1760.0f * t) + 0.5f * exact::Sin(kTwoPi * 2637.0f * t)) * env;
    }
    Normalise(out, 0.9f);
    return out;
}

// A note of a soft square wave with a little vibrato.
void Note(std::vector<float>& out, int rate, float start, float length, float hz, float level) {
    // Start and length are in seconds, and start must not be negative. A note running past the end
    // of the buffer is cut off there.
    const int from = int(start * float(rate)), count = int(length * float(rate));
    float phase = 0;
    for (int i = 0; i < count && from + i < int(out.size()); ++i) {
        const float t = float(i) / float(rate);
        // Phase counts cycles, not radians, so its fractional part p is the position within the
        // current cycle.
        phase += hz * (1.0f + 0.004f * exact::Sin(kTwoPi * 5.5f * t)) / float(rate);
        const float p = phase - std::floor(phase);
        const float square = p < 0.5f ? 1.0f : -1.0f;
        // The triangle falls from 1 at p = 0 to -1 at p = 0.5 and climbs back, so it is high and
        // low along with the square.
        const float tri = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        const float env = Clamp01(t / 0.01f) * Clamp01((length - t) / 0.05f) * (0.75f + 0.25f * exact::Exp(-t / 0.08f));
        // Adding instead of assigning lets notes with the same start time sound as a chord.
        out[size_t(from + i)] += (0.45f * square + 0.55f * tri) * env * level;
    }
}

std::vector<float> Fanfare() {
    const int rate = 22050;
    std::vector<float> out(size_t(float(rate) * 1.5f), 0.0f);
    // Each row holds start, length and frequency. The last notes end at 1.47 s, inside the 1.5 s
    // buffer.
    const float notes[][3] = {{0.00f, 0.12f, 523.3f},  {0.12f, 0.12f, 659.3f}, {0.24f, 0.12f, 784.0f},
                              {0.36f, 0.50f, 1046.5f}, {0.36f, 0.50f, 784.0f}, {0.90f, 0.12f, 880.0f},
                              {1.02f, 0.45f, 1046.5f}, {1.02f, 0.45f, 659.3f}};
    for (const auto& n : notes) Note(out, rate, n[0], n[1], n[2], 0.5f);
    LowPass soften(5000, float(rate));
    for (float& s : out) s = soften(s);
    Normalise(out, 0.85f);
    return out;
}

std::vector<float> BowOut() {
    const int rate = 22050;
    std::vector<float> out(size_t(float(rate) * 2.6f), 0.0f);
    // four falling steps, the last one drooping
    const float notes[][3] = {{0.0f, 0.42f, 392.0f}, {0.45f, 0.42f, 370.0f}, {0.9f, 0.42f, 349.2f}};
    for (const auto& n : notes) Note(out, rate, n[0], n[1], n[2], 0.6f);
    const int from = int(1.35f * float(rate));
    float phase = 0;
    for (int i = from; i < int(out.size()); ++i) {
        const float t = float(i - from) / float(rate);
        // The pitch droops by 12 percent over 1.1 s, from 329.6 to about 290 Hz, with a vibrato of
        // 2 percent on top.
        const float hz = 329.6f * (1.0f - 0.12f * Clamp01(t / 1.1f)) * (1.0f + 0.02f * exact::Sin(kTwoPi * 6.0f * t));
        phase += hz / float(rate);
        const float p = phase - std::floor(phase);
        const float tri = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        const float square = p < 0.5f ? 1.0f : -1.0f;
        // The step starts at 1.35 s, so its fade reaches zero at 1.25 s, exactly where the 2.6 s
        // buffer ends.
        out[size_t(i)] += (0.55f * tri + 0.45f * square) * 0.6f * Clamp01(t / 0.01f) * Clamp01((1.25f - t) / 0.4f);
    }
    LowPass soften(3500, float(rate));
    for (float& s : out) s = soften(s);
    Normalise(out, 0.85f);
    return out;
}

}  // namespace

// The samples do not carry their rate, so the rate given here must match the one inside the
// generator or pitch and length change. Names must differ by more than case, because the packer
// upper-cases them and rejects duplicates.
void MakeSounds(ResourceSet& out) {
    out.AddWave("wind", 11025, 8, Wind());
    out.AddWave("Launch", 11025, 16, Launch());
    out.AddWave("Explosion", 22050, 8, Explosion());
    out.AddWave("Beep", 22050, 8, Beep());
    out.AddWave("Bonus", 22050, 16, BonusTick());
    out.AddWave("BonuscitySound", 22050, 8, Fanfare());
    out.AddWave("GameOver", 22050, 8, BowOut());
}

}  // namespace artgen
