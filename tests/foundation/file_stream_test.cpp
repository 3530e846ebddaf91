/*
 * Checks FileStream against real files in a scratch folder: values are written, the stream is
 * closed or destroyed so that pending bytes reach the file, and then the raw bytes or the reads of
 * a second stream are compared with the expected ones. Strings, arrays and lists go through the
 * same stream, since their stored form rests on its big-endian integers and its failure flag.
 * Short, damaged and unwritable files show that a failure stays until it is cleared and that Close
 * reports it. Temporary files must serve writing and reading on one stream and vanish on closing.
 */
#include "foundation/file_stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/array_2d.h"
#include "foundation/fixed_steps.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "foundation/random.h"
#include "scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stream on a new plain file.
std::unique_ptr<FileStream> Create(const std::string& path, int32_t mode = kFileModeWritePlain)
{
    auto stream = std::make_unique<FileStream>();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A
    // failed open is reported here and the test still runs on with the stream.
    EXPECT_TRUE(stream->Open(platform::File::Create(path), path.c_str(), mode));
    return stream;
}

std::unique_ptr<FileStream> OpenForReading(const std::string& path, int32_t mode = kFileModeReadPlain)
{
    auto stream = std::make_unique<FileStream>();
    EXPECT_TRUE(stream->Open(platform::File::OpenExisting(path, false), path.c_str(), mode));
    return stream;
}

// Takes a plain function pointer, so only lambdas without captures can be passed. The stream is
// closed before the file is read, because bytes still in its buffer would be missing from the
// result.
Bytes Written(const std::string& path, void (*write)(FileStream&))
{
    auto stream = Create(path);
    write(*stream);
    EXPECT_TRUE(stream->Close());
    return ScratchFolder::ReadFile(path);
}

}  // namespace

TEST(FileStream, TypedValuesAreBigEndian)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("typed");
    Bytes bytes = Written(path, [](FileStream& s) {
        s.WriteByte(0xA5);
        s.WriteShort(-2);
        s.WriteShort(0x1234);
        s.WriteLong(-123456789);
        s.WriteLong(0x01020304);
        s.WriteFloat(1.5f);
        s.WriteFloat(-0.0f);
        const int16_t shorts[] = {1, -1, 0x7FFF};
        s.WriteShorts(shorts, 3);
        s.WriteZeros(5);
        const uint8_t raw[] = {'a', 'b'};
        s.WriteBytes(raw, 2);
    });
    // In order: one byte, two shorts, two longs, two floats, three shorts, five zeros and two raw
    // bytes, 34 in all. Negative integers are in two's complement, so -2 gives FF FE, and floats
    // are their IEEE bits with the high byte first, so 1.5 gives 3F C0 00 00.
    Bytes expected = {0xA5, 0xFF, 0xFE, 0x12, 0x34, 0xF8, 0xA4, 0x32, 0xEB, 0x01, 0x02, 0x03, 0x04,
                      0x3F, 0xC0, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x7F,
                      0xFF, 0,    0,    0,    0,    0,    'a',  'b'};
    EXPECT_EQ(bytes, expected);

    auto s = OpenForReading(path);
    EXPECT_EQ(s->ReadByte(), 0xA5);
    EXPECT_EQ(s->ReadShort(), -2);
    EXPECT_EQ(s->ReadShort(), 0x1234);
    EXPECT_EQ(s->ReadLong(), -123456789);
    EXPECT_EQ(s->ReadLong(), 0x01020304);
    EXPECT_EQ(s->ReadFloat(), 1.5f);
    float negativeZero = s->ReadFloat();
    // -0.0f == 0.0f holds, so the comparison alone would accept a lost sign; signbit tells the two
    // zeros apart.
    EXPECT_TRUE(negativeZero == 0.0f && std::signbit(negativeZero));
    int16_t shorts[3];
    s->ReadShorts(shorts, 3);
    EXPECT_EQ(shorts[0], 1);
    EXPECT_EQ(shorts[1], -1);
    EXPECT_EQ(shorts[2], 0x7FFF);
    // Passes over the five zeros, so that the raw bytes come next.
    s->Skip(5);
    uint8_t raw[2];
    s->ReadBytes(raw, 2);
    EXPECT_EQ(raw[1], 'b');
    EXPECT_FALSE(s->Failed());
    EXPECT_TRUE(s->Close());
}

