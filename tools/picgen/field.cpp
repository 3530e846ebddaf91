/*
 * Computes the numbers behind the painted pictures: clamps and ramps, distances, repeating noise,
 * and how deep a point lies inside a terrain cell's area. Noise hashes its lattice once when built
 * and Fractal adds several of them with falling weights, while Cells and Caps hash as they go.
 * Each wraps its cell index, which lets the left edge of a picture meet its right edge. AreaSides
 * says which sides of a cell are cut, and AreaInside turns that into a distance.
 */
#include "field.h"

#include <algorithm>

namespace picgen::field {

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

double SmoothStep(double edge0, double edge1, double x) {
    double t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

double Fract(double v) { return v - std::floor(v); }

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by, double* along) {
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero, so it counts as the point a, with along = 0.
    double t = len2 > 0 ? Clamp01(((px - ax) * dx + (py - ay) * dy) / len2) : 0;
    if (along) *along = t;
    double qx = ax + dx * t - px, qy = ay + dy * t - py;
    return std::sqrt(qx * qx + qy * qy);
}

// At least one cell, so the modulo in At never divides by zero; n_ is declared ahead of lattice_
// and so is ready to size it.
Noise::Noise(int cells, std::uint32_t seed) : n_(std::max(1, cells)), lattice_(static_cast<std::size_t>(n_) * n_) {
    for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i)
            lattice_[static_cast<std::size_t>(j) * n_ + i] = static_cast<float>(HashUnit(i, j, seed));
}

double Noise::At(double x, double y) const {
    double fx = x * n_, fy = y * n_;
    double ix = std::floor(fx), iy = std::floor(fy);
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The remainder of a negative number is negative in C++, hence the correction below: with 4
    // cells, x = -0.1 gives ix = -1 and i0 = 3.
    int i0 = static_cast<int>(static_cast<long long>(ix) % n_), j0 = static_cast<int>(static_cast<long long>(iy) % n_);
    if (i0 < 0) i0 += n_;
    if (j0 < 0) j0 += n_;
    int i1 = i0 + 1 == n_ ? 0 : i0 + 1, j1 = j0 + 1 == n_ ? 0 : j0 + 1;
    auto at = [&](int i, int j) { return static_cast<double>(lattice_[static_cast<std::size_t>(j) * n_ + i]); };
    double a = at(i0, j0) + (at(i1, j0) - at(i0, j0)) * tx;
    double b = at(i0, j1) + (at(i1, j1) - at(i0, j1)) * tx;
    return a + (b - a) * ty;
}

Fractal::Fractal(int cells, int octaves, std::uint32_t seed, double gain) {
    double w = 1;
    for (int i = 0; i < octaves; ++i) {
        octaves_.emplace_back(cells << i, seed + 977u * static_cast<std::uint32_t>(i));
        weights_.push_back(w);
        w *= gain;
    }
}

double Fractal::At(double x, double y) const {
    double sum = 0, total = 0;
    for (std::size_t i = 0; i < octaves_.size(); ++i) {
        sum += octaves_[i].At(x, y) * weights_[i];
        total += weights_[i];
    }
    return total > 0 ? sum / total : 0.5;
}

CellHit Cells(double x, double y, int n, std::uint32_t seed) {
    CellHit hit;
    hit.f1 = hit.f2 = 1e9;
    double fx = x * n, fy = y * n;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
            int ci = ix + di, cj = iy + dj;
            auto wi = static_cast<std::uint32_t>(((ci % n) + n) % n), wj = static_cast<std::uint32_t>(((cj % n) + n) % n);
            // Hashing the wrapped index but placing the point at the unwrapped one makes cell -1 a
            // shifted copy of cell n - 1.
            double px = ci + 0.15 + 0.7 * HashUnit(wi, wj, seed), py = cj + 0.15 + 0.7 * HashUnit(wi, wj, seed + 1);
            double d = std::hypot(px - fx, py - fy);
            if (d < hit.f1) {
                hit.f2 = hit.f1;
                hit.f1 = d;
                hit.cx = px / n;
                hit.cy = py / n;
                hit.id = Hash(wi, wj, seed + 2);
            } else if (d < hit.f2) {
                hit.f2 = d;
            }
        }
    return hit;
}

