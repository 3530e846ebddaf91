// Gunfire, explosions, incoming shells and falling buildings.
#include <algorithm>

#include "recipes.h"

using synth::Buffer;
using synth::Frames;
using synth::kRate;
using synth::kTwoPi;

namespace {

// One report, dry: the crack of a supersonic bullet or shell, the muzzle
// blast ringing in the barrel's mouth, and the low thump of the gas.
struct ShotShape {
    double crack = 0.6;     // supersonic crack
    double blast = 2500.0;  // how bright the blast is
    double body = 260.0;    // what the blast rings at
    // In seconds; DryShot also takes the buffer's length, the ring and the thump's decay from it.
    double decay = 0.02;    // how long the blast lasts
    double thump = 0.5;     // low thump
    double thumpHz = 120.0;
    double drive = 1.6;
};

// The struct's defaults serve as fallbacks, so a recipe needs to give only the values that differ.
ShotShape ShapeFrom(const Params& p)
{
    ShotShape s;
    s.crack = p.Number("crack", s.crack);
    s.blast = p.Number("blast", s.blast);
    s.body = p.Number("body", s.body);
    s.decay = p.Number("decay", s.decay);
    s.thump = p.Number("thump", s.thump);
    s.thumpHz = p.Number("thumpHz", s.thumpHz);
    s.drive = p.Number("drive", s.drive);
    return s;
}

// Makes one shot from fresh random draws. Variation shifts the brightness, the decay and, at half
// strength, the ring's pitch, so that repeated shots of one weapon differ slightly.
Buffer DryShot(const ShotShape& s, synth::Random& r, double variation)
{
    double blastHz = s.blast * (1.0 + variation * r.Bipolar());
    double decay = s.decay * (1.0 + variation * r.Bipolar());
    // Eight decay times let the blast die out inside the buffer: 0.16 s for a decay of 0.02, and
    // at least 0.12 s for very short ones.
    Buffer b(Frames(std::max(0.12, decay * 8.0)));
    synth::Biquad blast1;
    synth::Biquad blast2;
    blast1.LowPass(blastHz, 0.7);
    blast2.HighPass(60.0);
    synth::Resonator ring(s.body * (1.0 + 0.5 * variation * r.Bipolar()), decay * 0.8);
    synth::Biquad crackFilter;
    crackFilter.HighPass(1500.0);
    const double nWave = 0.0004 + 0.0003 * r.Uniform();
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // The same noise sample feeds the crack, the blast and the ring, so the layers fuse into
        // one report.
        double n = r.Bipolar();
        // N-wave: a jump up, a fall through zero, a jump back.
        double crack = t < nWave ? 1.0 - 2.0 * t / nWave : 0.0;
        crack = crackFilter.Process(crack + 0.3 * n * synth::Decay(t, 0.0006));
        // The blast and the thump wait 0.8 ms, which lets the crack lead.
        double env = synth::AttackDecay(t - 0.0008, 0.0003, decay);
        double blast = blast2.Process(blast1.Process(n)) * env;
        double rung = ring.Process(n * env);
        // The thump's pitch drops from 1.3 to 0.7 times thumpHz: 156 Hz down to 84 Hz for the
        // default 120.
        double f = s.thumpHz * (0.7 + 0.6 * std::exp(-t / 0.01));
        // The phase is summed step by step because the pitch changes; multiplying the current
        // pitch by the time would bend the sweep.
        phase += synth::kTwoPi * f / kRate;
        double thump = std::sin(phase) * synth::AttackDecay(t - 0.0008, 0.0015, decay * 1.5);
        b[i] = s.crack * crack + blast + 0.6 * rung + s.thump * thump;
    }
    synth::Saturate(b, s.drive);
    return b;
}

// The arguments are only fallbacks: the recipe's own echo, size and bright win when given.
Buffer Tail(Buffer b, synth::Random& r, const Params& p, double wet, double size, double brightness)
{
    synth::OutdoorEcho(b, r, p.Number("echo", wet), p.Number("size", size), p.Number("bright", brightness));
    return b;
}