TEST(FileStream, FloatBitPatternsSurvive)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("floats");
    // Values that a conversion through arithmetic or text could change. The stream has to carry
    // their bits as they are.
    const float values[] = {0.0f, 1.0e-40f /* denormal */, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::quiet_NaN()};
    {
        // The stream is destroyed at the end of the block without a call to Close, so its
        // destructor has to write out what is pending before the file is read below.
        auto s = Create(path);
        for (float v : values)
            s->WriteFloat(v);
    }
    auto s = OpenForReading(path);
    for (float v : values) {
        float r = s->ReadFloat();
        // Compares bits, since a NaN is unequal even to itself and == would fail on the last
        // value.
        EXPECT_EQ(std::memcmp(&r, &v, sizeof v), 0) << v;
    }
}

TEST(FileStream, FixedPoint)
{
    ScratchFolder scratch;
    // The expected steps agree with floor(value * scale + 0.5), stored as a big-endian short. 1.25
    // at scale 100 gives 125.5 and so 125; -1.25 gives -124.5 and so -125, where cutting toward
    // zero would lose a step.
    struct Case {
        float value, scale;
        uint8_t high, low;
    } cases[] = {
        {1.25f, 100, 0x00, 0x7D},   // 125
        {-1.25f, 100, 0xFF, 0x83},  // -125; toward zero would give -124
        {-1.7f, 1, 0xFF, 0xFE},     // -1.2 rounds to -2, not toward zero
        {0.005f, 100, 0x00, 0x00},  // the float is a hair below 0.005
        {2.0f, 8, 0x00, 0x10},
        {1000.0f, 100, 0x86, 0xA0},  // 100000 keeps its low 16 bits
    };
    std::string path = scratch.Path("fixed");
    {
        auto s = Create(path);
        for (const auto& c : cases)
            s->WriteFixed(c.value, c.scale);
    }
    Bytes bytes = ScratchFolder::ReadFile(path);
    // Two bytes for each case. This must be fatal, because the loop below indexes bytes by case.
    ASSERT_EQ(bytes.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bytes[2 * i], cases[i].high) << cases[i].value;
        EXPECT_EQ(bytes[2 * i + 1], cases[i].low) << cases[i].value;
    }
    auto s = OpenForReading(path);
    EXPECT_EQ(s->ReadFixed(100), 1.25f);
    EXPECT_EQ(s->ReadFixed(100), -1.25f);
    // -1.7 was stored as the step -2, so the rounded value comes back and not the original one.
    EXPECT_EQ(s->ReadFixed(1), -2.0f);
    EXPECT_EQ(s->ReadFixed(100), 0.0f);
    EXPECT_EQ(s->ReadFixed(8), 2.0f);
    // 100000 is 0x186A0 and only 0x86A0 was stored. As a signed short that is 34464 - 65536 =
    // -31072, which divided by 100 gives -310.72.
    EXPECT_EQ(s->ReadFixed(100), -310.72f);
}

// A value read back from a file must write the same steps again, or a game
// saved, loaded and saved drifts a step each time.
TEST(FileStream, FixedPointReadBackWritesTheSameSteps)
{
    for (float scale : {1.0f, 3.0f, 10.0f, 20.0f, 50.0f, 90.0f, 100.0f, 200.0f, 1000.0f, 10000.0f}) {
        for (int32_t n = -2000; n <= 2000; ++n) {
            // A quotient such as 1/3 has no exact float, so multiplying it by the scale again can
            // land slightly beside n. FixedSteps has to absorb that error for both signs.
            const float read = static_cast<float>(n) / scale;
            // Fatal, so a broken rounding rule stops at the first wrong step instead of reporting
            // up to 40010 of them.
            ASSERT_EQ(FixedSteps(read, scale), n) << n << " / " << scale;
        }
    }
}

TEST(FileStream, ReadsPastTheEndGiveZerosAndFail)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("short");
    ScratchFolder::WriteFile(path, {1, 2, 3});
    auto s = OpenForReading(path);
    EXPECT_EQ(s->ReadShort(), 0x0102);
    EXPECT_FALSE(s->Failed());
    // Only the byte 3 is left after the short. It becomes the high byte of the long, the three
    // missing bytes count as zero, and the read sets the failure flag.
    EXPECT_EQ(s->ReadLong(), 0x03000000);
    EXPECT_TRUE(s->Failed());
    EXPECT_EQ(s->ReadByte(), 0);
    EXPECT_EQ(s->ReadFloat(), 0.0f);
    EXPECT_TRUE(s->Failed());  // sticky
    // The flag and the position are separate: ClearError resets the first and Rewind the second.
    // Both are needed to read the first byte again with Failed() false.
    s->ClearError();
    s->Rewind();
    EXPECT_EQ(s->ReadByte(), 1);
    EXPECT_FALSE(s->Failed());
    s->Skip(5);  // past the end
    EXPECT_TRUE(s->Failed());
    // The failed skip also shows in the result of Close, so a caller that checks only Close still
    // learns of it.
    EXPECT_FALSE(s->Close());

    // A failed read of a stored string or array leaves its object sane.
    ScratchFolder::WriteFile(path, {200, 'a', 'b'});
    auto t = OpenForReading(path);
    PString255 text;
    text.ReadContents(*t);
    EXPECT_TRUE(t->Failed());
    // The length byte 200 is kept although two characters followed. The place of the first missing
    // character reads as zero, so the text ends after "ab" when used as a C string.
    EXPECT_EQ(text.Length(), 200);
    EXPECT_EQ(text.CStr()[0], 'a');
    EXPECT_EQ(text.CStr()[2], 0);
}

