#include "vehicles.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "figures_paint.h"
#include "gen_common/vehicle_atlas.h"

namespace picgen {

namespace {

using namespace paint;

// --- Paints and markings of the three armies, and the plain coat of the
// generic tank that either side may field.

enum class Army { kUs, kUk, kDe, kNone };

struct Look {
    Army army;
    Rgb base;
};

constexpr Rgb kOliveDrab{86, 84, 56};
constexpr Rgb kBritishGreen{80, 86, 58};
constexpr Rgb kDarkYellow{178, 152, 98};
constexpr Rgb kPlainGrey{92, 96, 86};
constexpr Rgb kCamoGreen{68, 80, 50};
constexpr Rgb kCamoBrown{112, 66, 46};
constexpr Rgb kStarWhite{214, 212, 196};
constexpr Rgb kBlack{22, 22, 20};
constexpr Rgb kRubber{34, 33, 32};
constexpr Rgb kSteel{100, 98, 92};
constexpr Rgb kRust{110, 66, 42};
constexpr Rgb kDust{138, 126, 100};
constexpr Rgb kMud{96, 80, 58};
constexpr Rgb kCanvas{104, 100, 70};
constexpr Rgb kGlass{58, 68, 70};
constexpr Rgb kWhitewash{222, 222, 214};
constexpr Rgb kSnow{232, 234, 236};

// Everything a model's pictures share: painted once per model, so that all
// of its entries agree where their faces meet.
struct Job {
    Image& img;
    Look look;
    std::string kind;  // tank, halftrack, truck, car, armoured, boat
    int model = 0;
    bool white = false;
    std::uint32_t seed = 0;
};

bool Allied(const Job& j) { return j.look.army == Army::kUs || j.look.army == Army::kUk; }

struct View {
    Image& img;
    atlas::Rect r;
    double W() const { return r.x1 - r.x0; }
    double H() const { return r.y1 - r.y0; }
    double X(double s) const { return r.x0 + s * W(); }
    double Y(double t) const { return r.y0 + t * H(); }
    void Rect(double s0, double t0, double s1, double t1, Rgb c, double alpha = 1.0) const
    {
        const int x0 = static_cast<int>(std::lround(X(s0))), y0 = static_cast<int>(std::lround(Y(t0)));
        const int x1 = static_cast<int>(std::lround(X(s1))), y1 = static_cast<int>(std::lround(Y(t1)));
        img.BlendRect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0), c, alpha);
    }
    void Line(double s0, double t0, double s1, double t1, Rgb c, double alpha = 1.0) const
    {
        img.Line(X(s0), Y(t0), X(s1), Y(t1), c, alpha);
    }
};

View ViewOf(Image& img, atlas::View v) { return {img, atlas::kRects[v]}; }

// A recessed panel line: a dark groove with a lit lip below it.
void Groove(const View& v, double s0, double t0, double s1, double t1, Rgb base)
{
    v.Line(s0, t0, s1, t1, Tone(base, 0.58), 0.9);
    v.img.Line(v.X(s0) + 0.7, v.Y(t0) + 1, v.X(s1) + 0.7, v.Y(t1) + 1, Tone(base, 1.2), 0.45);
}

// A weld bead: a light, knobbly seam.
void Weld(const View& v, double s0, double t0, double s1, double t1, Rgb base, std::uint32_t seed)
{
    const double len = std::hypot(v.X(s1) - v.X(s0), v.Y(t1) - v.Y(t0));
    for (int i = 0; i <= static_cast<int>(len); ++i) {
        const double f = len > 0 ? i / len : 0;
        const double x = v.X(s0 + (s1 - s0) * f), y = v.Y(t0 + (t1 - t0) * f);
        const double k = HashUnit(static_cast<std::uint32_t>(i), 3, seed);
        v.img.Blend(static_cast<int>(x), static_cast<int>(y), Tone(base, k < 0.5 ? 1.25 : 0.8), 0.7);
    }
}

// The white five-pointed star of the Allied armies, in its ring where asked.
void Star(Image& img, double cx, double cy, double r, bool ring, double alpha = 0.92)
{
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.382 : r;
        star.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
    }
    if (ring)
        img.FillRing(cx, cy, r * 1.12, r * 1.3, kStarWhite, alpha);
    img.FillPolygon(star, kStarWhite, alpha);
}

// The German cross: black arms edged in white.
void Cross(Image& img, double cx, double cy, double r)
{
    const double w = r * 0.36;
    img.FillRect(static_cast<int>(std::lround(cx - r)), static_cast<int>(std::lround(cy - w - 1)), static_cast<int>(std::lround(2 * r)),
                 static_cast<int>(std::lround(2 * w + 2)), kStarWhite);
    img.FillRect(static_cast<int>(std::lround(cx - w - 1)), static_cast<int>(std::lround(cy - r)), static_cast<int>(std::lround(2 * w + 2)),
                 static_cast<int>(std::lround(2 * r)), kStarWhite);
    img.FillRect(static_cast<int>(std::lround(cx - r + 1)), static_cast<int>(std::lround(cy - w)), static_cast<int>(std::lround(2 * r - 2)),
                 static_cast<int>(std::lround(2 * w)), kBlack);
    img.FillRect(static_cast<int>(std::lround(cx - w)), static_cast<int>(std::lround(cy - r + 1)), static_cast<int>(std::lround(2 * w)),
                 static_cast<int>(std::lround(2 * r - 2)), kBlack);
}

