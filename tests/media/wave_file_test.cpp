/*
 * Builds small WAV files byte by byte in memory and checks how the reader, the file name builder
 * and the block stream treat them. Samples and Fmt make payloads, Chunk wraps a payload in a tag
 * and size, Riff joins chunks under the outer header, and Read hands the bytes to ReadWaveSamples.
 * Size overrides let a header disagree with the bytes behind it, which is how several malformed
 * files are made. The last two tests write real files into a temporary folder and read them back.
 */
#include "media/wave_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_support.h"

namespace {

using media_test::MarkedMono;
using media_test::MarkedStereo;
using media_test::TempFolder;
using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    // Low byte first, as RIFF stores numbers: 0x7FFFFFF0 goes out as F0 FF FF 7F.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// sizeOverride changes the size field alone; the payload is still written whole. It is 64 bits
// wide so that -1 can mean "use the real size" while 0xFFFFFFF0 remains a usable override.
Bytes Chunk(const char* tag, const Bytes& payload, int64_t sizeOverride = -1)
{
    Bytes b(tag, tag + 4);
    Put32(b, sizeOverride >= 0 ? static_cast<uint32_t>(sizeOverride) : static_cast<uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    // The pad byte keeps the next chunk on an even offset and is not counted in the size field: a
    // 3-byte payload has size 3 but takes 8 + 3 + 1 = 12 bytes.
    if (payload.size() % 2 == 1)
        b.push_back(0);
    return b;
}

// The defaults give a 16-byte mono payload with block align 2 and 88,200 bytes per second. A
// blockAlign override feeds the byte rate too, so 4 on a mono file gives 176,400 and the two
// fields still agree.
Bytes Fmt(uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 44100, uint16_t bits = 16, int blockAlign = -1)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    uint16_t align = blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

Bytes Samples(const std::vector<int16_t>& s)
{
    Bytes b;
    for (int16_t v : s)
        Put16(b, static_cast<uint16_t>(v));
    return b;
}

// The size field counts the form type and the chunks but not the 8 bytes of tag and size before
// them, so a RIFF without chunks has size 4.
Bytes Riff(const std::vector<Bytes>& chunks, int64_t sizeOverride = -1, const char* form = "WAVE")
{
    Bytes body(form, form + 4);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, sizeOverride >= 0 ? static_cast<uint32_t>(sizeOverride) : static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

int32_t Read(const Bytes& file, int channels, std::vector<int16_t>& samples)
{
    MemoryWaveSource source(file);
    WaveFormat format;
    return ReadWaveSamples(source, channels, samples, format);
}

// Numbers of one to three digits get five zeros, so the name grows from 6 to 8 characters; longer
// ones are filled to 8, as 1000 with four zeros and 10000 with three.
TEST(WaveFileName, ZeroPrefixByNumberOfDigits)
{
    struct Case {
        int32_t number;
        const char* name;
    } cases[] = {
        {5, "WAV/000005.wav"},         {42, "WAV/0000042.wav"},     {701, "WAV/00000701.wav"},
        {999, "WAV/00000999.wav"},     {1000, "WAV/00001000.wav"},  {5010, "WAV/00005010.wav"},
        {9999, "WAV/00009999.wav"},    {10000, "WAV/00010000.wav"}, {12345, "WAV/00012345.wav"},
        {0x10000 + 42, "WAV/0000042.wav"},  // the low 16 bits name the file
    };
    for (const Case& c : cases) {
        PString63 name;
        WaveFileName(name, c.number);
        EXPECT_EQ(name.View(), c.name) << c.number;
    }
}

TEST(WaveReader, ReadsPcmWhereverTheChunksLie)
{
    std::vector<int16_t> s = MarkedMono(101, 3);
    Bytes data = Chunk("data", Samples(s));
    // An odd-sized chunk is followed by a pad byte.
    Bytes odd = Chunk("LIST", Bytes{1, 2, 3});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"plain", Riff({Chunk("fmt ", Fmt()), data})},
        {"data before fmt", Riff({data, Chunk("fmt ", Fmt())})},
        {"padded chunk first", Riff({odd, Chunk("fmt ", Fmt()), odd, data})},
        {"trailing bytes after the RIFF", [&] {
             // Riff has already written its size, so these 7 bytes lie outside the range it
             // declares.
             Bytes f = Riff({Chunk("fmt ", Fmt()), data});
             f.insert(f.end(), 7, 0xEE);
             return f;
         }()},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> got;
        EXPECT_EQ(Read(c.file, 1, got), kWaveOk) << c.what;
        EXPECT_EQ(got, s) << c.what;
    }
}

TEST(WaveReader, MalformedOrUnplayableFilesAreRefused)
{
    Bytes fmt = Chunk("fmt ", Fmt());
    Bytes data = Chunk("data", Samples(MarkedMono(10, 1)));
    Bytes good = Riff({fmt, data});
    // The good file is 64 bytes: 12 of header, 24 of fmt and 28 of data. With 6 gone, the RIFF
    // size of 56 and the data size of 20 both claim missing bytes.
    Bytes truncated(good.begin(), good.end() - 6);
    // The extra count of 22 matches the 22 bytes added, so the chunk is well formed and the
    // refusal comes from the format tag. Below, extraTooLong claims 40 extra bytes and has none,
    // which is a chunk error instead.
    Bytes extensible = Fmt(0xFFFE);
    Put16(extensible, 22);
    extensible.resize(extensible.size() + 22);
    Bytes extraTooLong = Fmt(3);
    Put16(extraTooLong, 40);
    struct Case {
        const char* what;
        Bytes file;
        int channels;
        int32_t error;
    } cases[] = {
        {"empty", {}, 1, kWaveBadChunk},
        {"not RIFF", [&] {
             // Works on a copy, since a later row needs the good file unchanged.
             Bytes f = good;
             f[0] = 'X';
             return f;
         }(), 1, kWaveBadChunk},
        {"not WAVE", Riff({fmt, data}, -1, "AVI "), 1, kWaveBadChunk},
        {"RIFF size past the end of the file", Riff({fmt, data}, 0x7FFFFFF0), 1, kWaveBadChunk},
        {"RIFF size below its form type", Riff({fmt, data}, 2), 1, kWaveBadChunk},
        {"truncated: data past the end", truncated, 1, kWaveBadChunk},
        {"chunk size past the RIFF", Riff({fmt, Chunk("data", Samples(MarkedMono(10, 1)), 0xFFFFFFF0)}), 1, kWaveBadChunk},
        {"no fmt", Riff({data}), 1, kWaveBadChunk},
        {"fmt too short", Riff({Chunk("fmt ", Bytes(14, 0)), data}), 1, kWaveBadChunk},
        {"no data", Riff({fmt}), 1, kWaveBadChunk},
        {"empty data", Riff({fmt, Chunk("data", {})}), 1, kWaveBadChunk},
        {"one byte of data", Riff({fmt, Chunk("data", {7})}), 1, kWaveBadChunk},
        {"other format without its extra count", Riff({Chunk("fmt ", Fmt(2)), data}), 1, kWaveShortRead},
        {"extra bytes past the fmt chunk", Riff({Chunk("fmt ", extraTooLong), data}), 1, kWaveBadChunk},
        {"extensible format", Riff({Chunk("fmt ", extensible), data}), 1, kWaveWrongFormat},
        {"stereo for a mono voice", Riff({Chunk("fmt ", Fmt(1, 2)), data}), 1, kWaveWrongFormat},
        {"mono for the stream voice", good, 2, kWaveWrongFormat},
        {"8-bit", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 8)), data}), 1, kWaveWrongFormat},
        {"22,050 Hz", Riff({Chunk("fmt ", Fmt(1, 1, 22050)), data}), 1, kWaveWrongFormat},
        {"block align", Riff({Chunk("fmt ", Fmt(1, 1, 44100, 16, 4)), data}), 1, kWaveWrongFormat},
    };
    for (const Case& c : cases) {
        // Starts with stale samples so that the check for empty proves a refused read clears the
        // caller's vector.
        std::vector<int16_t> got{1, 2, 3};
        EXPECT_EQ(Read(c.file, c.channels, got), c.error) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
    }
}

