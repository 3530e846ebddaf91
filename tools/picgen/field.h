// Shared tools of the battlefield pictures: colours as doubles, noise that
// repeats over the unit square (so a picture wraps without a seam), and a
// per-texel painter. Everything is a pure function of its arguments.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "image.h"

namespace picgen::field {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r = 0, g = 0, b = 0;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Colour Lerp(Colour a, Colour b, double t) { return a + (b - a) * t; }
inline Colour Grey(double v) { return {v, v, v}; }

double Clamp01(double v);
double SmoothStep(double edge0, double edge1, double x);
// Distance of a point from the segment a-b, and where along it (0..1) it lies.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by, double* along = nullptr);
double Fract(double v);

// Value noise with n x n lattice cells over the unit square, repeating every
// unit: the lattice is hashed once, samples only interpolate.
class Noise {
public:
    Noise(int cells, std::uint32_t seed);
    double At(double x, double y) const;  // in [0, 1)

private:
    int n_;
    std::vector<float> lattice_;
};

// Octaves of Noise starting at `cells`, each twice as fine and gain times as strong.
class Fractal {
public:
    Fractal(int cells, int octaves, std::uint32_t seed, double gain = 0.5);
    double At(double x, double y) const;  // about [0, 1), centred on 0.5

private:
    std::vector<Noise> octaves_;
    std::vector<double> weights_;
};

// Cellular noise repeating every unit: n x n cells, one jittered point each.
struct CellHit {
    double f1 = 0, f2 = 0;  // distances to the nearest and second nearest point
    double cx = 0, cy = 0;  // the nearest point (may lie outside the unit square)
    std::uint32_t id = 0;   // hash of the nearest cell, stable across the wrap
};
CellHit Cells(double x, double y, int n, std::uint32_t seed);

// Round caps packed on a jittered grid of n x n cells, repeating every unit:
// crowns of a wood seen from above, clumps of leaves. The highest cap over a
// point wins; between caps the height is below 0.
struct Cap {
    double height = -1;     // in cells
    double nx = 0, ny = 0;  // where on the cap the point lies, -1..1 each way
    std::uint32_t id = 0;
};
Cap Caps(double x, double y, int n, double radius, int perCell, std::uint32_t seed);
// Light on a cap from the upper left of the picture and above: 0..1.
double CapLight(const Cap& c);

// A small signed hash per texel that breaks up 5-bit steps.
double Dither(int x, int y, std::uint32_t seed);

// The texel painter: f(u, v, x, y, out colour) returns false for a transparent
// texel. u and v are texel centres in [0, 1), v = 0 at the top row.
template <class F>
void Paint(Image& img, F f, std::uint32_t ditherSeed = 1, double dither = 2.0) {
    const int w = img.Width(), h = img.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c;
            if (!f((x + 0.5) / w, (y + 0.5) / h, x, y, c)) {
                img.SetKey(x, y);
                continue;
            }
            const double d = Dither(x, y, ditherSeed) * dither;
            img.Set(x, y, {static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, c.r + d)))),
                           static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, c.g + d)))),
                           static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, c.b + d))))});
        }
}

// Area the shapes of terrain cells leave open on each side: side k is 0 north
// (v = 1, the pattern's first row), 1 east, 2 south, 3 west, in the picture's
// own orientation. A side that faces other ground is cut back by a bay that
// reaches the edge only where the neighbouring side is open, so two cells of
// the same ground always meet along a whole edge.
struct Sides {
    bool cut[4] = {false, false, false, false};
};
Sides AreaSides(int shape);
// Signed distance inside the area (positive inside, in cell units), with the
// bay edges moved by `wobble` (faded out where a bay meets the cell's edge).
double AreaInside(const Sides& s, double px, double py, double depth, double wobble);

}  // namespace picgen::field
