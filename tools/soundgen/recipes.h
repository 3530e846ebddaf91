/*
 * Defines the contract between the sound list and the recipes: a recipe takes Params and a seeded
 * generator and returns a Sound. FindRecipe picks the function by name, and main turns the
 * returned samples into a wave file.
 */
#pragma once
// The recipes that turn a line of data/sounds.tsv into samples.
#include <map>
#include <string>
#include <string_view>

#include "synth.h"

struct Params {
    // Kept as text and converted on each read, so one map serves numbers and words.
    std::map<std::string, std::string> values;
    double Number(const std::string& name, double fallback) const;
    std::string Text(const std::string& name, const std::string& fallback) const;
};

// channels decides which buffer counts: 1 for mono, 2 for stereo. main rejects a sound whose count
// differs from its line in the list.
struct Sound {
    int channels = 1;
    synth::Buffer mono;
    synth::Stereo stereo;
};

// Leaves channels at its default of 1; pass the buffer with std::move to avoid a copy.
inline Sound Mono(synth::Buffer b)
{
    Sound s;
    s.mono = std::move(b);
    return s;
}

using Recipe = Sound (*)(const Params& params, synth::Random& random);

// Null for an unknown name.
Recipe FindRecipe(std::string_view name);

// --- Recipes by family
Sound Click(const Params& p, synth::Random& r);
Sound Chime(const Params& p, synth::Random& r);
Sound Telegraph(const Params& p, synth::Random& r);
Sound Bugle(const Params& p, synth::Random& r);
Sound Finale(const Params& p, synth::Random& r);
Sound March(const Params& p, synth::Random& r);
Sound Ambience(const Params& p, synth::Random& r);

Sound Shot(const Params& p, synth::Random& r);
Sound Burst(const Params& p, synth::Random& r);
Sound Gun(const Params& p, synth::Random& r);
Sound Explosion(const Params& p, synth::Random& r);
Sound Whistle(const Params& p, synth::Random& r);
Sound Collapse(const Params& p, synth::Random& r);

Sound Engine(const Params& p, synth::Random& r);
Sound Bog(const Params& p, synth::Random& r);
Sound Fire(const Params& p, synth::Random& r);
Sound Aircraft(const Params& p, synth::Random& r);

Sound Clang(const Params& p, synth::Random& r);
Sound Ricochet(const Params& p, synth::Random& r);
Sound Hatch(const Params& p, synth::Random& r);
