/*
 * Paints cloth, creases, straps, pockets and dirt straight into the caller's Image, one layer over
 * another. TileNoise gives smooth noise that repeats at the picture's size, TileFractal sums it in
 * octaves, and Weave and Grime turn the result into shading per pixel. Tone scales a colour and
 * Lift shifts it, so one base colour yields the shadows and highlights of a detail. Nothing is
 * kept between calls: random choices come from hashing coordinates or an index with the seed.
 * Later calls cover or tint earlier ones, so Cloth goes first and fittings after it.
 */
#include "figures_paint.h"

#include <algorithm>
#include <cmath>

namespace picgen::paint {

namespace {

// The % operator keeps the dividend's sign, so the second step brings negatives into 0 to n - 1:
// for n = 8, -1 stays -1 and then becomes 7. n must be positive.
int Wrap(int v, int n) { return ((v % n) + n) % n; }

// Adding 0.5 before the truncating cast rounds to nearest; the clamp holds bright tones at 255, so
// 200 * 1.4 = 280 does not wrap round to a dark value.
std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

// Blends hashed values from the four corners of the lattice cell around the point. Corner indices
// wrap, so with w = 64 and cellsX = 4, x = 64 lands on lattice column 4, which is column 0 again.
// Both cell counts must be at least 1.
double TileNoise(double x, double y, int cellsX, int cellsY, int w, int h, std::uint32_t seed) {
    double fx = x * cellsX / w, fy = y * cellsY / h;
    // floor rather than a cast, so that x = -1 falls in cell -1 with a positive fraction; Weave
    // samples one pixel beyond the picture's edge.
    double ix = std::floor(fx), iy = std::floor(fy);
    double tx = fx - ix, ty = fy - iy;
    // This curve is flat at 0 and 1, so the slope does not jump from cell to cell and the lattice
    // does not show as lines.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto corner = [&](double cx, double cy) {
        return HashUnit(static_cast<std::uint32_t>(Wrap(static_cast<int>(cx), cellsX)),
                        static_cast<std::uint32_t>(Wrap(static_cast<int>(cy), cellsY)), seed);
    };
    double a = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
    double b = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

double TileFractal(double x, double y, int cellsX, int cellsY, int w, int h, int octaves, std::uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Doubled cell counts stay whole, so every octave still repeats at w by h. The shifted
        // seed gives each octave its own pattern.
        sum += TileNoise(x, y, cellsX << i, cellsY << i, w, h, seed + 31u * i) * weight;
        total += weight;
        weight *= 0.5;
    }
    // Dividing by the summed weights (1.75 for three octaves) restores the range of a single
    // octave. octaves must be at least 1, or this is 0 / 0.
    return sum / total;
}

void Nudge(Image& img, int x, int y, double amount) {
    // Key pixels mark the cut-out, so shading has to leave them exactly as they are.
    if (!img.Inside(x, y) || img.IsKey(x, y)) return;
    img.Set(x, y, Lift(img.Get(x, y), static_cast<int>(std::lround(amount))));
}

Rgb Tone(Rgb c, double factor) {
    return {Channel(c.r * factor), Channel(c.g * factor), Channel(c.b * factor)};
}

void Cloth(Image& img, int x, int y, int w, int h, const ClothSpec& spec, std::uint32_t seed) {
    img.FillRect(x, y, w, h, spec.base);
    Weave(img, x, y, w, h, spec, seed);
}

void Weave(Image& img, int x, int y, int w, int h, const ClothSpec& spec, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    int cells = std::max(2, W / 16);
    // Keeps the blotches about as tall as wide: a 128 by 256 picture gets 8 by 16 cells.
    int cellsY = std::max(2, cells * H / std::max(1, W));
    // Folds are a height field drawn long along the fold and narrow across
    // it, lit from the upper left: soft ridges and hollows, never rings.
    int across = std::max(2, static_cast<int>(std::lround(W / spec.foldSize)));
    // Two cells along the fold and many across it make the long ridges. At W = 128 and foldSize 9,
    // across is 14, so a cell is about 9 pixels wide and half the picture high.
    int fx = spec.foldAcross ? 2 : across, fy = spec.foldAcross ? std::max(2, static_cast<int>(std::lround(H / spec.foldSize))) : 2;
    auto height = [&](int i, int j) { return TileFractal(i, j, fx, fy, W, H, 3, seed + 7); };
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (!img.Inside(i, j) || img.IsKey(i, j)) continue;
            double blotch = TileFractal(i, j, cells, cellsY, W, H, 3, seed) * 2 - 1;
            // The neighbours may lie outside the picture; the noise wraps there, so the fold
            // shading meets itself at the edges.
            double slope = height(i - 1, j - 1) - height(i + 1, j + 1);
            // With folds at 0.12, a height difference of 0.1 changes the brightness by 0.06, and
            // the height itself adds at most 0.054 either way.
            double f = 1.0 + slope * spec.folds * 5.0 + (height(i, j) - 0.5) * spec.folds * 0.9;
            // Twill: a faint diagonal rib.
            double twill = ((i + j) % 3 == 0) ? -1.5 : 0.5;
            double grain = (HashUnit(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed + 3) * 2 - 1) *
                           spec.grain;
            // Starts from the pixel already there, which lets a print show through; a second pass
            // over the same area would add its shading to the first.
            Rgb c = Tone(img.Get(i, j), f);
            img.Set(i, j, Lift(c, static_cast<int>(std::lround(blotch * spec.mottle + twill + grain))));
        }
}

