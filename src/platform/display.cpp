/*
 * Turns 16-bit pictures into 32-bit window images and maps points between the two. A ColourTable
 * is built from a pixel format and a gamma ramp, and its Convert then turns each pixel into ARGB
 * by one look-up. Letterbox::Fit places the shown part of a surface in the window, and ScaleFrame
 * paints a converted frame through that box. ToSurface follows the same rounding as ScaleFrame,
 * and ToWindow goes the other way, so a change to one has to be carried into the others.
 */
#include "platform/display.h"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

// Common 4:3 and 5:4 sizes, ordered by width, then height.
constexpr Size kModeSizes[] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 960},  {1280, 1024},
    {1400, 1050}, {1440, 1080}, {1600, 1200}, {1800, 1440}, {1920, 1440}, {2048, 1536},
    {2560, 1920}, {2560, 2048}, {2880, 2160}, {3200, 2400}, {4096, 3072},
};

// Channel bits c of width w as 8 bits: the integer part of c / (2^w - 1) x 255.
uint32_t Expand(uint32_t pixel, uint32_t mask)
{
    // An empty mask would give a shift of 32 and a division by zero below, so such a channel reads
    // as 0.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int width = std::popcount(mask);
    // For a five-bit channel max is 31: 31 gives 255, and 16 gives 16 * 255 / 31 = 131 with the
    // fraction dropped.
    uint32_t max = (1u << width) - 1;
    return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

std::vector<Size> DisplayModesFor(Size desktop)
{
    std::vector<Size> modes;
    // Both sides have to fit: a 1920 by 1080 desktop keeps 1440 by 1080 but not 1600 by 1200. A
    // desktop smaller than 640 by 480 gets an empty list.
    for (Size s : kModeSizes)
        if (s.width <= desktop.width && s.height <= desktop.height)
            modes.push_back(s);
    return modes;
}

Letterbox Letterbox::Fit(Size window, Size surface)
{
    Letterbox box;
    box.surface = surface;
    // With nothing to scale, the box covers the window as it is, which also keeps the divisions
    // below away from zero.
    if (surface.width <= 0 || surface.height <= 0 || window.width <= 0 || window.height <= 0) {
        box.width = window.width;
        box.height = window.height;
        return box;
    }
    int64_t ww = window.width, wh = window.height, sw = surface.width, sh = surface.height;
    // Compares the two shapes by cross-multiplying, in 64 bits and without fractions. A 640 by 480
    // surface in a 1920 by 1080 window gives 921600 against 691200, so the height is the limit:
    // the box becomes 1440 by 1080 with x = 240.
    if (ww * sh <= wh * sw) {
        box.width = window.width;
        // Adding half the divisor rounds to the nearest pixel: 640 by 480 in a window 1001 wide
        // and tall enough gives 750.75, so 751. The result cannot exceed the window's height,
        // because the exact value does not.
        box.height = static_cast<int32_t>((2 * sh * ww + sw) / (2 * sw));
    } else {
        box.height = window.height;
        box.width = static_cast<int32_t>((2 * sw * wh + sh) / (2 * sh));
    }
    // A very flat or narrow surface can round to nothing: 1000 by 1 in a 100 by 100 window gives
    // height 0. One pixel keeps it visible and keeps the box usable as a divisor.
    box.width = std::max(box.width, 1);
    box.height = std::max(box.height, 1);
    box.x = (window.width - box.width) / 2;
    box.y = (window.height - box.height) / 2;
    return box;
}

Letterbox Letterbox::Fit(Size window, Size surface, PixelRect area)
{
    int32_t left = std::max(area.left, 0);
    int32_t top = std::max(area.top, 0);
    int32_t right = std::min(area.right, surface.width);
    int32_t bottom = std::min(area.bottom, surface.height);
    // Nothing of the area lies on the surface, so the whole surface is shown, with the origin left
    // at 0, 0.
    if (left >= right || top >= bottom)
        return Fit(window, surface);
    Letterbox box = Fit(window, {right - left, bottom - top});
    box.origin = {left, top};
    return box;
}

Point Letterbox::ToSurface(Point window) const
{
    if (surface.width <= 0 || surface.height <= 0 || width <= 0 || height <= 0)
        return window;
    auto map = [](int64_t v, int64_t origin, int64_t extent, int64_t size) {
        // With a box at x = 240, 1440 wide, showing 640 columns, window x 100 is clamped to 0 and
        // gives column 0, while 1919 is clamped to 1439 and gives 1439 * 640 / 1440 = 639.
        int64_t rel = std::clamp<int64_t>(v - origin, 0, extent - 1);
        return static_cast<int32_t>(std::min(rel * size / extent, size - 1));
    };
    return {origin.x + map(window.x, x, width, surface.width), origin.y + map(window.y, y, height, surface.height)};
}

Point Letterbox::ToWindow(Point surfacePoint) const
{
    if (surface.width <= 0 || surface.height <= 0)
        return surfacePoint;
    auto map = [](int64_t v, int64_t origin, int64_t extent, int64_t size) {
        int64_t s = std::clamp<int64_t>(v, 0, size - 1);
        // Rounds up, where ToSurface rounds down. With 640 columns over 1000 window pixels, column
        // 1 starts at 1639 / 640 = 2: window pixel 1 still maps back to column 0, and pixel 2 is
        // the first to map to 1.
        return static_cast<int32_t>(origin + (s * extent + size - 1) / size);
    };
    return {map(surfacePoint.x - origin.x, x, width, surface.width),
            map(surfacePoint.y - origin.y, y, height, surface.height)};
}

GammaRamp GammaRamp::Identity()
{
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        // 257 repeats the byte in both halves, so 255 becomes 65535 and the upper byte that
        // ColourTable::Build keeps is i again.
        auto v = static_cast<uint16_t>(i * 257);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
    return ramp;
}

void ColourTable::Build(PixelFormat format, const GammaRamp& ramp)
{
    PixelMasks m = MasksOf(format);
    // Through plain pointers: a checked look-up each of the 65536 times
    // costs more than the table, and Expand never leaves 0..255.
    const uint16_t* red = ramp.red.data();
    const uint16_t* green = ramp.green.data();
    const uint16_t* blue = ramp.blue.data();
    uint32_t* table = table_.data();
    // Gamma is baked into the entries, so a new ramp or pixel format shows only after another
    // Build.
    for (uint32_t p = 0; p < 65536; ++p) {
        uint32_t r = red[Expand(p, m.red)] >> 8;
        uint32_t g = green[Expand(p, m.green)] >> 8;
        uint32_t b = blue[Expand(p, m.blue)] >> 8;
        table[p] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void ColourTable::Convert(const Surface16& surface, std::vector<uint32_t>& out) const
{
    out.resize(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
    Convert(surface, out.data(), surface.width);
}

void ColourTable::Convert(const Surface16& surface, uint32_t* out, int pitch) const
{
    const uint32_t* table = table_.data();
    const int width = surface.width;
    for (int y = 0; y < surface.height; ++y) {
        const uint16_t* row = surface.Row(y);
        uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        int x = 0;
        // Four independent look-ups a step keep the loads overlapping.
        for (; x + 4 <= width; x += 4) {
            const uint32_t a = table[row[x]], b = table[row[x + 1]], c = table[row[x + 2]], d = table[row[x + 3]];
            dst[x] = a;
            dst[x + 1] = b;
            dst[x + 2] = c;
            dst[x + 3] = d;
        }
        // The last pixels when the width is no multiple of four, three at the most.
        for (; x < width; ++x)
            dst[x] = table[row[x]];
    }
}

void ScaleFrame(const std::vector<uint32_t>& frame, Size frameSize, const Letterbox& box, Size window,
                std::vector<uint32_t>& out)
{
    // Starting from opaque black paints the bars, and leaves a plain black window when the checks
    // below refuse the frame.
    out.assign(static_cast<size_t>(window.width) * static_cast<size_t>(window.height), 0xFF000000u);
    Size s = box.surface;
    if (s.width <= 0 || s.height <= 0 || box.origin.x < 0 || box.origin.y < 0 ||
        box.origin.x + s.width > frameSize.width || box.origin.y + s.height > frameSize.height ||
        frame.size() < static_cast<size_t>(frameSize.width) * static_cast<size_t>(frameSize.height))
        return;
    // The source column for each box column is the same in every row, so it is worked out once.
    // For 640 columns in a box 1440 wide, dx 2 gives 0 and dx 3 gives 1.
    std::vector<int32_t> column(static_cast<size_t>(box.width));
    for (int32_t dx = 0; dx < box.width; ++dx)
        column[dx] = static_cast<int32_t>(static_cast<int64_t>(dx) * s.width / box.width);
    for (int32_t dy = 0; dy < box.height; ++dy) {
        int32_t wy = box.y + dy;
        if (wy < 0 || wy >= window.height)
            continue;
        auto sy = static_cast<int32_t>(static_cast<int64_t>(dy) * s.height / box.height);
        const uint32_t* src = frame.data() + static_cast<size_t>(box.origin.y + sy) * static_cast<size_t>(frameSize.width) +
                              static_cast<size_t>(box.origin.x);
        uint32_t* dst = out.data() + static_cast<size_t>(wy) * static_cast<size_t>(window.width);
        for (int32_t dx = 0; dx < box.width; ++dx) {
            int32_t wx = box.x + dx;
            // The box may have been fitted to another window size, so each pixel is checked
            // against this window, as the rows are above.
            if (wx >= 0 && wx < window.width)
                dst[wx] = src[column[dx]];
        }
    }
}

}  // namespace platform
