/*
 * Checks RIFF WAVE data, decodes its samples whole or block by block, and encodes samples in the
 * same format. Everything reads through WaveSource, so the checks are the same for files and
 * memory. ParseWave first has OpenWaveFile check the header and format, then uses the RIFF end it
 * found as the bound for the data chunk search. ReadWaveSamples loads in one go, while WaveStream
 * keeps its file open and remembers its place between reads. Problems in a file come back as
 * WaveError codes.
 */
#include "media/wave_file.h"

#include <algorithm>
#include <cstring>

namespace {

// A file with more chunks than this before its data is not a sound file.
constexpr int kMaxChunks = 1024;

// Built byte by byte, the value depends neither on the host's byte order nor on alignment. The
// casts keep the top byte from being shifted into the sign bit of an int.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

bool IsTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

void DecodeSamples(const uint8_t* bytes, size_t count, int16_t* out)
{
    // The cast restores the sign: the bytes FF FF become -1.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(Le16(bytes + 2 * i));
}

// Walks the chunks after the form type to the first with the tag; every
// chunk passed on the way must lie inside the RIFF chunk.
int32_t FindChunk(WaveSource& source, uint64_t riffEnd, const char* tag, uint64_t& start, uint32_t& size)
{
    // The first chunk follows the RIFF tag, the size and the form type, 4 bytes each. Positions
    // are 64-bit, so adding a 32-bit chunk size cannot wrap.
    uint64_t pos = 12;
    for (int chunks = 0; pos + 8 <= riffEnd; ++chunks) {
        if (chunks == kMaxChunks)
            return kWaveBadChunk;
        uint8_t chunk[8];
        if (source.ReadAt(pos, chunk, 8) != 8)
            return kWaveShortRead;
        // size and start are overwritten for each chunk passed, so they describe the wanted one
        // only when kWaveOk is returned.
        size = Le32(chunk + 4);
        start = pos + 8;
        if (start + size > riffEnd)
            return kWaveBadChunk;
        if (IsTag(chunk, tag))
            return kWaveOk;
        // Chunks start on even offsets.
        pos = start + size + (size & 1);
    }
    return kWaveBadChunk;
}

int32_t ReadFormat(WaveSource& source, uint64_t chunkStart, uint32_t chunkSize, WaveFormat& format)
{
    // The fields common to all formats take 16 bytes, and a PCM chunk may end there.
    if (chunkSize < 16)
        return kWaveBadChunk;
    uint8_t b[16];
    if (source.ReadAt(chunkStart, b, 16) != 16)
        return kWaveShortRead;
    format.formatTag = Le16(b);
    format.channels = Le16(b + 2);
    format.sampleRate = Le32(b + 4);
    format.bytesPerSecond = Le32(b + 8);
    format.blockAlign = Le16(b + 12);
    format.bitsPerSample = Le16(b + 14);
    format.extraSize = 0;
    if (format.formatTag != 1) {
        // Other formats carry a count of extra bytes, which must fit the chunk.
        uint8_t e[2];
        if (chunkSize < 18 || source.ReadAt(chunkStart + 16, e, 2) != 2)
            return kWaveShortRead;
        format.extraSize = Le16(e);
        // The 18 bytes are the common fields plus the count itself, so a chunk of 40 bytes has
        // room for at most 22 extra. A format that passes here is still turned down by
        // OpenWaveFile, but as kWaveWrongFormat and not as a damaged chunk.
        if (18u + format.extraSize > chunkSize)
            return kWaveBadChunk;
    }
    return kWaveOk;
}

}  // namespace

void WaveFileName(PString& name, int32_t number)
{
    // Numbers wrap at 65,536, so 65,537 names the same file as 1.
    int32_t n = number & 0xFFFF;
    name.AssignCString("WAV/");
    // The prefix shrinks as the number grows, so three to five digits all come to eight: 00000123,
    // 00001234, 00012345. Numbers below 100 get the same five zeros and stay shorter.
    if (n < 1000)
        name.AppendCString("00000");
    else if (n < 10000)
        name.AppendCString("0000");
    else
        name.AppendCString("000");
    name.AppendNumber(n);
    name.AppendCString(".wav");
}

