#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/pstring.h"
#include "platform/files.h"

// RIFF WAVE files: the names of the sound files, a checking reader and a
// writer for the tools and tests. Voices copy samples unconverted, so the one
// format accepted is 16-bit PCM at 44,100 Hz of the channel count the voice
// has. Paths are the game's Windows-1252 text.

constexpr int32_t kWaveRate = 44100;
// At most this many bytes of a file's samples are loaded.
constexpr uint32_t kMaxWaveBytes = 0x100000;

enum WaveError : int32_t {
    kWaveOk = 0,
    kWaveCannotOpen = 57600,
    kWaveBadChunk = 57601,   // not RIFF WAVE, chunk missing, too short or past the end
    kWaveShortRead = 57602,
    kWaveWrongFormat = 57603,  // readable, but not what a voice can play
    kWaveNoMemory = 0xE000,
};

// "WAV/" + zero prefix + number + ".wav"; the low 16 bits of the number name the file.
void WaveFileName(PString& name, int32_t number);

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

// Where the samples of a checked file lie.
struct WaveLayout {
    WaveFormat format;
    uint64_t dataStart = 0;
    uint32_t dataSize = 0;
};

// The bytes a reader works on: a file or a block of memory.
class WaveSource {
public:
    virtual ~WaveSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to n bytes from offset; the count actually read.
    virtual size_t ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

class MemoryWaveSource final : public WaveSource {
public:
    explicit MemoryWaveSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override;

private:
    std::span<const uint8_t> bytes_;
};

class FileWaveSource final : public WaveSource {
public:
    // IsOpen tells whether the file could be opened.
    explicit FileWaveSource(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override;

private:
    platform::File file_;
    uint64_t size_ = 0;
};

// Checks the RIFF header and the format chunk: 16-bit PCM at 44,100 Hz with
// the given channel count. Gives the end of the RIFF chunk.
int32_t OpenWaveFile(WaveSource& source, int channels, WaveFormat& format, uint64_t& riffEnd);
// Where the data chunk's samples start, and how many bytes it holds.
bool FindWaveData(WaveSource& source, uint64_t riffEnd, uint64_t& start, uint32_t& size);
// Both: a playable file and where its samples lie.
int32_t ParseWave(WaveSource& source, int channels, WaveLayout& layout);

// The first kMaxWaveBytes of the samples, whole frames only. An empty data
// chunk is a failure: there is nothing to play.
int32_t ReadWaveSamples(WaveSource& source, int channels, std::vector<int16_t>& samples, WaveFormat& format);
int32_t ReadWaveFile(const std::string& path, int channels, std::vector<int16_t>& samples, WaveFormat& format);

// Reads a file's samples block by block, for streaming.
class WaveStream {
public:
    int32_t Open(const std::string& path, int channels);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }
    // Up to frameCount frames from the current place; the frames read.
    uint32_t Read(int16_t* frames, uint32_t frameCount);
    void Rewind() { position_ = 0; }
    bool AtEnd() const { return position_ >= layout_.dataSize; }
    const WaveLayout& Layout() const { return layout_; }

private:
    std::unique_ptr<FileWaveSource> source_;
    WaveLayout layout_;
    int channels_ = 0;
    uint32_t position_ = 0;  // bytes into the data chunk
    std::vector<uint8_t> raw_;
};

// A complete file of 16-bit PCM at 44,100 Hz: interleaved samples in.
std::vector<uint8_t> EncodeWave(int channels, std::span<const int16_t> samples);
bool WriteWaveFile(const std::string& path, int channels, std::span<const int16_t> samples);
