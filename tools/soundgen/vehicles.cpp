// Engines, tracks, fire, aircraft and metal struck by shot.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "recipes.h"

using synth::Buffer;
using synth::Frames;
using synth::kRate;
using synth::kTwoPi;

namespace {

// One row of settings for RenderEngine. The level fields are relative: there the exhaust is set to
// an RMS of 1 and the other layers are set against it.
struct EngineKind {
    double firing;     // exhaust pulses per second
    int cylinders;     // the pattern of uneven pulses repeats after this many
    double roughness;  // how uneven the pulses are
    // The pipe rings here and, shorter, at 2.4 times this: 150 for the medium tank also gives 360
    // Hz.
    double body;       // what the exhaust rings at
    double bright;     // low-pass of the whole
    double clanks;     // track links per second, 0 for wheels
    // Scaled by 0.45 to give the RMS of the track layer: 0.9 becomes 0.405 against an exhaust of
    // 1.
    double clankLevel;
    double whine;      // gearbox whine, Hz
    double noise;
    double gain;
};

// The rows are filled by position, so a new field in EngineKind must be added at the same place in
// each row. A name that matches none of the tests gets the boat row without any error.
EngineKind EngineKindFor(const std::string& type)
{
    //                 firing cyl rough body  bright clanks level whine noise gain
    if (type == "truck")
        return {90.0, 6, 0.12, 180.0, 1100.0, 0.0, 0.0, 610.0, 0.25, 1.0};
    if (type == "halftrack")
        return {120.0, 6, 0.15, 200.0, 1300.0, 9.0, 0.5, 700.0, 0.3, 1.0};
    if (type == "light")
        return {125.0, 6, 0.12, 230.0, 1600.0, 11.0, 0.7, 820.0, 0.3, 1.0};
    if (type == "idle")
        return {44.0, 8, 0.3, 140.0, 700.0, 0.0, 0.0, 0.0, 0.15, 0.7};
    if (type == "medium")
        return {105.0, 9, 0.18, 150.0, 1100.0, 7.0, 0.9, 540.0, 0.3, 1.0};
    if (type == "diesel")
        return {88.0, 6, 0.2, 170.0, 1500.0, 7.0, 0.9, 480.0, 0.25, 1.0};
    if (type == "heavy")
        return {150.0, 12, 0.1, 120.0, 900.0, 5.0, 1.2, 380.0, 0.35, 1.0};
    if (type == "motorcycle")
        return {65.0, 2, 0.35, 260.0, 2200.0, 0.0, 0.0, 0.0, 0.2, 1.0};
    // boat
    return {130.0, 4, 0.15, 300.0, 1800.0, 0.0, 0.0, 0.0, 0.5, 1.0};
}

// One exhaust pulse or track knock: the frame of the render where it starts and the amplitude it
// starts from.
struct Pulse {
    size_t frame;
    double level;
};

double Rms(const Buffer& b)
{
    double sum = 0.0;
    for (double x : b)
        sum += x * x;
    // An empty buffer counts as silent, which avoids dividing by a size of zero.
    return b.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(b.size()));
}

void SetRms(Buffer& b, double rms)
{
    // A silent layer has no level to scale from, so it stays silent. This is the case for the
    // tracks of wheeled kinds and the whine of kinds without one.
    double now = Rms(b);
    if (now > 0.0)
        synth::Scale(b, rms / now);
}