TEST(FileStream, BufferBlocksAndSkips)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("blocks");
    // Two full blocks and a rest of ten bytes, so that whole blocks and a partial last one are
    // both written and read.
    Bytes data(FileStream::kBufferSize * 2 + 10);
    // Since 7 is odd, i * 7 takes each byte value once in 256 steps. A read from a slightly wrong
    // position therefore gives a wrong value.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);

    auto s = Create(path);
    s->WriteBytes(data.data(), FileStream::kBufferSize - 1);
    EXPECT_EQ(ScratchFolder::ReadFile(path).size(), 0u);  // still pending
    s->WriteBytes(data.data() + FileStream::kBufferSize - 1, 1);
    EXPECT_EQ(ScratchFolder::ReadFile(path).size(), FileStream::kBufferSize);  // one full block, none pending
    s->WriteBytes(data.data() + FileStream::kBufferSize, data.size() - FileStream::kBufferSize);
    // Asked before Close, so bytes that are still in the buffer have to be counted in the size.
    EXPECT_EQ(s->Size(), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(s->Close());
    EXPECT_EQ(ScratchFolder::ReadFile(path), data);

    auto r = OpenForReading(path);
    // Skipping nothing must neither move the position nor fail, both before the first read and
    // between two reads.
    r->Skip(0);
    EXPECT_EQ(r->ReadByte(), data[0]);
    r->Skip(0);
    EXPECT_EQ(r->ReadByte(), data[1]);
    // Two bytes were read, so this moves to 102 and the read after it to 103. The skip of a whole
    // buffer then ends at 103 + kBufferSize.
    r->Skip(100);  // inside the buffer
    EXPECT_EQ(r->ReadByte(), data[102]);
    r->Skip(static_cast<int32_t>(FileStream::kBufferSize));  // beyond it
    EXPECT_EQ(r->Position(), static_cast<int64_t>(103 + FileStream::kBufferSize));
    EXPECT_EQ(r->ReadByte(), data[103 + FileStream::kBufferSize]);
    r->Rewind();
    Bytes back(data.size());
    // A single read longer than two buffers, which has to go on across the block borders without
    // losing or repeating a byte.
    r->ReadBytes(back.data(), back.size());
    EXPECT_EQ(back, data);
    EXPECT_FALSE(r->Failed());
}

TEST(FileStream, Names)
{
    // Both kinds of slash separate folders, and the dot in "/a.b/file" belongs to a folder, so
    // nothing is cut there. GetBaseName takes one extension off "Report.b.vhx", while
    // GetName(true) takes off both ".b" and ".vhx"; of "My battle.old.vhx" both remove just
    // ".vhx".
    struct Case {
        const char* name;
        const char* base;
        const char* withoutExtension;
    } cases[] = {
        {"\\Games\\Saved Games\\My battle.old.vhx", "My battle.old", "\\Games\\Saved Games\\My battle.old"},
        {"/games/Saved Games/Caen.vhx", "Caen", "/games/Saved Games/Caen"},
        {"plain", "plain", "plain"},
        {"/a.b/file", "file", "/a.b/file"},
        {"Report.b.vhx", "Report.b", "Report"},
    };
    for (const auto& c : cases) {
        FileStream s;
        // The File holds nothing and the result of Open is ignored: the names come from the path
        // alone.
        s.Open(platform::File(), c.name, kFileModeReadPlain);
        PString255 out;
        s.GetBaseName(out);
        EXPECT_EQ(out.View(), c.base) << c.name;
        // The same string receives each result in turn, so each call has to replace the text of
        // the one before.
        s.GetName(true, out);
        EXPECT_EQ(out.View(), c.withoutExtension) << c.name;
        s.GetName(false, out);
        EXPECT_EQ(out.View(), c.name);
    }
}

