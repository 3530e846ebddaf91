/*
 * Turns written lines into shaped voice sounds in three stages. ReadVoiceLines parses a
 * tab-separated table into a map by sound number, SpeakVoiceLines has espeak-ng speak the lines
 * and stores the resampled speech in gSpeech, and Voice takes a copy of one stored speech through
 * filters, saturation and echo set by its style. The stages must run in that order, as Voice finds
 * nothing until gSpeech is filled. espeak-ng hands its samples over through a callback, so the
 * line being spoken is collected through the shared pointer gCapture.
 */
#include "voices.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct Spoken {
    synth::Buffer speech;
    std::string style;
};

// Speech as espeak-ng gave it, by sound number, filled before any Voice call.
std::map<int, Spoken> gSpeech;

// Points at the local buffer of the line being spoken in SpeakVoiceLines, and is null between
// lines so that no callback can write to a vector that is gone.
std::vector<int16_t>* gCapture = nullptr;

int Capture(short* samples, int count, espeak_EVENT* /*events*/)
{
    // espeak-ng passes null samples to mark the end of the synthesis, so that call adds nothing.
    if (samples != nullptr && count > 0 && gCapture != nullptr)
        gCapture->insert(gCapture->end(), samples, samples + count);
    // Zero lets espeak-ng go on; one would stop the synthesis.
    return 0;
}

// Up to the game's rate by linear steps; the low-pass takes off what the
// steps add.
synth::Buffer Resample(const std::vector<int16_t>& raw, int rate)
{
    // Raw samples passed per output sample: at a step of 0.5, output 3 sits at 1.5, halfway
    // between raw samples 1 and 2.
    const double step = rate / synth::kRate;
    const size_t frames = static_cast<size_t>(static_cast<double>(raw.size()) / step);
    synth::Buffer out(frames, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const size_t k = static_cast<size_t>(pos);
        const double f = pos - static_cast<double>(k);
        // Past the last raw sample the line runs towards zero, which also keeps the read inside
        // the vector.
        const double next = k + 1 < raw.size() ? raw[k + 1] : 0.0;
        out[i] = (raw[k] * (1.0 - f) + next * f) / 32768.0;
    }
    // Stays just under half the source rate, above which the speech holds nothing real: a rate of
    // 16000 gives 7200 Hz, while 22050 would give 9922 and is held to 9000.
    synth::LowPass(out, std::min(0.45 * rate, 9000.0));
    return out;
}

// Cuts espeak's leading and trailing silence, keeping a breath before.
void Trim(synth::Buffer& b)
{
    // Relative to the peak, so quiet and loud lines are cut alike.
    const double floor = 0.02 * synth::Peak(b);
    size_t first = 0, last = b.size();
    while (first < b.size() && std::abs(b[first]) <= floor)
        ++first;
    while (last > first && std::abs(b[last - 1]) <= floor)
        --last;
    // The sizes are unsigned, so the comparison must come before the subtraction or an early start
    // would wrap round.
    first = first > synth::Frames(0.02) ? first - synth::Frames(0.02) : 0;
    b = synth::Buffer(b.begin() + static_cast<long>(first), b.begin() + static_cast<long>(last));
}

// StyleNamed fills these by position, so a change in the order of the fields must be made in its
// lists too.
struct Style {
    double highPass;
    double presence;  // band around 2.5 kHz added back: a raised voice's edge
    double drive;
    double lowPass;
    double grit;
    double echo;
    double room;
    double peak;
};

// Whatever is not one of the three names tested gets the shout; ReadVoiceLines has already refused
// unknown styles.
Style StyleNamed(const std::string& name)
{
    if (name == "talk")
        return {150.0, 0.1, 1.2, 4500.0, 0.0, 0.08, 0.3, 0.45};
    if (name == "cry")
        return {200.0, 0.4, 4.0, 4000.0, 0.03, 0.25, 0.7, 0.85};
    if (name == "moan")
        return {120.0, 0.1, 1.6, 3000.0, 0.01, 0.15, 0.5, 0.6};
    return {280.0, 0.5, 3.0, 5000.0, 0.03, 0.22, 0.7, 0.85};  // shout
}

// Open country answers a shout with a few late slaps off tree lines and walls
// and a short diffuse tail; far cheaper than the bangs' convolved answer,
// which matters over hundreds of voices.
void OpenGroundEcho(synth::Buffer& b, synth::Random& r, double wet, double room)
{
    // Slaps and tail are both fed from this copy, so no echo is echoed again.
    const synth::Buffer dry = b;
    for (int k = 0; k < 3; ++k) {
        // With a room of 0.7 the factor is 1.2, and the slaps start at 0.072 to 0.12, 0.18 to
        // 0.228 and 0.288 to 0.336 s.
        const double at = (0.06 + 0.09 * k + r.Range(0.0, 0.04)) * (0.5 + room);
        synth::Buffer slap = dry;
        synth::LowPass(slap, 2600.0 - 600.0 * k);
        synth::Add(b, slap, at, wet * 0.7 * std::pow(0.55, k));
    }
    synth::Reverb tail(room, 0.5);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] += wet * 2.0 * tail.Process(i < dry.size() ? dry[i] : 0.0);
}

}  // namespace

