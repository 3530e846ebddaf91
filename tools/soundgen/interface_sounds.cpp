// Interface sounds and music: clicks, chimes, bugle calls and the title march.
#include <algorithm>
#include <vector>

#include "instruments.h"
#include "recipes.h"

using synth::Buffer;
using synth::Frames;
using synth::kTwoPi;

namespace {

// The bugle's open notes: G4, C5, E5, G5.
double BugleNote(char name)
{
    // The high G is written 'G' in the calls and has no case of its own: it lands in the default,
    // as would a mistyped letter.
    switch (name) {
    case 'g':
        return instruments::Pitch(-2);
    case 'c':
        return instruments::Pitch(3);
    case 'e':
        return instruments::Pitch(7);
    default:
        return instruments::Pitch(10);
    }
}

}  // namespace

// Sums three decaying parts, repeats the result once more quietly, then fades and normalises.
// Normalising comes last because the repeat and the fade can both move the peak.
Sound Click(const Params& p, synth::Random& r)
{
    double tone = p.Number("tone", 1500);
    double len = p.Number("len", 0.08);
    double body = p.Number("body", 0.5);
    double thump = p.Number("thump", 0);
    Buffer b(Frames(len));
    synth::Biquad snap;
    snap.BandPass(tone * 2.0, 1.5);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        // A latch: a sharp snap, the ring of the part that moved, and its knock.
        double n = snap.Process(r.Bipolar()) * std::exp(-t / 0.0015);
        // The ring's decay scales with the length: 0.08 s gives a time constant of 14.4 ms.
        double ring = std::sin(kTwoPi * tone * t) * std::exp(-t / (len * 0.18)) * body;
        double knock = thump > 0.0 ? std::sin(kTwoPi * thump * t) * std::exp(-t / 0.006) * 0.5 : 0.0;
        b[i] = 1.6 * n + 0.5 * ring + knock;
    }
    // The release of the button follows the press.
    Buffer back = b;
    // Add reads its source while writing, so mixing b into itself would feed back samples already
    // changed; hence the copy. With len 0.08 the repeat starts at 36 ms, and what runs past the
    // end is dropped.
    synth::Add(b, back, len * 0.45, 0.35);
    synth::FadeOut(b, len * 0.2);
    synth::Normalise(b, p.Number("peak", 0.45));
    return Mono(std::move(b));
}

// The generator is not used, but the parameter stays because the function must fit the Recipe
// pointer type.
Sound Chime(const Params& p, synth::Random&)
{
    double f1 = p.Number("f", 660);
    double f2 = p.Number("f2", 880);
    double gap = p.Number("gap", 0.16);
    Buffer b(Frames(p.Number("len", 0.9)));
    static const double kRatios[] = {1.0, 2.0, 2.76, 4.07, 5.4};
    static const double kLevels[] = {1.0, 0.45, 0.25, 0.12, 0.06};
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        double v = 0.0;
        for (int n = 0; n < 2; ++n) {
            // Time since this note was struck. The second note is silent until gap has passed,
            // then rings over the first.
            double tn = t - n * gap;
            if (tn < 0.0)
                continue;
            double f = n == 0 ? f1 : f2;
            for (int k = 0; k < 5; ++k)
                v += kLevels[k] * std::sin(kTwoPi * f * kRatios[k] * tn) * std::exp(-tn / (0.35 / (1.0 + 1.5 * k))) *
                     std::min(1.0, tn / 0.002);
        }
        b[i] = v;
    }
    synth::FadeOut(b, 0.1);
    synth::Normalise(b, p.Number("peak", 0.5));
    return Mono(std::move(b));
}

Sound Telegraph(const Params& p, synth::Random&)
{
    double f = p.Number("f", 1150);
    const double unit = p.Number("unit", 0.05);
    // R in Morse: dit dah dit.
    const int keyed[] = {1, 0, 1, 1, 1, 0, 1};
    // The seven slots are dit 1, gap 1, dah 3, gap 1, dit 1. The extra 0.05 s gives the last dit
    // room to ramp down in slot 7.
    Buffer b(Frames(unit * 7 + 0.05));
    for (size_t i = 0; i < b.size(); ++i) {
        double t = synth::Seconds(i);
        int slot = static_cast<int>(t / unit);
        bool on = slot < 7 && keyed[slot] != 0;
        // Looking one slot back tells an edge from a held tone: only a change of state gets the 4
        // ms ramp, so the three slots of the dah join without dips. The bounds keep slots past the
        // seventh from reading beyond the array.
        bool wasOn = slot > 0 && slot - 1 < 7 && keyed[slot - 1] != 0;
        double local = t - slot * unit;
        double ramp = 0.004;
        double env = 0.0;
        if (on)
            env = wasOn ? 1.0 : std::min(1.0, local / ramp);
        else if (wasOn)
            env = std::max(0.0, 1.0 - local / ramp);
        b[i] = env * (std::sin(kTwoPi * f * t) + 0.15 * std::sin(3.0 * kTwoPi * f * t));
    }
    synth::LowPass(b, 4000);
    synth::Normalise(b, p.Number("peak", 0.35));
    return Mono(std::move(b));
}