// Stencilled digits, 3 x 5 cells of `cell` pixels.
void Digits(Image& img, double x, double y, double cell, const std::string& text, Rgb c)
{
    static const char* const kGlyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
                                            "111100111001111", "111100111101111", "111001010010010", "111101111101111", "111101111001111"};
    const int sz = static_cast<int>(std::max(1.0, std::round(cell)));
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            continue;
        const char* g = kGlyphs[text[k] - '0'];
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 3; ++i)
                if (g[j * 3 + i] == '1')
                    img.FillRect(static_cast<int>(std::lround(x + (4 * k + i) * cell)), static_cast<int>(std::lround(y + j * cell)), sz, sz, c);
    }
}

// A British formation or arm-of-service sign: a coloured square with its
// white serial number.
void TacticalSign(Image& img, double x, double y, double size, int serial, Rgb colour)
{
    const int s = static_cast<int>(std::lround(size));
    img.FillRect(static_cast<int>(x), static_cast<int>(y), s, s, colour);
    img.FrameRect(static_cast<int>(x), static_cast<int>(y), s, s, Tone(colour, 0.6));
    const std::string text = std::to_string(serial);
    const double cell = std::max(1.0, std::floor(size / 7));
    Digits(img, x + (size - (text.size() * 4 - 1) * cell) / 2, y + (size - 5 * cell) / 2, cell, text, kStarWhite);
}

// --- The coat.

void Coat(Job& j)
{
    Image& img = j.img;
    const int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c = j.look.base;
            if (j.look.army == Army::kDe) {
                // Sprayed bands of green and red-brown over the dark yellow, soft-edged.
                const double g = TileFractal(x * 0.8, y * 1.4, 3, 3, W, H, 3, j.seed + 11);
                const double b = TileFractal(x * 1.3, y * 0.9, 3, 3, W, H, 3, j.seed + 12);
                const double eg = std::clamp((g - 0.56) * 10, 0.0, 1.0), eb = std::clamp((b - 0.6) * 10, 0.0, 1.0);
                c = Mix(c, kCamoGreen, eg * 0.9);
                c = Mix(c, kCamoBrown, eb * (1 - eg * 0.5) * 0.9);
            }
            const double fade = TileFractal(x, y, 5, 5, W, H, 3, j.seed) - 0.5;
            const double n = HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), j.seed + 1) - 0.5;
            img.Set(x, y, Lift(Tone(c, 1.0 + fade * 0.18), static_cast<int>(n * 9)));
        }
}

// Rough cast steel: pitted, each pit a little dark with a lit rim.
void CastTexture(const View& v, std::uint32_t seed)
{
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double n = HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed);
            if (n < 0.12)
                v.img.Set(x, y, Tone(v.img.Get(x, y), 0.82));
            else if (n > 0.92)
                v.img.Set(x, y, Tone(v.img.Get(x, y), 1.12));
        }
}

// Whitewash brushed on in the field: streaky, thin at the edges, the paint
// showing through where it wore.
void Whitewash(Job& j)
{
    Image& img = j.img;
    const int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double streak = TileFractal(x * 2.5, y * 0.4, 6, 3, W, H, 3, j.seed + 40);
            const double worn = TileFractal(x, y, 4, 4, W, H, 3, j.seed + 41);
            const double a = std::clamp(0.95 - (worn - 0.45) * 1.6 - (streak - 0.5) * 0.5, 0.25, 0.95);
            img.Blend(x, y, Lift(kWhitewash, static_cast<int>((HashUnit(x, y, j.seed + 42) - 0.5) * 10)), a);
        }
}

// Chips to primer and bare steel, more near the edges of each view.
void Chips(const View& v, double amount, std::uint32_t seed)
{
    const int W = v.img.Width(), H = v.img.Height();
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double chip = TileFractal(x, y, 21, 21, W, H, 2, seed) + (HashUnit(x, y, seed + 1) - 0.5) * 0.25;
            if (chip > 0.92 - 0.04 * amount)
                v.img.Set(x, y, Mix(v.img.Get(x, y), chip > 0.9 ? kSteel : kRust, 0.6));
        }
}

// Dust and mud thrown up from the ground: thick at the bottom, thinning upward.
void Dust(const View& v, double from, double strength, std::uint32_t seed)
{
    const int W = v.img.Width(), H = v.img.Height();
    for (int y = v.r.y0; y < v.r.y1; ++y) {
        const double t = (y + 0.5 - v.r.y0) / v.H();
        if (t < from)
            continue;
        const double depth = (t - from) / (1 - from);
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double n = TileFractal(x, y, 16, 16, W, H, 3, seed);
            const double a = std::clamp((depth * 1.1 + (n - 0.5) * 0.8) * strength, 0.0, 0.8);
            v.img.Blend(x, y, depth > 0.7 && n > 0.55 ? kMud : kDust, a);
        }
    }
}

// A light dusting over a whole view (the tops, where dust settles).
void Settle(const View& v, double strength, std::uint32_t seed)
{
    const int W = v.img.Width(), H = v.img.Height();
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double n = TileFractal(x, y, 8, 8, W, H, 3, seed);
            v.img.Blend(x, y, kDust, std::clamp((n - 0.35) * strength, 0.0, 0.5));
        }
}

