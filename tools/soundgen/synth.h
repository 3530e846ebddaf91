#pragma once
// Building blocks of the sound generator: a seeded noise source, filters,
// envelopes, a reverb and the helpers that place and shape sounds in buffers.
// Everything is deterministic: the same seed gives the same samples.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace synth {

constexpr double kRate = 44100.0;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Buffer = std::vector<double>;

struct Stereo {
    Buffer left;
    Buffer right;
};

inline size_t Frames(double seconds)
{
    return seconds <= 0.0 ? 0 : static_cast<size_t>(seconds * kRate + 0.5);
}

inline double Seconds(size_t frame)
{
    return static_cast<double>(frame) / kRate;
}

// SplitMix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next();
    double Uniform();                     // [0, 1)
    double Bipolar() { return 2.0 * Uniform() - 1.0; }
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    double Gauss();

private:
    uint64_t state_;
};

// Second-order section after the well-known cookbook formulas.
class Biquad {
public:
    void LowPass(double frequency, double q = 0.7071);
    void HighPass(double frequency, double q = 0.7071);
    void BandPass(double frequency, double q);  // 0 dB at the centre
    double Process(double x)
    {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    void Reset() { z1_ = z2_ = 0.0; }

private:
    void Set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double z1_ = 0.0, z2_ = 0.0;
};

// One-pole smoothing low-pass.
class OnePole {
public:
    void LowPass(double frequency) { a_ = 1.0 - std::exp(-kTwoPi * frequency / kRate); }
    double Process(double x) { return y_ += a_ * (x - y_); }

private:
    double a_ = 1.0;
    double y_ = 0.0;
};

// A decaying resonance: what a struck body or a tube rings with.
class Resonator {
public:
    Resonator(double frequency, double decaySeconds);
    double Process(double x)
    {
        double y = x + c1_ * y1_ - c2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y * gain_;
    }

private:
    double c1_, c2_, gain_;
    double y1_ = 0.0, y2_ = 0.0;
};

// Band-limited sawtooth (polyBLEP) with a phase kept across calls.
class Saw {
public:
    double Next(double frequency);

private:
    double phase_ = 0.0;
};

// The classic room of eight combs and four all-passes; the right side's
// delays are spread so that the two sides differ.
class Reverb {
public:
    Reverb(double roomSize, double damping, int spread = 0);
    double Process(double x);

private:
    struct Comb {
        std::vector<double> line;
        size_t at = 0;
        double store = 0.0;
    };
    struct AllPass {
        std::vector<double> line;
        size_t at = 0;
    };
    std::vector<Comb> combs_;
    std::vector<AllPass> allPasses_;
    double feedback_;
    double damping_;
};

// A tone gliding along a frequency curve, with a band of noise around it:
// shells in flight, ricochets, hinges. The caller shapes the loudness.
Buffer Glide(Random& random, double seconds, const std::function<double(double)>& frequency, double bandQ, double tone,
             double overtone, double noise);

// --- Envelopes and shapes
inline double Decay(double t, double tau)
{
    return t < 0.0 ? 0.0 : std::exp(-t / tau);
}
// Rises in attack seconds, then decays.
double AttackDecay(double t, double attack, double tau);
double SoftClip(double x, double drive);

// --- Buffers
void Add(Buffer& into, const Buffer& sound, double atSeconds, double gain = 1.0);
void Scale(Buffer& b, double gain);
double Peak(const Buffer& b);
void Normalise(Buffer& b, double peak);
void Normalise(Stereo& s, double peak);
void FadeOut(Buffer& b, double seconds);
void FadeIn(Buffer& b, double seconds);
// Filters in place.
void LowPass(Buffer& b, double frequency, double q = 0.7071);
void HighPass(Buffer& b, double frequency, double q = 0.7071);
void BandPass(Buffer& b, double frequency, double q);

Buffer WhiteNoise(Random& random, double seconds);
// Normalised, then driven into a soft limit: drive 1 barely bends it.
void Saturate(Buffer& b, double drive);
// The first a.size() samples of a convolved with b.
Buffer Convolve(const Buffer& a, const Buffer& b);
// How open country answers a bang: reflections off tree lines and houses,
// then a diffuse tail that darkens as it dies; unit energy.
Buffer OutdoorResponse(Random& random, double size, double brightness);
// Adds that answer to the sound; wet is its level against the dry sound.
void OutdoorEcho(Buffer& b, Random& random, double wet, double size, double brightness);
// A mono sound placed in the stereo field (-1 left .. 1 right).
void AddPanned(Stereo& into, const Buffer& sound, double atSeconds, double gain, double pan);

// Makes a buffer whose end runs into its start: sound rendered over two
// lengths, whose second half is kept, has its tails already wrapped round.
Buffer SecondHalf(const Buffer& twoLengths);

std::vector<int16_t> ToPcm(const Buffer& mono, Random& random);
std::vector<int16_t> ToPcm(const Stereo& stereo, Random& random);

}  // namespace synth
