#include "fortifications.h"

#include <algorithm>
#include <cmath>

#include "catalogue.h"
#include "field.h"

namespace picgen {

namespace {

using namespace field;

// Keyed pictures have no partial transparency: a shape either covers a texel
// or the texel is clear.
struct Shape {
    bool on = false;
    Colour c;
};

// Strokes of one digit 1..5 in a unit box (x right, y down), as segments.
struct Stroke {
    double ax, ay, bx, by;
};

const std::vector<Stroke>& DigitStrokes(int digit) {
    static const std::vector<Stroke> kDigits[5] = {
        {{0.50, 0.05, 0.50, 0.95}, {0.50, 0.05, 0.30, 0.25}, {0.30, 0.95, 0.70, 0.95}},
        {{0.25, 0.22, 0.40, 0.07}, {0.40, 0.07, 0.62, 0.07}, {0.62, 0.07, 0.75, 0.22},
         {0.75, 0.22, 0.75, 0.38}, {0.75, 0.38, 0.25, 0.95}, {0.25, 0.95, 0.78, 0.95}},
        {{0.25, 0.07, 0.75, 0.07}, {0.75, 0.07, 0.48, 0.42}, {0.48, 0.42, 0.70, 0.50},
         {0.70, 0.50, 0.76, 0.70}, {0.76, 0.70, 0.62, 0.92}, {0.62, 0.92, 0.40, 0.95},
         {0.40, 0.95, 0.24, 0.85}},
        {{0.62, 0.95, 0.62, 0.05}, {0.62, 0.05, 0.22, 0.68}, {0.22, 0.68, 0.80, 0.68}},
        {{0.74, 0.07, 0.30, 0.07}, {0.30, 0.07, 0.27, 0.45}, {0.27, 0.45, 0.52, 0.40},
         {0.52, 0.40, 0.72, 0.52}, {0.72, 0.52, 0.75, 0.75}, {0.75, 0.75, 0.60, 0.93},
         {0.60, 0.93, 0.38, 0.95}, {0.38, 0.95, 0.24, 0.85}},
    };
    return kDigits[std::clamp(digit, 1, 5) - 1];
}

double DigitDistance(int digit, double x, double y) {
    double best = 1e9;
    for (const Stroke& s : DigitStrokes(digit))
        best = std::min(best, SegmentDistance(x, y, s.ax, s.ay, s.bx, s.by));
    return best;
}

// Weathered wood of a post or a board; grain runs along v when vertical.
Colour Wood(double u, double v, bool vertical, const Fractal& grain) {
    const double along = vertical ? v : u, across = vertical ? u : v;
    const double g = grain.At(across * 6.0, along * 0.8);
    return Lerp(Colour{86, 66, 44}, Colour{132, 104, 70}, g) * (0.9 + 0.1 * std::sin(across * 90.0));
}

// The post a sign stands on, from the board down to the foot of the picture.
bool Post(double u, double v, double top, const Fractal& grain, Colour& c) {
    if (v < top || std::fabs(u - 0.5) > 0.045) return false;
    c = Wood(u, v, true, grain) * (u < 0.5 ? 1.05 : 0.8);
    return true;
}

// Barbed wire between two pickets, repeating along u; v = 0 at the top of
// the fence. Strands run level and crosswise, with barbs every few texels.
bool Wire(std::uint32_t seed, Image& img) {
    Fractal grain(8, 3, 0x7A1u);
    const int w = img.Width();
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        // Pickets at a quarter and three quarters, tapering into the ground.
        for (double px : {0.25, 0.75}) {
            const double half = 0.03 + 0.006 * v;
            if (std::fabs(u - px) < half && v > 0.06) {
                c = Wood(u, v, true, grain) * (u < px ? 1.0 : 0.78);
                return true;
            }
        }
        const double thin = 0.75 / w;  // a strand is about one and a half texels thick
        struct Line {
            double a, b;  // v at u = 0 and at u = 1 of each half picture
        };
        static const Line kStrands[] = {{0.12, 0.12}, {0.36, 0.36}, {0.60, 0.60}, {0.86, 0.86},
                                        {0.12, 0.86}, {0.86, 0.12}};
        const double local = Fract(u * 2.0);  // the fence repeats twice across the picture
        for (const Line& s : kStrands) {
            const double sag = 0.025 * std::sin(local * kPi);
            const double at = s.a + (s.b - s.a) * local + sag;
            const double d = std::fabs(v - at);
            // A barb: a short cross every eighth of a span.
            const double barb = std::fabs(Fract(local * 8.0 + 0.5) - 0.5) / 8.0;
            const bool onBarb = barb < 1.6 / w && d < 3.2 / img.Height();
            if (d < thin || onBarb) {
                const double rust = FractalNoise(u * w, v * img.Height(), 6.0, 2, seed);
                c = Lerp(Colour{70, 70, 72}, Colour{112, 74, 48}, rust) * (d < thin * 0.5 ? 1.15 : 0.9);
                return true;
            }
        }
        return false;
    }, seed, 1.0);
    return true;
}

