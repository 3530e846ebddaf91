// The weapons the figures carry: side views cut out by the magenta key, and
// the strips laid along their tops. Shapes are given in the weapon's own
// frame (z along the weapon, the muzzle toward -z; y up) in figure units, and
// mapped onto the picture the way the figure models lay their quads on it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "figures.h"
#include "figures_paint.h"

namespace picgen {

namespace {

using namespace paint;

// How the quad's corners take the picture: u from uTop at z1 to uEnd at z0,
// v from vLow at y0 to vHigh at y1. Shapes may be drawn to a scale that the
// model undoes (sy, sz: the model's scale of y and z).
struct Frame {
    double y0, y1, z0, z1;
    double uTop, uEnd, vLow, vHigh;
    double sy = 1.0, sz = 1.0;
};

constexpr Frame kRifle{-8.2, 6.0, -56.4, 27.9, 0.012, 0.998, 0.012, 0.998};
constexpr Frame kMachinePistol{-15.3, 5.1, -39.3, 18.8, 0.012, 0.998, 0.012, 0.998};
constexpr Frame kGermanLmg{-15.75, 3.0, -35.0, 9.0, 0.012, 0.998, 0.012, 0.998};
constexpr Frame kAlliedLmg{-14.0, 3.0, -28.2, 26.2, 0.012, 0.998, 0.012, 0.998};
constexpr Frame kGermanTripod{-10.5, 9.5, -72.0, 15.0, 0.0, 0.998, 0.0, 1.0};
constexpr Frame kAlliedTripod{-30.0, 8.0, -72.0, 15.0, 0.0, 0.998, 0.0, 1.0};
constexpr Frame kHeavyTripod{-30.0, 8.0, -72.0, 15.0, 0.0, 0.998, 0.0, 1.0, 0.32, 1.4};
constexpr Frame kMediumTripod{-10.5, 8.0, -72.0, 15.0, 0.0, 0.998, 0.0, 1.0};
constexpr Frame kScope{5.006, 8.13, -12.564, 5.139, 0.0, 1.0, 0.0, 1.0};

enum class Stuff { kWood, kDarkWood, kBlued, kParkerized, kBlackSteel, kBakelite, kPaint, kBrass, kCanvas, kLeather, kRubber, kGlass };

Rgb BaseOf(Stuff s) {
    switch (s) {
        case Stuff::kWood: return {138, 88, 50};
        case Stuff::kDarkWood: return {112, 68, 40};
        case Stuff::kBlued: return {50, 52, 58};
        case Stuff::kParkerized: return {68, 70, 64};
        case Stuff::kBlackSteel: return {44, 45, 48};
        case Stuff::kBakelite: return {74, 50, 38};
        case Stuff::kPaint: return {86, 86, 58};
        case Stuff::kBrass: return {176, 140, 70};
        case Stuff::kCanvas: return {150, 136, 96};
        case Stuff::kLeather: return {96, 62, 38};
        case Stuff::kRubber: return {34, 32, 30};
        case Stuff::kGlass: return {70, 90, 96};
    }
    return {};
}

class Canvas {
public:
    Canvas(Image& img, const Frame& f, std::uint32_t seed) : img_(img), f_(f), seed_(seed) {
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x) img.SetKey(x, y);
    }

    // A point of the weapon (z along, y up; in the weapon's true shape) in pixels.
    Point Px(double z, double y) const {
        double zz = z / f_.sz, yy = y / f_.sy;
        double u = f_.uTop + (f_.z1 - zz) / (f_.z1 - f_.z0) * (f_.uEnd - f_.uTop);
        double v = f_.vLow + (yy - f_.y0) / (f_.y1 - f_.y0) * (f_.vHigh - f_.vLow);
        return {u * img_.Width(), v * img_.Height()};
    }

