/*
 * Saves a 16-bit surface as a binary PPM image and loads such an image back. Writing widens each
 * channel to eight bits by repeating its top bits below; reading drops those low bits again, so
 * 565 pixels survive the round trip exactly. The pixel format is not recorded, and a loaded
 * surface is 565.
 */
#include "render/snapshot.h"

#include <cstdio>
#include <vector>

bool WriteSnapshot(const std::string& path, const platform::Surface16& s)
{
    platform::FinishPendingDrawing();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
    const bool wide = s.format == platform::PixelFormat::k565;
    std::vector<unsigned char> rgb(static_cast<size_t>(s.width) * 3);
    bool ok = true;
    for (int y = 0; y < s.height && ok; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const uint16_t p = s.Row(y)[x];
            const int r = wide ? p >> 11 : (p >> 10) & 31;
            const int b = p & 31;
            const size_t i = static_cast<size_t>(x) * 3;
            // Repeating the top bits spans the full range: 31 becomes 248 | 7 = 255.
            rgb[i] = static_cast<unsigned char>(r << 3 | r >> 2);
            if (wide) {
                const int g = (p >> 5) & 63;
                rgb[i + 1] = static_cast<unsigned char>(g << 2 | g >> 4);
            } else {
                const int g = (p >> 5) & 31;
                rgb[i + 1] = static_cast<unsigned char>(g << 3 | g >> 2);
            }
            rgb[i + 2] = static_cast<unsigned char>(b << 3 | b >> 2);
        }
        ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    }
    // The close comes first so that it happens even after a failed write, and its own failure
    // counts too.
    return std::fclose(f) == 0 && ok;
}

bool ReadSnapshot(const std::string& path, platform::Surface16& s)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int w = 0, h = 0, max = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && w > 0 && h > 0 && w <= 8192 && h <= 8192 &&
              std::fgetc(f) == '\n';
    if (ok) {
        // The surface is resized before the pixels are read, so a short file returns false with
        // the surface already changed.
        s.Resize(w, h);
        s.format = platform::PixelFormat::k565;
        std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        for (size_t i = 0; ok && i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<uint16_t>((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
    }
    std::fclose(f);
    return ok;
}
