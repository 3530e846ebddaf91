#pragma once
#include <array>
#include <cstdint>

#include "shell/game_client.h"

class FileStream;

// The remembered display choice, decoded from the 64-byte record that the
// application keeps and the preferences file stores. The record is stored as
// it lies in memory, so its multi-byte fields are little-endian.
struct DisplayChoice {
    using Identifier = std::array<uint8_t, 16>;

    bool threeDRemembered = false;
    bool twoDRemembered = false;
    bool devicePrimary = false;
    Identifier deviceId{};
    bool direct3DNoIdentifier = false;
    Identifier direct3DId{};
    int32_t width3D = 0;
    int32_t height3D = 0;
    int32_t refresh3D = 0;
    bool deviceNonDisplay = false;
    int32_t width2D = 0;
    int32_t height2D = 0;
};

// Byte offsets in the record.
namespace display_settings {
constexpr int kThreeDRemembered = 0;
constexpr int kTwoDRemembered = 1;
constexpr int kDevicePrimary = 2;
constexpr int kDeviceId = 4;
constexpr int kDirect3DNoIdentifier = 20;
constexpr int kDirect3DId = 24;
constexpr int kWidth3D = 40;
constexpr int kHeight3D = 44;
constexpr int kRefresh3D = 48;
constexpr int kDeviceNonDisplay = 52;
constexpr int kWidth2D = 56;
constexpr int kHeight2D = 60;
}  // namespace display_settings

// Reserved bytes are left as they are on encoding.
DisplayChoice DecodeDisplayChoice(const DisplaySettings& record);
void EncodeDisplayChoice(const DisplayChoice& choice, DisplaySettings& record);

int32_t RecordInt(const DisplaySettings& record, int offset);
void SetRecordInt(DisplaySettings& record, int offset, int32_t value);

// The record's 64 bytes in the preferences file. A short or failed read
// leaves a record that remembers nothing and answers false.
bool ReadDisplaySettings(FileStream& stream, DisplaySettings& record);
void WriteDisplaySettings(FileStream& stream, const DisplaySettings& record);