    // A part: a polygon of (z, y) points, shaded as its stuff, lit from +y.
    void Part(const std::vector<Point>& zy, Stuff stuff) {
        std::vector<Point> px;
        for (const Point& p : zy) px.push_back(Px(p.x, p.y));
        Image mask(img_.Width(), img_.Height(), {0, 0, 0});
        mask.FillPolygon(px, {255, 255, 255});
        double lo = 1e9, hi = -1e9;
        for (const Point& p : px) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        Rgb base = BaseOf(stuff);
        ++part_;
        for (int y = 0; y < img_.Height(); ++y)
            for (int x = 0; x < img_.Width(); ++x) {
                int cover = mask.Get(x, y).r;
                if (cover == 0) continue;
                // 0 at the part's lower edge, 1 at its upper (lit) edge.
                double t = hi > lo ? std::clamp((y + 0.5 - lo) / (hi - lo), 0.0, 1.0) : 0.5;
                img_.Blend(x, y, Surface(stuff, base, x, y, t), cover / 255.0);
            }
    }
    void Box(double za, double zb, double ya, double yb, Stuff s) { Part({{za, ya}, {zb, ya}, {zb, yb}, {za, yb}}, s); }
    // A thin bar from a to b (z, y), of the given thickness.
    void Bar(Point a, Point b, double thick, Stuff s) {
        double dz = b.x - a.x, dy = b.y - a.y, len = std::hypot(dz, dy);
        if (len <= 0) return;
        double nz = -dy / len * thick / 2, ny = dz / len * thick / 2;
        Part({{a.x + nz, a.y + ny}, {b.x + nz, b.y + ny}, {b.x - nz, b.y - ny}, {a.x - nz, a.y - ny}}, s);
    }
    void Disc(double z, double y, double r, Stuff s) {
        std::vector<Point> pts;
        for (int i = 0; i < 16; ++i) pts.push_back({z + r * std::cos(i * kPi / 8) * f_.sz, y + r * std::sin(i * kPi / 8) * f_.sy});
        Part(pts, s);
    }
    // A row of small dark holes or slots along z (cooling jackets, perforations).
    void Holes(double za, double zb, double y, double step, double len, double high) {
        for (double z = za; z > zb; z -= step) {
            Point a = Px(z, y - high / 2), b = Px(z - len, y + high / 2);
            for (int py = static_cast<int>(std::min(a.y, b.y)); py <= static_cast<int>(std::max(a.y, b.y)); ++py)
                for (int px = static_cast<int>(std::min(a.x, b.x)); px <= static_cast<int>(std::max(a.x, b.x)); ++px)
                    if (img_.Inside(px, py) && !img_.IsKey(px, py)) img_.Set(px, py, {16, 16, 18});
        }
    }
    // Darkens the outermost pixels of the cut-out so that it reads at any size.
    void Outline() {
        Image copy = img_;
        for (int y = 0; y < img_.Height(); ++y)
            for (int x = 0; x < img_.Width(); ++x) {
                if (copy.IsKey(x, y)) continue;
                bool edge = false;
                for (int k = 0; k < 4; ++k) {
                    int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
                    edge = edge || !copy.Inside(nx, ny) || copy.IsKey(nx, ny);
                }
                if (edge) img_.Set(x, y, Tone(copy.Get(x, y), 0.68));
            }
    }

private:
    Rgb Surface(Stuff stuff, Rgb base, int x, int y, double t) const {
        int W = img_.Width(), H = img_.Height();
        double n = HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed_ + part_) - 0.5;
        switch (stuff) {
            case Stuff::kWood:
            case Stuff::kDarkWood: {
                // Grain runs along the weapon: across the picture's width.
                double warp = TileFractal(x, y, 4, 2, W, H, 2, seed_ + 5) * 5.0;
                double grain = std::sin(y * 1.7 + warp + x * 0.05);
                double f = 0.82 + 0.28 * t + 0.08 * grain;
                return Lift(Tone(base, f), static_cast<int>(n * 8));
            }
            case Stuff::kBrass: {
                double f = 0.75 + 0.5 * t;
                return Lift(Tone(base, f), static_cast<int>(n * 6));
            }
            case Stuff::kCanvas:
            case Stuff::kLeather:
            case Stuff::kPaint:
                return Lift(Tone(base, 0.85 + 0.25 * t), static_cast<int>(n * 10));
            default: {
                // Metal: a bright line where the light catches the upper curve.
                double f = 0.78 + 0.3 * t + 0.35 * std::exp(-std::pow((t - 0.78) / 0.1, 2.0));
                return Lift(Tone(base, f), static_cast<int>(n * 6));
            }
        }
    }

    Image& img_;
    Frame f_;
    std::uint32_t seed_;
    std::uint32_t part_ = 0;
};

// ---- rifles --------------------------------------------------------------

// The stock's upper line, from the comb at the butt to the wrist.
double CombY(double z) { return 3.16 - 7.81 * (z + 1.605) / 28.505; }
// The same line of the light machine guns' butts.
double ButtY(double z) { return 0.45 - 7.65 * (z + 1.0) / 27.2; }