// Lays brass notes end to end, then adds reverb, fade and level. A call name other than "farewell"
// plays the fanfare.
Sound Bugle(const Params& p, synth::Random& r)
{
    // Notes as pairs of a bugle note and a length in seconds.
    std::string call = p.Text("call", "fanfare");
    std::vector<std::pair<char, double>> notes;
    if (call == "farewell")
        notes = {{'g', 0.24}, {'g', 0.12}, {'c', 0.85}};
    else
        notes = {{'g', 0.11}, {'c', 0.11}, {'e', 0.11}, {'G', 0.33}, {'e', 0.11}, {'G', 0.6}};
    double total = 0.0;
    for (auto& n : notes)
        total += n.second;
    // The fanfare lasts 1.37 s, so its buffer is 1.87 s; the extra half second holds the reverb.
    Buffer b(Frames(total + 0.5));
    double at = 0.0;
    for (auto& n : notes) {
        // Brass adds 0.07 s of release to the length asked for, so short notes still overlap the
        // next one slightly despite the factor 0.9.
        Buffer note = instruments::Brass(BugleNote(n.first), n.second * 0.9, 1.0, 0.9, r);
        synth::Add(b, note, at);
        at += n.second;
    }
    synth::Reverb hall(0.6, 0.4);
    for (double& x : b)
        x += 0.25 * hall.Process(x);
    synth::FadeOut(b, 0.2);
    synth::Normalise(b, p.Number("peak", 0.6));
    return Mono(std::move(b));
}

// The close of a battle: a snare roll swelling into a held brass chord over
// a bass drum and a cymbal.
Sound Finale(const Params& p, synth::Random& r)
{
    const double roll = p.Number("roll", 1.0);
    const double hold = p.Number("hold", 1.6);
    Buffer b(Frames(roll + hold + 0.8));
    const double stroke = 0.045;
    // One stroke every 45 ms: a roll of 1.0 s gets 23, with the loudness climbing from 0.3 to
    // about 0.89.
    for (double t = 0.0; t < roll; t += stroke) {
        const double swell = 0.3 + 0.6 * t / roll;
        // The jitter keeps the roll from sounding mechanical. It can put the first stroke just
        // before zero, where Add drops the early samples.
        synth::Add(b, instruments::Snare(swell, r), t + r.Range(-0.003, 0.003));
    }
    synth::Add(b, instruments::BassDrum(1.0, r), roll);
    synth::Add(b, instruments::Cymbal(0.7, r), roll);
    // B flat major, root in the tuba.
    const double root = p.Number("root", -23);
    synth::Add(b, instruments::Tuba(instruments::Pitch(root), hold, 0.9), roll);
    // Semitones above the root: at the default -23 these are Bb3, D4, F4 and Bb4.
    for (double interval : {12.0, 16.0, 19.0, 24.0})
        synth::Add(b, instruments::Brass(instruments::Pitch(root + interval), hold, 0.8, 0.8, r), roll, 0.7);
    synth::Reverb hall(0.7, 0.4);
    for (double& x : b)
        x += 0.3 * hall.Process(x);
    synth::FadeOut(b, 0.4);
    synth::Normalise(b, p.Number("peak", 0.7));
    return Mono(std::move(b));
}

// --- The title march