// The vehicle's number: a tank's three digits, a truck's serial.
std::string Number(const Job& j, int digits)
{
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(j.model), 7, 99);
    std::string out;
    for (int i = 0; i < digits; ++i)
        out += static_cast<char>('1' + (h >> (4 * i)) % 9);
    return out;
}

// --- The views.

// Where the open body, the cab and the bonnet of soft vehicles lie along the
// length (0 the rear, 1 the front), as their recipes lay them out.
struct Layout {
    double cabRear, cabFront;
};

Layout SoftLayout(const std::string& kind)
{
    if (kind == "truck")
        return {0.66, 0.83};
    if (kind == "halftrack")
        return {0.45, 0.6};
    if (kind == "car")
        return {0.35, 0.6};
    return {0.5, 0.7};
}

void HullSide(Job& j, atlas::View which)
{
    const View v = ViewOf(j.img, which);
    const bool right = which == atlas::kHullRight;
    // s measured from the rear whichever way the view runs.
    auto S = [right](double fromRear) { return right ? fromRear : 1 - fromRear; };
    const Rgb base = j.look.base;
    const Layout lay = SoftLayout(j.kind);
    if (j.kind == "tank" || j.kind == "armoured") {
        // The sponson's edge over the tracks; the lower hull behind them in shadow.
        Groove(v, 0.0, 0.42, 1.0, 0.42, base);
        v.Rect(0, 0.44, 1, 1, Tone(base, 0.72), 0.7);
        Weld(v, 0.0, 0.06, 1.0, 0.06, base, j.seed + 3);
        for (double s : {0.28, 0.62})
            Groove(v, S(s), 0.08, S(s), 0.42, base);
        // A track-guard edge and the stowed tow cable.
        v.Line(0.02, 0.4, 0.98, 0.4, Tone(base, 1.25), 0.6);
        v.Line(S(0.1), 0.3, S(0.5), 0.33, Tone(kSteel, 0.6), 0.8);
        if (j.kind == "tank" && Allied(j)) {
            // A pick and a shovel clipped to the sponson.
            v.Line(S(0.7), 0.2, S(0.86), 0.2, Tone(base, 0.45), 0.9);
            v.Rect(S(0.86) - 0.012, 0.16, S(0.86) + 0.012, 0.25, Tone(kSteel, 0.7), 0.9);
        }
    } else if (j.kind == "boat") {
        for (double t = 0.12; t < 0.95; t += 0.14)
            Groove(v, 0, t, 1, t, base);
    } else {
        // The body above the wheels; doors and the cab's window.
        Groove(v, 0.0, 0.62, 1.0, 0.62, base);
        Groove(v, S(lay.cabRear), 0.08, S(lay.cabRear), 0.62, base);
        Groove(v, S(lay.cabFront), 0.2, S(lay.cabFront), 0.62, base);
        const double d0 = std::min(S(lay.cabRear), S(lay.cabFront)), d1 = std::max(S(lay.cabRear), S(lay.cabFront));
        if (j.kind == "truck")
            v.Rect(d0 + 0.03, 0.14, d1 - 0.05, 0.3, kGlass, 0.85);
        v.Line(d0 + 0.05, 0.45, d0 + 0.09, 0.45, Tone(kSteel, 0.6), 0.9);  // door handle
        if (j.kind == "truck") {
            // The canvas tilt over the cargo bed: folds, tie-downs, the lashing rope.
            const double c0 = std::min(S(0.0), S(lay.cabRear - 0.01)), c1 = std::max(S(0.0), S(lay.cabRear - 0.01));
            for (int y = static_cast<int>(v.Y(0.0)); y < static_cast<int>(v.Y(0.55)); ++y)
                for (int x = static_cast<int>(v.X(c0)); x < static_cast<int>(v.X(c1)); ++x) {
                    const double fold = 0.9 + 0.1 * std::sin(x * 0.9 + HashUnit(x, 1, j.seed) * 2);
                    v.img.Set(x, y, Lift(Tone(j.white ? kWhitewash : kCanvas, fold), static_cast<int>((HashUnit(x, y, j.seed + 5) - 0.5) * 8)));
                }
            for (double s = 0.08; s < lay.cabRear - 0.02; s += 0.12)
                v.Line(S(s), 0.02, S(s), 0.55, Tone(kCanvas, 0.7), 0.6);
            v.Line(c0, 0.53, c1, 0.53, Tone(kCanvas, 0.55), 0.9);
        }
        if (j.kind == "halftrack") {
            // The armoured body's bolted seams and the mine rack along the side.
            for (double s = 0.05; s < lay.cabRear; s += 0.07)
                v.img.Rivet(static_cast<int>(v.X(S(s))), static_cast<int>(v.Y(0.1)), base);
            v.Rect(std::min(S(0.08), S(0.4)), 0.3, std::max(S(0.08), S(0.4)), 0.46, Tone(base, 0.8), 0.8);
        }
        // The bonnet's louvres.
        for (double s = lay.cabFront + 0.03; s < 0.96; s += 0.025)
            v.Line(S(s), 0.3, S(s), 0.5, Tone(base, 0.6), 0.7);
    }
    Chips(v, 1.0, j.seed + 20);
}

