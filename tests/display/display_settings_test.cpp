// The display settings record: its byte layout and its 64 bytes in the
// preferences file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "display/display_settings.h"

namespace {

// Gives the running test a folder of its own, named after the test, and deletes it at the end.
// Create it inside a test body, since current_test_info() is null when no test runs. A copy would
// delete the same folder when destroyed, so keep one object per test.
class ScratchFile {
public:
    ScratchFile()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::path(GAME_BINARY_DIR) / "scratch" / "render" / info->name();
        // A run that crashed never reached the destructor, so its leftovers are cleared before the
        // folder is made again.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~ScratchFile() { std::filesystem::remove_all(folder_); }
    std::string Path() const { return (folder_ / "prefs").string(); }
    std::vector<uint8_t> Bytes() const
    {
        std::ifstream in(Path(), std::ios::binary);
        // istreambuf_iterator takes the raw characters; istream_iterator would skip bytes that
        // look like white space, such as 0x20. A file that can't be opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(Path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path folder_;
};

// The values are picked so that a misplaced byte shows: the two identifiers run 0x10 to 0x1F and
// 0xA0 to 0xAF without sharing a value, width2D has four different bytes to reveal their order,
// and height2D is negative to check the sign.
DisplayChoice Sample()
{
    DisplayChoice c;
    c.threeDRemembered = true;
    c.twoDRemembered = true;
    c.devicePrimary = false;
    for (int i = 0; i < 16; ++i) {
        c.deviceId[i] = static_cast<uint8_t>(0x10 + i);
        c.direct3DId[i] = static_cast<uint8_t>(0xA0 + i);
    }
    c.direct3DNoIdentifier = true;
    c.width3D = 1024;
    c.height3D = 768;
    c.refresh3D = 75;
    c.deviceNonDisplay = true;
    c.width2D = 0x01020304;
    c.height2D = -2;
    return c;
}

TEST(DisplaySettingsRecord, FieldsLieAtTheirOffsetsLittleEndian)
{
    DisplaySettings record;
    // Reserved bytes keep what they held.
    for (int i : {3, 21, 22, 23, 53, 54, 55})
        record.bytes[i] = 0xEE;
    EncodeDisplayChoice(Sample(), record);
    const uint8_t expected[64] = {
        1, 1, 0, 0xEE,                                                    // remembered flags, primary, reserved
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,                   // device identifier
        0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
        1, 0xEE, 0xEE, 0xEE,                                              // no 3D identifier, reserved
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,                   // 3D device identifier
        0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
        0x00, 0x04, 0, 0, 0x00, 0x03, 0, 0, 75, 0, 0, 0,                  // 1024, 768, 75
        1, 0xEE, 0xEE, 0xEE,                                              // non-display adapter
        0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,                   // 2D size
    };
    // Comparing all 64 bytes also catches a stray write into the reserved ones. For example, 1024
    // is 0x0400 and is stored as 00 04 00 00.
    EXPECT_EQ(std::vector<uint8_t>(record.bytes, record.bytes + 64), std::vector<uint8_t>(expected, expected + 64));

    DisplayChoice back = DecodeDisplayChoice(record);
    DisplayChoice sample = Sample();
    EXPECT_EQ(back.deviceId, sample.deviceId);
    EXPECT_EQ(back.direct3DId, sample.direct3DId);
    EXPECT_EQ(back.width3D, 1024);
    EXPECT_EQ(back.height3D, 768);
    EXPECT_EQ(back.refresh3D, 75);
    EXPECT_EQ(back.width2D, 0x01020304);
    EXPECT_EQ(back.height2D, -2);
    EXPECT_TRUE(back.threeDRemembered && back.twoDRemembered && back.direct3DNoIdentifier && back.deviceNonDisplay);
    EXPECT_FALSE(back.devicePrimary);
    // Any flag byte other than 0 counts as set.
    record.bytes[display_settings::kDevicePrimary] = 0x80;
    EXPECT_TRUE(DecodeDisplayChoice(record).devicePrimary);
}

TEST(DisplaySettingsRecord, PreferencesFileHoldsTheSixtyFourBytesAsTheyAre)
{
    ScratchFile file;
    DisplaySettings record;
    EncodeDisplayChoice(Sample(), record);
    // Byte 3 belongs to no field, so it survives only if the file gets the record's raw bytes and
    // not just the encoded fields.
    record.bytes[3] = 0x5A;
    {
        FileStream out;
        ASSERT_TRUE(out.Open(platform::File::Create(file.Path()), file.Path().c_str(), kFileModeWritePlain));
        // The leading byte puts the record at offset 1, so it must be written and read at the
        // stream's current position. With the trailing 0x77 the file comes to 1 + 64 + 1 = 66
        // bytes.
        out.WriteByte(0);
        WriteDisplaySettings(out, record);
        out.WriteByte(0x77);
        // The stream is closed before the file is read back through another handle, so nothing is
        // left waiting in a buffer.
        ASSERT_TRUE(out.Close());
    }
    std::vector<uint8_t> bytes = file.Bytes();
    ASSERT_EQ(bytes.size(), 66u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.end() - 1), std::vector<uint8_t>(record.bytes, record.bytes + 64));

    FileStream in;
    ASSERT_TRUE(in.Open(platform::File::OpenExisting(file.Path(), false), file.Path().c_str(), kFileModeReadPlain));
    in.ReadByte();
    DisplaySettings read;
    EXPECT_TRUE(ReadDisplaySettings(in, read));
    EXPECT_EQ(std::vector<uint8_t>(read.bytes, read.bytes + 64), std::vector<uint8_t>(record.bytes, record.bytes + 64));
    // Getting 0x77 next proves that the read took exactly 64 bytes.
    EXPECT_EQ(in.ReadByte(), 0x77);
}

TEST(DisplaySettingsRecord, ShortFileRemembersNothing)
{
    ScratchFile file;
    std::vector<uint8_t> bytes(40, 1);   // remembered flags set, then cut short
    file.Write(bytes);
    FileStream in;
    ASSERT_TRUE(in.Open(platform::File::OpenExisting(file.Path(), false), file.Path().c_str(), kFileModeReadPlain));
    DisplaySettings read;
    // Set beforehand so that the zeros expected below must come from the failed read and not from
    // how the record was constructed.
    read.bytes[0] = 1;
    EXPECT_FALSE(ReadDisplaySettings(in, read));
    // Neither the 40 bytes present in the file nor the earlier contents may remain: a partial
    // record would keep its remembered flags set.
    EXPECT_EQ(std::vector<uint8_t>(read.bytes, read.bytes + 64), std::vector<uint8_t>(64, 0));
}

}  // namespace