TEST(WaveReader, LoadsAtMostTheFirstMegabyteInWholeFrames)
{
    // 2 MB of samples: only the first 1,048,576 bytes come in.
    std::vector<int16_t> big = MarkedMono(1000000, 5);
    std::vector<int16_t> got;
    ASSERT_EQ(Read(EncodeWave(1, big), 1, got), kWaveOk);
    // 1,048,576 bytes are 524,288 samples. The size must be asserted first, because the comparison
    // below walks the whole of got against big.
    ASSERT_EQ(got.size(), kMaxWaveBytes / 2);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), big.begin()));

    // An odd byte count in a stereo file ends on the last whole frame.
    std::vector<int16_t> s = MarkedStereo(5, 2);
    // Five stereo frames are 20 bytes; the extra byte makes 21, and 21 / 4 still gives 5 whole
    // frames.
    Bytes payload = Samples(s);
    payload.push_back(0x55);
    ASSERT_EQ(Read(Riff({Chunk("fmt ", Fmt(1, 2)), Chunk("data", payload)}), 2, got), kWaveOk);
    EXPECT_EQ(got, s);
}

TEST(WaveReader, FilesOnDisk)
{
    TempFolder folder;
    std::vector<int16_t> s = MarkedStereo(300, 9);
    std::string path = (folder.Path() / "x.wav").string();
    ASSERT_TRUE(WriteWaveFile(path, 2, s));
    std::vector<int16_t> got;
    WaveFormat format;
    EXPECT_EQ(ReadWaveFile(path, 2, got, format), kWaveOk);
    EXPECT_EQ(got, s);
    EXPECT_EQ(format.channels, 2);
    // 44,100 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(format.bytesPerSecond, 176400u);
    EXPECT_EQ(ReadWaveFile((folder.Path() / "missing.wav").string(), 2, got, format), kWaveCannotOpen);
    // got held the 300 frames from the successful read, so a failed open must clear it as well.
    EXPECT_TRUE(got.empty());
}