// Stops at the first fault; the lines read before it stay in the map, which is not cleared at the
// start either.
bool ReadVoiceLines(const std::string& path, std::map<int, VoiceLine>& lines, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(text);
        std::string field;
        while (std::getline(fields, field, '\t'))
            f.push_back(field);
        // A wrong field count and a first field that is no number both end as 0, so the test below
        // catches them together and reads f[6] only when seven fields exist.
        const int number = f.size() == 7 ? std::atoi(f[0].c_str()) : 0;
        const std::string where = path + ":" + std::to_string(lineNumber);
        if (number <= 0 || f[6].empty()) {
            error = where + ": seven tab-separated fields expected, a number and words";
            return false;
        }
        if (f[5] != "shout" && f[5] != "talk" && f[5] != "cry" && f[5] != "moan") {
            error = where + ": unknown style " + f[5];
            return false;
        }
        // emplace leaves an existing entry alone and reports false, which is how a repeated number
        // is found.
        if (!lines.emplace(number, VoiceLine{f[1], f[2], std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), f[5], f[6]}).second) {
            error = where + ": listed twice";
            return false;
        }
    }
    return true;
}

bool SpeakVoiceLines(const std::map<int, VoiceLine>& lines, std::string& error)
{
    // In this mode espeak-ng plays nothing and returns its sample rate in Hz; the last flag makes
    // missing data an error return instead of ending the process.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        error = "espeak-ng could not start (the voices need Debian's espeak-ng: scripts/install-deps.sh installs it)";
        return false;
    }
    espeak_SetSynthCallback(Capture);
    for (const auto& [number, line] : lines) {
        std::vector<int16_t> raw;
        gCapture = &raw;
        const std::string voice = line.language + "+" + line.variant;
        // Stops at the first call that fails. The text size counts the closing zero, and
        // espeak_Synchronize waits for the remaining samples, so raw is complete before gCapture
        // is cleared.
        const bool spoken = espeak_SetVoiceByName(voice.c_str()) == EE_OK &&
                            espeak_SetParameter(espeakRATE, line.wordsPerMinute, 0) == EE_OK &&
                            espeak_SetParameter(espeakPITCH, line.pitch, 0) == EE_OK &&
                            espeak_SetParameter(espeakVOLUME, 180, 0) == EE_OK &&
                            espeak_Synth(line.words.c_str(), line.words.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                         nullptr, nullptr) == EE_OK &&
                            espeak_Synchronize() == EE_OK;
        gCapture = nullptr;
        if (!spoken || raw.empty()) {
            error = "espeak-ng could not speak voice " + std::to_string(number) + " in " + voice;
            espeak_Terminate();
            return false;
        }
        gSpeech[number] = {Resample(raw, rate), line.style};
    }
    espeak_Terminate();
    return true;
}

Sound Voice(const Params& p, synth::Random& r)
{
    const int number = static_cast<int>(p.Number("number", 0));
    auto it = gSpeech.find(number);
    if (it == gSpeech.end())
        return Mono({});
    // A copy, so the stored speech stays unshaped for a later call.
    synth::Buffer b = it->second.speech;
    Trim(b);
    const Style s = StyleNamed(it->second.style);
    synth::HighPass(b, s.highPass);
    synth::Buffer edge = b;
    synth::BandPass(edge, 2500.0, 1.0);
    synth::Add(b, edge, 0.0, s.presence);
    // Driven into a soft limit: a voice strained to carry, evened out.
    synth::Saturate(b, s.drive);
    // Follows the loudness of the speech, so the grit swells with the words and sinks in the
    // pauses.
    synth::OnePole follower;
    follower.LowPass(30.0);
    for (double& x : b)
        x += s.grit * follower.Process(std::abs(x)) * r.Bipolar();
    synth::LowPass(b, s.lowPass);
    // Silence for the echo to ring into after the last word; it must be added before the echo.
    b.resize(b.size() + synth::Frames(0.6), 0.0);
    OpenGroundEcho(b, r, s.echo, s.room);
    synth::FadeIn(b, 0.004);
    synth::FadeOut(b, 0.25);
    // Comes last, since the steps before it all change the level.
    synth::Normalise(b, s.peak);
    return Mono(std::move(b));
}