// The running gear seen inside the track loop, painted on the lower hull
// behind it: road wheels as the suspension groups them, return rollers, the
// sprocket at the front and the idler at the rear. In the view, s runs from
// the rear and t down; a wheel is drawn as the ellipse the view's stretch
// makes of it.
void RunningGear(Job& j, atlas::View which)
{
    const View v = ViewOf(j.img, which);
    const bool right = which == atlas::kHullRight;
    auto S = [right](double fromRear) { return right ? fromRear : 1 - fromRear; };
    struct Disc {
        double s, t, r;  // centre from the rear, centre down, radius in s units
    };
    std::vector<Disc> discs;
    std::vector<std::pair<double, double>> bogies;  // from..to of each bogie frame
    auto group = [&](double at, int wheels, double r, double gap) {
        const double from = at - 0.5 * (wheels - 1) * gap;
        for (int k = 0; k < wheels; ++k)
            discs.push_back({from + k * gap, 0.85, r});
        bogies.push_back({from, from + (wheels - 1) * gap});
    };
    const int m = j.model;
    const Rgb base = j.look.base;
    if (m == 17 || m == 21) {
        // The six-wheeled cars: the wheels inside their treads, the body's
        // underside in shadow between them.
        v.Rect(0, 0.3, 1, 1, Tone(base, 0.45), 0.85);
        for (double at : {0.142, 0.399, 0.827})
            discs.push_back({at, 0.63, 0.1});
    } else if (m == 11) {  // horizontal volute springs: three bogies of paired wheels
        for (double at : {0.25, 0.5, 0.75})
            group(at, 2, 0.036, 0.08);
        for (double at : {0.18, 0.38, 0.62, 0.82})
            discs.push_back({at, 0.55, 0.018});
    } else if ((m >= 3 && m <= 13) || m == 19 || m == 26) {
        // Vertical volute bogies, a return roller on each.
        for (double at : {0.24, 0.5, 0.76}) {
            group(at, 2, 0.04, 0.088);
            discs.push_back({at + 0.02, 0.55, 0.018});
        }
    } else if (m == 15 || m == 18) {
        // The light tanks: two bogies and a trailing idler on the ground.
        for (double at : {0.38, 0.68})
            group(at, 2, 0.045, 0.1);
        discs.push_back({0.1, 0.85, 0.04});
        for (double at : {0.38, 0.68})
            discs.push_back({at, 0.55, 0.018});
    } else if (m == 20) {
        // Eight small wheels in four leaf-sprung pairs, four return rollers.
        for (double at : {0.22, 0.41, 0.6, 0.79})
            group(at, 2, 0.034, 0.072);
        for (double at : {0.26, 0.44, 0.62, 0.8})
            discs.push_back({at, 0.55, 0.016});
    } else {
        // Torsion bars: large wheels along the run.
        const int wheels = m == 24 || m == 25 ? 6 : 5;
        for (int k = 0; k < wheels; ++k)
            discs.push_back({0.17 + 0.66 * k / (wheels - 1), 0.82, 0.05});
    }
    if (j.kind == "tank") {
        discs.push_back({0.95, 0.6, 0.04});  // the sprocket, high at the front
        if (m != 15 && m != 18)
            discs.push_back({0.04, 0.7, 0.04});  // the idler
    }
    const double aspect = v.W() / v.H() * 0.72;  // t units per s unit of a round wheel
    for (const auto& [a, b] : bogies)
        v.Rect(std::min(S(a), S(b)) - 0.01, 0.76, std::max(S(a), S(b)) + 0.01, 0.88, Tone(base, 0.55), 0.9);
    for (const Disc& d : discs) {
        const double cx = v.X(S(d.s)), cy = v.Y(d.t), rx = d.r * v.W(), ry = d.r * aspect * v.H();
        for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
            for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
                if (x < v.r.x0 || x >= v.r.x1 || y < v.r.y0 || y >= v.r.y1)
                    continue;
                const double dd = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
                if (dd > 1.0)
                    continue;
                // Rubber tyre, the dished disc lit from above, the hub.
                const Rgb c = dd > 0.78 ? kRubber : dd < 0.3 ? Tone(base, 0.8) : Tone(base, 1.05 - 0.25 * (y + 0.5 - cy) / ry);
                v.img.Set(x, y, c);
            }
    }
}

void HullSideMarks(Job& j, atlas::View which)
{
    const View v = ViewOf(j.img, which);
    const bool right = which == atlas::kHullRight;
    auto S = [right](double fromRear) { return right ? fromRear : 1 - fromRear; };
    const Layout lay = SoftLayout(j.kind);
    const double r = 0.26 * v.H();
    if (j.kind == "boat" || j.look.army == Army::kNone)
        return;
    const bool soft = j.kind == "truck" || j.kind == "halftrack" || j.kind == "car";
    const double at = soft ? (j.kind == "truck" ? (lay.cabRear + lay.cabFront) / 2 : j.kind == "car" ? 0.8 : 0.25) : 0.45;
    const double t = soft ? (j.kind == "truck" ? 0.45 : 0.4) : 0.22;
    if (j.look.army == Army::kDe) {
        Cross(j.img, v.X(S(at)), v.Y(t), r * 0.85);
    } else {
        Star(j.img, v.X(S(at)), v.Y(t), r * (soft ? 0.8 : 0.9), j.kind == "tank");
        if (j.look.army == Army::kUk && !soft)
            TacticalSign(j.img, v.X(S(0.88)) - 0.09 * v.H(), v.Y(0.1), 0.22 * v.H(), 40 + j.model % 30, {150, 30, 28});
    }
}