TEST(FileStream, WriteErrorsFailTheStream)
{
    FileStream s;
    // On Linux /dev/full can be opened for writing, but each write to it fails as if the disk were
    // full.
    s.Open(platform::File::OpenExisting("/dev/full", true), "/dev/full", kFileModeWritePlain);
    // A full block is needed to reach the device before Failed is asked. Fewer bytes would just
    // wait in the buffer.
    s.WriteZeros(FileStream::kBufferSize);
    EXPECT_TRUE(s.Failed());
    EXPECT_FALSE(s.Close());
}

TEST(FileStream, StringsStayAligned)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("strings");
    {
        auto s = Create(path);
        // A string is stored as one length byte and then its characters, without padding. The
        // numbers between the strings are markers: a string read that takes one byte too many or
        // too few spoils the next marker.
        PString255 long200(std::string(200, 'x'));
        long200.WriteContents(*s);
        s->WriteLong(0x11223344);
        PString255 long100(std::string(100, 'y'));
        long100.Write(*s);  // through the virtual operation
        s->WriteLong(0x55667788);
        PString15 empty;
        empty.WriteContents(*s);
        s->WriteByte(0x99);
    }
    // 312 bytes. Write and WriteContents use the same form, and an empty string still takes its
    // length byte.
    EXPECT_EQ(ScratchFolder::ReadFile(path).size(), 1 + 200 + 4 + 1 + 100 + 4 + 1 + 1u);
    auto s = OpenForReading(path);
    PString255 big;
    big.ReadContents(*s);
    EXPECT_EQ(big.Length(), 200);
    EXPECT_EQ(s->ReadLong(), 0x11223344);
    // Room for 63 of the 100 stored characters. The other 37 have to be passed over, or the next
    // long would be read out of the middle of the text.
    PString63 clipped;
    clipped.Read(*s);
    EXPECT_EQ(clipped.View(), std::string(63, 'y'));
    EXPECT_EQ(s->ReadLong(), 0x55667788);  // the rest was skipped
    // Starts with a character in it, so that reading a stored empty string has to clear the old
    // text.
    PString15 empty("z");
    empty.ReadContents(*s);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(s->ReadByte(), 0x99);
    EXPECT_FALSE(s->Failed());
}

TEST(FileStream, ArraysStreamWithTheirHeader)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("array");
    Array2D a;
    // Elements of two bytes in three rows and five columns, so the data takes 2 * 3 * 5 = 30
    // bytes.
    a.Allocate(2, 3, 5);
    a.SetReserved(0x0A0B0C0D);
    for (int i = 0; i < 30; ++i)
        a.Data()[i] = static_cast<uint8_t>(i + 1);
    {
        auto s = Create(path);
        a.Write(*s);
    }
    Bytes bytes = ScratchFolder::ReadFile(path);
    // The header holds the element count 15, the element size 2 as a short, the columns 5 and the
    // reserved long. The rows are not stored; they follow on reading as 15 / 5 = 3.
    Bytes header = {0, 0, 0, 15, 0, 2, 0, 0, 0, 5, 0x0A, 0x0B, 0x0C, 0x0D};
    ASSERT_EQ(bytes.size(), header.size() + 30);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    EXPECT_EQ(bytes.back(), 30);

    auto s = OpenForReading(path);
    Array2D b;
    b.Read(*s);
    EXPECT_FALSE(s->Failed());
    int32_t rows, columns;
    b.GetDimensions(rows, columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(b.ElementSize(), 2);
    EXPECT_EQ(b.Reserved(), 0x0A0B0C0D);
    EXPECT_EQ(std::memcmp(a.Data(), b.Data(), 30), 0);
}

