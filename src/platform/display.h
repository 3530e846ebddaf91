#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/message.h"
#include "platform/surface.h"

namespace platform {

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle of pixels; right and bottom are exclusive.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The largest surface we agree to make, far above any desktop.
constexpr int32_t kMaxSurfaceSide = 8192;

// The 16-bit modes offered: the 4:3 and 5:4 sizes from 640 by 480 up to the
// desktop, smallest first. The display is virtual, so any of them can be set.
std::vector<Size> DisplayModesFor(Size desktop);

// Where a surface, or the part of it that is shown, appears inside a window
// when it is scaled as large as it fits without changing its shape; the rest
// of the window is black.
struct Letterbox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    Size surface;    // the size of the part shown
    Point origin;    // its top left corner in the surface

    static Letterbox Fit(Size window, Size surface);
    // Only the area of the surface is shown; an empty area, or one that
    // leaves the surface, shows what of the surface it covers, or all of it.
    static Letterbox Fit(Size window, Size surface, PixelRect area);
    // Window pixel to surface pixel; points on the black bars land on the
    // nearest edge pixel of the part shown.
    Point ToSurface(Point window) const;
    // The first window pixel that shows a surface pixel; pixels outside the
    // part shown go to its nearest edge.
    Point ToWindow(Point surfacePoint) const;
};

// A 16-bit intensity curve per channel, indexed by the 8-bit value.
struct GammaRamp {
    std::array<uint16_t, 256> red{};
    std::array<uint16_t, 256> green{};
    std::array<uint16_t, 256> blue{};

    static GammaRamp Identity();
    bool operator==(const GammaRamp&) const = default;
};

// 16-bit pixel to 0xFFRRGGBB with the gamma ramp applied, for every pixel value.
class ColourTable {
public:
    void Build(PixelFormat format, const GammaRamp& ramp);
    uint32_t operator[](uint16_t pixel) const { return table_[pixel]; }
    void Convert(const Surface16& surface, std::vector<uint32_t>& out) const;
    // Into rows of at least the surface's width, pitch pixels apart.
    void Convert(const Surface16& surface, uint32_t* out, int pitch) const;

private:
    std::vector<uint32_t> table_ = std::vector<uint32_t>(65536, 0xFF000000u);
};

// Nearest-pixel scaling of a converted frame of the given size into a window
// image, black outside the letterbox.
void ScaleFrame(const std::vector<uint32_t>& frame, Size frameSize, const Letterbox& box, Size window,
                std::vector<uint32_t>& out);

}  // namespace platform