// Cuts or pads to the wanted length, then fades so that a cut tail does not end in a click. The
// fade is 0.15 s for a sound of 0.5 s and stops growing at 0.25 s. Used after Tail, so that the
// echo is faded too.
Buffer Fit(Buffer b, double seconds)
{
    b.resize(Frames(seconds), 0.0);
    synth::FadeOut(b, std::min(0.25, seconds * 0.3));
    return b;
}

// A noise band sweeping from one frequency to another: rockets and shells in flight.
Buffer Sweep(synth::Random& r, double seconds, double from, double to, double q)
{
    Buffer b(Frames(seconds));
    synth::Biquad band;
    for (size_t i = 0; i < b.size(); ++i) {
        double x = static_cast<double>(i) / static_cast<double>(b.size());
        // The filter is set again every 32 samples to save work, and sample 0 is one of them, so
        // it is ready before its first use. The pitch moves by equal ratios: from 2600 to 700 Hz
        // it passes about 1350 halfway.
        if (i % 32 == 0)
            band.BandPass(from * std::pow(to / from, x), q);
        b[i] = band.Process(r.Bipolar());
    }
    return b;
}

// The motor's rush, swelling in and dying away.
Buffer Rush(synth::Random& r, double seconds, double from, double to, double q, double attack, double decay)
{
    Buffer rush = Sweep(r, seconds, from, to, q);
    for (size_t i = 0; i < rush.size(); ++i)
        rush[i] *= synth::AttackDecay(synth::Seconds(i), attack, decay);
    return rush;
}

// The rush comes 5 ms after the start sound, so that the start's attack is heard first.
void Launch(Buffer& b, const Buffer& start, double startGain, const Buffer& rush, double rushGain)
{
    synth::Add(b, start, 0.0, startGain);
    synth::Add(b, rush, 0.005, rushGain);
}

// The dry rounds alone, without echo; the recipe of the same name has other arguments and calls
// this one. Also serves the autocannon in Gun.
Buffer Burst(const ShotShape& shape, synth::Random& r, int shots, double rpm, double jitter, double seconds)
{
    Buffer b(Frames(seconds), 0.0);
    double period = 60.0 / rpm;
    double at = 0.0;
    for (int k = 0; k < shots; ++k) {
        Buffer shot = DryShot(shape, r, 0.12);
        synth::Add(b, shot, at, r.Range(0.8, 1.0));
        // The jitter adds up from round to round, so the rhythm wanders instead of keeping to a
        // fixed grid. At 600 rpm the mean step is 0.1 s.
        at += period * (1.0 + jitter * r.Gauss());
    }
    return b;
}

}  // namespace

Sound Shot(const Params& p, synth::Random& r)
{
    ShotShape shape = ShapeFrom(p);
    double len = p.Number("len", 0.5);
    Buffer b(Frames(len), 0.0);
    int shots = static_cast<int>(p.Number("shots", 1));
    double gap = p.Number("gap", 0.25);
    for (int k = 0; k < shots; ++k) {
        double gain = r.Range(0.9, 1.0);
        // Counted from the start, so the jitter does not add up as it does in Burst. The first
        // shot is at 0, and with a gap of 0.25 the second falls between 0.225 and 0.275 s.
        double at = k * gap * r.Range(0.9, 1.1);
        Buffer shot = DryShot(shape, r, 0.08);
        synth::Add(b, shot, at, gain);
    }
    b = Fit(Tail(std::move(b), r, p, 0.3, 0.8, 0.5), len);
    synth::Normalise(b, p.Number("peak", 0.8));
    return Mono(std::move(b));
}