TEST(FileStream, StoredSizesAreBoundedBeforeAllocating)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("bad");
    // The header takes 14 bytes, and count times element size must fit in what follows. In the
    // last case 2 * 2 = 4 bytes are announced and 3 are there; in the first the product would not
    // fit in 32 bits.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"count larger than the file", {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"negative element size", {0, 0, 0, 1, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 9, 9}},
        {"truncated header", {0, 0, 0, 1, 0}},
        {"one byte short", {0, 0, 0, 2, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        ScratchFolder::WriteFile(path, c.bytes);
        auto s = OpenForReading(path);
        Array2D a;
        // Gives the array contents beforehand, so that the checks show a failed read emptying it
        // instead of leaving the old elements in place.
        a.Allocate(1, 2, 2);
        a.Read(*s);
        EXPECT_TRUE(s->Failed()) << c.what;
        EXPECT_EQ(a.Data(), nullptr) << c.what;
        EXPECT_EQ(a.Count(), 0) << c.what;
    }

    // Counts of stored lists.
    ScratchFolder::WriteFile(path, {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF});
    auto s = OpenForReading(path);
    // The argument is the smallest size of one element in bytes. Two elements of four bytes need
    // 8, and 12 bytes are left after the count.
    EXPECT_EQ(s->ReadCount(4), 2);
    EXPECT_FALSE(s->Failed());
    s->Rewind();
    EXPECT_EQ(s->ReadCount(7), 0);  // two of seven bytes do not fit in the twelve left
    EXPECT_TRUE(s->Failed());
    s->ClearError();
    // The refused count was still consumed, so the position is 4. Skipping 8 leads to the last
    // four bytes, which hold -1.
    s->Skip(8);
    EXPECT_EQ(s->ReadCount(1), 0);  // negative
    EXPECT_TRUE(s->Failed());
}

namespace {
struct Number : BaseObject {
    explicit Number(int32_t v) : value(v) {}
    void Write(FileStream& s) override { s.WriteLong(value); }
    int32_t value;
};
}  // namespace

TEST(FileStream, ListsWriteOwnershipCountAndElements)
{
    ScratchFolder scratch;
    std::string path = scratch.Path("list");
    HandleList list;
    list.Init();
    list.Append(new Number(7));
    // The stored count must match the elements that follow it, so it is 2 here and not the three
    // slots of the list.
    list.Append(nullptr);  // nothing to write: not counted
    list.Append(new Number(-1));
    {
        auto s = Create(path);
        list.Write(*s);
    }
    // One byte for ownership, a long for the count, then what each element writes itself: the
    // longs 7 and -1.
    EXPECT_EQ(ScratchFolder::ReadFile(path), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A list owns its elements after Init, as the leading 1 above shows. The stored 0 has to turn
    // that off.
    ScratchFolder::WriteFile(path, {0});
    auto s = OpenForReading(path);
    HandleList back;
    back.Init();
    back.Read(*s);
    EXPECT_FALSE(back.OwnsElements());
}

TEST(FileStream, TemporaryFilesAreDeletedWhenClosed)
{
    ScratchFolder scratch;
    for (int32_t mode : {kFileModeTemporary, kFileModeTemporarySecond}) {
        PString255 folder, name;
        TemporaryFolder(folder);
        EXPECT_EQ(folder.View(), scratch.TempFolder());
        platform::File file = CreateTempFileIn(folder, name);
        ASSERT_TRUE(file.IsOpen());
        // The name is the folder followed by 31 characters, of which the first 16 are fixed. They
        // start right at the folder's length, so the folder text brings its own separator.
        EXPECT_EQ(name.Length(), folder.Length() + 31);
        EXPECT_EQ(name.View().substr(folder.Length(), 16), "Fichier corrompu");
        auto s = std::make_unique<FileStream>();
        ASSERT_TRUE(s->Open(std::move(file), name.CStr(), mode));
        s->WriteLong(42);
        // Written and read through one stream: the long may still be in the buffer, and after
        // Rewind it has to be readable all the same.
        s->Rewind();
        EXPECT_EQ(s->ReadLong(), 42);
        // Exactly one, also in the second round, which shows that the file of the first mode is
        // gone.
        EXPECT_EQ(scratch.TempNames().size(), 1u);
        EXPECT_TRUE(s->Close());
        EXPECT_TRUE(scratch.TempNames().empty());
    }
}

TEST(FileStream, TemporaryNamesLeaveTheGameRandomSequenceAlone)
{
    ScratchFolder scratch;
    SetRandomSeed(77);
    PString255 folder, a, b;
    TemporaryFolder(folder);
    platform::File fa = CreateTempFileIn(folder, a);
    platform::File fb = CreateTempFileIn(folder, b);
    // Drawing the names from the game's generator would change what the game draws next, so the
    // seed must be as it was set.
    EXPECT_EQ(GetRandomSeed(), 77u);
    // Both files are still open, so a second name equal to the first would lead to the same file.
    EXPECT_NE(a.View(), b.View());
    platform::SetFileCreationFails(true);
    PString255 c;
    // When no file can be created the call has to give up, returning a closed file and leaving the
    // name empty.
    EXPECT_FALSE(CreateTempFileIn(folder, c).IsOpen());
    EXPECT_EQ(c.Length(), 0);
}
