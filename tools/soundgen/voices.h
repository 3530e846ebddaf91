#pragma once
// Soldiers' voices: the lines of data/voices.tsv, spoken by espeak-ng and
// shaped by their style (a shout across open ground, low talk, a cry, a moan).
#include <map>
#include <string>

#include "recipes.h"

struct VoiceLine {
    std::string language;
    std::string variant;
    int pitch = 50;
    int wordsPerMinute = 175;
    std::string style;
    std::string words;
};

// Reads the voice lines; false with a message naming the file and line.
bool ReadVoiceLines(const std::string& path, std::map<int, VoiceLine>& lines, std::string& error);

// Speaks every line and keeps the speech for Voice to shape; false with a
// message when espeak-ng cannot start or speak a line.
bool SpeakVoiceLines(const std::map<int, VoiceLine>& lines, std::string& error);

// The recipe: params carry the sound's number; nothing for a number no
// line speaks.
Sound Voice(const Params& p, synth::Random& r);
