/*
 * Draws into two parallel arrays, one of colours and one of flags that mark transparent key
 * pixels. Set, Blend and SetKey clip to the picture and keep both arrays in step, and the shapes
 * draw through them, so a shape may hang over an edge. Grain and Mottle write colours directly and
 * therefore test bounds and flags themselves. The noise functions depend on nothing but their
 * arguments. SettleKey belongs after the last drawing step, because later drawing could again
 * produce a colour close to the key.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

namespace picgen {

namespace {

// Rounds to the nearest integer, so 99.6 becomes 100. The two early returns keep the cast in
// range, since converting an out-of-range double to an 8-bit integer is undefined.
std::uint8_t Clamp8(double v) {
    if (v <= 0.0) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v + 0.5);
}

// The slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease.
double SmoothStep(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

Rgb Mix(Rgb a, Rgb b, double t) {
    return {Clamp8(a.r + (b.r - a.r) * t), Clamp8(a.g + (b.g - a.g) * t), Clamp8(a.b + (b.b - a.b) * t)};
}

Rgb Shade(Rgb c, double factor) { return {Clamp8(c.r * factor), Clamp8(c.g * factor), Clamp8(c.b * factor)}; }

Rgb Lift(Rgb c, int delta) { return {Clamp8(c.r + delta), Clamp8(c.g + delta), Clamp8(c.b + delta)}; }

// Relies on unsigned arithmetic wrapping at 32 bits. Changing a constant or a shift changes every
// picture that uses noise.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9u ^ a * 0x85EBCA6Bu ^ b * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeps the upper 24 bits and divides by 2^24, so the largest result is 16777215/16777216 and 1 is
// never reached. Grain depends on that.
double HashUnit(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    return (Hash(a, b, seed) >> 8) / 16777216.0;
}

// Hashes the four corners of the grid cell around the point and interpolates between them, first
// along x, then along y. With x = 10 and size = 8, fx is 1.25: columns 1 and 2 are mixed with
// weight SmoothStep(0.25) = 0.156. The size must not be zero.
double ValueNoise(double x, double y, double size, std::uint32_t seed) {
    double fx = x / size, fy = y / size;
    double ix = std::floor(fx), iy = std::floor(fy);
    double tx = SmoothStep(fx - ix), ty = SmoothStep(fy - iy);
    auto corner = [&](double cx, double cy) {
        // Goes through a signed 64-bit integer because casting a negative double straight to
        // unsigned is undefined; the second cast then wraps predictably.
        return HashUnit(static_cast<std::uint32_t>(static_cast<std::int64_t>(cx)),
                        static_cast<std::uint32_t>(static_cast<std::int64_t>(cy)), seed);
    };
    double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
    double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Each octave halves both feature size and weight, and stops once features would be smaller than a
// pixel. Size 3 with three octaves uses 3 and 1.5 only, so the sum is divided by 1.5, the weight
// really used. A starting size below 1 gives 0.5, which Mottle turns into no change.
double FractalNoise(double x, double y, double size, int octaves, std::uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int i = 0; i < octaves && size >= 1.0; ++i) {
        sum += ValueNoise(x, y, size, seed + i * 101u) * weight;
        total += weight;
        weight *= 0.5;
        size *= 0.5;
    }
    return total > 0.0 ? sum / total : 0.5;
}

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * height, fill),
      keys_(static_cast<std::size_t>(width) * height, 0) {}

void Image::Set(int x, int y, Rgb c) {
    if (!Inside(x, y)) return;
    pixels_[Index(x, y)] = c;
    keys_[Index(x, y)] = 0;
}

// Full alpha goes through Set, so it also turns a key pixel opaque.
void Image::Blend(int x, int y, Rgb c, double alpha) {
    if (!Inside(x, y) || alpha <= 0.0) return;
    if (alpha >= 1.0) {
        Set(x, y, c);
        return;
    }
    std::size_t i = Index(x, y);
    if (keys_[i]) {
        // No half-transparent pixels: an edge over the key is either in or out.
        if (alpha >= 0.5) Set(x, y, c);
        return;
    }
    pixels_[i] = Mix(pixels_[i], c, alpha);
    keys_[i] = 0;
}

void Image::SetKey(int x, int y) {
    if (!Inside(x, y)) return;
    pixels_[Index(x, y)] = kKey;
    keys_[Index(x, y)] = 1;
}

void Image::FillRect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Image::BlendRect(int x, int y, int w, int h, Rgb c, double alpha) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Blend(i, j, c, alpha);
}

void Image::VerticalGradient(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int j = 0; j < h; ++j) {
        Rgb c = Mix(top, bottom, h > 1 ? static_cast<double>(j) / (h - 1) : 0.0);
        for (int i = 0; i < w; ++i) Set(x + i, y + j, c);
    }
}

void Image::FrameRect(int x, int y, int w, int h, Rgb c) {
    // HLine and VLine accept their ends in either order, so a zero width would otherwise still
    // draw two pixels, x - 1 and x.
    if (w <= 0 || h <= 0) return;
    HLine(x, x + w - 1, y, c);
    HLine(x, x + w - 1, y + h - 1, c);
    VLine(x, y, y + h - 1, c);
    VLine(x + w - 1, y, y + h - 1, c);
}

void Image::Bevel(int x, int y, int w, int h, int thickness, Rgb light, Rgb dark, bool sunken) {
    Rgb topLeft = sunken ? dark : light;
    Rgb bottomRight = sunken ? light : dark;
    for (int t = 0; t < thickness; ++t) {
        // Outer rings stronger than inner ones, so the edge reads as rounded.
        double a = 1.0 - 0.35 * t / std::max(1, thickness);
        for (int i = x + t; i < x + w - t; ++i) {
            Blend(i, y + t, topLeft, a);
            Blend(i, y + h - 1 - t, bottomRight, a);
        }
        // The columns leave out the ring's first and last rows, which the loop above has already
        // blended; otherwise the corners would be tinted twice.
        for (int j = y + t + 1; j < y + h - 1 - t; ++j) {
            Blend(x + t, j, topLeft, a);
            Blend(x + w - 1 - t, j, bottomRight, a);
        }
    }
}

void Image::HLine(int x0, int x1, int y, Rgb c) {
    for (int i = std::min(x0, x1); i <= std::max(x0, x1); ++i) Set(i, y, c);
}

void Image::VLine(int x, int y0, int y1, Rgb c) {
    for (int j = std::min(y0, y1); j <= std::max(y0, y1); ++j) Set(x, j, c);
}

void Image::Line(double x0, double y0, double x1, double y1, Rgb c, double alpha) {
    double dx = x1 - x0, dy = y1 - y0;
    // One step per pixel of the longer axis leaves no gaps.
    int steps = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (steps == 0) {
        Blend(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), c, alpha);
        return;
    }
    int lastX = -1000000, lastY = -1000000;
    for (int s = 0; s <= steps; ++s) {
        int px = static_cast<int>(std::floor(x0 + dx * s / steps + 0.5));
        int py = static_cast<int>(std::floor(y0 + dy * s / steps + 0.5));
        // Rounding can land two steps on one pixel, and blending it twice would make a translucent
        // line darker or lighter there.
        if (px == lastX && py == lastY) continue;
        Blend(px, py, c, alpha);
        lastX = px;
        lastY = py;
    }
}

void Image::FillPolygon(const std::vector<Point>& points, Rgb c, double alpha) {
    if (points.size() < 3) return;
    double minY = points[0].y, maxY = points[0].y, minX = points[0].x, maxX = points[0].x;
    for (const Point& p : points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
    int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(maxX)));
    if (x0 > x1 || y0 > y1) return;
    constexpr int kSub = 4;
    std::vector<int> coverage(static_cast<std::size_t>(x1 - x0 + 1));
    std::vector<double> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(coverage.begin(), coverage.end(), 0);
        for (int sy = 0; sy < kSub; ++sy) {
            // Samples run through the middle of each quarter row, at 0.125, 0.375, 0.625 and
            // 0.875.
            double fy = y + (sy + 0.5) / kSub;
            crossings.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Point& a = points[i];
                const Point& b = points[(i + 1) % points.size()];
                // Each edge includes its upper end but not its lower one, so a corner where the
                // outline carries on downwards counts once. Horizontal edges never pass, which
                // keeps the divisor below from being zero.
                if ((a.y <= fy && b.y > fy) || (b.y <= fy && a.y > fy))
                    crossings.push_back(a.x + (fy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            // Insertion sort: a handful of crossings per line.
            for (std::size_t i = 1; i < crossings.size(); ++i)
                for (std::size_t j = i; j > 0 && crossings[j - 1] > crossings[j]; --j)
                    std::swap(crossings[j - 1], crossings[j]);
            // Once sorted, the crossings pair up as entry and exit, so the spans 0-1, 2-3 and so
            // on lie inside.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                for (int x = x0; x <= x1; ++x)
                    for (int sx = 0; sx < kSub; ++sx) {
                        double fx = x + (sx + 0.5) / kSub;
                        if (fx >= crossings[i] && fx < crossings[i + 1]) ++coverage[x - x0];
                    }
            }
        }
        // Blends once per pixel, after all 16 samples are counted: 8 hits at alpha 1 give 0.5,
        // just enough to replace a key pixel.
        for (int x = x0; x <= x1; ++x)
            if (coverage[x - x0] > 0) Blend(x, y, c, alpha * coverage[x - x0] / (kSub * kSub));
    }
}

void Image::FillEllipse(double cx, double cy, double rx, double ry, Rgb c, double alpha) {
    std::vector<Point> pts;
    // Corners grow with the larger radius: radius 10 gets 40, while tiny ellipses keep at least
    // 12.
    int n = std::max(12, static_cast<int>(std::max(rx, ry) * 4));
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * 3.14159265358979 * i / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    FillPolygon(pts, c, alpha);
}

void Image::SoftBlob(double cx, double cy, double rx, double ry, Rgb c, double alpha) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry)); ++y)
        for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            double d = dx * dx + dy * dy;
            // d is the squared distance, so halfway to the rim it is 0.25 and the alpha is scaled
            // by 0.5625. Without the test, the square would rise again outside the rim.
            if (d < 1.0) Blend(x, y, c, alpha * (1.0 - d) * (1.0 - d));
        }
}

void Image::FillRing(double cx, double cy, double inner, double outer, Rgb c, double alpha) {
    constexpr int kSub = 4;
    for (int y = static_cast<int>(std::floor(cy - outer)); y <= static_cast<int>(std::ceil(cy + outer)); ++y)
        for (int x = static_cast<int>(std::floor(cx - outer)); x <= static_cast<int>(std::ceil(cx + outer)); ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    double dx = x + (sx + 0.5) / kSub - cx, dy = y + (sy + 0.5) / kSub - cy;
                    double d = std::sqrt(dx * dx + dy * dy);
                    // The half-open range keeps two rings that share a radius from both claiming a
                    // sample.
                    if (d >= inner && d < outer) ++hits;
                }
            if (hits) Blend(x, y, c, alpha * hits / (kSub * kSub));
        }
}

void Image::Grain(int x, int y, int w, int h, int amount, std::uint32_t seed) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            // Inside must come first, since IsKey indexes without a bounds check.
            if (!Inside(i, j) || IsKey(i, j)) continue;
            // Amount 6 yields 13 whole steps, 0 to 12, shifted to -6 to 6. Hashing picture
            // coordinates lets adjoining rectangles with one seed continue the same pattern.
            int d = static_cast<int>(HashUnit(i, j, seed) * (2 * amount + 1)) - amount;
            pixels_[Index(i, j)] = Lift(pixels_[Index(i, j)], d);
        }
}

void Image::Mottle(int x, int y, int w, int h, double size, int amount, std::uint32_t seed) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (!Inside(i, j) || IsKey(i, j)) continue;
            double n = FractalNoise(i, j, size, 3, seed) * 2.0 - 1.0;
            pixels_[Index(i, j)] = Lift(pixels_[Index(i, j)], static_cast<int>(std::lround(n * amount)));
        }
}

// The order matters: a dark disc, a smaller light one shifted up and left so a dark crescent stays
// at the lower right, then a glint.
void Image::Rivet(int cx, int cy, Rgb base) {
    FillCircle(cx + 0.5, cy + 0.5, 2.2, Shade(base, 0.45));
    FillCircle(cx + 0.1, cy + 0.1, 1.6, Lift(base, 40));
    Blend(cx - 1, cy - 1, Lift(base, 90), 0.8);
}

// Key pixels are copied as keys, so they cut through whatever was drawn underneath.
void Image::Paste(const Image& src, int x, int y) {
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i) {
            if (src.IsKey(i, j))
                SetKey(x + i, y + j);
            else
                Set(x + i, y + j, src.Get(i, j));
        }
}

// Green 8 is the smallest value that survives dropping three bits, so 250, 5, 255 becomes 250, 8,
// 255, a barely visible change.
void Image::SettleKey() {
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        Rgb& p = pixels_[i];
        if (keys_[i]) {
            p = kKey;
            continue;
        }
        // 5-bit red 31, green 0 (5 or 6 bits), blue 31 would read as the key.
        if ((p.r >> 3) == 31 && (p.g >> 3) == 0 && (p.b >> 3) == 31) p.g = 8;
    }
}

}  // namespace picgen