// Exhaust pulses and track-link knocks rung through the engine's body. The
// noise repeats every period frames, so that a loop rendered twice over has
// no seam.
Buffer RenderEngine(const EngineKind& e, const std::vector<Pulse>& firings, const std::vector<Pulse>& clanks,
                    size_t frames, size_t period, synth::Random& r, const std::function<double(double)>& gearWhine)
{
    Buffer table(period);
    for (double& x : table)
        x = r.Bipolar();
    // With period equal to the loop length, frame i and frame i + period read the same value. The
    // three users below add different offsets, so that exhaust, links and air don't follow the
    // same samples at the same moment.
    auto noise = [&](size_t i) { return table[i % period]; };
    Buffer exhaust(frames, 0.0);
    Buffer links(frames, 0.0);
    for (const Pulse& p : firings) {
        // The first sample is a clean click at full level, the rest is noise at half of it, fading
        // by e every 8 samples. After 40 samples (0.9 ms) less than 1 % is left, so the cut is not
        // heard. Overlapping pulses add up, and one near the end is cut off at the buffer.
        for (size_t k = 0; k < 40 && p.frame + k < frames; ++k)
            exhaust[p.frame + k] += p.level * std::exp(-static_cast<double>(k) / 8.0) * (k == 0 ? 1.0 : 0.5 * noise(p.frame + k));
    }
    for (const Pulse& p : clanks) {
        // Same scheme as the exhaust, but all noise and longer: 160 samples are 3.6 ms.
        for (size_t k = 0; k < 160 && p.frame + k < frames; ++k)
            links[p.frame + k] += p.level * noise(p.frame + k + 7919) * std::exp(-static_cast<double>(k) / 25.0);
    }
    synth::Resonator pipe(e.body, 0.012);
    synth::Resonator pipe2(e.body * 2.4, 0.006);
    synth::Biquad tone;
    tone.LowPass(e.bright, 0.8);
    synth::Biquad link1;
    link1.BandPass(1300.0, 0.8);
    synth::Biquad link2;
    link2.BandPass(2800.0, 1.2);
    synth::Resonator link3(130.0, 0.03);
    synth::Biquad rumble;
    rumble.LowPass(260.0);
    Buffer engine(frames), track(frames), air(frames), whine(frames);
    double whinePhase = 0.0;
    // The filters and resonators carry their state from sample to sample, so the frames must be
    // run through once and in order.
    for (size_t i = 0; i < frames; ++i) {
        double t = synth::Seconds(i);
        double x = exhaust[i];
        engine[i] = tone.Process(3.0 * pipe.Process(x) + 1.5 * pipe2.Process(x) + 0.4 * x);
        double l = links[i];
        track[i] = link1.Process(l) + 0.6 * link2.Process(l) + 2.0 * link3.Process(l);
        air[i] = rumble.Process(noise(i + 31337));
        double w = gearWhine(t);
        // The phase is summed step by step because Bog changes the frequency on the way; sin(2 pi
        // w t) with a moving w would make the pitch jump.
        whinePhase += kTwoPi * w / kRate;
        whine[i] = w > 0.0 ? std::sin(whinePhase) : 0.0;
    }
    // Levels are set after filtering, so a change to a filter or to the number of pulses doesn't
    // upset the balance between the layers.
    SetRms(engine, 1.0);
    SetRms(track, 0.45 * e.clankLevel);
    SetRms(air, 0.6 * e.noise);
    SetRms(whine, 0.04);
    Buffer b(frames);
    for (size_t i = 0; i < frames; ++i)
        b[i] = e.gain * (engine[i] + track[i] + air[i] + whine[i]);
    return b;
}

// Pulses at a steady rate whose pattern repeats exactly every loop.
std::vector<Pulse> LoopPulses(double rate, int pattern, double roughness, size_t loop, synth::Random& r)
{
    double seconds = synth::Seconds(loop);
    // Rounded to whole pulses so that the spacing across the seam is the same as inside the loop:
    // 7 knocks a second over 0.6 s make 4.2, so 4 are placed. At least one, because the count
    // divides below.
    int count = std::max(1, static_cast<int>(std::lround(rate * seconds)));
    std::vector<double> levels(static_cast<size_t>(pattern));
    // One level for each place in the pattern. The floor of 0.2 keeps an extreme Gaussian draw
    // from silencing a pulse or turning it upside down.
    for (double& l : levels)
        l = std::max(0.2, 1.0 + roughness * r.Gauss());
    std::vector<Pulse> one;
    for (int k = 0; k < count; ++k) {
        // The shift is a small part of the spacing: roughness 0.18 at 105 pulses a second gives at
        // most 0.14 ms either way against 9.5 ms, so the pulses stay in order.
        double jitter = roughness * 0.08 * r.Bipolar() / rate;
        double level = levels[static_cast<size_t>(k % pattern)] * (1.0 + 0.3 * roughness * r.Bipolar());
        // The half step puts the pulses in the middle of their slots, which leaves half a spacing
        // at both ends of the loop and a whole one across the seam.
        double at = std::clamp((k + 0.5) * seconds / count + jitter, 0.0, seconds);
        // A time clamped to the very end would give frame loop, which belongs to the next copy,
        // hence the limit.
        one.push_back({std::min(loop - 1, static_cast<size_t>(at * kRate)), level});
    }
    // The same loop twice: the second copy starts with the first one's ring.
    std::vector<Pulse> two = one;
    for (const Pulse& p : one)
        two.push_back({p.frame + loop, p.level});
    return two;
}