void Sling(Canvas& c, double zFront, double yFront, double zRear, double yRear, double sag) {
    std::vector<Point> pts;
    const int n = 12;
    for (int i = 0; i <= n; ++i) {
        double t = static_cast<double>(i) / n;
        pts.push_back({zFront + (zRear - zFront) * t, yFront + (yRear - yFront) * t - sag * std::sin(t * kPi)});
    }
    for (int i = 0; i < n; ++i) c.Bar(pts[i], pts[i + 1], 0.55, Stuff::kLeather);
}

void Kar98k(Canvas& c) {
    c.Box(-10, -56.4, 1.7, 3.05, Stuff::kBlued);  // barrel
    c.Part({{27.9, -8.2}, {21, -7.5}, {13, -5.6}, {7, -3.0}, {3, -2.3}, {-1, -2.0}, {-11, -1.0}, {-28, 0.0}, {-44, 0.6},
            {-45.3, 1.3}, {-45.3, 2.3}, {-10, 2.5}, {-10, 1.5}, {4, 1.5}, {4, CombY(4)}, {10, CombY(10)}, {20, CombY(20)},
            {26.9, -4.65}, {27.9, -4.65}},
           Stuff::kWood);
    c.Part({{-10, 2.4}, {-38, 2.4}, {-38.5, 3.0}, {-10, 3.16}}, Stuff::kWood);  // upper handguard
    c.Part({{5.2, 1.3}, {-10, 1.3}, {-10, 3.16}, {3.5, 3.16}, {5.2, CombY(5.2) + 0.2}}, Stuff::kBlued);  // receiver
    c.Box(27.9, 27.2, -8.2, -4.65, Stuff::kBlued);  // butt plate
    c.Box(-29.5, -31.0, -0.2, 3.3, Stuff::kBlued);   // barrel band
    c.Box(-43.0, -45.3, 0.5, 3.3, Stuff::kBlued);    // nose cap
    c.Part({{-53.8, 3.0}, {-56.2, 3.0}, {-56.2, 4.4}, {-55.0, 4.7}, {-53.8, 4.4}}, Stuff::kBlued);  // hooded front sight
    c.Part({{-12, 3.0}, {-16.5, 3.0}, {-16.5, 3.6}, {-12, 4.1}}, Stuff::kBlued);                    // rear sight
    c.Part({{-1, -1.8}, {-9, -1.2}, {-9, -2.1}, {-1, -2.6}}, Stuff::kBlued);                         // floorplate
    c.Part({{0.5, -2.0}, {2.8, -3.6}, {-0.5, -4.0}, {-3, -2.3}}, Stuff::kBlued);                     // trigger guard
    c.Bar({1.6, 2.3}, {2.8, 0.6}, 0.5, Stuff::kBlued);                                                // bolt handle
    c.Disc(3.0, 0.3, 0.75, Stuff::kBlued);
    Sling(c, -30.2, -0.2, 22, -7.5, 1.8);
    c.Outline();
}

void Garand(Canvas& c) {
    c.Box(-8, -56.4, 1.8, 3.0, Stuff::kParkerized);  // barrel
    c.Part({{27.9, -8.2}, {21, -7.4}, {12, -5.2}, {6, -2.6}, {0, -2.1}, {-12, -1.2}, {-28, -0.2}, {-40, 0.5}, {-41.5, 1.2},
            {-41.5, 2.2}, {-8, 2.3}, {-8, 1.0}, {8, 1.0}, {8, CombY(8)}, {18, CombY(18)}, {26.9, -4.65}, {27.9, -4.65}},
           Stuff::kWood);
    c.Part({{-9, 2.2}, {-24, 2.2}, {-24, 3.1}, {-9, 3.16}}, Stuff::kWood);  // rear handguard
    c.Part({{-25, 2.2}, {-40, 2.2}, {-40, 3.0}, {-25, 3.1}}, Stuff::kWood);  // front handguard
    c.Part({{8.6, 0.9}, {-9, 0.9}, {-9, 3.16}, {6, 3.16}, {8.6, CombY(8.6) + 0.3}}, Stuff::kParkerized);  // receiver
    c.Part({{4.2, 3.0}, {6.4, 3.0}, {6.2, 4.8}, {4.6, 4.8}}, Stuff::kParkerized);                             // aperture sight
    c.Disc(5.3, 3.6, 0.8, Stuff::kParkerized);
    c.Box(-9, -13, 1.0, 1.8, Stuff::kParkerized);       // operating rod handle
    c.Box(-41.5, -54, 0.6, 3.16, Stuff::kParkerized);   // gas cylinder
    c.Part({{-51.5, 3.0}, {-54, 3.0}, {-53.5, 4.6}, {-52, 4.6}}, Stuff::kParkerized);
    c.Box(27.9, 27.2, -8.2, -4.65, Stuff::kParkerized);
    c.Part({{0.5, -2.1}, {2.4, -3.8}, {-2.4, -4.0}, {-4, -1.7}}, Stuff::kParkerized);  // trigger guard
    Sling(c, -28, -0.3, 20, -7.0, 1.6);
    c.Outline();
}

