// Plays through the SDL backend's sound card (SDL's disk driver writes what
// it mixes to a file) and checks what came out.
//   music WORK GAME-DIR: the title music streams to its end through the run
//     loop's refills, sample for sample, while the main thread stops now and
//     then as the game does when it computes.
//   pan WORK: one second of a 3D voice to the front right has the loudness
//     of its distance on the right and less on the left.
// The raw output is the file named by SDL_DISKAUDIOFILE.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "../media/identity_listener.h"
#include "media/sound_data.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"
#include "media/wave_file.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/sdl/create_sdl_backend.h"

namespace {

int Fail(const std::string& what)
{
    std::fprintf(stderr, "sound_check: %s\n", what.c_str());
    return 1;
}

std::vector<int16_t> ReadOutput()
{
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    std::vector<int16_t> out;
    if (path == nullptr)
        return out;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return out;
}

// One pass of the run loop: a stream notification is refilled, the manager
// is serviced every 333 ms. True when a notification was taken.
bool RunLoopPass(platform::Backend& backend, uint32_t& lastService)
{
    platform::Input in = backend.TakeInput(true, gSoundManager->StreamNotifications());
    bool refilled = in.kind == platform::InputKind::kStreamNotification;
    if (refilled)
        gSoundManager->OnStreamNotification(in.stream);
    uint32_t now = platform::TickCount();
    if (now - lastService >= 333) {
        lastService = now;
        gSoundManager->Service();
    }
    gSoundManager->KeepLoopsInFirstCopy();
    return refilled;
}

bool StartSound(platform::Backend& backend, const std::string& folder)
{
    if (!backend.OpenWindow("Varnholt son"))
        return false;
    gSoundManager = new SoundManager;
    gSoundManager->Init(backend.Audio(), folder, 5000);
    return gSoundManager->IsInitialised();
}

int Music(platform::Backend& backend, const std::string& gameDir)
{
    WaveStream file;
    if (file.Open(SoundFilePath(gameDir, 5010), 2) != kWaveOk)
        return Fail("no title music in " + gameDir);
    std::vector<int16_t> music(file.Layout().dataSize / 2);
    file.Read(music.data(), static_cast<uint32_t>(music.size() / 2));
    if (!StartSound(backend, gameDir))
        return Fail("no sound output");

    StreamedSound* title = gSoundManager->PlayStreamed(5010, 0, false);
    uint32_t lastService = platform::TickCount();
    uint32_t started = lastService;
    int refills = 0;
    while (!title->IsFinished()) {
        if (platform::TickCount() - started > 60000)
            return Fail("the stream stalled after " + std::to_string(refills) + " refills");
        if (RunLoopPass(backend, lastService)) {
            ++refills;
            // The game computing: the sound plays on by itself.
            platform::Delay(120);
        }
        platform::Delay(1);
    }
    delete title;
    DeleteAndNull(gSoundManager);
    if (refills < 3)
        return Fail("only " + std::to_string(refills) + " notifications");

    // The music sample for sample after the silence before it started, then silence.
    std::vector<int16_t> out = ReadOutput();
    size_t start = 0;
    while (start + 64 < out.size() && !std::equal(music.begin(), music.begin() + 64, out.begin() + static_cast<ptrdiff_t>(start)))
        start += 2;
    if (out.size() < start + music.size())
        return Fail("the output is shorter than the music: " + std::to_string(out.size()) + " samples");
    for (size_t i = 0; i < music.size(); ++i) {
        if (out[start + i] != music[i])
            return Fail("the output leaves the music at sample " + std::to_string(i) + " of " + std::to_string(music.size()));
    }
    for (size_t i = start + music.size(); i < out.size(); ++i) {
        if (out[i] != 0)
            return Fail("sound after the end of the music at sample " + std::to_string(i - start));
    }
    std::printf("sound_check: %d refills, %zu frames of music intact\n", refills, music.size() / 2);
    return 0;
}

int Pan(platform::Backend& backend, const std::string& work)
{
    std::string folder = work + "/program";
    std::filesystem::create_directories(folder + "/WAV");
    // 441 Hz: a whole number of periods in the loop.
    const double amplitude = 10000.0;
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * 441.0 * static_cast<double>(i) / 44100.0)));
    if (!WriteWaveFile(SoundFilePath(folder, 999), 1, tone))
        return Fail("cannot write the tone");
    if (!StartSound(backend, folder))
        return Fail("no sound output");
    IdentityListener listener;
    gSoundListener = &listener;
    {
        // 100 ahead-right, 60 to the side.
        PositionalLoop engine;
        engine.StartAtPoint(999, 3, 60.0f, 0.0f, 80.0f);
        if (engine.Voice() == nullptr)
            return Fail("no voice for the 3D sound");
        uint64_t from = backend.Audio().PlayPosition();
        uint32_t lastService = platform::TickCount();
        uint32_t started = lastService;
        while (backend.Audio().PlayPosition() < from + 2 * 44100) {
            if (platform::TickCount() - started > 30000)
                return Fail("the sound card stopped");
            RunLoopPass(backend, lastService);
            platform::Delay(1);
        }
    }
    gSoundListener = nullptr;
    DeleteAndNull(gSoundManager);

    std::vector<int16_t> out = ReadOutput();
    size_t start = 0;
    while (start < out.size() && out[start] == 0 && out[start + 1] == 0)
        start += 2;
    start += 2 * 4410;  // a tenth of a second in
    if (out.size() < start + 2 * 44100)
        return Fail("less than a second of output");
    double left = 0.0;
    double right = 0.0;
    for (size_t i = 0; i < 44100; ++i) {
        left += static_cast<double>(out[start + 2 * i]) * out[start + 2 * i];
        right += static_cast<double>(out[start + 2 * i + 1]) * out[start + 2 * i + 1];
    }
    left = std::sqrt(left / 44100) / (amplitude / std::sqrt(2.0));
    right = std::sqrt(right / 44100) / (amplitude / std::sqrt(2.0));
    // 25 / (25 + 0.4 x 75) on the near side, 0.55 of it on the far one.
    const double gain = 25.0 / 55.0;
    std::printf("sound_check: left %.4f right %.4f of the source, expected %.4f and %.4f\n", left, right, gain * 0.55, gain);
    if (std::abs(right - gain) > 0.01 || std::abs(left - gain * 0.55) > 0.01)
        return Fail("the loudness balance is off");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: sound_check music WORK GAME-DIR | pan WORK");
    platform::InstallBackend(platform::CreateSdlBackend());
    std::string_view mode = argv[1];
    int status = 2;
    if (mode == "music" && argc == 4)
        status = Music(*platform::gBackend, argv[3]);
    else if (mode == "pan")
        status = Pan(*platform::gBackend, argv[2]);
    else
        status = Fail("unknown mode");
    DeleteAndNull(gSoundManager);
    platform::InstallBackend(nullptr);
    return status;
}