// Sums eight decaying sines and adds a short burst of high-passed noise for the blow. It draws 16
// random numbers for the modes and one more per frame, so changing the length of one piece of
// metal also changes the sounds made after it from the same generator.
Buffer Metal(synth::Random& r, double base, double decay, double seconds, double strike)
{
    // Plate modes: inharmonic, the higher the sooner gone.
    static const double kModes[] = {1.0, 1.47, 2.09, 2.56, 3.18, 3.85, 4.6, 5.9};
    Buffer b(Frames(seconds));
    // Both arrays and the loops over k rely on there being eight entries in kModes; change them
    // together.
    double level[8];
    double phase[8];
    for (int k = 0; k < 8; ++k) {
        // Higher modes start weaker: the fourth (k = 3) has half the range of the first.
        level[k] = r.Range(0.4, 1.0) / std::sqrt(1.0 + k);
        phase[k] = r.Uniform() * kTwoPi;
    }
    synth::Biquad click;
    click.HighPass(2500.0);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double v = 0.0;
        // Mode k dies 1 + 0.7k times as fast as the first. With a decay of 0.35 s the last one (k
        // = 7) has a time constant of 59 ms.
        for (int k = 0; k < 8; ++k)
            v += level[k] * std::sin(kTwoPi * base * kModes[k] * t + phase[k]) * std::exp(-t * (1.0 + 0.7 * k) / decay);
        // The modes start at random phases, so their sum would begin with a step. This ramps them
        // in over 0.5 ms, about 22 samples; the click is left out of it and hits at once.
        v *= std::min(1.0, t / 0.0005);
        b[i] = v + strike * click.Process(r.Bipolar()) * synth::Decay(t, 0.002);
    }
    return b;
}

}  // namespace

// Renders two identical loops in one go and keeps the second, which begins with filters and
// resonances already ringing from the first. This needs everything fed to RenderEngine to repeat
// after loop frames.
Sound Engine(const Params& p, synth::Random& r)
{
    EngineKind e = EngineKindFor(p.Text("type", "medium"));
    size_t loop = Frames(p.Number("len", 0.6));
    std::vector<Pulse> firings = LoopPulses(e.firing, e.cylinders, e.roughness, loop, r);
    std::vector<Pulse> clanks;
    // Wheeled kinds have a rate of 0, by which LoopPulses would divide.
    if (e.clanks > 0.0)
        clanks = LoopPulses(e.clanks, 5, 0.5, loop, r);
    // The whine must also fit the loop a whole number of times.
    double seconds = synth::Seconds(loop);
    // For example, 540 Hz over 0.33 s is 178.2 cycles; 178 are used, which gives 539.4 Hz. A whine
    // of 0 stays off instead of being raised to one cycle.
    double whine = e.whine > 0.0 ? std::max(1.0, std::round(e.whine * seconds)) / seconds : 0.0;
    Buffer two = RenderEngine(e, firings, clanks, 2 * loop, loop, r, [whine](double) { return whine; });
    Buffer b = synth::SecondHalf(two);
    synth::Normalise(b, p.Number("peak", 0.7));
    return Mono(std::move(b));
}

// A single event, not a loop, so the pulses are laid out along a speed curve and the ends are
// faded.
Sound Bog(const Params& p, synth::Random& r)
{
    // The engine straining, the tracks spinning in mud.
    double len = p.Number("len", 1.5);
    EngineKind e = EngineKindFor("medium");
    // Rises from 1 to 1.7 at 40 % of the length and is back at 1 by 80 %. The min holds it there;
    // otherwise the sine would go negative and slow the engine below its normal speed.
    auto speed = [len](double t) { return 1.0 + 0.7 * std::sin(synth::kPi * std::min(1.0, t / (len * 0.8))); };
    std::vector<Pulse> firings;
    // The step is one period at the present speed: 9.5 ms at the start and 5.6 ms at the peak,
    // where the pulses are also 1.7 times as strong.
    for (double t = 0.0; t < len;) {
        firings.push_back({static_cast<size_t>(t * kRate), std::max(0.2, 1.0 + e.roughness * r.Gauss()) * speed(t)});
        t += 1.0 / (e.firing * speed(t));
    }
    std::vector<Pulse> clanks;
    // Knocks come at 12.6 a second at normal speed, up to about 21 at the peak.
    for (double t = 0.05; t < len; t += 1.0 / (e.clanks * 1.8 * speed(t)))
        clanks.push_back({static_cast<size_t>(t * kRate), r.Range(0.5, 1.0)});
    Buffer b = RenderEngine(e, firings, clanks, Frames(len), Frames(len), r, [&](double t) { return e.whine * speed(t); });
    // Mud thrown up: wet, low slaps.
    for (int k = 0; k < 18; ++k) {
        Buffer slap = synth::WhiteNoise(r, r.Range(0.03, 0.08));
        synth::BandPass(slap, r.Range(250, 600), 2.0);
        synth::FadeIn(slap, 0.01);
        // The shortest slap lasts 0.03 s, so this fade can span a whole slap.
        synth::FadeOut(slap, 0.03);
        // Drawn into variables first: C++ doesn't fix the order in which call arguments are
        // evaluated, and the order of draws decides what a seed sounds like.
        double gain = r.Range(1.0, 2.5);
        double at = r.Range(0.1, len - 0.1);
        synth::Add(b, slap, at, gain);
    }
    synth::FadeIn(b, 0.05);
    synth::FadeOut(b, 0.25);
    // Last, so that the peak is measured on the finished mix, after slaps and fades.
    synth::Normalise(b, p.Number("peak", 0.7));
    return Mono(std::move(b));
}

