/*
 * Provides the signal tools the recipes are built from: random numbers, filters, oscillators,
 * reverbs, mixing and the final conversion to 16 bits. Work is done in double precision on
 * buffers, and levels may exceed 1 until a recipe normalises. Filters, oscillators and reverbs
 * carry state from sample to sample, so they must be fed in time order, with a separate object for
 * each signal. Random numbers come from the generator passed in, so the order of draws is part of
 * the result.
 */
#include "synth.h"

#include <algorithm>
#include <complex>

namespace synth {

// SplitMix64: a counter with a fixed odd step, scrambled on output. The scrambling makes
// neighbouring seeds, such as sound numbers 1 and 2, give unlike streams.
uint64_t Random::Next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform()
{
    // The top 53 bits, as many as a double holds exactly, divided by 2 to the 53rd: from 0 up to
    // but not including 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Random::Gauss()
{
    // Box-Muller; the sine half is dropped so that draws stay one per call pair.
    double u = std::max(Uniform(), 1e-12);
    // The floor on u above keeps the logarithm finite and limits results to about 7.4 either way.
    double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(kTwoPi * v);
}

// Scales everything so that a0 becomes 1. Only coefficients change, which lets Brass and Glide
// retune a filter in the middle of a sound.
void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

void Biquad::LowPass(double frequency, double q)
{
    // The clamp keeps the frequency above zero and below half the sample rate, where sin(w) would
    // reach 0 and the filter would break down. Callers can thus pass sweeping values unchecked.
    double w = kTwoPi * std::clamp(frequency, 10.0, kRate * 0.45) / kRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    Set((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::HighPass(double frequency, double q)
{
    double w = kTwoPi * std::clamp(frequency, 10.0, kRate * 0.45) / kRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    Set((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void Biquad::BandPass(double frequency, double q)
{
    double w = kTwoPi * std::clamp(frequency, 10.0, kRate * 0.45) / kRate;
    double alpha = std::sin(w) / (2.0 * q);
    double c = std::cos(w);
    // The gain is 1 at the centre frequency and 0 at zero frequency, so a higher q narrows noise
    // and makes it quieter.
    Set(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Resonator::Resonator(double frequency, double decaySeconds)
{
    // The factor per sample that leaves 1/e of the amplitude after decaySeconds.
    double r = std::exp(-1.0 / (decaySeconds * kRate));
    double w = kTwoPi * frequency / kRate;
    c1_ = 2.0 * r * std::cos(w);
    c2_ = r * r;
    // An impulse rings with a peak of about 1.
    gain_ = std::sin(w);
}

// Returns one sample and moves the phase on by the given frequency, which may differ from call to
// call without a jump. It must stay below the sample rate, since the phase wraps by 1 at most
// once.
double Saw::Next(double frequency)
{
    double dt = frequency / kRate;
    double v = 2.0 * phase_ - 1.0;
    // Smooth the jump with a two-sample polynomial.
    if (phase_ < dt) {
        // t runs from 0 to 1 over the sample after the jump, and from -1 to 0 over the one before.
        // At phase 0 the raw value -1 is corrected to 0, the middle of the jump.
        double t = phase_ / dt;
        v -= t + t - t * t - 1.0;
    } else if (phase_ > 1.0 - dt) {
        double t = (phase_ - 1.0) / dt;
        v -= t * t + t + t + 1.0;
    }
    phase_ += dt;
    if (phase_ >= 1.0)
        phase_ -= 1.0;
    return v;
}

// Eight combs in parallel build up the echoes and four all-passes in series thicken them. spread
// lengthens every line; it must not bring any down to zero length, as Process reads each one.
Reverb::Reverb(double roomSize, double damping, int spread)
{
    static const int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int kAllPasses[] = {556, 441, 341, 225};
    for (int n : kCombs) {
        Comb c;
        c.line.assign(static_cast<size_t>(n + spread), 0.0);
        combs_.push_back(std::move(c));
    }
    for (int n : kAllPasses) {
        AllPass a;
        a.line.assign(static_cast<size_t>(n + spread), 0.0);
        allPasses_.push_back(std::move(a));
    }
    // Must stay below 1 or the combs would grow without end; a roomSize of 0.7 gives 0.896.
    feedback_ = roomSize * 0.28 + 0.7;
    damping_ = damping * 0.4;
}

// Returns the echo alone, so callers add it to the dry signal.
double Reverb::Process(double x)
{
    double in = x * 0.015;
    double out = 0.0;
    for (Comb& c : combs_) {
        double y = c.line[c.at];
        // A one-pole low-pass inside the loop: treble loses a little more on each trip round, as
        // in a real room.
        c.store = y * (1.0 - damping_) + c.store * damping_;
        c.line[c.at] = in + c.store * feedback_;
        if (++c.at == c.line.size())
            c.at = 0;
        out += y;
    }
    for (AllPass& a : allPasses_) {
        double b = a.line[a.at];
        // The delayed value was read before this write; swapping the two would lose it.
        a.line[a.at] = out + b * 0.5;
        if (++a.at == a.line.size())
            a.at = 0;
        out = b - out;
    }
    return out;
}

// A tone with its octave, plus a band of noise that follows the same changing pitch. frequency is
// called once per sample with the seconds since the start.
Buffer Glide(Random& random, double seconds, const std::function<double(double)>& frequency, double bandQ, double tone,
             double overtone, double noise)
{
    Buffer b(Frames(seconds));
    Biquad band;
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double f = frequency(Seconds(i));
        // Summing the steps keeps the wave continuous while f changes.
        phase += kTwoPi * f / kRate;
        if (i % 32 == 0)
            band.BandPass(f, bandQ);
        b[i] = tone * (std::sin(phase) + overtone * std::sin(2.0 * phase)) + noise * band.Process(random.Bipolar());
    }
    return b;
}

// With attack 0 the ramp is skipped and t = 0 gives 1, so there is no division by zero. With
// attack 0.01 and tau 0.1, t = 0.005 gives 0.5 and t = 0.11 about 0.37.
double AttackDecay(double t, double attack, double tau)
{
    if (t < 0.0)
        return 0.0;
    if (t < attack)
        return t / attack;
    return std::exp(-(t - attack) / tau);
}

double SoftClip(double x, double drive)
{
    // The divisor maps 1 to 1 whatever the drive, which must not be 0. At drive 3 an input of 0.5
    // comes out near 0.91.
    return std::tanh(x * drive) / std::tanh(drive);
}

// Mixes sound in at the nearest sample. Parts before the start or past the end are dropped and
// into never grows, so callers size it for the tails they want. The two buffers must be different
// ones.
void Add(Buffer& into, const Buffer& sound, double atSeconds, double gain)
{
    auto at = static_cast<ptrdiff_t>(std::floor(atSeconds * kRate + 0.5));
    for (size_t i = 0; i < sound.size(); ++i) {
        ptrdiff_t j = at + static_cast<ptrdiff_t>(i);
        if (j >= 0 && static_cast<size_t>(j) < into.size())
            into[static_cast<size_t>(j)] += sound[i] * gain;
    }
}

void Scale(Buffer& b, double gain)
{
    for (double& x : b)
        x *= gain;
}

double Peak(const Buffer& b)
{
    double p = 0.0;
    for (double x : b)
        p = std::max(p, std::abs(x));
    return p;
}

void Normalise(Buffer& b, double peak)
{
    double p = Peak(b);
    // Silence stays as it is, since there is no peak to divide by.
    if (p > 0.0)
        Scale(b, peak / p);
}

void Normalise(Stereo& s, double peak)
{
    // One gain for both sides, or the balance between them would shift.
    double p = std::max(Peak(s.left), Peak(s.right));
    if (p > 0.0) {
        Scale(s.left, peak / p);
        Scale(s.right, peak / p);
    }
}

void FadeOut(Buffer& b, double seconds)
{
    size_t n = std::min(Frames(seconds), b.size());
    for (size_t i = 0; i < n; ++i) {
        double g = static_cast<double>(i) / static_cast<double>(n);
        // Counts back from the end, so the last sample becomes 0. The square bends the curve:
        // halfway through the fade the gain is 0.25.
        b[b.size() - 1 - i] *= g * g;
    }
}

void FadeIn(Buffer& b, double seconds)
{
    size_t n = std::min(Frames(seconds), b.size());
    for (size_t i = 0; i < n; ++i)
        b[i] *= static_cast<double>(i) / static_cast<double>(n);
}

void LowPass(Buffer& b, double frequency, double q)
{
    Biquad f;
    f.LowPass(frequency, q);
    for (double& x : b)
        x = f.Process(x);
}

void HighPass(Buffer& b, double frequency, double q)
{
    Biquad f;
    f.HighPass(frequency, q);
    for (double& x : b)
        x = f.Process(x);
}

void BandPass(Buffer& b, double frequency, double q)
{
    Biquad f;
    f.BandPass(frequency, q);
    for (double& x : b)
        x = f.Process(x);
}

Buffer WhiteNoise(Random& random, double seconds)
{
    Buffer b(Frames(seconds));
    for (double& x : b)
        x = random.Bipolar();
    return b;
}

void Saturate(Buffer& b, double drive)
{
    // Brings the peak to 1 first, so that a given drive bites equally on quiet and loud input.
    Normalise(b, 1.0);
    for (double& x : b)
        x = SoftClip(x, drive);
}

namespace {

// In-place transform; the size must be a power of two, which Convolve ensures.
void Fft(std::vector<std::complex<double>>& a, bool inverse)
{
    size_t n = a.size();
    // Puts the elements in bit-reversed order: with n = 8, index 1 trades with 4 and 3 with 6.
    // Testing i < j swaps each pair once, not back again.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        double angle = (inverse ? kTwoPi : -kTwoPi) / static_cast<double>(len);
        std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                std::complex<double> u = a[i + k];
                std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    if (inverse) {
        for (auto& x : a)
            x /= static_cast<double>(n);
    }
}

}  // namespace

// Multiplying spectra is far quicker than direct summing for long buffers. The result is cut to
// the length of a.
Buffer Convolve(const Buffer& a, const Buffer& b)
{
    size_t n = 1;
    // Room for both lengths keeps the end of the result from wrapping onto its start: 5 and 4
    // samples use 16.
    while (n < a.size() + b.size())
        n <<= 1;
    std::vector<std::complex<double>> fa(n), fb(n);
    for (size_t i = 0; i < a.size(); ++i)
        fa[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i)
        fb[i] = b[i];
    Fft(fa, false);
    Fft(fb, false);
    for (size_t i = 0; i < n; ++i)
        fa[i] *= fb[i];
    Fft(fa, true);
    Buffer out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = fa[i].real();
    return out;
}

Buffer OutdoorResponse(Random& random, double size, double brightness)
{
    double seconds = 0.4 + 0.5 * size;
    Buffer ir(Frames(seconds), 0.0);
    // Reflections, later ones fainter, each smeared a little by what it struck.
    for (int k = 0; k < 6; ++k) {
        // For size 1 the first reflection falls at 35 to 85 ms and the sixth at 410 to 460 ms.
        double at = (0.035 + 0.075 * k + random.Range(0.0, 0.05)) * size;
        double gain = 0.3 * std::pow(0.62, k) * random.Range(0.7, 1.0);
        auto i = static_cast<size_t>(at * kRate);
        for (size_t j = 0; j < 24 && i + j < ir.size(); ++j)
            ir[i + j] += gain * random.Bipolar() * std::exp(-static_cast<double>(j) / 6.0);
    }
    // The diffuse tail: noise that swells in, dies away and loses its top.
    double tau = 0.12 + 0.15 * size;
    Biquad early;
    Biquad late;
    early.LowPass(1200.0 + 3500.0 * brightness);
    late.LowPass(350.0 + 600.0 * brightness);
    for (size_t i = 0; i < ir.size(); ++i) {
        double t = Seconds(i);
        double n = random.Bipolar();
        // Crossfades from the brighter filter to the duller one, done after two thirds of the
        // length. Both filters run throughout, so the second is already settled when it takes
        // over.
        double darken = std::min(1.0, t / seconds * 1.5);
        double tail = (1.0 - darken) * early.Process(n) + darken * late.Process(n);
        ir[i] += 0.5 * tail * std::min(1.0, t / 0.03) * std::exp(-t / tau);
    }
    LowPass(ir, 2000.0 + 6000.0 * brightness);
    FadeOut(ir, 0.05);
    // Scaling to unit energy lets wet mean much the same for any size and brightness.
    double energy = 0.0;
    for (double x : ir)
        energy += x * x;
    if (energy > 0.0)
        Scale(ir, 1.0 / std::sqrt(energy));
    return ir;
}

// The buffer keeps its length, so leave silence at its end for the echo to ring into.
void OutdoorEcho(Buffer& b, Random& random, double wet, double size, double brightness)
{
    Buffer ir = OutdoorResponse(random, size, brightness);
    Buffer echo = Convolve(b, ir);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] += wet * echo[i];
}

void AddPanned(Stereo& into, const Buffer& sound, double atSeconds, double gain, double pan)
{
    // Equal power across the field.
    double angle = (pan + 1.0) * kPi / 4.0;
    // The factor of root two makes pan 0 leave both sides at gain. At pan -1 the left gets 1.41
    // times gain and the right nothing.
    Add(into.left, sound, atSeconds, gain * std::cos(angle) * std::numbers::sqrt2);
    Add(into.right, sound, atSeconds, gain * std::sin(angle) * std::numbers::sqrt2);
}

Buffer SecondHalf(const Buffer& twoLengths)
{
    // For an odd size the extra sample goes to this half.
    return Buffer(twoLengths.begin() + static_cast<ptrdiff_t>(twoLengths.size() / 2), twoLengths.end());
}

namespace {

int16_t Quantise(double x, Random& random)
{
    // Triangular dither keeps quiet tails from turning into buzz.
    double up = random.Uniform();
    // Drawn in a statement of its own to fix the order of the two draws.
    double down = random.Uniform();
    double dither = up - down;
    double v = std::floor(x * 32767.0 + dither + 0.5);
    // Clamping after the dither matters: a sample at 1.0 can be pushed past 32767, which the cast
    // could not hold.
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

std::vector<int16_t> ToPcm(const Buffer& mono, Random& random)
{
    std::vector<int16_t> out(mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        out[i] = Quantise(mono[i], random);
    return out;
}

// Interleaves left and right, stopping at the shorter channel. Each sample draws its own dither,
// so the noise differs between the sides.
std::vector<int16_t> ToPcm(const Stereo& stereo, Random& random)
{
    size_t n = std::min(stereo.left.size(), stereo.right.size());
    std::vector<int16_t> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = Quantise(stereo.left[i], random);
        out[2 * i + 1] = Quantise(stereo.right[i], random);
    }
    return out;
}

}  // namespace synth
