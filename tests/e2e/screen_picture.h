#pragma once
// The headless screen kept as a picture to be looked at, and how varied the
// battle view's part of it is.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/headless_backend.h"

namespace e2e {

// The screen's pixels (0x00RRGGBB) as a binary PPM.
inline bool WritePpm(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, platform::Size size)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", size.width, size.height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0;
}

// The colours of every fourth pixel above the battle screen's strip (the
// bottom 90 rows): a drawn view has many, a cleared screen one.
inline size_t ViewColours(const std::vector<uint32_t>& screen, platform::Size size)
{
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < size.height - 90; y += 4)
        for (int32_t x = 0; x < size.width; x += 4)
            colours.insert(screen[static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)] &
                           0xffffff);
    return colours.size();
}

}  // namespace e2e
