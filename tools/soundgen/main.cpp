// soundgen: synthesises every sound listed in data/sounds.tsv into the WAV
// folder of the program folder, in the formats the sound manager plays.
// Usage: soundgen SOUNDS.TSV PROGRAM-FOLDER
// Lines: number, channels (mono or stereo), use, recipe, parameters
// (name=value separated by spaces), purpose. A recipe of "-" is a sound
// not made yet; lines starting with # are comments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/sound_data.h"
#include "media/wave_file.h"
#include "recipes.h"
#include "voices.h"

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

Params ParseParams(const std::string& text)
{
    Params p;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        if (eq != std::string::npos)
            p.values[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return p;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "soundgen: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: soundgen SOUNDS.TSV PROGRAM-FOLDER");
    std::ifstream list(argv[1]);
    if (!list)
        return Fail(std::string("cannot read ") + argv[1]);
    std::string folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder) / "WAV", ec);
    std::string line;
    int lineNumber = 0;
    int made = 0;
    bool voicesSpoken = false;
    uint64_t bytes = 0;
    while (std::getline(list, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = SplitTabs(line);
        std::string where = std::string(argv[1]) + ":" + std::to_string(lineNumber);
        if (f.size() != 6)
            return Fail(where + ": six tab-separated fields expected");
        int number = std::atoi(f[0].c_str());
        int channels = f[1] == "stereo" ? 2 : f[1] == "mono" ? 1 : 0;
        if (number <= 0 || number > 0xFFFF || channels == 0)
            return Fail(where + ": bad number or channels");
        if (f[3] == "-")
            continue;
        Recipe recipe = FindRecipe(f[3]);
        if (recipe == nullptr)
            return Fail(where + ": unknown recipe " + f[3]);
        Params params = ParseParams(f[4]);
        if (recipe == Voice) {
            if (!voicesSpoken) {
                std::map<int, VoiceLine> lines;
                std::string error;
                const std::string path = (std::filesystem::path(argv[1]).parent_path() / "voices.tsv").string();
                if (!ReadVoiceLines(path, lines, error) || !SpeakVoiceLines(lines, error))
                    return Fail(error);
                voicesSpoken = true;
            }
            params.values["number"] = f[0];
        }
        // Every sound has its own seed, so that one line's change leaves the rest alone.
        synth::Random random(static_cast<uint64_t>(number));
        Sound sound = recipe(params, random);
        if (sound.channels != channels)
            return Fail(where + ": the recipe makes the other channel count");
        std::vector<int16_t> pcm = channels == 1 ? synth::ToPcm(sound.mono, random) : synth::ToPcm(sound.stereo, random);
        if (pcm.empty())
            return Fail(where + ": no samples");
        if (!WriteWaveFile(SoundFilePath(folder, number), channels, pcm))
            return Fail(where + ": cannot write " + SoundFilePath(folder, number));
        ++made;
        bytes += pcm.size() * 2;
    }
    std::printf("soundgen: %d sounds, %.1f MB of samples\n", made, static_cast<double>(bytes) / 1e6);
    return 0;
}
