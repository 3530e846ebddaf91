#pragma once
// Band instruments for the music and the bugle calls: each renders one note.
#include "synth.h"

namespace instruments {

// A brass note: the brighter the louder, with a small scoop into the pitch
// and vibrato on held notes.
synth::Buffer Brass(double frequency, double seconds, double loudness, double brightness, synth::Random& random);
synth::Buffer Tuba(double frequency, double seconds, double loudness);
synth::Buffer Snare(double loudness, synth::Random& random);
synth::Buffer BassDrum(double loudness, synth::Random& random);
synth::Buffer Cymbal(double loudness, synth::Random& random);
synth::Buffer Glockenspiel(double frequency, double loudness);

// Equal temperament from A4 = 440 Hz; n is semitones above A4.
inline double Pitch(double n)
{
    return 440.0 * std::pow(2.0, n / 12.0);
}

}  // namespace instruments
