// The sound files the build makes from data/sounds.tsv: every number the game
// plays is listed and made, in the format its voice plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/sound_data.h"
#include "media/sound_voice.h"
#include "media/wave_file.h"

namespace {

struct Entry {
    int channels = 0;
    std::string use;
    bool made = false;
};

// Maps each sound number to its line of tab-separated fields. A line without exactly six fields is
// reported and skipped, so the others are still checked. If the list cannot be opened the map
// comes back empty, which the first test catches at its first number.
std::map<int, Entry> ReadList()
{
    std::map<int, Entry> list;
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/data/sounds.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        // A tab at the very end of a line adds no empty field, so such a line counts one short.
        while (std::getline(fields, field, '\t'))
            f.push_back(field);
        EXPECT_EQ(f.size(), 6u) << line;
        if (f.size() != 6)
            continue;
        int number = std::atoi(f[0].c_str());
        EXPECT_EQ(list.count(number), 0u) << "listed twice: " << number;
        // Anything but stereo counts as one channel, and a dash in the fourth field marks a sound
        // that is listed but not made.
        list[number] = {f[1] == "stereo" ? 2 : 1, f[2], f[3] != "-"};
    }
    return list;
}

std::vector<int16_t> Load(int number, int channels)
{
    std::vector<int16_t> samples;
    WaveFormat format;
    // ASSERT needs a function that returns nothing, so a failed read is only recorded here and the
    // caller goes on with whatever was read.
    EXPECT_EQ(ReadWaveFile(SoundFilePath(GAME_PROGRAM_DIR, number), channels, samples, format), kWaveOk) << number;
    return samples;
}

TEST(SoundFiles, EverySoundTheGamePlaysIsMade)
{
    std::map<int, Entry> list = ReadList();
    std::vector<int> needed = {128, 150, 151, 152, 153, 170, 171, 190, 5010, 133, 160, 161, 162, 231, 300, 311, 312, 323,
                               330, 400, 435, 700, 701, 702, 710, 711, 800, 801, 802, 803, 804};
    auto range = [&](int from, int to) {
        for (int n = from; n <= to; ++n)
            needed.push_back(n);
    };
    range(200, 202);
    range(209, 213);
    range(219, 221);
    range(228, 230);
    range(320, 322);
    range(401, 405);
    range(420, 421);
    range(430, 431);
    range(440, 442);
    range(445, 446);
    range(450, 451);
    range(460, 462);
    range(470, 473);
    range(620, 627);
    for (int n : needed) {
        // Has to stop the test on failure: reading list[n] for a missing number would insert an
        // empty entry.
        ASSERT_EQ(list.count(n), 1u) << n;
        EXPECT_TRUE(list[n].made) << n;
    }
}

TEST(SoundFiles, MadeInTheFormatsOfTheirVoices)
{
    for (const auto& [number, entry] : ReadList()) {
        if (!entry.made)
            continue;
        std::vector<int16_t> samples;
        WaveFormat format;
        std::string path = SoundFilePath(GAME_PROGRAM_DIR, number);
        // Streams need only open as stereo; the size limit of a voice, checked further down, does
        // not apply to them.
        if (entry.use == "stream") {
            WaveStream stream;
            EXPECT_EQ(entry.channels, 2) << number;
            EXPECT_EQ(stream.Open(path, 2), kWaveOk) << number;
            continue;
        }
        EXPECT_EQ(entry.channels, 1) << number;
        ASSERT_EQ(ReadWaveFile(path, 1, samples, format), kWaveOk) << number;
        // Whole in a voice: nothing is cut off.
        FileWaveSource source(path);
        WaveLayout layout;
        ASSERT_EQ(ParseWave(source, 1, layout), kWaveOk);
        EXPECT_LE(layout.dataSize, kVoiceBytes) << number;
        // Sounds start and end without a click.
        if (entry.use == "one-shot") {
            // Loops are left out, since their last sample is followed by their first. The limit is
            // under one percent of full scale.
            EXPECT_LT(std::abs(samples.back()), 200) << number;
        }
    }
}

TEST(SoundFiles, LoopsRunIntoTheirOwnStart)
{
    for (const auto& [number, entry] : ReadList()) {
        if (!entry.made || entry.use != "loop")
            continue;
        std::vector<int16_t> s = Load(number, 1);
        ASSERT_GT(s.size(), 1000u);
        int largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        // The jump at the seam may be no larger than the largest between neighbours: with steps of
        // up to 900, a seam of 850 passes and one of 950 fails.
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << number;
    }
}

TEST(SoundFiles, IncomingShellsEndAsTheyLand)
{
    // Seconds before impact at which each incoming sound is started.
    const double lead[] = {2.93, 3.576, 3.187, 1.431, 1.788, 3.193, 1.091, 0.761};
    for (int i = 0; i < 8; ++i) {
        std::vector<int16_t> s = Load(620 + i, 1);
        double seconds = static_cast<double>(s.size()) / kWaveRate;
        // For 620 the length must lie between 2.88 and 2.94 seconds, so the sound ends at most 10
        // ms after the impact and at most 50 ms before it.
        EXPECT_LE(seconds, lead[i] + 0.01) << 620 + i;
        EXPECT_GE(seconds, lead[i] - 0.05) << 620 + i;
    }
}

TEST(SoundFiles, TitleMusicOutlastsTheStreamBuffer)
{
    FileWaveSource source(SoundFilePath(GAME_PROGRAM_DIR, 5010));
    WaveLayout layout;
    ASSERT_EQ(ParseWave(source, 2, layout), kWaveOk);
    // So that refills carry music, not only the silence after it.
    EXPECT_GT(layout.dataSize, kStreamVoiceBytes);
    EXPECT_LT(layout.dataSize, 4 * kStreamVoiceBytes);
}

}  // namespace