Sound Burst(const Params& p, synth::Random& r)
{
    ShotShape shape = ShapeFrom(p);
    double len = p.Number("len", 0.8);
    double rpm = p.Number("rpm", 600);
    // Six shots at 600 rpm start over about 0.5 s, which leaves some 0.3 s of the default length
    // for the echo.
    int shots = static_cast<int>(p.Number("shots", 6));
    Buffer b = Burst(shape, r, shots, rpm, p.Number("jitter", 0.04), len);
    b = Fit(Tail(std::move(b), r, p, 0.3, 0.8, 0.5), len);
    synth::Normalise(b, p.Number("peak", 0.8));
    return Mono(std::move(b));
}

// Each branch builds its sound in b and the shared end fits and normalises it. A type that matches
// no name gets the discharger. The calibre matters only to guns, howitzers and autocannons.
Sound Gun(const Params& p, synth::Random& r)
{
    std::string type = p.Text("type", "gun");
    double calibre = p.Number("calibre", 75);
    double len = p.Number("len", 1.0);
    Buffer b(Frames(len), 0.0);
    if (type == "gun" || type == "howitzer" || type == "autocannon") {
        ShotShape s;
        bool howitzer = type == "howitzer";
        // A howitzer has a fixed faint crack, whatever the recipe gives.
        s.crack = howitzer ? 0.15 : p.Number("crack", 0.8);
        // Bigger guns sound duller: calibre 75 gives 2350 Hz and 20 is held to 3000. The
        // howitzer's factor comes after the clamp, so it turns 2350 into 1645 and may go below
        // 500.
        s.blast = std::clamp(3400.0 - 14.0 * calibre, 500.0, 3000.0) * (howitzer ? 0.7 : 1.0);
        s.body = std::clamp(260.0 - calibre, 70.0, 220.0);
        // From here the values grow with the calibre, except the thump's pitch, which falls: at 75
        // the decay is about 0.038 s and the thump 83.75 Hz.
        s.decay = 0.012 + calibre * 0.00035;
        s.thump = 1.2 + calibre * 0.008;
        s.thumpHz = std::clamp(110.0 - 0.35 * calibre, 38.0, 95.0);
        s.drive = 1.8 + calibre * 0.004;
        if (type == "autocannon")
            b = Burst(s, r, static_cast<int>(p.Number("shots", 4)), p.Number("rpm", 420), 0.03, len);
        else
            synth::Add(b, DryShot(s, r, 0.05), 0.0);
        // The gas still rolls out after the blast.
        Buffer roll = synth::WhiteNoise(r, 0.6);
        // The cutoff nears 820 Hz for small calibres and 220 for large ones; 75 gives about 392.
        synth::LowPass(roll, 220.0 + 600.0 * std::exp(-calibre / 60.0));
        for (size_t i = 0; i < roll.size(); ++i)
            roll[i] *= synth::AttackDecay(synth::Seconds(i), 0.01, 0.08 + calibre * 0.0012);
        synth::Add(b, roll, 0.003, 0.6);
        b = Tail(std::move(b), r, p, 0.45, 0.9 + calibre / 150.0, 0.35);
    } else if (type == "mortar") {
        // A bomb dropped down a tube: a hollow pop with the tube's ring.
        Buffer pop(Frames(0.4));
        synth::Resonator tube(p.Number("tube", 210), 0.05);
        // Slightly more than an octave above the first ring, so the two do not merge into one
        // clear note.
        synth::Resonator tube2(p.Number("tube", 210) * 2.1, 0.03);
        synth::Biquad air;
        air.LowPass(1400);
        for (size_t i = 0; i < pop.size(); ++i) {
            double t = synth::Seconds(i);
            // A very short puff of noise strikes both resonators, which then ring on by their own
            // decay times.
            double n = r.Bipolar() * synth::AttackDecay(t, 0.002, 0.012);
            pop[i] = 3.0 * tube.Process(n) + 1.5 * tube2.Process(n) + air.Process(n) * 0.8;
        }
        synth::Saturate(pop, 1.5);
        synth::Add(b, pop, 0.0);
        b = Tail(std::move(b), r, p, 0.3, 0.7, 0.3);
    } else if (type == "rocket") {
        // Ignition, then the motor's rush tearing away.
        Buffer rush = Rush(r, 0.7, 2600, 700, 1.2, 0.015, 0.2);
        // The values follow the order of ShotShape's fields; the leading 0.0 leaves out the
        // supersonic crack.
        Buffer ignition = DryShot(ShotShape{0.0, 1800.0, 300.0, 0.01, 0.6, 90.0, 1.5}, r, 0.05);
        Launch(b, ignition, 0.8, rush, 2.2);
        b = Tail(std::move(b), r, p, 0.3, 0.7, 0.5);
    } else if (type == "launcher") {
        // A spring-thrown or recoilless bomb: a thud and a short rush.
        Buffer rush = Rush(r, 0.35, 1800, 900, 1.5, 0.01, 0.1);
        Buffer thud = DryShot(ShotShape{0.0, 900.0, 160.0, 0.025, 1.5, 70.0, 2.0}, r, 0.05);
        Launch(b, thud, 1.0, rush, 1.0);
        b = Tail(std::move(b), r, p, 0.3, 0.7, 0.4);
    } else if (type == "flame") {
        // A roaring jet with the crackle of burning fuel.
        Buffer roar = synth::WhiteNoise(r, len);
        synth::LowPass(roar, 700, 0.9);
        Buffer hiss = synth::WhiteNoise(r, len);
        synth::BandPass(hiss, 3000, 0.8);
        for (size_t i = 0; i < roar.size(); ++i) {
            double t = synth::Seconds(i);
            // Rises over 0.08 s and falls over the last 0.35 s: with a len of 1.0 it is at half by
            // 0.825 s.
            double env = std::min(1.0, t / 0.08) * (t > len - 0.35 ? std::max(0.0, (len - t) / 0.35) : 1.0);
            // Two slow sines multiplied give an uneven flutter that stays between 0.75 and 1.25.
            double flutter = 1.0 + 0.25 * std::sin(kTwoPi * 9.0 * t) * std::sin(kTwoPi * 2.3 * t);
            roar[i] = env * flutter * (2.5 * roar[i] + 0.15 * hiss[i]);
            // About one sample in 250 gets a crackle, scaled by env so that it fades with the jet.
            if (r.Uniform() < 0.004)
                roar[i] += r.Bipolar() * 0.8 * env;
        }
        // This branch adds no echo, so the recipe's echo, size and bright do nothing for a flame.
        synth::Add(b, roar, 0.0);
    } else {
        // A discharger: a dull pop and the hiss of the canister.
        Buffer pop = DryShot(ShotShape{0.0, 1200.0, 240.0, 0.01, 0.9, 110.0, 1.5}, r, 0.05);
        synth::Add(b, pop, 0.0);
        Buffer hiss = synth::WhiteNoise(r, 0.4);
        synth::HighPass(hiss, 2500);
        for (size_t i = 0; i < hiss.size(); ++i)
            hiss[i] *= synth::AttackDecay(synth::Seconds(i), 0.02, 0.12);
        // The hiss begins 20 ms after the pop, at a quarter of its level.
        synth::Add(b, hiss, 0.02, 0.25);
        b = Tail(std::move(b), r, p, 0.25, 0.6, 0.4);
    }
    b = Fit(std::move(b), len);
    synth::Normalise(b, p.Number("peak", 0.85));
    return Mono(std::move(b));
}