Sound Fire(const Params& p, synth::Random& r)
{
    size_t loop = Frames(p.Number("len", 1.5));
    // Taken back from the whole number of frames, so that the swell below fits the real loop
    // length.
    double seconds = synth::Seconds(loop);
    Buffer table = synth::WhiteNoise(r, seconds);
    // Two lengths of the same noise and crackles, the second kept: no seam.
    Buffer two(2 * loop, 0.0);
    synth::Biquad roar;
    roar.LowPass(420.0, 0.7);
    for (size_t i = 0; i < two.size(); ++i) {
        double t = synth::Seconds(i);
        // Exactly two and five cycles per loop, so the swell meets itself at the seam. It moves
        // between 0.45 and 1.55 at most.
        double swell = 1.0 + 0.35 * std::sin(kTwoPi * 2.0 / seconds * t) + 0.2 * std::sin(kTwoPi * 5.0 / seconds * t + 1.0);
        two[i] = 2.0 * roar.Process(table[i % loop]) * swell;
    }
    // Crackles: many small, a few loud.
    int pops = static_cast<int>(45 * seconds);
    for (int k = 0; k < pops; ++k) {
        size_t at = static_cast<size_t>(r.Uniform() * static_cast<double>(loop));
        // The cube pushes most crackles down: a draw of 0.5 gives 0.049, while the loudest come
        // near 0.18.
        double level = 0.15 * std::pow(r.Uniform(), 3.0) + 0.03;
        Buffer pop = synth::WhiteNoise(r, r.Range(0.001, 0.004));
        synth::HighPass(pop, r.Range(1200, 3000));
        // Both copies get the same crackle. One that runs over the end of the first copy goes on
        // into the start of the second, the half that is kept; the modulo keeps the index inside
        // the buffer.
        for (size_t copy = 0; copy < 2; ++copy) {
            for (size_t i = 0; i < pop.size(); ++i)
                two[(at + copy * loop + i) % two.size()] += level * 6.0 * pop[i];
        }
    }
    Buffer b = synth::SecondHalf(two);
    synth::Normalise(b, p.Number("peak", 0.6));
    return Mono(std::move(b));
}

