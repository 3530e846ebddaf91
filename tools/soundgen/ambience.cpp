// Looping battlefield ambiences: a bed of air, wind or rain that never
// repeats within the loop, with the scene's own sparse sounds over it. Each
// loop is rendered over two lengths (every event placed twice) and its end
// cross-faded into what came just before its start, so it joins without a
// seam.
#include <algorithm>
#include <cmath>

#include "recipes.h"

namespace {

using synth::Buffer;
using synth::Frames;
using synth::kPi;
using synth::kRate;
using synth::kTwoPi;
using synth::Random;
using synth::Stereo;

constexpr double kCrossFade = 1.5;

// A slow swell that repeats a whole number of times per loop.
double Swell(double t, double length, int cycles, double phase)
{
    return 0.5 + 0.5 * std::sin(kTwoPi * (t * cycles / length) + phase);
}

// Air moving through grass and trees: filtered noise whose colour and level
// follow gusts; each side its own noise.
void AddWind(Stereo& into, Random& r, double length, double level, double low, double high, int gusts)
{
    for (int side = 0; side < 2; ++side) {
        Buffer& out = side == 0 ? into.left : into.right;
        synth::Biquad band;
        synth::OnePole smooth;
        smooth.LowPass(0.8);
        const double phase = r.Uniform() * kTwoPi;
        const double phase2 = r.Uniform() * kTwoPi;
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = synth::Seconds(i);
            const double gust = Swell(t, length, gusts, phase) * 0.7 + Swell(t, length, gusts * 3 + 1, phase2) * 0.3;
            if (i % 64 == 0)
                band.BandPass(low + (high - low) * gust, 0.6);
            const double n = r.Bipolar();
            out[i] += level * (0.35 + 0.65 * smooth.Process(gust)) * band.Process(n);
        }
    }
}

// One event placed at t and again a loop later, so that it rings over the
// loop's end into its start.
void Place(Stereo& into, const Buffer& sound, double at, double length, double gain, double pan)
{
    synth::AddPanned(into, sound, at, gain, pan);
    synth::AddPanned(into, sound, at + length, gain, pan);
}

Buffer Chirp(Random& r)
{
    const double len = r.Range(0.06, 0.16);
    const double from = r.Range(2500.0, 4200.0);
    const double to = from * r.Range(0.7, 1.5);
    const double warble = r.Range(18.0, 40.0);
    Buffer b(Frames(len), 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = synth::Seconds(i);
        const double f = from + (to - from) * (t / len) + 180.0 * std::sin(kTwoPi * warble * t);
        phase += kTwoPi * f / kRate;
        const double envelope = std::sin(kPi * t / len);
        b[i] = envelope * envelope * std::sin(phase);
    }
    return b;
}

// A short song: a few chirps in a phrase.
Buffer Song(Random& r)
{
    const int notes = 3 + static_cast<int>(r.Uniform() * 6);
    Buffer b(Frames(2.5), 0.0);
    double at = 0.0;
    for (int n = 0; n < notes; ++n) {
        synth::Add(b, Chirp(r), at, r.Range(0.5, 1.0));
        at += r.Range(0.09, 0.28);
    }
    return b;
}

Buffer Drip(Random& r)
{
    Buffer b(Frames(0.25), 0.0);
    synth::Resonator ring(r.Range(1400.0, 3200.0), r.Range(0.02, 0.05));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = ring.Process(i < 24 ? r.Bipolar() : 0.0);
    synth::Normalise(b, 1.0);
    return b;
}

// A cricket's chirp: a few pulses of a high tone.
Buffer Cricket(Random& r, double pitch)
{
    const int pulses = 3 + static_cast<int>(r.Uniform() * 3);
    Buffer b(Frames(0.25), 0.0);
    for (int p = 0; p < pulses; ++p) {
        const double start = p * 0.028;
        for (size_t i = Frames(start); i < Frames(start + 0.018) && i < b.size(); ++i) {
            const double t = synth::Seconds(i) - start;
            b[i] += std::sin(kTwoPi * pitch * t) * std::sin(kPi * t / 0.018);
        }
    }
    return b;
}