Cap Caps(double x, double y, int n, double radius, int perCell, std::uint32_t seed) {
    Cap best;
    double fx = x * n, fy = y * n;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    // Two cells each way are enough while 1.3 * radius, the largest cap, stays within 2 cells.
    for (int dj = -2; dj <= 2; ++dj)
        for (int di = -2; di <= 2; ++di) {
            int ci = ix + di, cj = iy + dj;
            auto wi = static_cast<std::uint32_t>(((ci % n) + n) % n), wj = static_cast<std::uint32_t>(((cj % n) + n) % n);
            for (int k = 0; k < perCell; ++k) {
                std::uint32_t h = Hash(wi * 7u + static_cast<std::uint32_t>(k), wj, seed);
                double px = ci + (h & 0xFFFF) / 65536.0, py = cj + (h >> 16) / 65536.0;
                double r = radius * (0.7 + 0.6 * HashUnit(wi, wj * 13u + static_cast<std::uint32_t>(k), seed + 1));
                double dx = fx - px, dy = fy - py, d2 = dx * dx + dy * dy;
                if (d2 >= r * r) continue;
                double lift = r * 0.5 * HashUnit(wi + 101u * static_cast<std::uint32_t>(k), wj, seed + 2);
                double height = std::sqrt(r * r - d2) + lift;
                if (height > best.height) {
                    best.height = height;
                    best.nx = dx / r;
                    best.ny = dy / r;
                    best.id = h;
                }
            }
        }
    return best;
}

// The Cap of a bare point has nx = ny = 0 and gets 0.684 like the top of a crown, so test height
// first.
double CapLight(const Cap& c) {
    double nz = std::sqrt(std::max(0.0, 1 - c.nx * c.nx - c.ny * c.ny));
    // Light from up and to the left of the picture, well above.
    return Clamp01((-c.nx * 0.5 - c.ny * 0.5 + nz * 0.72) * 0.95);
}

double Dither(int x, int y, std::uint32_t seed) {
    return HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) * 2 - 1;
}

Sides AreaSides(int shape) {
    Sides s;
    switch (shape) {
        case 1: s.cut[0] = true; break;
        case 2: s.cut[0] = s.cut[1] = true; break;
        case 3: s.cut[0] = s.cut[2] = true; break;
        case 4: s.cut[0] = s.cut[1] = s.cut[3] = true; break;
        case 5: s.cut[0] = s.cut[1] = s.cut[2] = s.cut[3] = true; break;
        default: break;
    }
    return s;
}

namespace {

// Equal inputs come out k / 4 lower, 0.07 for k = 0.28, which rounds the corner where two bays
// meet; from a gap of k on it is the plain minimum.
double SmoothMin(double a, double b, double k) {
    double h = Clamp01(0.5 + 0.5 * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

}  // namespace

double AreaInside(const Sides& s, double px, double py, double depth, double wobble) {
    // Side k: distance from its edge, and the position along it from the end
    // that touches side k - 1 (going round N, E, S, W).
    const double dist[4] = {py, 1 - px, 1 - py, px};
    const double along[4] = {px, py, 1 - px, 1 - py};
    double inside = 1e9;
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        if (!s.cut[k]) continue;
        double t = along[k];
        // The bay runs out towards an open neighbour. With only north cut, px = 0.25 and depth =
        // 0.2 the ramp is 0.5, so the bay is 0.1 deep there.
        double ramp = (s.cut[(k + 3) % 4] ? 1.0 : SmoothStep(0.0, 0.5, t)) * (s.cut[(k + 1) % 4] ? 1.0 : SmoothStep(0.0, 0.5, 1 - t));
        double d = dist[k] - depth * ramp;
        inside = any ? SmoothMin(inside, d, 0.28) : d;
        any = true;
    }
    if (!any) return 1.0;
    double edge = std::min(std::min(px, 1 - px), std::min(py, 1 - py));
    return inside + wobble * SmoothStep(0.0, 0.12, edge);
}

}  // namespace picgen::field