Sound Aircraft(const Params& p, synth::Random& r)
{
    // A radial engine and its propeller passing at speed: pitch from the
    // Doppler shift, loudness and brightness from the distance.
    std::string attack = p.Text("attack", "none");
    double len = p.Number("len", 3.0);
    double closest = p.Number("closest", 0.55) * len;
    const double speed = 120.0;
    const double miss = p.Number("miss", 120.0);
    const double c = 340.0;
    double firing = p.Number("firing", 180.0);
    Buffer b(Frames(len));
    synth::Saw saw;
    synth::Biquad tone;
    synth::Biquad air;
    double propPhase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // Position along a straight flight path, zero at the closest point, where the range equals
        // miss.
        double x = speed * (t - closest);
        double range = std::sqrt(x * x + miss * miss);
        // Negative while the aircraft approaches and positive once it is past, so the pitch starts
        // high and falls. With the defaults the shift goes from 1.43 to 0.78, which takes the 180
        // Hz firing note from about 258 to 140 Hz.
        double closing = speed * x / range;
        double shift = c / (c + closing);
        // The filters are retuned every 32 samples (0.7 ms) to save work. Frame 0 is included, so
        // they are set up before their first sample.
        if (i % 32 == 0) {
            // Nearer is brighter: 3100 Hz at a range of 120, about 1900 Hz at 231, where the
            // default pass begins.
            tone.LowPass(600.0 + 300000.0 / range, 0.9);
            air.BandPass(900.0 * shift, 0.8);
        }
        double f = firing * shift;
        propPhase += kTwoPi * 55.0 * shift / kRate;
        double drone = tone.Process(saw.Next(f)) * (1.0 + 0.45 * std::sin(propPhase));
        double wind = air.Process(r.Bipolar()) * 0.6;
        // Loudness falls with distance: full at the closest point, about half at the default
        // start.
        b[i] = (drone + wind) * (miss / range);
    }
    if (attack != "none") {
        // The attack comes shortly before the aircraft is overhead: 0.75 s in with the default
        // times.
        double fireAt = closest - 0.9;
        if (attack == "guns" || attack == "cannon") {
            Params shot;
            bool cannon = attack == "cannon";
            shot.values = {{"crack", "0.8"}, {"blast", cannon ? "1600" : "2600"}, {"body", cannon ? "160" : "260"},
                           {"decay", cannon ? "0.025" : "0.012"}, {"rpm", cannon ? "650" : "1300"},
                           {"shots", cannon ? "8" : "22"}, {"len", "1.2"}, {"echo", "0.35"}};
            Sound burst = Burst(shot, r);
            synth::Add(b, burst.mono, fireAt, cannon ? 1.6 : 1.4);
        } else if (attack == "bombs") {
            Params fall;
            fall.values = {{"len", "1.3"}, {"from", "1900"}, {"to", "900"}, {"rush", "0.4"}};
            synth::Add(b, Whistle(fall, r).mono, fireAt + 0.2, 1.0);
        } else {
            Params rocket;
            rocket.values = {{"type", "rocket"}, {"len", "0.9"}};
            Sound one = Gun(rocket, r);
            synth::Add(b, one.mono, fireAt, 1.4);
            synth::Add(b, Gun(rocket, r).mono, fireAt + 0.15, 1.4);
        }
    }
    synth::FadeIn(b, 0.2);
    synth::FadeOut(b, 0.2);
    synth::Normalise(b, p.Number("peak", 0.8));
    return Mono(std::move(b));
}

// Builds the blow from layers laid over each other at time 0, or from a row of pings, then gives
// them a common finish.
Sound Clang(const Params& p, synth::Random& r)
{
    std::string type = p.Text("type", "heavy");
    double len = p.Number("len", 0.8);
    Buffer b(Frames(len), 0.0);
    if (type == "heavy") {
        // Armour struck hard: a deep ring, the crunch of parts, a thud.
        synth::Add(b, Metal(r, p.Number("base", 170), 0.35, len, 1.5), 0.0);
        Buffer crunch = synth::WhiteNoise(r, 0.25);
        synth::LowPass(crunch, 1800);
        for (size_t i = 0; i < crunch.size(); ++i)
            crunch[i] *= synth::AttackDecay(synth::Seconds(i), 0.003, 0.06);
        synth::Add(b, crunch, 0.0, 1.5);
        Buffer thud(Frames(0.3));
        for (size_t i = 0; i < thud.size(); ++i) {
            double t = synth::Seconds(i);
            thud[i] = std::sin(kTwoPi * 65.0 * t) * synth::AttackDecay(t, 0.003, 0.08);
        }
        synth::Add(b, thud, 0.0, 1.5);
    } else if (type == "roof") {
        synth::Add(b, Metal(r, p.Number("base", 420), 0.25, len, 1.0), 0.0);
    } else {
        // Bullets on plate: a few bright pings.
        int hits = static_cast<int>(p.Number("hits", 3));
        double at = 0.0;
        // A ping lasts 0.15 s and the next starts after 0.05 to 0.12 s, so they overlap. The
        // default three are over by 0.39 s.
        for (int k = 0; k < hits; ++k) {
            double gain = r.Range(0.6, 1.0);
            Buffer ping = Metal(r, r.Range(1500, 2300), 0.05, 0.15, 2.0);
            synth::Add(b, ping, at, gain);
            at += r.Range(0.05, 0.12);
        }
    }
    // Saturation comes before the echo, so it bends the layers together but leaves the reflections
    // undistorted. The fade comes after it, so that the echo's tail is faded too.
    synth::Saturate(b, 1.3);
    synth::OutdoorEcho(b, r, 0.2, 0.6, 0.5);
    synth::FadeOut(b, 0.1);
    synth::Normalise(b, p.Number("peak", 0.75));
    return Mono(std::move(b));
}