void LeeEnfield(Canvas& c) {
    c.Box(-8, -56.4, 1.8, 3.0, Stuff::kBlued);
    c.Part({{27.9, -8.2}, {21, -7.4}, {12, -5.3}, {7.5, -3.0}, {6.2, -2.6}, {6.2, 0.2}, {8, CombY(8)}, {18, CombY(18)},
            {26.9, -4.65}, {27.9, -4.65}},
           Stuff::kDarkWood);  // butt
    c.Part({{6.2, -2.4}, {0, -2.0}, {-12, -1.0}, {-30, 0.0}, {-49.5, 0.9}, {-50.5, 1.7}, {-50.5, 2.6}, {-4, 2.6}, {-4, 1.2},
            {6.2, 1.2}},
           Stuff::kDarkWood);  // fore-end
    c.Part({{-4, 2.5}, {-50, 2.6}, {-50, 3.05}, {-4, 3.16}}, Stuff::kDarkWood);  // handguard over the barrel
    c.Box(7.4, 6.0, -2.8, 0.6, Stuff::kBlued);  // butt socket
    c.Part({{6.2, 1.1}, {-4, 1.1}, {-4, 3.16}, {4.5, 3.16}, {6.2, CombY(6.2) + 0.3}}, Stuff::kBlued);  // receiver
    c.Part({{3.8, 3.0}, {5.6, 3.0}, {5.3, 5.0}, {4.2, 5.0}}, Stuff::kBlued);  // rear aperture
    c.Box(-1.5, -7.5, -1.6, -4.2, Stuff::kBlued);  // box magazine
    c.Part({{1.5, -2.2}, {3.6, -3.6}, {0.5, -3.9}, {-1.4, -2.2}}, Stuff::kBlued);
    c.Box(-50.5, -52.2, 0.9, 3.2, Stuff::kBlued);  // nose cap
    c.Part({{-51.0, 3.0}, {-53.4, 3.0}, {-53.2, 4.4}, {-51.2, 4.4}}, Stuff::kBlued);
    c.Box(27.9, 27.2, -8.2, -4.65, Stuff::kBrass);  // brass butt plate
    c.Bar({4.8, 2.0}, {5.4, 0.2}, 0.5, Stuff::kBlued);
    c.Disc(5.5, 0.0, 0.8, Stuff::kBlued);
    Sling(c, -26, -0.1, 21, -7.3, 1.7);
    c.Outline();
}

// ---- machine pistol and light machine guns -------------------------------

void Mp40(Canvas& c) {
    // Folding stock: pad and two struts, open between them.
    c.Box(18.8, 17.4, -6.0, 0.2, Stuff::kBlackSteel);
    c.Bar({7.18, 0.6}, {18.1, -0.2}, 0.9, Stuff::kBlackSteel);
    c.Bar({5.0, -3.6}, {18.1, -5.4}, 0.9, Stuff::kBlackSteel);
    c.Box(7.18, -14, -2.0, 1.02, Stuff::kBlackSteel);  // receiver tube
    c.Part({{6.5, -2.0}, {-6, -2.0}, {-6, -3.6}, {6.5, -3.6}}, Stuff::kBakelite);  // lower frame
    c.Part({{1.5, -3.4}, {5.0, -3.4}, {7.2, -9.8}, {3.4, -9.8}}, Stuff::kBakelite);  // grip
    c.Part({{0.5, -3.5}, {-3.2, -3.5}, {-3.0, -5.8}, {0.2, -5.6}}, Stuff::kBlackSteel);  // trigger guard
    c.Box(-6, -11.2, -2.0, -5.8, Stuff::kBlackSteel);   // magazine well
    c.Box(-6.8, -10.6, -5.8, -15.3, Stuff::kBlackSteel);  // magazine
    c.Box(-14, -37.5, -0.6, 1.02, Stuff::kBlackSteel);  // barrel in its sleeve
    c.Box(-28, -32, -2.4, -0.9, Stuff::kBlackSteel);    // resting bar
    c.Part({{-35.8, 0.2}, {-38.4, 0.2}, {-38.2, 2.9}, {-36.2, 2.9}}, Stuff::kBlackSteel);
    c.Box(-37, -39.3, -1.1, 0.7, Stuff::kBlackSteel);
    c.Part({{5, 0.9}, {6.6, 0.9}, {6.4, 2.4}, {5.3, 2.4}}, Stuff::kBlackSteel);  // rear sight
    c.Disc(2.8, 0.6, 0.9, Stuff::kBlackSteel);  // cocking knob
    c.Outline();
}