void Creases(Image& img, int x, int y, int w, int h, double depth, double spacing, bool across, std::uint32_t seed) {
    // Short curved creases, each a dark fold line with a lit lip beside it,
    // scattered over the band: how cloth bunches at a joint or over a belt.
    int count = static_cast<int>(std::max(2.0, (across ? w : h) * (across ? h : w) / (spacing * 30.0)));
    // The number of creases follows the band's area, with at least two: 64 by 20 pixels at spacing
    // 5 gives 1280 / 150, so 8. Centres lie inside the band, but the ends may run past it.
    for (int k = 0; k < count; ++k) {
        double cx = x + HashUnit(k, 1, seed) * w, cy = y + HashUnit(k, 2, seed) * h;
        double len = (0.5 + 0.5 * HashUnit(k, 3, seed)) * (across ? w : h) * (across ? 0.4 : 0.9);
        double bend = (HashUnit(k, 4, seed) - 0.5) * spacing * 0.8, tilt = (HashUnit(k, 5, seed) - 0.5) * 0.5;
        Point prev{};
        const int steps = 10;
        for (int i = 0; i <= steps; ++i) {
            double t = static_cast<double>(i) / steps - 0.5;
            // The parabola is 0 at both ends (t = -0.5 and 0.5) and 1 in the middle, so the crease
            // bows by bend while tilt slants it.
            double a = t * len, b = bend * (1 - 4 * t * t) + tilt * a;
            Point p = across ? Point{cx + a, cy + b} : Point{cx + b, cy + a};
            if (i > 0) {
                // Full strength in the middle, down to 0.2 at the ends, so creases die away
                // softly.
                double fade = 1 - std::abs(t) * 1.6;
                Point q = across ? Point{0, -1} : Point{-1, 0};
                img.Line(prev.x, prev.y, p.x, p.y, {0, 0, 0}, depth * 0.9 * fade);
                img.Line(prev.x + q.x, prev.y + q.y, p.x + q.x, p.y + q.y, {255, 255, 255}, depth * 0.3 * fade);
            }
            prev = p;
        }
    }
}

void Seam(Image& img, double x0, double y0, double x1, double y1, Rgb cloth) {
    img.Line(x0, y0, x1, y1, Tone(cloth, 0.62), 0.85);
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (len < 1e-6) return;
    // The normal depends on the drawing direction: a seam drawn downward has its light lip on the
    // left and its stitches on the right, and swapping the end points swaps them.
    double nx = -dy / len, ny = dx / len;
    img.Line(x0 + nx, y0 + ny, x1 + nx, y1 + ny, Tone(cloth, 1.14), 0.45);
    for (double t = 1.0; t < len; t += 2.0) {
        double px = x0 + dx * t / len - nx, py = y0 + dy * t / len - ny;
        img.Blend(static_cast<int>(px), static_cast<int>(py), Tone(cloth, 0.8), 0.35);
    }
}

void Strap(Image& img, Point a, Point b, double width, Rgb colour, std::uint32_t seed) {
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len < 1e-6) return;
    // Half the width along the normal, so the corners lie on both sides of the line from a to b.
    double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    // Shadow on the cloth, then the strap.
    img.FillPolygon({{a.x + nx + 0.8, a.y + ny + 0.8}, {b.x + nx + 0.8, b.y + ny + 0.8}, {b.x - nx + 0.8, b.y - ny + 0.8},
                     {a.x - nx + 0.8, a.y - ny + 0.8}},
                    {0, 0, 0}, 0.28);
    img.FillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, colour);
    double ex = nx * 0.7, ey = ny * 0.7;
    img.Line(a.x + ex, a.y + ey, b.x + ex, b.y + ey, Tone(colour, 1.25), 0.45);
    img.Line(a.x - ex, a.y - ey, b.x - ex, b.y - ey, Tone(colour, 0.7), 0.45);
    for (double t = 0; t < len; t += 1.0) {
        int px = static_cast<int>(a.x + dx * t / len), py = static_cast<int>(a.y + dy * t / len);
        Nudge(img, px, py, (HashUnit(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py), seed) - 0.5) * 10);
    }
}