Sound Explosion(const Params& p, synth::Random& r)
{
    double size = p.Number("size", 1);  // 0 grenade .. 4 heaviest shell or bomb
    double len = p.Number("len", 1.0 + 0.35 * size);
    Buffer b(Frames(len), 0.0);
    // Larger charges boom lower: size 1 starts at 72 to 92 Hz and size 4 at 48 to 68. The end is
    // half of the start but not under 30 Hz, a floor that the heaviest can reach.
    double boomFrom = r.Range(80.0, 100.0) - 8.0 * size;
    double boomTo = std::max(30.0, boomFrom * 0.5);
    double boomTau = 0.05 + 0.02 * size;
    // Size stretches the layers by different amounts: from size 0 to 4 the blast goes from 0.012
    // to 0.044 s and the rumble from 0.15 to 0.63.
    double blastTau = 0.012 + 0.008 * size;
    double rumbleTau = 0.15 + 0.12 * size;
    synth::Biquad blastFilter;
    synth::Biquad rumbleFilter;
    rumbleFilter.LowPass(170.0 + 60.0 * r.Uniform(), 0.7);
    synth::Biquad thumpFilter;
    thumpFilter.LowPass(70.0, 0.9);
    double phase = 0.0;
    double brown = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double n = r.Bipolar();
        // The blast darkens as it spreads: for size 1 the cutoff starts at 7250 - 1000 = 6250 Hz
        // and sinks towards 250. Setting it every 16 samples, beginning with sample 0, is fine
        // enough for so fast a fall.
        if (i % 16 == 0)
            blastFilter.LowPass(250.0 + (7000.0 - 1000.0 * size) * std::exp(-t / 0.03), 0.7);
        // The shock front, the short boom of the gases, the ground's rumble.
        double blast = blastFilter.Process(n) * synth::AttackDecay(t, 0.0008, blastTau);
        double f = boomTo + (boomFrom - boomTo) * std::exp(-t / 0.05);
        phase += kTwoPi * f / kRate;
        double boom = std::sin(phase) * synth::AttackDecay(t, 0.003, boomTau);
        // A leaky sum turns white noise into deep brown noise; the factor 0.985 keeps it from
        // drifting away.
        brown = 0.985 * brown + 0.15 * n;
        double rumble = rumbleFilter.Process(brown) * synth::AttackDecay(t - 0.01, 0.04, rumbleTau);
        double thump = thumpFilter.Process(n) * synth::AttackDecay(t, 0.004, 0.1 + 0.05 * size);
        // The thump's gain is high because a 70 Hz low-pass lets little of the noise through.
        b[i] = 2.5 * blast + 1.0 * boom + (0.45 + 0.12 * size) * rumble + 6.0 * thump;
    }
    synth::Saturate(b, 1.5 + 0.25 * size);
    // Earth and splinters coming down.
    if (size >= 0.5) {
        // 25 pieces for size 1 and 100 for size 4.
        int pieces = static_cast<int>(25 * size);
        for (int k = 0; k < pieces; ++k) {
            double reach = r.Range(0.1, 0.3 + 0.2 * size);
            // Lands between half the reach and the full reach, for size 1 from 0.05 to 0.5 s.
            // Later pieces are quieter, down to about 37% at 0.4 s.
            double at = reach * (0.5 + 0.5 * r.Uniform());
            Buffer grit = synth::WhiteNoise(r, r.Range(0.004, 0.02));
            synth::BandPass(grit, r.Range(900, 4000), 1.5);
            synth::FadeOut(grit, 0.004);
            synth::Add(b, grit, at, r.Range(0.05, 0.15) * std::exp(-at / 0.4));
        }
    }
    // The echo comes after the debris, so that the pieces ring in the same space as the blast.
    b = Tail(std::move(b), r, p, 0.4, 0.8 + 0.3 * size, 0.25);
    b = Fit(std::move(b), len);
    synth::Normalise(b, p.Number("peak", 0.9));
    return Mono(std::move(b));
}