void HullTop(Job& j)
{
    const View v = ViewOf(j.img, atlas::kHullTop);
    const Rgb base = j.look.base;
    const Layout lay = SoftLayout(j.kind);
    if (j.kind == "tank" || j.kind == "armoured") {
        // The engine deck's grilles at the rear, its access plates, the drivers' hatches forward.
        v.Rect(0.04, 0.2, 0.3, 0.8, Tone(base, 0.8), 0.9);
        for (double s = 0.06; s < 0.29; s += 0.02)
            v.Line(s, 0.24, s, 0.76, kBlack, 0.75);
        Groove(v, 0.32, 0.1, 0.32, 0.9, base);
        Groove(v, 0.02, 0.1, 0.98, 0.1, base);
        Groove(v, 0.02, 0.9, 0.98, 0.9, base);
        for (double t : {0.3, 0.7}) {
            j.img.FillCircle(v.X(0.86), v.Y(t), 0.14 * v.H(), Tone(base, 0.8));
            j.img.FillRing(v.X(0.86), v.Y(t), 0.12 * v.H(), 0.15 * v.H(), Tone(base, 0.55));
            v.Rect(0.94, t - 0.05, 0.97, t + 0.05, kGlass, 0.9);  // periscope
        }
        Weld(v, 0.76, 0.05, 0.76, 0.95, base, j.seed + 7);
        if (Allied(j))
            Star(j.img, v.X(0.5), v.Y(0.5), 0.3 * v.H(), true, 0.85);  // for the aircraft overhead
    } else if (j.kind == "truck") {
        for (int y = static_cast<int>(v.Y(0.04)); y < static_cast<int>(v.Y(0.96)); ++y)
            for (int x = static_cast<int>(v.X(0.0)); x < static_cast<int>(v.X(lay.cabRear - 0.01)); ++x) {
                const double fold = 0.92 + 0.08 * std::sin(x * 0.7);
                v.img.Set(x, y, Lift(Tone(j.white ? kWhitewash : kCanvas, fold), static_cast<int>((HashUnit(x, y, j.seed + 6) - 0.5) * 8)));
            }
        for (double s = lay.cabFront + 0.03; s < 0.97; s += 0.02)
            v.Line(s, 0.2, s, 0.35, Tone(base, 0.6), 0.7);
        if (Allied(j))
            Star(j.img, v.X(0.4), v.Y(0.5), 0.3 * v.H(), true, 0.8);
    } else if (j.kind == "boat") {
        for (double t = 0.1; t < 0.95; t += 0.1)
            Groove(v, 0, t, 1, t, base);
    } else {
        // The open body's floor plates and seat cushions behind the cab, the bonnet ahead.
        v.Rect(0.02, 0.08, lay.cabRear, 0.92, Tone(base, 0.7), 0.8);
        for (double s = 0.05; s < lay.cabRear; s += 0.05)
            Groove(v, s, 0.1, s, 0.9, Tone(base, 0.7));
        v.Rect(lay.cabRear - 0.12, 0.15, lay.cabRear - 0.02, 0.85, {70, 58, 40}, 0.85);
        Groove(v, lay.cabFront, 0.1, lay.cabFront, 0.9, base);
        Groove(v, lay.cabFront, 0.5, 0.98, 0.5, base);
        if (Allied(j))
            Star(j.img, v.X((lay.cabFront + 1) / 2), v.Y(0.5), 0.3 * v.H(), j.kind != "car", 0.85);
    }
    Chips(v, 0.8, j.seed + 21);
    Settle(v, j.white ? 0.1 : 0.25, j.seed + 22);
}

void HullEnd(Job& j)
{
    const View v = ViewOf(j.img, atlas::kHullEnd);
    const Rgb base = j.look.base;
    Groove(v, 0.05, 0.3, 0.95, 0.3, base);
    Weld(v, 0.05, 0.05, 0.95, 0.05, base, j.seed + 8);
    // Headlights in their guards, the tow hooks.
    for (double s : {0.18, 0.82}) {
        j.img.FillCircle(v.X(s), v.Y(0.2), 0.09 * v.H(), Tone(base, 0.6));
        j.img.FillCircle(v.X(s) - 0.4, v.Y(0.2) - 0.4, 0.06 * v.H(), {150, 150, 130});
        v.Rect(s - 0.05, 0.74, s + 0.05, 0.84, Tone(kSteel, 0.55), 0.9);
    }
    if (j.kind == "truck" || j.kind == "car" || j.kind == "halftrack") {
        // The radiator grille between the lights.
        v.Rect(0.3, 0.3, 0.7, 0.7, Tone(base, 0.5), 0.8);
        for (double s = 0.32; s < 0.69; s += 0.05)
            v.Line(s, 0.32, s, 0.68, Tone(base, 0.85), 0.8);
    }
    Chips(v, 1.0, j.seed + 23);
}