void Mg42(Canvas& c, bool tripod) {
    // Light-gun shape in the bipod frame; on the tripod the same gun is longer.
    double k = tripod ? 87.0 / 44.0 : 1.0;  // along z
    double dz = tripod ? 15.0 - 9.0 * k : 0.0;
    auto Z = [&](double z) { return z * k + dz; };
    double yTop = tripod ? 0.5 : 1.125, yBody = tripod ? -5.0 : -2.8;
    c.Part({{Z(9), -4.6}, {Z(9), -0.6}, {Z(4.6), yTop - 0.3}, {Z(2.5), yTop - 0.3}, {Z(2.5), yBody}, {Z(4.6), -4.0}},
           Stuff::kBakelite);  // butt
    c.Box(Z(4.6), Z(-10), yBody, yTop, Stuff::kBlackSteel);  // receiver and feed cover
    c.Box(Z(-10), Z(-31), yBody + 0.8, yTop - 0.2, Stuff::kBlackSteel);  // barrel jacket
    c.Holes(Z(-11.5), Z(-29.5), (yBody + yTop) / 2, 2.4 * k, 1.3 * k, (yTop - yBody) * 0.4);
    c.Part({{Z(-31), yBody + 1.1}, {Z(-35), yBody + 1.6}, {Z(-35), yTop - 0.3}, {Z(-31), yTop - 0.2}}, Stuff::kBlackSteel);  // muzzle booster
    c.Part({{Z(0.2), yBody}, {Z(-2.6), yBody}, {Z(-1.4), yBody - 4.6}, {Z(1.2), yBody - 4.6}}, Stuff::kBakelite);  // grip
    c.Part({{Z(-29.5), yTop - 0.3}, {Z(-30.6), yTop - 0.3}, {Z(-30.4), yTop + 1.9}, {Z(-29.7), yTop + 1.9}}, Stuff::kBlackSteel);
    c.Part({{Z(-2.4), yTop}, {Z(-4.4), yTop}, {Z(-4.2), yTop + 1.4}, {Z(-2.6), yTop + 1.4}}, Stuff::kBlackSteel);
    if (!tripod) {
        // Bipod folded down under the jacket's front.
        c.Bar({Z(-27), yBody + 0.6}, {Z(-24.5), -15.3}, 0.9, Stuff::kBlackSteel);
        c.Bar({Z(-27.5), yBody + 0.6}, {Z(-29.5), -15.3}, 0.9, Stuff::kBlackSteel);
        // A belt end hanging from the feed.
        for (int i = 0; i < 5; ++i) c.Bar({Z(-3.5) + i * 0.2, yBody - 0.5 - i * 2.0}, {Z(-3.5) + i * 0.2 - 1.8, yBody - 1.2 - i * 2.0}, 0.8,
                                          Stuff::kBrass);
    } else {
        // The mount's cradle and rear grips, the belt, the optical sight on top.
        c.Box(Z(2), Z(-22), -10.5, yBody, Stuff::kPaint);
        c.Bar({Z(6.5), -10.5}, {Z(7.5), -6.0}, 1.4, Stuff::kPaint);
        c.Part({{Z(3), yTop}, {Z(0), yTop}, {Z(0), 7.5}, {Z(3), 7.5}}, Stuff::kPaint);
        c.Part({{Z(4.5), 6.0}, {Z(3), 6.0}, {Z(3), 9.3}, {Z(4.5), 9.3}}, Stuff::kRubber);
        for (int i = 0; i < 3; ++i) c.Bar({Z(-3.5), yBody - 0.5 - i * 1.8}, {Z(-4.8), yBody - 1.3 - i * 1.8}, 0.9, Stuff::kBrass);
    }
    c.Outline();
}