// A gun or shell far off: the rumble that reaches a listener kilometres
// away, its crack long gone.
Buffer DistantBoom(Random& r, double size)
{
    const double len = 2.5 + size;
    Buffer b(Frames(len), 0.0);
    synth::Biquad low;
    low.LowPass(r.Range(90.0, 160.0), 0.8);
    double brown = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = synth::Seconds(i);
        brown = 0.99 * brown + 0.1 * r.Bipolar();
        b[i] = low.Process(brown) * synth::AttackDecay(t, 0.02 + 0.01 * size, 0.35 + 0.25 * size);
    }
    synth::OutdoorEcho(b, r, 0.8, 2.0, 0.2);
    synth::Normalise(b, 1.0);
    return b;
}

// A distant machine-gun burst, muffled by the distance.
Buffer DistantBurst(Random& r)
{
    const int rounds = 4 + static_cast<int>(r.Uniform() * 8);
    Buffer b(Frames(0.1 * rounds + 1.5), 0.0);
    for (int k = 0; k < rounds; ++k) {
        Buffer pop = synth::WhiteNoise(r, 0.05);
        for (size_t i = 0; i < pop.size(); ++i)
            pop[i] *= synth::Decay(synth::Seconds(i), 0.01);
        synth::Add(b, pop, 0.085 * k + r.Range(0.0, 0.01));
    }
    synth::LowPass(b, 700.0);
    synth::OutdoorEcho(b, r, 0.7, 1.6, 0.3);
    synth::Normalise(b, 1.0);
    return b;
}

Buffer Owl(Random& r)
{
    Buffer b(Frames(1.6), 0.0);
    const double pitch = r.Range(360.0, 420.0);
    const double starts[3] = {0.0, 0.55, 0.8};
    const double lengths[3] = {0.35, 0.18, 0.6};
    for (int n = 0; n < 3; ++n) {
        for (size_t i = Frames(starts[n]); i < Frames(starts[n] + lengths[n]) && i < b.size(); ++i) {
            const double t = synth::Seconds(i) - starts[n];
            const double f = pitch * (1.0 - 0.04 * t / lengths[n]);
            b[i] += std::sin(kTwoPi * f * t) * std::pow(std::sin(kPi * t / lengths[n]), 1.5);
        }
    }
    synth::LowPass(b, 900.0);
    return b;
}

// Rain on leaves: a hiss and countless small hits, a few heavier drops.
void AddRain(Stereo& into, Random& r, double length)
{
    Buffer hiss = synth::WhiteNoise(r, 2.0 * length);
    synth::HighPass(hiss, 900.0);
    synth::LowPass(hiss, 7000.0);
    Buffer hiss2 = synth::WhiteNoise(r, 2.0 * length);
    synth::HighPass(hiss2, 900.0);
    synth::LowPass(hiss2, 7000.0);
    for (size_t i = 0; i < into.left.size() && i < hiss.size(); ++i) {
        into.left[i] += 0.09 * hiss[i];
        into.right[i] += 0.09 * hiss2[i];
    }
    const int hits = static_cast<int>(length * 90.0);
    for (int k = 0; k < hits; ++k) {
        Buffer tick = synth::WhiteNoise(r, 0.012);
        synth::BandPass(tick, r.Range(2000.0, 6500.0), 2.0);
        for (size_t i = 0; i < tick.size(); ++i)
            tick[i] *= synth::Decay(synth::Seconds(i), 0.002);
        Place(into, tick, r.Uniform() * length, length, r.Range(0.05, 0.25), r.Bipolar());
    }
    const int drops = static_cast<int>(length * 1.5);
    for (int k = 0; k < drops; ++k)
        Place(into, Drip(r), r.Uniform() * length, length, r.Range(0.05, 0.14), r.Bipolar() * 0.8);
}

void Sprinkle(Stereo& into, Random& r, double length, int count, double gainLow, double gainHigh,
              Buffer (*make)(Random&))
{
    for (int k = 0; k < count; ++k)
        Place(into, make(r), r.Uniform() * (length - 0.5), length, r.Range(gainLow, gainHigh), r.Bipolar() * 0.9);
}

