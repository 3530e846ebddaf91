/*
 * Renders single notes and drum hits as mono sample buffers. Each function sizes its buffer first,
 * then fills it sample by sample, shaping oscillators or filtered noise with envelopes worked out
 * from the time t. Nothing is kept between calls except the state of the caller's random
 * generator, so adding or reordering draws here changes whatever is rendered later from that
 * generator. Loudness is a plain factor and nothing is normalised, which leaves the final level to
 * the code that mixes the notes.
 */
#include "instruments.h"

#include <algorithm>

namespace instruments {

using synth::Buffer;
using synth::Frames;
using synth::kRate;
using synth::kTwoPi;

Buffer Brass(double frequency, double seconds, double loudness, double brightness, synth::Random& random)
{
    // The envelope reaches 1.0 at the end of the attack, where the next branch also starts at 0.85
    // + 0.15. It settles towards 0.85, the level the release falls from.
    const double attack = 0.035;
    const double release = 0.07;
    Buffer b(Frames(seconds + release));
    synth::Saw saw;
    synth::Saw saw2;
    synth::Biquad tone;
    double detune = 1.0 + random.Range(-0.0015, 0.0015);
    double vibratoPhase = random.Uniform() * kTwoPi;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double env;
        if (t < attack)
            env = (t / attack) * (1.0 + 0.25 * (1.0 - t / attack));  // a little bite on the tongue
        else if (t < seconds)
            env = 0.85 + 0.15 * std::exp(-(t - attack) / 0.08);
        else
            env = 0.85 * std::exp(-(t - seconds) / (release / 3.0));
        // Starts 1.2 % flat and closes the gap with a 30 ms time constant.
        double scoop = 1.0 - 0.012 * std::exp(-t / 0.03);
        // Vibrato waits 0.18 s and takes another 0.2 s to reach its full 0.4 %, so short notes
        // stay straight.
        double vibrato = t > 0.18 ? 0.004 * std::min(1.0, (t - 0.18) / 0.2) * std::sin(kTwoPi * 5.3 * t + vibratoPhase) : 0.0;
        double f = frequency * scoop * (1.0 + vibrato);
        double x = 0.6 * saw.Next(f) + 0.4 * saw2.Next(f * detune);
        // Retuning every 16 samples saves work, and i = 0 sets the filter before its first use. At
        // brightness 0.9 and env 1.0 the cutoff is 7.5 times the note.
        if (i % 16 == 0)
            tone.LowPass(frequency * (1.2 + brightness * 7.0 * env), 0.9);
        b[i] = tone.Process(x) * env * loudness;
    }
    return b;
}

Buffer Tuba(double frequency, double seconds, double loudness)
{
    const double release = 0.06;
    Buffer b(Frames(seconds + release));
    synth::Saw saw;
    synth::Biquad tone;
    tone.LowPass(frequency * 3.5, 0.8);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double env = t < 0.02 ? t / 0.02 : (t < seconds ? 0.7 + 0.3 * std::exp(-(t - 0.02) / 0.06) : 0.7 * std::exp(-(t - seconds) / 0.02));
        double x = 0.7 * saw.Next(frequency) + 0.5 * std::sin(kTwoPi * frequency * t);
        b[i] = tone.Process(x) * env * loudness;
    }
    return b;
}

Buffer Snare(double loudness, synth::Random& random)
{
    Buffer b(Frames(0.25));
    synth::Biquad wires;
    wires.BandPass(4200.0, 0.7);
    synth::Biquad skin;
    skin.BandPass(1900.0, 1.2);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // One noise draw feeds both filters, so wires and skin answer the same stroke.
        double n = random.Bipolar();
        double rattle = wires.Process(n) * std::exp(-t / 0.07);
        double crack = skin.Process(n) * std::exp(-t / 0.02);
        double body = std::sin(kTwoPi * (185.0 + 60.0 * std::exp(-t / 0.01)) * t) * std::exp(-t / 0.035);
        b[i] = loudness * (0.9 * rattle + 0.6 * crack + 0.5 * body);
    }
    return b;
}

Buffer BassDrum(double loudness, synth::Random& random)
{
    Buffer b(Frames(0.45));
    synth::Biquad mallet;
    mallet.LowPass(900.0);
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double f = 52.0 + 45.0 * std::exp(-t / 0.04);
        // The pitch drops from 97 to 52 Hz, so phase is summed step by step; f * t would bend the
        // sweep.
        phase += kTwoPi * f / kRate;
        double boom = std::sin(phase) * std::exp(-t / 0.16);
        double hit = mallet.Process(random.Bipolar()) * std::exp(-t / 0.012);
        b[i] = loudness * (boom + 0.5 * hit);
    }
    return b;
}

Buffer Cymbal(double loudness, synth::Random& random)
{
    Buffer b(Frames(1.4));
    synth::Biquad sizzle;
    sizzle.HighPass(3500.0, 0.6);
    // Inharmonic partials give the clash its metal.
    static const double kPartials[] = {523.0, 811.0, 1187.0, 1571.0, 2233.0, 3079.0, 4127.0};
    // Random starting phases keep the partials from lining up the same way in each clash. The size
    // must match kPartials and the loop bound below.
    double phases[7];
    for (double& p : phases)
        p = random.Uniform() * kTwoPi;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double metal = 0.0;
        for (int k = 0; k < 7; ++k)
            metal += std::sin(kTwoPi * kPartials[k] * t + phases[k]) / (1.0 + k);
        double env = std::exp(-t / 0.45) * (t < 0.003 ? t / 0.003 : 1.0);
        b[i] = loudness * env * (sizzle.Process(random.Bipolar()) * 0.9 + 0.06 * metal);
    }
    return b;
}

Buffer Glockenspiel(double frequency, double loudness)
{
    Buffer b(Frames(0.8));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // The higher the partial, the faster it dies: 0.35, 0.08 and 0.03 s.
        double v = std::sin(kTwoPi * frequency * t) * std::exp(-t / 0.35) +
                   0.35 * std::sin(kTwoPi * frequency * 2.76 * t) * std::exp(-t / 0.08) +
                   0.15 * std::sin(kTwoPi * frequency * 5.4 * t) * std::exp(-t / 0.03);
        // A 1 ms ramp softens the start.
        b[i] = loudness * v * std::min(1.0, t / 0.001);
    }
    return b;
}

}  // namespace instruments