void Bar(Canvas& c) {
    c.Part({{26.2, -11.8}, {18, -10.4}, {9, -6.8}, {5.5, -3.3}, {5.5, ButtY(5.5)}, {16, ButtY(16)}, {26.2, -7.2}}, Stuff::kWood);  // butt
    c.Part({{6, -3.0}, {-8, -3.0}, {-8, 0.45}, {6, 0.45}}, Stuff::kParkerized);  // receiver
    c.Box(-1.0, -6.5, -3.0, -9.0, Stuff::kParkerized);  // magazine
    c.Part({{4.5, -3.0}, {2.5, -4.8}, {0.0, -4.8}, {1.0, -3.0}}, Stuff::kParkerized);  // trigger guard
    c.Part({{-8, -2.6}, {-18, -2.4}, {-18, 0.2}, {-8, 0.2}}, Stuff::kWood);  // forearm
    c.Box(-8, -25, -0.6, 0.45, Stuff::kParkerized);   // barrel
    c.Box(-18, -21, -2.2, -0.6, Stuff::kParkerized);  // gas cylinder
    c.Part({{-24.5, -1.0}, {-28.2, -1.1}, {-28.2, 0.8}, {-24.5, 0.6}}, Stuff::kParkerized);  // flash hider
    c.Bar({-25, -1.0}, {-22.5, -13.7}, 0.8, Stuff::kParkerized);
    c.Bar({-25.5, -1.0}, {-27.6, -13.7}, 0.8, Stuff::kParkerized);
    c.Part({{3.5, 0.4}, {5.2, 0.4}, {5.0, 2.0}, {3.8, 2.0}}, Stuff::kParkerized);
    c.Part({{-26.0, 0.5}, {-26.8, 0.5}, {-26.6, 2.0}, {-26.1, 2.0}}, Stuff::kParkerized);
    Sling(c, -16, -2.6, 16, -9.8, 1.2);
    c.Outline();
}

void Bren(Canvas& c) {
    c.Part({{26.2, -11.6}, {14, -9.6}, {6.5, -4.2}, {6.5, ButtY(6.5)}, {14, ButtY(14)}, {26.2, -7.2}}, Stuff::kDarkWood);  // butt
    c.Box(26.2, 25.4, -11.6, -7.2, Stuff::kParkerized);
    c.Part({{6.6, -3.0}, {-6.2, -3.0}, {-6.2, 0.9}, {6.6, 0.9}}, Stuff::kParkerized);  // body, where the handle sits
    c.Part({{5.8, -3.0}, {3.4, -3.0}, {5.6, -8.0}, {7.8, -8.0}}, Stuff::kDarkWood);      // pistol grip
    c.Part({{3.2, -3.0}, {0.4, -3.0}, {0.8, -4.8}, {3.0, -4.8}}, Stuff::kParkerized);    // trigger guard
    c.Part({{-0.6, 0.45}, {-5.4, 0.45}, {-8.2, 3.0}, {-3.6, 3.0}}, Stuff::kParkerized);  // curved magazine on top
    c.Box(-6.2, -22, -2.8, -1.2, Stuff::kParkerized);  // gas cylinder
    c.Box(-6.2, -25, -1.0, 0.45, Stuff::kParkerized);  // barrel
    c.Box(-6.2, -8.5, -1.4, 0.9, Stuff::kParkerized);  // barrel nut
    c.Part({{-24.5, -1.3}, {-28.2, -1.6}, {-28.2, 0.9}, {-24.5, 0.6}}, Stuff::kParkerized);  // flash hider
    c.Bar({-19, -2.6}, {-16, -13.7}, 0.8, Stuff::kParkerized);  // bipod
    c.Bar({-19.5, -2.6}, {-22.5, -13.7}, 0.8, Stuff::kParkerized);
    c.Part({{-23, 0.4}, {-23.8, 0.4}, {-23.6, 2.2}, {-23.1, 2.2}}, Stuff::kParkerized);
    c.Outline();
}

// ---- guns on tripods -----------------------------------------------------