// Both kinds start with a short metal hit at time 0; what follows is either a scatter of small
// rings or a falling whine.
Sound Ricochet(const Params& p, synth::Random& r)
{
    double len = p.Number("len", 0.6);
    Buffer b(Frames(len), 0.0);
    if (p.Text("type", "whine") == "shatter") {
        // The shot breaks up: a crack and splinters ringing off.
        synth::Add(b, Metal(r, 900, 0.04, 0.2, 3.0), 0.0);
        for (int k = 0; k < 9; ++k) {
            double gain = r.Range(0.2, 0.6);
            double at = r.Range(0.005, 0.15);
            Buffer splinter = Metal(r, r.Range(2000, 5000), 0.03, 0.08, 1.0);
            synth::Add(b, splinter, at, gain);
        }
    } else {
        // A glancing hit and the shot tumbling away.
        synth::Add(b, Metal(r, r.Range(1100, 1500), 0.03, 0.1, 2.5), 0.0, 0.8);
        // Ten percent either way, so that different seeds give different whines from the same
        // parameters.
        double from = p.Number("from", 3000) * r.Range(0.9, 1.1);
        double to = p.Number("to", 1300) * r.Range(0.9, 1.1);
        double tumble = r.Range(35, 70);
        // Falls by equal ratios in equal times, which the ear hears as an even slide: from 3000 to
        // 1300 Hz the halfway point is 1975 Hz, not 2150.
        Buffer whine = synth::Glide(r, len, [=](double t) { return from * std::pow(to / from, t / len); }, 8.0, 1.0, 0.0, 2.0);
        for (size_t i = 0; i < whine.size(); ++i) {
            double t = synth::Seconds(i);
            // The loudness wavers by 35 % at the tumbling rate, 35 to 70 times a second, under a
            // decay that scales with the length.
            whine[i] *= synth::AttackDecay(t, 0.006, len * 0.3) * (1.0 + 0.35 * std::sin(kTwoPi * tumble * t));
        }
        synth::Add(b, whine, 0.004);
    }
    synth::OutdoorEcho(b, r, 0.2, 0.5, 0.6);
    synth::FadeOut(b, 0.08);
    synth::Normalise(b, p.Number("peak", 0.6));
    return Mono(std::move(b));
}

// Unlike Clang and Ricochet it adds no outdoor echo, so the sound stays dry.
Sound Hatch(const Params& p, synth::Random& r)
{
    double len = p.Number("len", 0.5);
    Buffer b(Frames(len), 0.0);
    if (p.Text("type", "close") == "open") {
        // The latch, the hinge, the lid laid back.
        synth::Add(b, Metal(r, 520, 0.05, 0.1, 1.5), 0.0, 0.6);
        Buffer squeak = synth::Glide(
            r, 0.18, [](double t) { return 650.0 + 500.0 * t + 40.0 * std::sin(kTwoPi * 18.0 * t); }, 4.0, 0.3, 0.0, 1.0);
        for (size_t i = 0; i < squeak.size(); ++i) {
            double t = synth::Seconds(i);
            // One half-sine hump over the squeak, times a flutter that closes fully 23 times a
            // second. The 0.18 must match the length given to Glide above, or the hump ends early
            // or is cut off.
            squeak[i] *= std::sin(synth::kPi * std::min(1.0, t / 0.18)) * (0.5 + 0.5 * std::sin(kTwoPi * 23.0 * t));
        }
        synth::Add(b, squeak, 0.07, 0.8);
        synth::Add(b, Metal(r, 260, 0.12, 0.25, 1.0), 0.3, 0.8);
    } else {
        // A heavy lid slammed and the latch thrown.
        synth::Add(b, Metal(r, 190, 0.2, len, 1.5), 0.0);
        // The latch follows the slam by 0.14 s, higher, shorter and quieter, so it is heard as a
        // separate knock over the lid's ring.
        synth::Add(b, Metal(r, 700, 0.04, 0.1, 2.0), 0.14, 0.4);
    }
    synth::FadeOut(b, 0.08);
    synth::Normalise(b, p.Number("peak", 0.6));
    return Mono(std::move(b));
}