size_t MemoryWaveSource::ReadAt(uint64_t offset, void* out, size_t n)
{
    if (offset >= bytes_.size())
        return 0;
    // The offset is below the size here, so the subtraction cannot wrap; a read across the end is
    // cut short.
    size_t count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
    std::memcpy(out, bytes_.data() + offset, count);
    return count;
}

FileWaveSource::FileWaveSource(const std::string& path) : file_(platform::File::OpenExisting(path, false))
{
    int64_t size = file_.IsOpen() ? file_.Size() : -1;
    // A file whose size cannot be told is replaced by an empty handle, so that IsOpen reports it
    // as not opened.
    if (size < 0)
        file_ = platform::File();
    else
        size_ = static_cast<uint64_t>(size);
}

size_t FileWaveSource::ReadAt(uint64_t offset, void* out, size_t n)
{
    // Each read seeks first, so calls may come in any order. Reads stay within the size taken at
    // opening, even if the file has grown since.
    if (!file_.IsOpen() || offset >= size_ || !file_.Seek(static_cast<int64_t>(offset)))
        return 0;
    int64_t got = file_.Read(out, static_cast<size_t>(std::min<uint64_t>(n, size_ - offset)));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

int32_t OpenWaveFile(WaveSource& source, int channels, WaveFormat& format, uint64_t& riffEnd)
{
    uint8_t header[12];
    if (source.ReadAt(0, header, 12) != 12 || !IsTag(header, "RIFF") || !IsTag(header + 8, "WAVE"))
        return kWaveBadChunk;
    // The stored size leaves out the tag and the size field: 1,036 means the chunk ends at byte
    // 1,044. Bytes after that are allowed but not searched.
    riffEnd = 8 + static_cast<uint64_t>(Le32(header + 4));
    if (riffEnd < 12 || riffEnd > source.Size())
        return kWaveBadChunk;
    uint64_t start = 0;
    uint32_t size = 0;
    int32_t error = FindChunk(source, riffEnd, "fmt ", start, size);
    if (error != kWaveOk)
        return error;
    error = ReadFormat(source, start, size, format);
    if (error != kWaveOk)
        return error;
    // blockAlign must agree with the channel count, 2 for mono and 4 for stereo, because later
    // code computes frame sizes from the channels alone. bytesPerSecond is not checked.
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.sampleRate != static_cast<uint32_t>(kWaveRate) ||
        format.channels != channels || format.blockAlign != 2 * channels)
        return kWaveWrongFormat;
    return kWaveOk;
}

bool FindWaveData(WaveSource& source, uint64_t riffEnd, uint64_t& start, uint32_t& size)
{
    // The search starts again after the form type, so the data chunk may also come before the
    // format chunk.
    return FindChunk(source, riffEnd, "data", start, size) == kWaveOk;
}

int32_t ParseWave(WaveSource& source, int channels, WaveLayout& layout)
{
    uint64_t riffEnd = 0;
    int32_t error = OpenWaveFile(source, channels, layout.format, riffEnd);
    if (error != kWaveOk)
        return error;
    if (!FindWaveData(source, riffEnd, layout.dataStart, layout.dataSize))
        return kWaveBadChunk;
    return kWaveOk;
}

int32_t ReadWaveSamples(WaveSource& source, int channels, std::vector<int16_t>& samples, WaveFormat& format)
{
    // Clearing first means every failure leaves samples empty; format is written only on success.
    samples.clear();
    WaveLayout layout;
    int32_t error = ParseWave(source, channels, layout);
    if (error != kWaveOk)
        return error;
    uint32_t frameBytes = static_cast<uint32_t>(2 * channels);
    // A partial frame at the end is dropped: 1,003 bytes give 1,000 in stereo and 1,002 in mono.
    uint32_t bytes = std::min(layout.dataSize, kMaxWaveBytes) / frameBytes * frameBytes;
    if (bytes == 0)
        return kWaveBadChunk;
    std::vector<uint8_t> raw(bytes);
    size_t got = source.ReadAt(layout.dataStart, raw.data(), bytes);
    if (got != bytes)
        return kWaveShortRead;
    samples.resize(bytes / 2);
    DecodeSamples(raw.data(), samples.size(), samples.data());
    format = layout.format;
    return kWaveOk;
}