Sound Whistle(const Params& p, synth::Random& r)
{
    // Heard from far off, rising in loudness and falling in pitch until it lands.
    double len = p.Number("len", 2.0);
    double from = p.Number("from", 1500) * r.Range(0.95, 1.05);
    double to = p.Number("to", 600);
    double rush = p.Number("rush", 0.5);
    // The squared time holds the pitch near its start and drops it faster towards the end: from
    // 1500 to 600 Hz it is still near 1190 halfway.
    Buffer b = synth::Glide(
        r, len, [=](double t) { return from * std::pow(to / from, (t / len) * (t / len)); }, 6.0, 1.0 - rush,
        0.2, 4.0 * rush);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // Loudness climbs from about 0.025 through 0.16 halfway to 1, and the last 20 ms drop to
        // zero so that the end does not click.
        b[i] *= std::pow(10.0, (t / len - 1.0) * 1.6) * std::min(1.0, (len - t) / 0.02);
    }
    synth::Normalise(b, p.Number("peak", 0.6));
    return Mono(std::move(b));
}

Sound Collapse(const Params& p, synth::Random& r)
{
    double size = p.Number("size", 1);
    double len = p.Number("len", 1.8);
    Buffer b(Frames(len), 0.0);
    // Beams snapping.
    for (int k = 0; k < 3; ++k) {
        Buffer snap = synth::WhiteNoise(r, 0.03);
        synth::BandPass(snap, r.Range(1200, 2500), 1.0);
        for (size_t i = 0; i < snap.size(); ++i)
            snap[i] *= synth::Decay(synth::Seconds(i), 0.006);
        // The first snap is at 0, the second 30 to 60 ms in and the third 60 to 120 ms.
        synth::Add(b, snap, k * r.Range(0.03, 0.06), 1.5);
    }
    // The walls coming down.
    Buffer rumble = synth::WhiteNoise(r, len);
    double brown = 0.0;
    for (double& x : rumble) {
        brown = 0.985 * brown + 0.15 * x;
        x = brown;
    }
    // A bigger building rumbles deeper, 200 Hz for size 1 and 170 for size 2. Size must be above
    // zero, as this line and the decay below divide by it.
    synth::LowPass(rumble, 140.0 + 60.0 / size, 0.8);
    double peakAt = 0.25 + 0.1 * size;
    for (size_t i = 0; i < rumble.size(); ++i) {
        double t = synth::Seconds(i);
        // A straight rise to peakAt, then an exponential fall; both lengthen with size. For size 1
        // the peak is at 0.35 s and the fall has a time constant of 0.45 s.
        rumble[i] *= t < peakAt ? t / peakAt : std::exp(-(t - peakAt) / (0.45 * size));
    }
    synth::Add(b, rumble, 0.05, 1.2);
    // Bricks and timber landing, fewer as it settles.
    int pieces = static_cast<int>(70 * size);
    for (int k = 0; k < pieces; ++k) {
        // The power crowds the landings towards the start: a draw of 0.5 becomes 0.287, which with
        // a len of 1.8 lands at about 0.47 s rather than 0.76.
        double at = 0.08 + (len * 0.75) * std::pow(r.Uniform(), 1.8);
        Buffer piece(Frames(r.Range(0.01, 0.05)));
        double ring = r.Range(0.008, 0.03);
        // A random pitch and ring for each piece, struck by a burst of noise about 2 ms long, so
        // that no two need sound alike.
        synth::Resonator clack(r.Range(300, 2200), ring);
        for (size_t i = 0; i < piece.size(); ++i)
            piece[i] = clack.Process(r.Bipolar() * synth::Decay(synth::Seconds(i), 0.002)) * 4.0;
        synth::Add(b, piece, at, r.Range(0.1, 0.6) * std::exp(-2.0 * at / len));
    }
    // The floor hitting the ground.
    Buffer thud(Frames(0.5));
    for (size_t i = 0; i < thud.size(); ++i) {
        double t = synth::Seconds(i);
        // Starts at 68 Hz and settles at 48 as the extra 20 Hz dies away.
        thud[i] = std::sin(kTwoPi * (48.0 + 20.0 * std::exp(-t / 0.05)) * t) * synth::AttackDecay(t, 0.005, 0.15);
    }
    // Lands 0.15 s after the rumble's peak, at 0.5 s for size 1.
    synth::Add(b, thud, peakAt + 0.15, 1.2);
    synth::Saturate(b, 1.5);
    b = Tail(std::move(b), r, p, 0.3, 1.0, 0.3);
    b = Fit(std::move(b), len);
    synth::Normalise(b, p.Number("peak", 0.85));
    return Mono(std::move(b));
}