void HullEndMarks(Job& j)
{
    const View v = ViewOf(j.img, atlas::kHullEnd);
    if (j.kind == "boat")
        return;
    const bool small = j.kind == "car";
    if (j.look.army == Army::kDe || j.look.army == Army::kNone)
        return;  // the cross went on the sides
    // British vehicles carry their formation and unit signs on the ends.
    if (j.look.army == Army::kUk) {
        TacticalSign(j.img, v.X(0.08), v.Y(0.4), 0.2 * v.H(), 50 + j.model % 25, {40, 90, 150});
        TacticalSign(j.img, v.X(0.92) - 0.2 * v.H(), v.Y(0.4), 0.2 * v.H(), 40 + j.model % 30, {150, 30, 28});
    } else {
        Star(j.img, v.X(0.5), v.Y(0.5), (small ? 0.08 : 0.11) * v.H(), false);
    }
}

void TurretSide(Job& j, atlas::View which)
{
    const View v = ViewOf(j.img, which);
    const Rgb base = j.look.base;
    const bool right = which == atlas::kTurretRight;
    if (Allied(j) && j.kind == "tank")
        CastTexture(v, j.seed + 30 + right);
    Groove(v, 0.0, 0.85, 1.0, 0.85, base);
    Weld(v, 0.0, 0.12, 1.0, 0.12, base, j.seed + 9);
    // A pistol port or vision slit forward, a lifting hook.
    const double port = right ? 0.72 : 0.28;
    j.img.FillCircle(v.X(port), v.Y(0.45), 0.08 * v.H(), Tone(base, 0.6));
    j.img.FillCircle(v.X(port) - 0.4, v.Y(0.45) - 0.4, 0.05 * v.H(), Tone(base, 1.15));
    v.Rect(0.1, 0.2, 0.16, 0.26, Tone(kSteel, 0.5), 0.9);
    Chips(v, 1.0, j.seed + 24);
}

void TurretSideMarks(Job& j, atlas::View which)
{
    const View v = ViewOf(j.img, which);
    if ((j.kind != "tank" && j.kind != "armoured") || j.look.army == Army::kNone)
        return;
    const double cell = std::max(1.0, std::floor(v.H() / 9));
    if (j.look.army == Army::kDe) {
        const std::string n = Number(j, 3);
        Digits(j.img, v.X(0.5) - (n.size() * 4 - 1) * cell / 2, v.Y(0.3), cell, n, {150, 24, 22});
    } else {
        Star(j.img, v.X(0.45), v.Y(0.45), 0.3 * v.H(), false, 0.88);
    }
}

void TurretTop(Job& j)
{
    const View v = ViewOf(j.img, atlas::kTurretTop);
    const Rgb base = j.look.base;
    // The commander's and loader's hatches, a ventilator, periscopes.
    for (double t : {0.32, 0.7}) {
        j.img.FillRing(v.X(0.38), v.Y(t), 0.16 * v.H(), 0.2 * v.H(), Tone(base, 0.6));
        v.Line(0.3, t - 0.1, 0.46, t - 0.1, Tone(kSteel, 0.7), 0.8);
    }
    j.img.FillCircle(v.X(0.15), v.Y(0.5), 0.08 * v.H(), Tone(base, 0.55));
    v.Rect(0.6, 0.25, 0.66, 0.35, kGlass, 0.9);
    v.Rect(0.6, 0.65, 0.66, 0.75, kGlass, 0.9);
    Chips(v, 0.8, j.seed + 25);
    Settle(v, j.white ? 0.1 : 0.2, j.seed + 26);
}

void TurretEnd(Job& j)
{
    const View v = ViewOf(j.img, atlas::kTurretEnd);
    const Rgb base = j.look.base;
    // The mantlet's bolted face, a stowage box across the rear.
    v.Rect(0.25, 0.25, 0.75, 0.8, Tone(base, 0.85), 0.9);
    for (double s : {0.3, 0.7})
        for (double t : {0.3, 0.75})
            j.img.Rivet(static_cast<int>(v.X(s)), static_cast<int>(v.Y(t)), base);
    j.img.FillCircle(v.X(0.5), v.Y(0.5), 0.1 * v.H(), Tone(base, 0.35));
    Chips(v, 1.0, j.seed + 27);
}

void Wheel(Job& j)
{
    const View v = ViewOf(j.img, atlas::kWheel);
    const double cx = v.X(0.5), cy = v.Y(0.5), r = 0.5 * v.H();
    const Rgb base = j.look.base;
    j.img.FillRect(v.r.x0, v.r.y0, static_cast<int>(v.W()), static_cast<int>(v.H()), kRubber);
    // Rubber tyre, the pressed steel disc dished toward the hub, the hub's nuts and grease cap.
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            if (d > 0.78)
                v.img.Set(x, y, Lift(Tone(kRubber, 1.0 + 0.3 * (y - cy) / -r), static_cast<int>(HashUnit(x, y, j.seed) * 6)));
            else
                v.img.Set(x, y, Tone(v.img.Get(x, y).r > 60 ? v.img.Get(x, y) : base, 1.0 + 0.15 * std::cos(d * kPi * 2) - 0.1 * (y - cy) / r));
        }
    j.img.FillRing(cx, cy, 0.7 * r, 0.78 * r, Tone(base, 0.6));
    j.img.FillCircle(cx, cy, 0.32 * r, Tone(base, 0.85));
    for (int i = 0; i < 6; ++i)
        j.img.FillCircle(cx + std::cos(i * kPi / 3) * 0.22 * r, cy + std::sin(i * kPi / 3) * 0.22 * r, 0.05 * r + 0.4, Tone(kSteel, 1.2));
    j.img.FillCircle(cx, cy, 0.1 * r, Tone(kSteel, 0.8));
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x)
            if (y > cy)
                v.img.Blend(x, y, kMud, 0.4 * (y - cy) / r * TileFractal(x, y, 8, 8, v.img.Width(), v.img.Height(), 2, j.seed + 1));
}