namespace {

// Semitones above A4 for the notes of the march (B flat major).
enum : int {
    // kRest lies far outside the playable range and must be tested for before a pitch goes to
    // Pitch.
    kBb1 = -35, kF2 = -28, kBb2 = -23, kC3 = -21, kD3 = -19, kEb3 = -18, kF3 = -16, kG3 = -14, kA3 = -12, kBb3 = -11,
    kC4 = -9, kD4 = -7, kEb4 = -6, kF4 = -4, kG4 = -2, kA4 = 0, kBb4 = 1, kC5 = 3, kD5 = 5, kEb5 = 6, kF5 = 8, kG5 = 10,
    kRest = 1000,
};

// A bar holds eight sixteenths, and each bar of kMelody that isn't empty adds up to eight. Keep it
// so: the durations alone decide where the next note falls.
struct Note {
    int pitch;
    int sixteenths;
};

// Two beats to the bar; the melody enters on the third bar.
const std::vector<std::vector<Note>> kMelody = {
    {},
    {},
    {{kF4, 2}, {kBb4, 2}, {kD5, 2}, {kBb4, 2}},
    {{kF5, 4}, {kD5, 3}, {kBb4, 1}},
    {{kC5, 2}, {kEb5, 2}, {kG5, 2}, {kEb5, 2}},
    {{kD5, 3}, {kC5, 1}, {kBb4, 2}, {kA4, 2}},
    {{kG4, 2}, {kC5, 2}, {kEb5, 2}, {kG5, 2}},
    {{kF5, 3}, {kEb5, 1}, {kD5, 2}, {kC5, 2}},
    {{kBb4, 2}, {kD5, 2}, {kC5, 3}, {kA4, 1}},
    {{kBb4, 6}, {kRest, 2}},
    {{kF4, 3}, {kF4, 1}, {kBb4, 3}, {kBb4, 1}},
    {{kBb4, 2}, {kRest, 6}},
};

// The chord of each half bar: bass root, bass fifth and the off-beat chord.
struct Harmony {
    int root;
    // Sounded on the second beat only, as the root is on the first. In a bar of kBb and kF7 the
    // tuba therefore plays Bb2, then C3.
    int fifth;
    int chord[3];
};
const Harmony kBb{kBb2, kF2, {kD4, kF4, kBb4}};
const Harmony kEb{kEb3, kBb2, {kEb4, kG4, kBb4}};
// An octave below kG3, which has no name of its own in the list above.
const Harmony kCm{kC3, kG3 - 12, {kEb4, kG4, kC5}};
const Harmony kF7{kF2, kC3, {kEb4, kA4, kC5}};
// Must have as many bars as kMelody, with two entries in each, because RenderMarch indexes both
// tables with the same bar number.
const std::vector<std::vector<Harmony>> kHarmony = {
    {kBb, kBb}, {kBb, kF7}, {kBb, kBb}, {kBb, kBb}, {kEb, kEb}, {kBb, kBb},
    {kCm, kCm}, {kF7, kF7}, {kBb, kF7}, {kBb, kBb}, {kF7, kBb}, {kBb, kBb},
};

// Adds the percussion of bar b, counted from 0. Roll bars return early and so skip the off-beat
// pattern at the end.
void AddDrums(synth::Stereo& out, double bar, double beat, int b, synth::Random& r)
{
    using namespace instruments;
    const int bars = static_cast<int>(kMelody.size());
    double t0 = b * bar;
    // The bar where the melody enters, and every fourth bar after it.
    bool crash = b == 2 || b == 6 || b == 10;
    synth::AddPanned(out, BassDrum(1.0, r), t0, 0.9, 0.0);
    if (b != bars - 1)
        synth::AddPanned(out, BassDrum(0.8, r), t0 + beat, 0.75, 0.0);
    if (crash)
        synth::AddPanned(out, Cymbal(1.0, r), t0, 0.35, 0.35);
    // The roll of the last bar leads back into the first.
    bool roll = b == 1 || b == bars - 1;
    if (roll) {
        double from = b == 1 ? beat : 0.0;
        // Six strokes to the beat: at 120 bpm the second bar gets 6 over its last beat and the
        // closing bar 12 over both.
        int strokes = static_cast<int>((2 * beat - from) / (beat / 6.0));
        for (int k = 0; k < strokes; ++k) {
            double level = 0.35 + 0.5 * k / strokes;
            synth::AddPanned(out, Snare(level, r), t0 + from + k * beat / 6.0, 0.5, -0.35);
        }
        if (b == 1)
            synth::AddPanned(out, Snare(1.0, r), t0, 0.6, -0.35);
        return;
    }
    // Off-beats, with a flam on the second.
    synth::AddPanned(out, Snare(0.8, r), t0 + beat / 2.0, 0.55, -0.35);
    // The soft grace stroke, 25 ms ahead of the main one.
    synth::AddPanned(out, Snare(0.35, r), t0 + 1.5 * beat - 0.025, 0.5, -0.35);
    synth::AddPanned(out, Snare(0.9, r), t0 + 1.5 * beat, 0.55, -0.35);
    if (b % 2 == 1)
        synth::AddPanned(out, Snare(0.6, r), t0 + 1.75 * beat, 0.5, -0.35);
}

// Mixes the march into out bar by bar: melody in octaves with a glockenspiel above, then tuba and
// chords, then drums. It only adds, so the caller provides silent buffers long enough for the ring
// of the last notes; anything beyond them is lost.
void RenderMarch(synth::Stereo& out, double offset, double bpm, synth::Random& r)
{
    using namespace instruments;
    double beat = 60.0 / bpm;
    double bar = 2.0 * beat;
    double sixteenth = beat / 4.0;
    for (size_t b = 0; b < kMelody.size(); ++b) {
        double t0 = offset + static_cast<double>(b) * bar;
        double at = t0;
        for (const Note& n : kMelody[b]) {
            double length = n.sixteenths * sixteenth;
            if (n.pitch != kRest) {
                double f = Pitch(n.pitch);
                bool last = b == kMelody.size() - 1;
                // Sounding 0.88 of the written length separates the notes; the last bar is cut to
                // half for a crisp finish.
                synth::AddPanned(out, Brass(f, length * (last ? 0.5 : 0.88), 0.9, 0.9, r), at, 0.55, 0.25);
                synth::AddPanned(out, Brass(f / 2.0, length * 0.88, 0.7, 0.5, r), at, 0.3, -0.2);
                synth::AddPanned(out, Glockenspiel(f * 2.0, 0.5), at, 0.12, 0.5);
            }
            // Rests move the time on too, or the following notes would come early.
            at += length;
        }
        for (int half = 0; half < 2; ++half) {
            const Harmony& h = kHarmony[b][static_cast<size_t>(half)];
            double t = t0 + half * beat;
            bool last = b == kMelody.size() - 1;
            // The final half bar has no tuba or chords, leaving the snare roll exposed.
            if (last && half == 1)
                continue;
            // Oom on the beat, pah on the off-beat.
            synth::AddPanned(out, Tuba(Pitch(half == 0 ? h.root : h.fifth), beat * 0.45, 1.0), t, 0.6, 0.0);
            for (int c : h.chord)
                synth::AddPanned(out, Brass(Pitch(c), beat * 0.3, 0.5, 0.35, r), t + beat / 2.0, 0.13, -0.45);
        }
        AddDrums(out, bar, beat, static_cast<int>(b), r);
    }
    (void)offset;
}

}  // namespace

