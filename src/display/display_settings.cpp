/*
 * Converts the remembered display choice between its stored byte record and the DisplayChoice
 * struct, and moves the raw record through a file stream. Flags are single bytes, identifiers are
 * copied byte by byte, and the whole numbers go through RecordInt and SetRecordInt. The stream
 * functions know nothing of the fields.
 */
#include "display/display_settings.h"

#include <algorithm>

#include "foundation/file_stream.h"

using namespace display_settings;

int32_t RecordInt(const DisplaySettings& record, int offset)
{
    const uint8_t* b = record.bytes + offset;
    // Built up by shifts, so neither the host's byte order nor the offset's alignment matters:
    // bytes 80 02 00 00 (hex) give 640. The bytes are widened to unsigned first, as a top byte of
    // 128 or more would not fit a signed shift.
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

void SetRecordInt(DisplaySettings& record, int offset, int32_t value)
{
    // Unsigned, so a negative value splits into its four bytes by plain shifts and RecordInt gives
    // it back unchanged.
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        record.bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

DisplayChoice DecodeDisplayChoice(const DisplaySettings& record)
{
    DisplayChoice c;
    // Any nonzero flag byte counts as set; encoding writes it back as 1.
    c.threeDRemembered = record.bytes[kThreeDRemembered] != 0;
    c.twoDRemembered = record.bytes[kTwoDRemembered] != 0;
    c.devicePrimary = record.bytes[kDevicePrimary] != 0;
    std::copy_n(record.bytes + kDeviceId, c.deviceId.size(), c.deviceId.begin());
    c.direct3DNoIdentifier = record.bytes[kDirect3DNoIdentifier] != 0;
    std::copy_n(record.bytes + kDirect3DId, c.direct3DId.size(), c.direct3DId.begin());
    c.width3D = RecordInt(record, kWidth3D);
    c.height3D = RecordInt(record, kHeight3D);
    c.refresh3D = RecordInt(record, kRefresh3D);
    c.deviceNonDisplay = record.bytes[kDeviceNonDisplay] != 0;
    c.width2D = RecordInt(record, kWidth2D);
    c.height2D = RecordInt(record, kHeight2D);
    return c;
}

void EncodeDisplayChoice(const DisplayChoice& c, DisplaySettings& record)
{
    // Bytes 3, 21 to 23 and 53 to 55 belong to no field and are not written here.
    record.bytes[kThreeDRemembered] = c.threeDRemembered ? 1 : 0;
    record.bytes[kTwoDRemembered] = c.twoDRemembered ? 1 : 0;
    record.bytes[kDevicePrimary] = c.devicePrimary ? 1 : 0;
    std::copy(c.deviceId.begin(), c.deviceId.end(), record.bytes + kDeviceId);
    record.bytes[kDirect3DNoIdentifier] = c.direct3DNoIdentifier ? 1 : 0;
    std::copy(c.direct3DId.begin(), c.direct3DId.end(), record.bytes + kDirect3DId);
    SetRecordInt(record, kWidth3D, c.width3D);
    SetRecordInt(record, kHeight3D, c.height3D);
    SetRecordInt(record, kRefresh3D, c.refresh3D);
    record.bytes[kDeviceNonDisplay] = c.deviceNonDisplay ? 1 : 0;
    SetRecordInt(record, kWidth2D, c.width2D);
    SetRecordInt(record, kHeight2D, c.height2D);
}

bool ReadDisplaySettings(FileStream& stream, DisplaySettings& record)
{
    // Read into a local first, so a read that breaks off halfway cannot leave the caller's record
    // half old and half new.
    DisplaySettings read;
    stream.ReadBytes(read.bytes, DisplaySettings::kSize);
    if (stream.Failed()) {
        record = DisplaySettings{};
        return false;
    }
    record = read;
    return true;
}

void WriteDisplaySettings(FileStream& stream, const DisplaySettings& record)
{
    stream.WriteBytes(record.bytes, DisplaySettings::kSize);
}