void M1919(Canvas& c) {
    c.Box(12, -18, -5.0, 2.5, Stuff::kParkerized);   // receiver
    c.Box(14.6, 12, -5.0, 1.5, Stuff::kParkerized);  // back plate
    c.Part({{13.6, -5.0}, {11.4, -5.0}, {12.2, -9.5}, {14.4, -9.5}}, Stuff::kDarkWood);  // grip
    c.Box(-18, -62, -3.8, 1.3, Stuff::kParkerized);  // barrel jacket
    for (double y : {-2.6, -0.2}) c.Holes(-20, -60, y, 3.2, 1.8, 0.9);
    c.Part({{-62, -3.0}, {-67, -2.2}, {-67, 0.4}, {-62, 1.0}}, Stuff::kParkerized);
    c.Part({{-61, 1.2}, {-62.4, 1.2}, {-62.2, 4.4}, {-61.2, 4.4}}, Stuff::kParkerized);
    c.Part({{7.5, 2.4}, {9.8, 2.4}, {9.6, 5.8}, {8.0, 5.8}}, Stuff::kParkerized);  // rear sight leaf
    c.Box(-6, -9, 0.5, 1.8, Stuff::kParkerized);  // cocking handle
    // The tripod's head, pintle and traversing bar; the legs are drawn apart.
    c.Box(-8, -17, -9.0, -5.0, Stuff::kPaint);
    c.Box(-11, -14, -30, -9.0, Stuff::kPaint);
    c.Bar({6, -5.2}, {4, -24}, 1.4, Stuff::kParkerized);
    c.Disc(4.5, -19, 2.2, Stuff::kParkerized);
    c.Bar({-14, -26.5}, {8, -24.5}, 1.6, Stuff::kPaint);
    // Belt from the feedway into its box.
    for (int i = 0; i < 4; ++i) c.Bar({-3 - i * 0.4, -5.5 - i * 2.0}, {-5.5 - i * 0.4, -6.2 - i * 2.0}, 0.9, Stuff::kBrass);
    c.Box(1, -13, -13.5, -22.5, Stuff::kPaint);
    c.Box(-4, -8, -12.6, -13.5, Stuff::kPaint);
    c.Outline();
}

void M2Heavy(Canvas& c) {
    // Drawn in the gun's true proportions; the model squashes the picture's height.
    c.Bar({20.5, -4.2}, {20.5, 1.2}, 1.3, Stuff::kParkerized);  // spade grips
    c.Bar({16, -3.0}, {20.5, -3.0}, 1.0, Stuff::kParkerized);
    c.Bar({16, 0.2}, {20.5, 0.2}, 1.0, Stuff::kParkerized);
    c.Box(19.8, 16, -3.6, 1.2, Stuff::kParkerized);  // back plate and buffer
    c.Box(16, -22, -5.2, 2.2, Stuff::kParkerized);  // receiver
    c.Box(-2, -8, 0.4, 1.6, Stuff::kParkerized);    // charging handle
    c.Box(-22, -34, -3.8, 0.0, Stuff::kParkerized);  // barrel support
    c.Holes(-24, -32.5, -1.9, 2.6, 1.4, 0.5);
    c.Box(-34, -96, -1.6, -0.2, Stuff::kParkerized);  // heavy barrel
    c.Part({{-95, -2.2}, {-100.8, -2.4}, {-100.8, 0.6}, {-95, 0.4}}, Stuff::kParkerized);
    c.Part({{-18, 2.2}, {-20, 2.2}, {-19.8, 2.55}, {-18.2, 2.55}}, Stuff::kParkerized);
    c.Box(-6, -18, -9.6, -5.2, Stuff::kPaint);  // cradle and pintle
    c.Outline();
}

void Vickers(Canvas& c) {
    c.Bar({14.2, -4.8}, {14.2, 1.6}, 1.4, Stuff::kBlackSteel);  // spade grips
    c.Box(13.8, -16, -5.4, 2.4, Stuff::kBlackSteel);  // breech casing
    c.Bar({8, -1.0}, {11.5, -4.2}, 1.0, Stuff::kBlackSteel);  // crank handle
    c.Part({{0, 2.2}, {2.4, 2.2}, {2.2, 5.6}, {0.4, 5.6}}, Stuff::kBlackSteel);  // tangent sight
    c.Box(-16, -60, -6.2, 3.2, Stuff::kBlackSteel);  // water jacket
    // Corrugations of the jacket.
    for (double z = -18; z > -59; z -= 3.2) c.Box(z, z - 0.9, -6.0, 3.0, Stuff::kParkerized);
    c.Part({{-60, -3.0}, {-72, -2.2}, {-72, 0.8}, {-60, 1.4}}, Stuff::kBlackSteel);  // muzzle cup
    c.Part({{-57.5, 3.0}, {-58.6, 3.0}, {-58.4, 5.4}, {-57.7, 5.4}}, Stuff::kBlackSteel);
    c.Bar({-56, -6.2}, {-52, -9.5}, 1.2, Stuff::kRubber);  // condenser hose stub
    c.Box(-4, -14, -10.5, -5.4, Stuff::kPaint);  // crosshead
    // Canvas belt with brass rounds.
    for (int i = 0; i < 3; ++i) c.Bar({5 - i * 0.3, -5.6 - i * 1.7}, {2 - i * 0.3, -6.4 - i * 1.7}, 1.2, Stuff::kCanvas);
    c.Outline();
}

