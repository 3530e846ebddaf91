#pragma once
// A program folder with sound files made on the spot, and a sound manager
// playing through the headless backend's null audio device on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/base_object.h"
#include "media/sound_data.h"
#include "media/sound_manager.h"
#include "media/wave_file.h"
#include "platform/clock.h"
#include "platform/headless_backend.h"

namespace media_test {

// Samples that tell their own index: frame i of a file seeded s.
inline int16_t Marker(uint32_t i, int seed)
{
    return static_cast<int16_t>(static_cast<int32_t>((i * 7919u + static_cast<uint32_t>(seed) * 104729u) % 60001u) - 30000);
}

inline std::vector<int16_t> MarkedMono(uint32_t frames, int seed)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = Marker(i, seed);
    return s;
}

inline std::vector<int16_t> MarkedStereo(uint32_t frames, int seed)
{
    std::vector<int16_t> s(2 * static_cast<size_t>(frames));
    for (uint32_t i = 0; i < frames; ++i) {
        s[2 * i] = Marker(i, seed);
        s[2 * i + 1] = Marker(i, seed + 1);
    }
    return s;
}

class TempFolder {
public:
    TempFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold slashes: one folder, not a tree
        // whose upper levels would be left behind.
        std::string name = "media_test_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "WAV");
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }
    void WriteSound(int32_t number, int channels, const std::vector<int16_t>& samples) const
    {
        ASSERT_TRUE(WriteWaveFile(SoundFilePath(String(), number), channels, samples));
    }
    void WriteBytes(int32_t number, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream file(SoundFilePath(String(), number), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

class SoundTest : public ::testing::Test {
protected:
    SoundTest() : backend_(platform::InstallHeadlessBackend()) {}
    ~SoundTest() override
    {
        DeleteAndNull(gSoundManager);
        platform::InstallBackend(nullptr);
    }

    // A manager with 3 + extra 3D voices (score 0 gives 3).
    SoundManager& StartManager(int32_t score = 0)
    {
        gSoundManager = new SoundManager;
        gSoundManager->Init(backend_.Audio(), folder_.String(), score);
        return *gSoundManager;
    }
    // Lets the null device play ms of sound.
    void Play(uint32_t ms)
    {
        platform::AdvanceVirtualClock(ms);
        backend_.NullAudio().Pump();
    }

    platform::HeadlessBackend& backend_;
    TempFolder folder_;
};

}  // namespace media_test