Sound March(const Params& p, synth::Random& r)
{
    double bpm = p.Number("bpm", 120);
    // A bar is two beats, or 120 / bpm seconds: 12 bars at 120 bpm last 12 s.
    double length = static_cast<double>(kMelody.size()) * 120.0 / bpm;
    // Played twice and the second kept, so that the ring of the end runs
    // into the start when the piece loops.
    synth::Stereo two;
    two.left.assign(Frames(2.0 * length), 0.0);
    two.right.assign(two.left.size(), 0.0);
    synth::Stereo once;
    // Two extra seconds catch what rings past the last bar. Add lays them over the start of the
    // second copy.
    once.left.assign(Frames(length + 2.0), 0.0);
    once.right.assign(once.left.size(), 0.0);
    RenderMarch(once, 0.0, bpm, r);
    for (int copy = 0; copy < 2; ++copy) {
        synth::Add(two.left, once.left, copy * length);
        synth::Add(two.right, once.right, copy * length);
    }
    synth::Reverb left(0.7, 0.35, 0);
    // The different spread gives this side other delay lengths, so one mono feed returns as a wide
    // echo.
    synth::Reverb right(0.7, 0.35, 23);
    for (size_t i = 0; i < two.left.size(); ++i) {
        // Both reverbs take the dry mix, so it is read before either channel is changed.
        double mid = 0.5 * (two.left[i] + two.right[i]);
        double l = left.Process(mid);
        double rr = right.Process(mid);
        two.left[i] += 0.3 * l;
        two.right[i] += 0.3 * rr;
    }
    Sound s;
    s.channels = 2;
    // The cut comes after the reverb, so the kept half already opens with the echo of the first
    // pass.
    s.stereo.left = synth::SecondHalf(two.left);
    s.stereo.right = synth::SecondHalf(two.right);
    synth::Normalise(s.stereo, p.Number("peak", 0.85));
    return s;
}
