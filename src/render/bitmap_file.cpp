#include "render/bitmap_file.h"

#include <bit>
#include <memory>

#include "platform/display.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionMasks = 3;
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

uint32_t Little16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Little32(const uint8_t* p)
{
    return Little16(p) | Little16(p + 2) << 16;
}

// One channel picked out of a pixel by its mask and widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    bool Set(uint32_t m)
    {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        // Holes in a mask make no sense.
        return (uint64_t{m} >> shift) == (uint64_t{1} << bits) - 1;
    }
    uint32_t Extract(uint32_t pixel) const
    {
        if (mask == 0)
            return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return (v >> (bits - 8)) & 0xFF;
        // Repeat the bits so that the largest value gives 255.
        uint32_t out = v << (8 - bits);
        for (int have = bits; have < 8; have *= 2)
            out |= out >> have;
        return out & 0xFF;
    }
};

}  // namespace

bool DecodeBitmap(const uint8_t* data, size_t size, Bitmap& out)
{
    out = Bitmap();
    if (data == nullptr || size < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelOffset = Little32(data + 10);
    const uint8_t* info = data + kFileHeaderBytes;
    const uint32_t infoSize = Little32(info);
    if (infoSize != kCoreHeaderBytes && infoSize < kInfoHeaderBytes)
        return false;
    if (infoSize > size - kFileHeaderBytes)
        return false;

    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t depth = 0;
    uint32_t compression = kCompressionNone;
    uint32_t coloursUsed = 0;
    size_t paletteEntryBytes = 4;
    if (infoSize == kCoreHeaderBytes) {
        width = Little16(info + 4);
        height = Little16(info + 6);
        planes = Little16(info + 8);
        depth = Little16(info + 10);
        paletteEntryBytes = 3;
    } else {
        width = static_cast<int32_t>(Little32(info + 4));
        height = static_cast<int32_t>(Little32(info + 8));
        planes = Little16(info + 12);
        depth = Little16(info + 14);
        compression = Little32(info + 16);
        coloursUsed = Little32(info + 32);
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (planes != 1 || width <= 0 || height <= 0 || width > platform::kMaxSurfaceSide || height > platform::kMaxSurfaceSide)
        return false;

    // Channel masks: given for the masked form, else the plain layouts.
    Channel red, green, blue;
    size_t tableStart = kFileHeaderBytes + infoSize;
    if (compression == kCompressionMasks) {
        if ((depth != 16 && depth != 32) || (infoSize != kInfoHeaderBytes && infoSize < kInfoHeaderBytes + 12))
            return false;
        const uint8_t* masks = info + 40;
        if (infoSize == kInfoHeaderBytes) {
            // The three masks follow the header.
            if (size < tableStart + 12)
                return false;
            masks = data + tableStart;
            tableStart += 12;
        }
        if (!red.Set(Little32(masks)) || !green.Set(Little32(masks + 4)) || !blue.Set(Little32(masks + 8)))
            return false;
    } else if (compression != kCompressionNone) {
        return false;
    } else if (depth == 16) {
        red.Set(0x7C00);
        green.Set(0x03E0);
        blue.Set(0x001F);
    } else {
        red.Set(0xFF0000);
        green.Set(0x00FF00);
        blue.Set(0x0000FF);
    }

    uint32_t palette[256] = {};
    uint32_t paletteSize = 0;
    switch (depth) {
    case 1:
    case 4:
    case 8: {
        uint32_t most = uint32_t{1} << depth;
        paletteSize = coloursUsed == 0 ? most : coloursUsed;
        if (paletteSize > most)
            return false;
        if (size < tableStart || (size - tableStart) / paletteEntryBytes < paletteSize)
            return false;
        for (uint32_t i = 0; i < paletteSize; ++i) {
            const uint8_t* e = data + tableStart + i * paletteEntryBytes;
            palette[i] = static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
        }
        break;
    }
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }

    const uint64_t stride = (static_cast<uint64_t>(width) * depth + 31) / 32 * 4;
    if (pixelOffset > size || (size - pixelOffset) / stride < static_cast<uint64_t>(height))
        return false;

    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        const int32_t fileRow = topDown ? y : out.height - 1 - y;
        const uint8_t* row = data + pixelOffset + static_cast<size_t>(fileRow) * stride;
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
        for (int32_t x = 0; x < out.width; ++x) {
            uint32_t colour = 0;
            if (depth <= 8) {
                const size_t bit = static_cast<size_t>(x) * depth;
                const uint32_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                // An index past the table shows black.
                colour = index < paletteSize ? palette[index] : 0;
            } else {
                const uint8_t* p = row + static_cast<size_t>(x) * (depth / 8);
                uint32_t pixel = 0;
                if (depth == 16)
                    pixel = Little16(p);
                else if (depth == 24)
                    pixel = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                else
                    pixel = Little32(p);
                colour = red.Extract(pixel) << 16 | green.Extract(pixel) << 8 | blue.Extract(pixel);
            }
            dst[x] = colour;
        }
    }
    return true;
}

bool ReadBitmapFile(std::string_view path, Bitmap& out)
{
    out = Bitmap();
    platform::File file = platform::File::OpenExisting(path, false);
    if (!file.IsOpen())
        return false;
    const int64_t size = file.Size();
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxBitmapFileBytes)
        return false;
    // Left unfilled: the read overwrites it, and zeroing megabytes first shows
    // at start-up.
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
    if (file.Read(bytes.get(), static_cast<size_t>(size)) != size)
        return false;
    return DecodeBitmap(bytes.get(), static_cast<size_t>(size), out);
}