void Lid(Job& j)
{
    const View v = ViewOf(j.img, atlas::kLid);
    const double cx = v.X(0.5), cy = v.Y(0.5), r = 0.5 * v.H();
    const Rgb base = j.look.base;
    // A hatch: its rim, hinge and grab handle, or a light's lens where it faces out.
    j.img.FillRing(cx, cy, 0.75 * r, 0.95 * r, Tone(base, 0.6));
    j.img.FillCircle(cx - 0.5, cy - 0.5, 0.7 * r, Tone(base, 1.08));
    v.Rect(0.15, 0.05, 0.85, 0.18, Tone(kSteel, 0.65), 0.9);
    v.Line(0.35, 0.6, 0.65, 0.6, Tone(kSteel, 1.1), 0.9);
}

void Barrel(Job& j)
{
    const View v = ViewOf(j.img, atlas::kBarrel);
    const Rgb base = j.look.base;
    for (int y = v.r.y0; y < v.r.y1; ++y)
        for (int x = v.r.x0; x < v.r.x1; ++x) {
            const double s = (x + 0.5 - v.r.x0) / v.W(), t = (y + 0.5 - v.r.y0) / v.H();
            // Round, lit from above; the paint burnt off toward the muzzle.
            Rgb c = Tone(v.img.Get(x, y), 1.1 - 0.3 * t);
            if (s > 0.75)
                c = Mix(c, {38, 34, 30}, (s - 0.75) * 2.4);
            v.img.Set(x, y, c);
        }
    v.Rect(0.3, 0, 0.33, 1, Tone(base, 0.6), 0.8);
}

// --- Running gear, tiling along v; one picture is about half a metre of track.

bool Gear(const std::string& kind, const std::string& state, std::uint32_t seed, Image& img, std::string& error)
{
    const int W = img.Width(), H = img.Height();
    const bool mud = state == "mud", snow = state == "snow";
    if (!mud && !snow && state != "plain") {
        error = "running gear state must be plain, mud or snow";
        return false;
    }
    if (kind != "steel" && kind != "rubber" && kind != "tyre") {
        error = "running gear must be steel, rubber or tyre";
        return false;
    }
    constexpr int kLinks = 4;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double u = (x + 0.5) / W, v = (y + 0.5) / H;
            const double along = std::fmod(v * kLinks, 1.0);  // 0..1 through one link
            Rgb c;
            if (kind == "steel") {
                // Cast links: a grouser bar across each, the guide horn in the middle, pins at the joins.
                const bool pin = along < 0.1;
                const bool grouser = along > 0.45 && along < 0.62;
                const bool horn = std::fabs(u - 0.5) < 0.06 && along > 0.25 && along < 0.8;
                c = pin ? Rgb{30, 28, 26} : horn ? Rgb{120, 116, 108} : grouser ? Rgb{92, 84, 74} : Rgb{66, 58, 50};
                if (!pin && std::fabs(u - 0.5) > 0.4)
                    c = Tone(c, 0.8);
                if (HashUnit(x, y, seed) < 0.18)
                    c = Mix(c, kRust, 0.5);
            } else if (kind == "rubber") {
                // Rubber blocks between steel end connectors and the centre guide.
                const bool gap = along < 0.12;
                const bool connector = u < 0.12 || u > 0.88 || std::fabs(u - 0.5) < 0.05;
                c = gap ? Rgb{24, 24, 22} : connector ? Rgb{96, 92, 84} : Rgb{42, 41, 40};
                if (!gap && !connector && along > 0.4 && along < 0.5)
                    c = Tone(c, 0.7);  // the block's chevron groove
            } else {
                // A tyre or rubber band: chevron tread bars across the face.
                const double across = std::fabs(u - 0.5) * 2;
                const double phase = std::fmod(v * 8.0 + across * 0.5 + 1.0, 1.0);
                const bool bar = phase < 0.5 && across < 0.9;
                c = Tone(kRubber, bar ? 1.35 - 0.3 * across : 0.75 - 0.2 * across);
            }
            // Dust or mud packed in the hollows; snow where it sticks.
            const double n = TileFractal(x, y, 4, 8, W, H, 2, seed + 3);
            if (mud)
                c = Mix(c, n > 0.5 ? kMud : Tone(kMud, 0.8), std::clamp(0.35 + (n - 0.5) * 1.2, 0.0, 0.8));
            else if (snow)
                c = Mix(c, kSnow, std::clamp(0.25 + (n - 0.5) * 1.4 + (along < 0.15 ? 0.3 : 0.0), 0.0, 0.85));
            else
                c = Mix(c, kDust, std::clamp((n - 0.45) * 0.8, 0.0, 0.35));
            img.Set(x, y, Lift(c, static_cast<int>((HashUnit(x, y, seed + 1) - 0.5) * 8)));
        }
    return true;
}