// A roadblock's barricade seen from the side, repeating along u: felled
// trunks stacked along the ridge from the crest row (v = 0.125) down to an
// earth and rubble footing over the ground row (v = 0.875), with stakes
// driven in to hold them.
bool Barricade(std::uint32_t seed, Image& img) {
    Fractal bark(16, 3, 0x5B2u);
    Fractal earth(8, 4, 0x5B3u);
    const Colour kGap{34, 28, 22};
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        // Stakes: dark, slightly leaning, four to a picture.
        for (int k = 0; k < 4; ++k) {
            const double at = (k + 0.5) / 4.0 + 0.02 * (HashUnit(k, 7, seed) - 0.5) + 0.04 * (v - 0.5);
            const double d = std::fabs(Fract(u - at + 0.5) - 0.5);
            if (d < 0.012 && v > 0.06 && v < 0.8) {
                c = Lerp(Colour{70, 54, 36}, Colour{96, 76, 52}, bark.At(u * 4, v)) * (Fract(u - at) < 0.5 ? 1.0 : 0.8);
                return true;
            }
        }
        // The footing: packed earth with stones.
        if (v > 0.72) {
            const CellHit stone = Cells(u * 2.0, v * 1.0, 12, seed ^ 0x51u);
            const double e = earth.At(u * 2, v * 2);
            c = Lerp(Colour{88, 74, 56}, Colour{118, 102, 80}, e);
            if (stone.f2 - stone.f1 > 0.09 && HashUnit(stone.id, 3, seed) < 0.55)
                c = Lerp(Colour{92, 88, 80}, Colour{128, 122, 110}, HashUnit(stone.id, 4, seed)) * (0.85 + 0.3 * (stone.f2 - stone.f1));
            c = c * (0.75 + 0.25 * (1.0 - (v - 0.72) / 0.28));
            return true;
        }
        // Five rows of trunks, each row's logs ending at staggered joints.
        const double rows = 5.0, band = (0.72 - 0.06) / rows;
        const double r = (v - 0.06) / band;
        const int row = static_cast<int>(std::floor(std::max(r, 0.0)));
        const double across = std::max(r, 0.0) - row;  // 0 top of the trunk, 1 bottom
        if (v < 0.06 || across < 0.06 || across > 0.94) {
            c = kGap;
            return true;
        }
        const double logs = 2.0 + row % 2;
        const double along = Fract(u * logs + HashUnit(row, 11, seed));
        if (along < 0.015 || along > 0.985) {
            c = kGap;
            return true;
        }
        // A cut end shows pale where a trunk stops.
        const double round = std::sin(across * kPi);
        if (along > 0.955) {
            c = Lerp(Colour{150, 120, 84}, Colour{186, 156, 112}, round);
            return true;
        }
        const double b = bark.At(u * 3.0, v * 6.0 + row);
        c = Lerp(Colour{62, 48, 34}, Colour{112, 88, 60}, b) * (0.55 + 0.55 * round);
        if (Fract(u * 23.0 + b * 2.0) < 0.08) c = c * 0.8;  // furrows in the bark
        return true;
    }, seed, 1.0);
    return true;
}

// A mine warning sign: a board on a post, facing the viewer. Anti-personnel
// fields show a white triangle with a skull; anti-tank fields a red square
// on its point with a black mine.
bool MineSign(bool antiTank, std::uint32_t seed, Image& img) {
    Fractal grain(8, 3, 0x3E5u);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        const double x = u - 0.5;
        if (!antiTank) {
            // Triangle pointing down, 0.04 .. 0.58 high.
            const double top = 0.04, bottom = 0.58, half = 0.46;
            const double width = half * (bottom - v) / (bottom - top);
            if (v >= top && v <= bottom && std::fabs(x) <= width) {
                const double edge = std::min(v - top, (width - std::fabs(x)) * 0.9);
                c = edge < 0.07 ? Colour{178, 28, 24} : Colour{232, 228, 214};
                // Skull and crossbones in the middle of the board.
                const double sx = x, sy = v - 0.22;
                const bool head = std::hypot(sx, sy / 1.1) < 0.085 || (std::fabs(sx) < 0.05 && sy > 0 && sy < 0.11);
                const bool eye = std::hypot(std::fabs(sx) - 0.035, sy + 0.005) < 0.022;
                const bool bones = (SegmentDistance(sx, sy, -0.13, 0.06, 0.13, 0.20) < 0.02 ||
                                    SegmentDistance(sx, sy, 0.13, 0.06, -0.13, 0.20) < 0.02) && !head;
                if ((head && !eye) || bones) c = Colour{26, 24, 22};
                c = c * (0.94 + 0.1 * grain.At(u * 3, v * 3));
                return true;
            }
            return Post(u, v, bottom - 0.02, grain, c);
        }
        // Diamond, centre 0.3 down.
        const double cy = 0.3, r = 0.3;
        const double dist = std::fabs(x) + std::fabs(v - cy);
        if (dist <= r) {
            c = dist > r - 0.045 ? Colour{236, 226, 198} : Colour{180, 32, 26};
            // The mine: a flat disc with its pressure cap, seen from the side.
            const double mx = x, my = v - cy;
            const bool body = std::fabs(mx) < 0.14 && my > -0.01 && my < 0.06;
            const bool cap = std::fabs(mx) < 0.05 && my > -0.05 && my <= -0.01;
            if (body || cap) c = Colour{22, 22, 20} * (my < 0.02 ? 1.2 : 1.0);
            c = c * (0.94 + 0.1 * grain.At(u * 3, v * 3));
            return true;
        }
        return Post(u, v, cy + r - 0.03, grain, c);
    }, seed, 1.0);
    return true;
}