TEST(WaveStream, ReadsBlocksToTheEndAndStartsAgain)
{
    TempFolder folder;
    std::vector<int16_t> s = MarkedStereo(250, 4);
    std::string path = (folder.Path() / "s.wav").string();
    ASSERT_TRUE(WriteWaveFile(path, 2, s));
    WaveStream stream;
    EXPECT_EQ(stream.Open((folder.Path() / "none.wav").string(), 2), kWaveCannotOpen);
    // A file that exists but has the wrong channel count must leave the stream closed, and the
    // same object must then open normally.
    EXPECT_EQ(stream.Open(path, 1), kWaveWrongFormat);
    EXPECT_FALSE(stream.IsOpen());
    ASSERT_EQ(stream.Open(path, 2), kWaveOk);
    std::vector<int16_t> block(2 * 100);
    std::vector<int16_t> all;
    // Read counts frames, not samples: 250 frames in blocks of 100 come as 100, 100 and 50, then 0
    // at the end.
    for (uint32_t expect : {100u, 100u, 50u, 0u}) {
        uint32_t got = stream.Read(block.data(), 100);
        EXPECT_EQ(got, expect);
        // Appends just the frames delivered, because after a short read the rest of the block
        // still holds samples of the previous one.
        all.insert(all.end(), block.begin(), block.begin() + 2 * got);
    }
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(all, s);
    stream.Rewind();
    ASSERT_EQ(stream.Read(block.data(), 1), 1u);
    EXPECT_EQ(block[0], s[0]);
    EXPECT_EQ(block[1], s[1]);
}

}  // namespace