int32_t ReadWaveFile(const std::string& path, int channels, std::vector<int16_t>& samples, WaveFormat& format)
{
    FileWaveSource source(path);
    if (!source.IsOpen()) {
        samples.clear();
        return kWaveCannotOpen;
    }
    return ReadWaveSamples(source, channels, samples, format);
}

int32_t WaveStream::Open(const std::string& path, int channels)
{
    Close();
    auto source = std::make_unique<FileWaveSource>(path);
    if (!source->IsOpen())
        return kWaveCannotOpen;
    int32_t error = ParseWave(*source, channels, layout_);
    if (error != kWaveOk)
        return error;
    // Only whole frames are streamed.
    uint32_t frameBytes = static_cast<uint32_t>(2 * channels);
    layout_.dataSize = layout_.dataSize / frameBytes * frameBytes;
    // The source is stored only after the checks, so a failed Open leaves the stream closed.
    source_ = std::move(source);
    channels_ = channels;
    position_ = 0;
    return kWaveOk;
}

void WaveStream::Close()
{
    source_.reset();
    // The empty layout has a data size of 0, so AtEnd is true for a closed stream.
    layout_ = WaveLayout{};
    position_ = 0;
}

uint32_t WaveStream::Read(int16_t* frames, uint32_t frameCount)
{
    if (!source_ || AtEnd())
        return 0;
    uint32_t frameBytes = static_cast<uint32_t>(2 * channels_);
    // The product is formed in 64 bits, and the smaller value fits 32 because the data size does.
    // The caller's array needs room for frameCount times the channel count in samples.
    uint32_t wanted = std::min<uint64_t>(static_cast<uint64_t>(frameCount) * frameBytes, layout_.dataSize - position_);
    raw_.resize(wanted);
    size_t got = source_->ReadAt(layout_.dataStart + position_, raw_.data(), wanted);
    uint32_t whole = static_cast<uint32_t>(got) / frameBytes * frameBytes;
    // Moving to the end makes AtEnd true after a short read, so a caller that reads until then
    // does not keep asking for bytes that are gone.
    if (whole < wanted) {
        // The file shrank under us: what is left counts as the end.
        position_ = layout_.dataSize;
    } else {
        position_ += whole;
    }
    DecodeSamples(raw_.data(), whole / 2, frames);
    return whole / frameBytes;
}

std::vector<uint8_t> EncodeWave(int channels, std::span<const int16_t> samples)
{
    std::vector<uint8_t> out;
    // The sample bytes must leave room for the 36 added below within 32 bits. Their count is even,
    // so the data chunk needs no padding byte.
    auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // This counts everything after the size field: four stereo frames are 16 bytes of data, so 52
    // is stored and the file is 60 bytes long.
    PutLe32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1);
    PutLe16(out, static_cast<uint16_t>(channels));
    PutLe32(out, static_cast<uint32_t>(kWaveRate));
    // Bytes per second: 88,200 for mono and 176,400 for stereo.
    PutLe32(out, static_cast<uint32_t>(kWaveRate * 2 * channels));
    PutLe16(out, static_cast<uint16_t>(2 * channels));
    PutLe16(out, 16);
    PutTag(out, "data");
    PutLe32(out, dataBytes);
    for (int16_t s : samples)
        PutLe16(out, static_cast<uint16_t>(s));
    return out;
}

bool WriteWaveFile(const std::string& path, int channels, std::span<const int16_t> samples)
{
    std::vector<uint8_t> bytes = EncodeWave(channels, samples);
    platform::File file = platform::File::Create(path);
    // Close is part of the result, so an error reported only at closing also counts as a failed
    // write.
    return file.IsOpen() && file.Write(bytes.data(), bytes.size()) && file.Close();
}