void Scope(Canvas& c) {
    c.Box(-6.5, -8.6, 5.006, 6.4, Stuff::kBlued);  // mount bases
    c.Box(1.6, -0.4, 5.006, 6.4, Stuff::kBlued);
    c.Box(2.6, -9.4, 5.9, 7.3, Stuff::kBlued);  // tube
    c.Part({{5.139, 5.5}, {2.6, 5.85}, {2.6, 7.35}, {5.139, 7.7}}, Stuff::kRubber);  // eyepiece
    c.Part({{-9.4, 5.9}, {-10.6, 5.3}, {-12.564, 5.3}, {-12.564, 7.9}, {-10.6, 7.9}, {-9.4, 7.3}}, Stuff::kBlued);  // objective
    c.Box(-12.1, -12.564, 5.6, 7.6, Stuff::kGlass);
    c.Box(-3.0, -4.6, 7.2, 8.13, Stuff::kBlued);  // elevation drum
    c.Outline();
}

// ---- top strips ----------------------------------------------------------

// u across the weapon's top, v along it from the butt (0) to the muzzle (1).
void TopStrip(Image& img, const std::string& kind, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double round = std::cos((u - 0.5) * kPi * 0.9);  // the top's curve: bright along the middle
            double n = HashUnit(x, y, seed) - 0.5;
            Rgb c;
            if (kind == "wood") {
                bool wood = v < 0.3 || (v < 0.82 && std::abs(u - 0.5) > 0.16) || v < 0.74;
                if (wood) {
                    double grain = std::sin(x * 1.9 + TileFractal(x, y, 2, 8, W, H, 2, seed) * 6);
                    c = Tone(BaseOf(Stuff::kWood), 0.72 + 0.3 * round + 0.07 * grain);
                } else {
                    c = Tone(BaseOf(Stuff::kBlued), 0.7 + 0.5 * round);
                }
                if (std::abs(v - 0.3) < 0.01 || std::abs(v - 0.55) < 0.008) c = Tone(BaseOf(Stuff::kBlued), 0.9);
            } else {
                Rgb base = kind == "steel" ? BaseOf(Stuff::kBlackSteel) : BaseOf(Stuff::kParkerized);
                c = Tone(base, 0.7 + 0.55 * round);
                // The cooling jacket's holes along the barrel, the receiver's cover joints.
                double holesFrom = kind == "steel" ? 0.55 : 0.38;
                if (v > holesFrom && v < 0.93 && std::abs(u - 0.5) < 0.28 && std::fmod(v * 20.0, 1.0) < 0.45) c = {18, 18, 20};
                if (std::abs(v - 0.12) < 0.006 || std::abs(v - holesFrom + 0.04) < 0.006) c = Tone(base, 0.5);
            }
            img.Set(x, y, Lift(c, static_cast<int>(n * 8)));
        }
}

}  // namespace

bool DrawCarriedWeapon(const std::string& name, std::uint32_t seed, Image& img, std::string& error) {
    if (name == "topwood" || name == "topsteel" || name == "topmg") {
        TopStrip(img, name.substr(3), seed);
        return true;
    }
    struct Kind {
        const Frame* frame;
        std::function<void(Canvas&)> draw;
    };
    static const std::map<std::string, Kind> kKinds = {
        {"kar98k", {&kRifle, Kar98k}},
        {"garand", {&kRifle, Garand}},
        {"no4", {&kRifle, LeeEnfield}},
        {"mp40", {&kMachinePistol, Mp40}},
        {"mg42", {&kGermanLmg, [](Canvas& c) { Mg42(c, false); }}},
        {"bar", {&kAlliedLmg, Bar}},
        {"bren", {&kAlliedLmg, Bren}},
        {"mg42tripod", {&kGermanTripod, [](Canvas& c) { Mg42(c, true); }}},
        {"m1919", {&kAlliedTripod, M1919}},
        {"m2", {&kHeavyTripod, M2Heavy}},
        {"vickers", {&kMediumTripod, Vickers}},
        {"scope", {&kScope, Scope}},
    };
    auto it = kKinds.find(name);
    if (it == kKinds.end()) {
        error = "unknown carried weapon '" + name + "'";
        return false;
    }
    Canvas c(img, *it->second.frame, seed);
    it->second.draw(c);
    return true;
}

}  // namespace picgen