// The artillery reference point as laid on the ground: a white survey ring
// with a cross, its quarters alternately painted, seen from above.
bool ReferenceMarker(std::uint32_t seed, Image& img) {
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        const double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy);
        if (r > 0.47) return false;
        const bool ring = r > 0.38;
        const bool cross = (std::fabs(dx) < 0.03 || std::fabs(dy) < 0.03) && r < 0.47;
        if (ring || cross) {
            c = Colour{236, 234, 222};
            return true;
        }
        if (r < 0.06) {
            c = Colour{196, 40, 30};
            return true;
        }
        // Two opposite quarters painted orange, the others left open.
        if ((dx > 0) == (dy > 0) && r < 0.3) {
            c = Colour{222, 110, 30} * (0.95 + 0.1 * HashUnit(static_cast<std::uint32_t>(u * 64),
                                                              static_cast<std::uint32_t>(v * 64), seed));
            return true;
        }
        return false;
    }, seed, 1.0);
    return true;
}

// The ambush zone as the player sees it on the ground: a broken red ring
// with four arrowheads pointing in.
bool AmbushMarker(std::uint32_t seed, Image& img) {
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        const double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy);
        const double a = std::atan2(dy, dx);
        const double dash = Fract(a / (2 * kPi) * 16.0);
        if (r > 0.37 && r < 0.45 && dash < 0.62) {
            c = Colour{204, 36, 30};
            return true;
        }
        // Arrowheads at the four quarters, tips toward the middle.
        for (int k = 0; k < 4; ++k) {
            const double ang = k * kPi / 2;
            const double ax = std::cos(ang), ay = std::sin(ang);
            const double along = -(dx * ax + dy * ay);  // distance inward from the rim
            const double across = std::fabs(dx * ay - dy * ax);
            const double t = -along;                    // 0.14 (tip) .. 0.32 (back)
            if (t > 0.14 && t < 0.32 && across < (t - 0.14) * 0.75) {
                c = Colour{226, 60, 40};
                return true;
            }
        }
        if (r < 0.05) {
            c = Colour{204, 36, 30};
            return true;
        }
        return false;
    }, seed, 1.0);
    return true;
}

// A reinforcement group's sign: a green board with a white rim and the
// group's number, on a short post.
bool ReinforcementSign(int number, std::uint32_t seed, Image& img) {
    Fractal grain(8, 3, 0x4B1u);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        const double left = 0.16, right = 0.84, top = 0.04, bottom = 0.62;
        if (u >= left && u <= right && v >= top && v <= bottom) {
            const double edge = std::min(std::min(u - left, right - u), std::min(v - top, bottom - v));
            if (edge < 0.05) {
                c = Colour{236, 232, 214};
            } else {
                c = Lerp(Colour{44, 78, 46}, Colour{58, 96, 58}, grain.At(u * 2, v * 2));
                // The digit fills the board's middle.
                const double gx = (u - 0.28) / 0.44, gy = (v - 0.12) / 0.42;
                if (DigitDistance(number, gx, gy) < 0.1) c = Colour{244, 240, 226};
            }
            return true;
        }
        return Post(u, v, bottom - 0.02, grain, c);
    }, seed, 1.0);
    return true;
}

}  // namespace

bool DrawFortificationPicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img,
                              std::string& error) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    const std::string& what = arg(0);
    int n = 0;
    if (what == "wire") return Wire(seed, img);
    if (what == "roadblock") return Barricade(seed, img);
    if (what == "apmines") return MineSign(false, seed, img);
    if (what == "atmines") return MineSign(true, seed, img);
    if (what == "reference") return ReferenceMarker(seed, img);
    if (what == "ambush") return AmbushMarker(seed, img);
    if (what == "reinforcement" && ParseInt(arg(1), n) && n >= 1 && n <= 5) return ReinforcementSign(n, seed, img);
    error = "unknown fortification picture '" + what + "'";
    return false;
}

}  // namespace picgen
