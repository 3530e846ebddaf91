// An RGB picture being drawn, with the few primitives the recipes need.
#pragma once

#include <cstdint>
#include <vector>

namespace picgen {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

constexpr Rgb kKey{255, 0, 255};

Rgb Mix(Rgb a, Rgb b, double t);      // t = 0 gives a, 1 gives b
Rgb Shade(Rgb c, double factor);      // multiplies every channel, clamped
Rgb Lift(Rgb c, int delta);           // adds to every channel, clamped

struct Point {
    double x, y;
};

class Image {
public:
    Image(int width, int height, Rgb fill = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgb Get(int x, int y) const { return pixels_[Index(x, y)]; }
    void Set(int x, int y, Rgb c);                 // clipped
    void Blend(int x, int y, Rgb c, double alpha); // clipped, alpha 0..1
    void SetKey(int x, int y);                     // a transparent pixel: shown as magenta
    bool IsKey(int x, int y) const { return keys_[Index(x, y)] != 0; }

    void FillRect(int x, int y, int w, int h, Rgb c);
    void BlendRect(int x, int y, int w, int h, Rgb c, double alpha);
    void VerticalGradient(int x, int y, int w, int h, Rgb top, Rgb bottom);
    void FrameRect(int x, int y, int w, int h, Rgb c);
    // Raised (or, with sunken, pressed-in) edges of the given thickness.
    void Bevel(int x, int y, int w, int h, int thickness, Rgb light, Rgb dark, bool sunken = false);
    void HLine(int x0, int x1, int y, Rgb c);
    void VLine(int x, int y0, int y1, Rgb c);
    void Line(double x0, double y0, double x1, double y1, Rgb c, double alpha = 1.0);
    // Polygon filled with 4x4 supersampled coverage (even-odd rule).
    void FillPolygon(const std::vector<Point>& points, Rgb c, double alpha = 1.0);
    void FillEllipse(double cx, double cy, double rx, double ry, Rgb c, double alpha = 1.0);
    void FillCircle(double cx, double cy, double r, Rgb c, double alpha = 1.0) { FillEllipse(cx, cy, r, r, c, alpha); }
    // A cloud: full alpha in the middle, fading smoothly to nothing at the rim.
    void SoftBlob(double cx, double cy, double rx, double ry, Rgb c, double alpha);
    void FillRing(double cx, double cy, double inner, double outer, Rgb c, double alpha = 1.0);
    // Fine grain: every pixel of the rectangle brightened or darkened by up to amount.
    void Grain(int x, int y, int w, int h, int amount, std::uint32_t seed);
    // Soft blotches of the given feature size, up to amount either way.
    void Mottle(int x, int y, int w, int h, double size, int amount, std::uint32_t seed);
    void Rivet(int cx, int cy, Rgb base);
    void Paste(const Image& src, int x, int y);

    // Nothing drawn may pass for the transparent key by accident once reduced
    // to 15 or 16 bits; pixels marked as keys become exact magenta.
    void SettleKey();

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    int width_, height_;
    std::vector<Rgb> pixels_;
    std::vector<std::uint8_t> keys_;
};

// Deterministic hash noise: the same picture on every machine and every run.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed);
double HashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t seed);  // in [0, 1)
// Smooth value noise with a feature size in pixels, in [0, 1).
double ValueNoise(double x, double y, double size, std::uint32_t seed);
// Several octaves of value noise, in [0, 1).
double FractalNoise(double x, double y, double size, int octaves, std::uint32_t seed);

}  // namespace picgen