void Pocket(Image& img, double x, double y, double w, double h, Rgb cloth, bool button) {
    Rgb patch = Tone(cloth, 1.05);
    img.FillRect(static_cast<int>(x) + 1, static_cast<int>(y) + 1, static_cast<int>(w), static_cast<int>(h), Tone(cloth, 0.72));
    // Blended over the dark fill, the patch comes to about 0.90 of the cloth (0.45 * 0.72 + 0.55 *
    // 1.05); the row below and the column to the right keep the dark tone as a shadow.
    img.BlendRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), patch, 0.55);
    img.FrameRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), Tone(cloth, 0.72));
    // Flap over the top third, its edge shadowed.
    double fh = std::max(2.0, h * 0.32);
    img.FillPolygon({{x, y}, {x + w, y}, {x + w, y + fh}, {x + w / 2, y + fh + 1.2}, {x, y + fh}}, Tone(cloth, 1.08));
    img.Line(x, y + fh + 0.5, x + w / 2, y + fh + 1.5, Tone(cloth, 0.6), 0.8);
    img.Line(x + w / 2, y + fh + 1.5, x + w, y + fh + 0.5, Tone(cloth, 0.6), 0.8);
    if (button) Button(img, x + w / 2, y + fh - 0.3, std::max(0.8, w * 0.09), Tone(cloth, 0.85));
}

void Button(Image& img, double cx, double cy, double r, Rgb colour) {
    img.FillCircle(cx + 0.4, cy + 0.4, r, {0, 0, 0}, 0.35);
    img.FillCircle(cx, cy, r, colour);
    img.FillCircle(cx - r * 0.3, cy - r * 0.3, r * 0.45, Lift(colour, 45), 0.7);
}

void Pouch(Image& img, double x, double y, double w, double h, Rgb colour, std::uint32_t seed) {
    img.BlendRect(static_cast<int>(x) + 1, static_cast<int>(y) + 1, static_cast<int>(w), static_cast<int>(h), {0, 0, 0}, 0.4);
    for (int j = 0; j < static_cast<int>(h); ++j)
        for (int i = 0; i < static_cast<int>(w); ++i) {
            // Runs from about 1.09 at the top left to 0.79 at the bottom right, which rounds the
            // box.
            double shade = 1.0 + 0.18 * (0.5 - static_cast<double>(i) / w) - 0.12 * j / h;
            double n = (HashUnit(static_cast<std::uint32_t>(i + x), static_cast<std::uint32_t>(j + y), seed) - 0.5) * 8;
            img.Set(static_cast<int>(x) + i, static_cast<int>(y) + j, Lift(Tone(colour, shade), static_cast<int>(n)));
        }
    double fh = std::max(2.0, h * 0.38);
    img.BlendRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(fh), Tone(colour, 1.2), 0.6);
    img.HLine(static_cast<int>(x), static_cast<int>(x + w) - 1, static_cast<int>(y + fh), Tone(colour, 0.55));
    img.FrameRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), Tone(colour, 0.6));
    img.Blend(static_cast<int>(x + w / 2), static_cast<int>(y + fh), {170, 160, 130}, 0.7);
}

void Buckle(Image& img, double cx, double cy, double w, double h, Rgb metal) {
    img.FillRect(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), static_cast<int>(w), static_cast<int>(h), Tone(metal, 0.8));
    img.FrameRect(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), static_cast<int>(w), static_cast<int>(h), Lift(metal, 30));
    img.Blend(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), Lift(metal, 80), 0.8);
}

void Grime(Image& img, int x, int y, int w, int h, Rgb dirt, double strength, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (!img.Inside(i, j) || img.IsKey(i, j)) continue;
            double depth = (j - y + 0.5) / h;
            double n = TileFractal(i, j, 8, 8, W, H, 3, seed);
            // At average noise the dirt starts a sixth of the way down and reaches nearly full
            // strength at the bottom. Noise shifts that by up to 0.45, making the edge ragged, and
            // the cap of 0.85 lets some of the surface show through.
            double a = std::clamp((depth * 1.2 - 0.2 + (n - 0.5) * 0.9) * strength, 0.0, 0.85);
            img.Blend(i, j, dirt, a);
        }
}

}  // namespace picgen::paint
