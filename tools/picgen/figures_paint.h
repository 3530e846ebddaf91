// Painting helpers shared by the figure pictures and the crew-weapon steel:
// noise that repeats across a picture's edges, cloth, straps, seams, rivets.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace picgen::paint {

constexpr double kPi = 3.14159265358979323846;

// Value noise repeating every w by h pixels; cells across and down.
double TileNoise(double x, double y, int cellsX, int cellsY, int w, int h, std::uint32_t seed);
// Octaves of TileNoise, in [0, 1).
double TileFractal(double x, double y, int cellsX, int cellsY, int w, int h, int octaves, std::uint32_t seed);

// Adds delta (-1..1 times amount) to every channel of a pixel that is not a key.
void Nudge(Image& img, int x, int y, double amount);
// A colour scaled so that its shade changes without losing its hue.
Rgb Tone(Rgb c, double factor);

// Woven cloth over the rectangle: base colour, soft blotches, a twill grain
// and folds. foldAcross: folds run across (sleeves, trouser legs bunch up)
// rather than down. Wraps across the picture's width.
struct ClothSpec {
    Rgb base;
    int mottle = 10;       // strength of the soft blotches
    int grain = 5;         // per-pixel weave noise; also dithers away banding in 15 bits
    double folds = 0.12;   // depth of the fold shading, as a share of the colour
    double foldSize = 9.0; // spacing of the folds in pixels
    bool foldAcross = false;
};
void Cloth(Image& img, int x, int y, int w, int h, const ClothSpec& spec, std::uint32_t seed);
// The same weave, folds and blotches over what is already painted (a camouflage print).
void Weave(Image& img, int x, int y, int w, int h, const ClothSpec& spec, std::uint32_t seed);

// Deepens the folds in a band (gathered cloth above a belt, the elbow's creases).
void Creases(Image& img, int x, int y, int w, int h, double depth, double spacing, bool across, std::uint32_t seed);

// A seam: a darker line with a lighter lip beside it and stitch dots.
void Seam(Image& img, double x0, double y0, double x1, double y1, Rgb cloth);
// A strap or belt from a to b, width in pixels, with shaded edges and stitching.
void Strap(Image& img, Point a, Point b, double width, Rgb colour, std::uint32_t seed);
// A pocket patch with its flap and button; raised a little from the cloth.
void Pocket(Image& img, double x, double y, double w, double h, Rgb cloth, bool button = true);
void Button(Image& img, double cx, double cy, double r, Rgb colour);
// A box-shaped pouch or bag (leather or canvas) with a flap.
void Pouch(Image& img, double x, double y, double w, double h, Rgb colour, std::uint32_t seed);
// A buckle: a metal frame.
void Buckle(Image& img, double cx, double cy, double w, double h, Rgb metal);

// Dirt and wear toward the bottom of a rectangle (mud on boots and hems).
void Grime(Image& img, int x, int y, int w, int h, Rgb dirt, double strength, std::uint32_t seed);

// Polygon shorthand for shapes given in a frame: every point mapped by f.
template <typename F>
std::vector<Point> Mapped(const std::vector<Point>& pts, F f) {
    std::vector<Point> out;
    out.reserve(pts.size());
    for (const Point& p : pts) out.push_back(f(p));
    return out;
}

}  // namespace picgen::paint