// Poured concrete for the casemates' box, whose faces span the whole
// picture: shuttering-board lines across, the joints of the pours, rain
// streaks and lichen; in snow a frost of white over it.
bool Concrete(Image& img, int model, bool white)
{
    const int W = img.Width(), H = img.Height();
    const std::uint32_t seed = static_cast<std::uint32_t>(model) * 7919u + 7u;
    constexpr Rgb kConcrete{148, 146, 136}, kLichen{92, 98, 70}, kStain{88, 86, 80};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c = Tone(kConcrete, 1.0 + (TileFractal(x, y, 6, 6, W, H, 3, seed) - 0.5) * 0.22);
            // One board's imprint every 16 rows, each board a little different.
            const int board = y / 16;
            c = Tone(c, 1.0 + (HashUnit(static_cast<std::uint32_t>(board), 3, seed) - 0.5) * 0.08);
            if (y % 16 == 0)
                c = Tone(c, 0.8);
            else if (y % 16 == 1)
                c = Tone(c, 1.08);
            // The joint between two pours.
            if (x == W / 2 || x == W / 2 + 1)
                c = Tone(c, x == W / 2 ? 0.72 : 1.1);
            const double streak = TileFractal(x * 3.0, y * 0.25, 12, 2, W, H, 2, seed + 5);
            c = Mix(c, kStain, std::clamp((streak - 0.55) * 1.6, 0.0, 0.45));
            const double lichen = TileFractal(x, y, 8, 8, W, H, 3, seed + 9);
            c = Mix(c, kLichen, std::clamp((lichen - 0.66) * 3.0, 0.0, 0.5));
            if (white) {
                const double frost = TileFractal(x, y, 5, 5, W, H, 3, seed + 13);
                c = Mix(c, kSnow, std::clamp(0.35 + (frost - 0.5) * 1.2, 0.1, 0.75));
            }
            img.Set(x, y, Lift(c, static_cast<int>((HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 1) - 0.5) * 12)));
        }
    return true;
}

}  // namespace

bool DrawVehiclePicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error)
{
    if (!args.empty() && args[0] == "gear") {
        if (args.size() != 3) {
            error = "vehicle:gear needs a kind and a state";
            return false;
        }
        return Gear(args[1], args[2], seed, img, error);
    }
    // vehicle:paint:ARMY:MODEL:KIND[:white]
    if (args.size() < 4 || args[0] != "paint") {
        error = "vehicle pictures are vehicle:gear:KIND:STATE or vehicle:paint:ARMY:MODEL:KIND[:white]";
        return false;
    }
    static const std::map<std::string, Look> kLooks = {
        {"us", {Army::kUs, kOliveDrab}},
        {"uk", {Army::kUk, kBritishGreen}},
        {"de", {Army::kDe, kDarkYellow}},
        {"none", {Army::kNone, kPlainGrey}},
    };
    const auto look = kLooks.find(args[1]);
    int model = 0;
    if (look == kLooks.end() || !ParseInt(args[2], model)) {
        error = "vehicle paint needs an army (us, uk, de, none) and a model number";
        return false;
    }
    if (args[3] == "casemate")
        return Concrete(img, model, args.size() > 4 && args[4] == "white");
    static const char* const kKinds[] = {"tank", "armoured", "halftrack", "truck", "car", "boat"};
    if (std::find(std::begin(kKinds), std::end(kKinds), args[3]) == std::end(kKinds)) {
        error = "unknown vehicle kind '" + args[3] + "'";
        return false;
    }
    if (img.Width() != atlas::kSize || img.Height() != atlas::kSize) {
        error = "vehicle paint pictures are 128 x 128";
        return false;
    }
    // Seeded by the model alone: every entry of one model is the same coat.
    Job j{img, look->second, args[3], model, args.size() > 4 && args[4] == "white",
          static_cast<std::uint32_t>(model) * 7919u + 101u};
    (void)seed;
    Coat(j);
    HullSide(j, atlas::kHullRight);
    HullSide(j, atlas::kHullLeft);
    HullTop(j);
    HullEnd(j);
    TurretSide(j, atlas::kTurretRight);
    TurretSide(j, atlas::kTurretLeft);
    TurretTop(j);
    TurretEnd(j);
    Wheel(j);
    Lid(j);
    Barrel(j);
    if (j.white)
        Whitewash(j);
    HullSideMarks(j, atlas::kHullRight);
    HullSideMarks(j, atlas::kHullLeft);
    HullEndMarks(j);
    TurretSideMarks(j, atlas::kTurretRight);
    TurretSideMarks(j, atlas::kTurretLeft);
    for (atlas::View side : {atlas::kHullRight, atlas::kHullLeft})
        Dust(ViewOf(img, side), 0.45, j.white ? 0.5 : 1.0, j.seed + 50 + side);
    // The wheels over the dusty lower hull, so that they stand out from it,
    // lightly dusted themselves. Models 35-95 draw their running gear in
    // faces of their own; 98 has no hull side inside its tracks.
    if ((j.kind == "tank" && model <= 34) || model == 17 || model == 21)
        for (atlas::View side : {atlas::kHullRight, atlas::kHullLeft}) {
            RunningGear(j, side);
            Dust(ViewOf(img, side), 0.6, 0.3, j.seed + 60 + side);
        }
    Dust(ViewOf(img, atlas::kHullEnd), 0.5, j.white ? 0.5 : 1.0, j.seed + 53);
    for (atlas::View side : {atlas::kTurretRight, atlas::kTurretLeft, atlas::kTurretEnd})
        Dust(ViewOf(img, side), 0.6, 0.35, j.seed + 54 + side);
    return true;
}

}  // namespace picgen
