#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A decoded Windows bitmap, top row first, 0xRRGGBB per pixel.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Files larger than this are not pictures of ours.
constexpr size_t kMaxBitmapFileBytes = size_t{64} << 20;

// Uncompressed bitmaps of 1, 4 and 8 bits with a colour table, and of 16, 24
// and 32 bits (16 and 32 also with channel masks), stored bottom-up or
// top-down. Anything else, a damaged header or pixel data that the file
// does not hold fails.
bool DecodeBitmap(const uint8_t* data, size_t size, Bitmap& out);
bool ReadBitmapFile(std::string_view path, Bitmap& out);