Buffer SmallBoom(Random& r)
{
    return DistantBoom(r, 0.5);
}

Buffer BigBoom(Random& r)
{
    return DistantBoom(r, 1.5);
}

// The loop from the two-length render: the second length, its last seconds
// faded into the sound just before it so that the end meets the start.
Buffer Loop(const Buffer& two, size_t length)
{
    Buffer out(two.begin() + static_cast<std::ptrdiff_t>(length), two.begin() + static_cast<std::ptrdiff_t>(2 * length));
    const size_t fade = std::min(Frames(kCrossFade), length / 4);
    for (size_t i = 0; i < fade; ++i) {
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        const size_t at = length - fade + i;
        out[at] = out[at] * std::cos(0.5 * kPi * w) + two[at] * std::sin(0.5 * kPi * w);
    }
    return out;
}

}  // namespace

// scene: snow, rain, fog, autumn, dawn, summernight, night or day; len: the
// loop in seconds.
Sound Ambience(const Params& p, Random& r)
{
    const std::string scene = p.Text("scene", "day");
    const double length = std::clamp(p.Number("len", 30.0), 20.0, 40.0);
    Stereo two;
    two.left.assign(Frames(2.0 * length), 0.0);
    two.right.assign(two.left.size(), 0.0);
    if (scene == "snow") {
        // Snow swallows sound: a hush of wind, low and soft.
        AddWind(two, r, length, 0.22, 180.0, 520.0, 3);
        Sprinkle(two, r, length, 2, 0.05, 0.1, SmallBoom);
    } else if (scene == "rain") {
        AddWind(two, r, length, 0.08, 250.0, 700.0, 2);
        AddRain(two, r, length);
    } else if (scene == "fog") {
        AddWind(two, r, length, 0.06, 120.0, 300.0, 2);
        Sprinkle(two, r, length, static_cast<int>(length * 0.7), 0.08, 0.25, Drip);
        Sprinkle(two, r, length, 1, 0.06, 0.1, SmallBoom);
    } else if (scene == "autumn") {
        AddWind(two, r, length, 0.3, 260.0, 1100.0, 4);
        Sprinkle(two, r, length, static_cast<int>(length / 6.0), 0.25, 0.5, BigBoom);
    } else if (scene == "dawn") {
        AddWind(two, r, length, 0.05, 200.0, 500.0, 2);
        Sprinkle(two, r, length, static_cast<int>(length * 0.6), 0.05, 0.18, Song);
        Sprinkle(two, r, length, 2, 0.1, 0.2, SmallBoom);
    } else if (scene == "summernight") {
        AddWind(two, r, length, 0.04, 150.0, 400.0, 2);
        for (int voice = 0; voice < 4; ++voice) {
            const double pitch = r.Range(4200.0, 5200.0);
            const double pan = r.Bipolar() * 0.8;
            const double gain = r.Range(0.04, 0.09);
            for (double t = r.Uniform(); t < length - 0.3; t += r.Range(0.45, 0.7))
                Place(two, Cricket(r, pitch), t, length, gain, pan);
        }
    } else if (scene == "night") {
        AddWind(two, r, length, 0.16, 150.0, 450.0, 3);
        Sprinkle(two, r, length, 2, 0.05, 0.09, Owl);
        Sprinkle(two, r, length, 1, 0.12, 0.2, SmallBoom);
    } else {
        AddWind(two, r, length, 0.1, 220.0, 650.0, 3);
        Sprinkle(two, r, length, static_cast<int>(length / 5.0), 0.3, 0.6, BigBoom);
        Sprinkle(two, r, length, static_cast<int>(length / 8.0), 0.04, 0.09, DistantBurst);
        Sprinkle(two, r, length, 3, 0.03, 0.08, Song);
    }
    Sound s;
    s.channels = 2;
    const size_t frames = Frames(length);
    s.stereo.left = Loop(two.left, frames);
    s.stereo.right = Loop(two.right, frames);
    synth::Normalise(s.stereo, p.Number("peak", 0.5));
    return s;
}
