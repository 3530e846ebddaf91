#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The two 16-bit pixel layouts a display may have.
enum class PixelFormat : uint8_t { k565, k555 };

struct PixelMasks {
    uint32_t red, green, blue;
};

inline PixelMasks MasksOf(PixelFormat f)
{
    return f == PixelFormat::k565 ? PixelMasks{0xF800, 0x07E0, 0x001F} : PixelMasks{0x7C00, 0x03E0, 0x001F};
}

// A 16-bit picture in memory: display buffers, off-screen surfaces, render
// targets. pitch is in pixels.
struct Surface16 {
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format = PixelFormat::k565;
    std::vector<uint16_t> pixels;

    void Resize(int w, int h)
    {
        width = w;
        height = h;
        pitch = w;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    }
    uint16_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    const uint16_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
};

// Draws whatever 3D devices still hold queued, so that their targets can be
// read or written. Main thread only.
void FinishPendingDrawing();

}  // namespace platform
