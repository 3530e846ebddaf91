#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "field.h"

namespace picgen {

namespace {

using namespace field;

// ---- road geometry ----------------------------------------------------------
// Points are in pattern space: x along the pattern's columns, y down its rows
// (row 0 is north). A cell picture is painted with y running as the
// picture's v, the way the battle scene lays it on the map, so that roads,
// water and fields lie where the map's fine grid has them. Every road leaves a cell through the middle of a side or
// through a corner, always straight across that exit, so any two pieces that
// share an exit meet with the same cross-section.

struct Pt {
    double x, y;
};

struct Stroke {
    std::vector<Pt> line;  // polyline; arc length 0 at `anchor`
    int anchor = 0;        // index of the exit point in the line
    double pitch = 0.0625; // sleeper spacing, so both exits fall between sleepers
    std::vector<double> at;  // arc length of each point from the anchor

    void Measure() {
        at.assign(line.size(), 0.0);
        for (std::size_t i = 1; i < line.size(); ++i)
            at[i] = at[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
        double zero = at[static_cast<std::size_t>(anchor)];
        for (double& a : at) a -= zero;
    }
};

constexpr Pt kCentre{0.5, 0.5};
// Exits: 0 N, 1 E, 2 S, 3 W (side middles); 4 NE, 5 SE, 6 SW, 7 NW (corners).
constexpr Pt kExits[8] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

Pt Outward(int exit) {
    Pt e = kExits[exit];
    double dx = e.x - 0.5, dy = e.y - 0.5, len = std::hypot(dx, dy);
    return {dx / len, dy / len};
}

double PitchFor(double length) { return length / std::max(1.0, std::round(length / 0.0625)); }

// From beyond the exit, through it, to the centre.
Stroke Arm(int exit) {
    Pt e = kExits[exit], o = Outward(exit);
    Stroke s;
    s.line = {{e.x + o.x * 0.3, e.y + o.y * 0.3}, e, kCentre};
    s.anchor = 1;
    s.pitch = PitchFor(std::hypot(e.x - 0.5, e.y - 0.5));
    return s;
}

// A curve from one exit to another, bending through the centre; straight for
// a while at both ends so that it leaves the cell square across each exit.
Stroke Bend(int from, int to) {
    Pt a = kExits[from], b = kExits[to], oa = Outward(from), ob = Outward(to);
    // Corners lie further from the centre: a longer straight keeps the turn
    // clear of the sides next to them.
    const double leadA = from >= 4 ? 0.3 : 0.2, leadB = to >= 4 ? 0.3 : 0.2;
    Pt a1{a.x - oa.x * leadA, a.y - oa.y * leadA}, b1{b.x - ob.x * leadB, b.y - ob.y * leadB};
    Stroke s;
    s.line = {{a.x + oa.x * 0.3, a.y + oa.y * 0.3}, a};
    const int steps = 40;
    double length = leadA + leadB;
    Pt prev = a1;
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps, m = 1 - t;
        Pt p{m * m * a1.x + 2 * m * t * kCentre.x + t * t * b1.x, m * m * a1.y + 2 * m * t * kCentre.y + t * t * b1.y};
        length += std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
        s.line.push_back(p);
    }
    s.line.push_back(b);
    s.line.push_back({b.x + ob.x * 0.3, b.y + ob.y * 0.3});
    s.anchor = 1;
    s.pitch = PitchFor(length);
    return s;
}

// A diagonal road of the neighbouring cells passing the south-west corner.
Stroke CornerPass() {
    Stroke s;
    double k = 0.5 / std::sqrt(2.0);
    s.line = {{-k * 1.2, 1 - k * 1.2}, {0, 1}, {k * 1.2, 1 + k * 1.2}};
    s.anchor = 1;
    s.pitch = PitchFor(std::sqrt(0.5));
    return s;
}

std::vector<Stroke> RoadStrokes(int shape) {
    enum { N, E, S, W, NE, SE, SW, NW };
    switch (shape) {
        case 0: return {Arm(N), Arm(S)};
        case 1: return {Arm(NE), Arm(SW)};
        case 2: return {Bend(N, SW)};
        case 3: return {Arm(N), Arm(S), Arm(NE)};
        case 4: return {Arm(N), Arm(S), Arm(NE), Arm(SW)};
        case 5: return {Arm(N), Arm(S), Arm(E)};
        case 6: return {Arm(N), Arm(S), Arm(E), Arm(W)};
        case 7: return {Arm(N), Arm(NE), Arm(SW)};
        case 8: return {Arm(NW), Arm(NE), Arm(SW)};
        case 9: return {Arm(NW), Arm(NE), Arm(SW), Arm(SE)};
        case 10: return {Bend(S, E)};
        case 11: return {Bend(NW, SW)};
        case 12: return {CornerPass()};
        case 13: return {Arm(E), Arm(W), Arm(N)};
        default: return {Arm(E), Arm(W), Arm(N), Arm(S)};
    }
}

std::vector<Stroke> RoadShape(int shape) {
    std::vector<Stroke> strokes = RoadStrokes(shape);
    for (Stroke& s : strokes) s.Measure();
    return strokes;
}

struct RoadHit {
    double d = 1e9;  // distance from the nearest centre line
    double s = 0;    // arc length from that stroke's exit
    double pitch = 0.0625;
};

RoadHit NearestRoad(const std::vector<Stroke>& strokes, double x, double y) {
    RoadHit best;
    for (const Stroke& st : strokes) {
        const std::vector<double>& at = st.at;
        for (std::size_t i = 0; i + 1 < st.line.size(); ++i) {
            double t = 0;
            double d = SegmentDistance(x, y, st.line[i].x, st.line[i].y, st.line[i + 1].x, st.line[i + 1].y, &t);
            if (d < best.d) {
                best.d = d;
                best.s = at[i] + (at[i + 1] - at[i]) * t;
                best.pitch = st.pitch;
            }
        }
    }
    return best;
}

// How far the texel lies from the nearest edge of the cell: detail fades out
// toward the edges so that neighbouring pictures meet on a common profile.
double EdgeTaper(double x, double y) {
    double e = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
    return SmoothStep(0.0, 0.11, e);
}

// Along-edge variation that reads the same from both ends of every side, so a
// turned or mirrored neighbour shows the same texels on the shared edge.
double EdgeProfile(const Noise& n, double x, double y) {
    double t = std::fabs(x - 0.5) > std::fabs(y - 0.5) ? y : x;
    return (n.At(t, 0.37) + n.At(1 - t, 0.37)) * 0.5;
}

std::uint32_t KindSeed(const std::string& kind) {
    std::uint32_t h = 2166136261u;
    for (char c : kind) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// ---- road surfaces ----------------------------------------------------------

enum class Surface { kDirt, kPaved, kRails, kSnowRoad, kSnowRails };

constexpr double kRoadHalf = 0.28;

bool RoadTexel(Surface kind, const std::vector<Stroke>& strokes, std::uint32_t kindSeed, const Fractal& detail,
               const Fractal& patches, const Noise& edgeNoise, double x, double y, Colour& out) {
    RoadHit hit = NearestRoad(strokes, x, y);
    double taper = EdgeTaper(x, y);
    double wob = (patches.At(x * 0.7 + 0.3, y * 0.7) - 0.5) * 0.05 * taper;
    double d = hit.d;
    if (d > kRoadHalf + wob) return false;
    double n = (detail.At(x, y) - 0.5) * taper;        // fine grain
    double p = (patches.At(x, y) - 0.5) * taper;       // large patches
    double g = (EdgeProfile(edgeNoise, x, y) - 0.5);   // common along every edge
    double grain = n * 34 + g * 6 * (1 - taper);
    auto sleeper = [&](double halfLength) {
        double phase = Fract(hit.s / hit.pitch);
        return d < halfLength && std::fabs(phase - 0.5) < 0.2;
    };
    switch (kind) {
        case Surface::kDirt: {
            Colour earth{132, 108, 76}, rut{94, 76, 54}, grass{96, 112, 56}, tuft{112, 124, 66};
            Colour c = Lerp(earth, Colour{118, 100, 72}, Clamp01(0.5 + p * 2));
            double rutness = std::exp(-std::pow((d - 0.085) / 0.028, 2));
            c = Lerp(c, rut, rutness * 0.8);
            if (p < -0.08 && rutness > 0.5) c = Lerp(c, Colour{70, 72, 66}, 0.6);  // a puddle in the rut
            if (d < 0.035) c = Lerp(c, tuft, 0.55 + n);                                // grass between the wheels
            double verge = SmoothStep(0.17, 0.22, d);
            c = Lerp(c, Lerp(grass, tuft, Clamp01(0.5 + n * 3)), verge);
            out = c + Grey(grain);
            return true;
        }
        case Surface::kPaved: {
            Colour tar{92, 90, 86}, patch{78, 77, 74}, gravel{146, 134, 110}, grass{98, 114, 58};
            Colour c = Lerp(tar, patch, Clamp01(p * 5));
            c = c + Grey((detail.At(x * 3.1, y * 3.1) - 0.5) * 30 * taper);  // aggregate
            if (d > 0.185 && d < 0.2) c = Lerp(c, Colour{150, 148, 140}, 0.35); // worn edge line
            c = Lerp(c, gravel, SmoothStep(0.2, 0.21, d));
            c = Lerp(c, grass, SmoothStep(0.235, 0.25, d));
            out = c + Grey(grain * 0.7);
            return true;
        }
        case Surface::kRails:
        case Surface::kSnowRails: {
            bool snow = kind == Surface::kSnowRails;
            Colour ballast = snow ? Colour{206, 208, 212} : Colour{122, 114, 102};
            Colour c = ballast + Grey((detail.At(x * 2.3, y * 2.3) - 0.5) * 60 * taper);
            if (sleeper(0.115)) c = snow ? Lerp(Colour{82, 66, 52}, Colour{220, 222, 226}, Clamp01(0.4 + n * 3)) : Colour{76, 60, 46} + Grey(n * 20);
            double rail = std::fabs(d - 0.071);
            if (rail < 0.008) c = Colour{168, 168, 170};
            else if (rail < 0.013) c = Colour{58, 56, 54};
            if (d > 0.165) c = snow ? Colour{232, 234, 238} : Colour{74, 68, 62};  // cinders at the foot of the bed
            if (d > 0.2) c = snow ? Colour{238, 240, 244} : Colour{96, 104, 60};
            out = c + Grey(g * 6 * (1 - taper));
            return true;
        }
        case Surface::kSnowRoad: {
            Colour snow{222, 226, 232}, track{164, 156, 146}, drift{240, 242, 246};
            Colour c = snow + Grey(p * 20);
            double trackness = std::exp(-std::pow((d - 0.085) / 0.03, 2));
            c = Lerp(c, track, trackness * 0.75);
            c = Lerp(c, drift, SmoothStep(0.18, 0.24, d));
            out = c + Grey(grain * 0.6);
            return true;
        }
    }
    (void)kindSeed;
    return false;
}

bool DrawRoad(const std::string& kind, int shape, std::uint32_t seed, Image& img, std::string& error) {
    static const std::map<std::string, Surface> kKinds = {{"dirt", Surface::kDirt},
                                                          {"paved", Surface::kPaved},
                                                          {"rails", Surface::kRails},
                                                          {"snowroad", Surface::kSnowRoad},
                                                          {"snowrails", Surface::kSnowRails}};
    auto it = kKinds.find(kind);
    if (it == kKinds.end() || shape < 0 || shape > 14) {
        error = "bad road kind or shape";
        return false;
    }
    std::uint32_t ks = KindSeed(kind);
    std::vector<Stroke> strokes = RoadShape(shape);
    Fractal detail(16, 4, ks), patches(3, 3, seed + 7);
    Noise edge(6, ks + 3);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        return RoadTexel(it->second, strokes, ks, detail, patches, edge, u, v, c);
    }, ks);
    return true;
}

// ---- areas --------------------------------------------------------------------

struct AreaLook {
    double depth;   // how far the bays cut in
    double wobble;  // how ragged their edges are
    bool anyWay;    // no grain or rows: drawn to meet itself however a neighbour is turned
};

// Full-cell ground of an area kind at pattern point (x, y); `inside` is the
// distance within the area's edge (large when no edge is near).
using AreaMaterial = bool (*)(double x, double y, double inside, std::uint32_t seed, Colour& out);

struct Shared {
    Fractal big, mid, fine;
    Noise edge;
    explicit Shared(std::uint32_t s) : big(2, 3, s), mid(6, 3, s + 11), fine(24, 3, s + 23), edge(6, s + 3) {}
};

const Shared& SharedNoise(std::uint32_t s) {
    static thread_local std::map<std::uint32_t, Shared> cache;
    auto it = cache.find(s);
    if (it == cache.end()) it = cache.emplace(s, Shared(s)).first;
    return it->second;
}

// Width of the band along a cell's edges drawn the same from every side.
constexpr double kFoldBand = 0.05;

// Caps for a picture laid in a map cell turned every way. Those inside keep
// within the cell. Those that cross an edge are the same few along every side,
// centred on it and placed alike from either end, so the line reads the same in every turn and mirror and neighbours meet along it.
Cap CellCaps(double x, double y, int n, double radius, double edgeRadius, std::uint32_t seed, int perCell = 1) {
    Cap best;
    auto consider = [&](double px, double py, double r, double lift, std::uint32_t id) {
        double dx = x - px, dy = y - py, d2 = dx * dx + dy * dy;
        if (d2 >= r * r) return;
        double height = std::sqrt(r * r - d2) + lift;
        if (height > best.height) best = {height, dx / r, dy / r, id};
    };
    int ix = static_cast<int>(std::floor(x * n)), iy = static_cast<int>(std::floor(y * n));
    for (int cj = std::max(0, iy - 2); cj <= std::min(n - 1, iy + 2); ++cj)
        for (int ci = std::max(0, ix - 2); ci <= std::min(n - 1, ix + 2); ++ci)
            for (int k = 0; k < perCell; ++k) {
                auto i = static_cast<std::uint32_t>(ci) + 101u * static_cast<std::uint32_t>(k), j = static_cast<std::uint32_t>(cj);
                std::uint32_t h = Hash(i, j, seed);
                double px = (ci + (h & 0xFFFF) / 65536.0) / n, py = (cj + (h >> 16) / 65536.0) / n;
                double r = radius * (0.7 + 0.6 * HashUnit(i, j, seed + 1)) / n;
                if (std::min(std::min(px, 1 - px), std::min(py, 1 - py)) - r < 0.004) continue;
                consider(px, py, r, r * 0.5 * HashUnit(i, j, seed + 2), h);
            }
    const int kEdgeCaps = 3;
    for (int e = 0; e <= kEdgeCaps; ++e) {
        auto ue = static_cast<std::uint32_t>(e);
        std::uint32_t id = (Hash(ue, 77u, seed) & 0xFFFu) | 99u << 12;  // leafy in every season
        double r = edgeRadius * (0.75 + 0.5 * HashUnit(ue, 78u, seed)), lift = r * 0.5 * HashUnit(ue, 79u, seed);
        // The last one sits on the corners.
        double t = e == kEdgeCaps ? 0.0 : 0.16 + (e + 0.2 + 0.6 * HashUnit(ue, 80u, seed)) / kEdgeCaps * 0.34;
        for (double a : {t, 1 - t}) {
            consider(a, 0, r, lift, id);
            consider(a, 1, r, lift, id);
            consider(0, a, r, lift, id);
            consider(1, a, r, lift, id);
        }
    }
    return best;
}

// Light on a cap mostly from overhead: cells are laid turned every way, so a
// low sun baked into them would come from a different side in each.
double Overhead(const Cap& c) {
    double nz = std::sqrt(std::max(0.0, 1 - c.nx * c.nx - c.ny * c.ny));
    return Clamp01(0.1 + 0.85 * nz);
}

// The canopy seen from above: round crowns, each made of leafy clumps lit
// from the north-west, deep shade in the gaps between them.
Colour Crown(double x, double y, int cells, std::uint32_t seed, const Colour* palette, int colours, double bare,
             bool snow) {
    const Shared& n = SharedNoise(seed);
    Cap crown = CellCaps(x, y, cells, 1.1, 0.12, seed, 2);
    if (crown.height < 0) {
        // The snow on the floor lies in the crowns' blue shade.
        Colour floor = snow ? Colour{150, 160, 174} : Colour{42, 56, 30};
        return floor + Grey((n.fine.At(x * 2, y * 2) - 0.5) * (snow ? 8 : 16));
    }
    Cap clump = Caps(x, y, cells * 5, 0.75, 1, seed + 9);
    double light = Overhead(crown) * 0.6 + (clump.height < 0 ? 0.05 : Overhead(clump) * 0.4);
    double depth = Clamp01(crown.height / 0.2);  // low rims sit in the neighbours' shade
    // Each crown its own colour, its clumps drifting toward another.
    Colour base = Lerp(palette[crown.id % static_cast<std::uint32_t>(colours)],
                       palette[clump.id % static_cast<std::uint32_t>(colours)], clump.height < 0 ? 0.0 : 0.3);
    double leaf = n.fine.At(x * 3, y * 3);
    double rim = std::hypot(crown.nx, crown.ny);
    Colour c = base * (0.36 + 0.8 * light) * (0.72 + 0.28 * depth) * (1 - 0.4 * SmoothStep(0.55, 1.0, rim)) + Grey((leaf - 0.5) * 24);
    if ((crown.id >> 12) % 100 < bare * 100) {
        // A bare crown: boughs fanning out from the trunk, fine twigs between.
        double a = std::atan2(crown.ny, crown.nx);
        double bough = std::pow(std::fabs(std::cos(a * 5 + (n.mid.At(x * 2, y * 2) - 0.5) * 6 + rim * 2 + crown.id % 5)), 12);
        double twigs = n.fine.At(x * 4, y * 4);
        c = Lerp(Colour{66, 58, 50}, Colour{118, 106, 92}, Clamp01(bough * (1.2 - rim) + (twigs - 0.45) * 0.8)) * (0.8 + 0.3 * light);
    }
    if (snow) {
        // Snow lies in the crowns in patches as broad as a clump, thick on
        // their lit tops and thinning into blue shade on their flanks: seen
        // from high, where a cell is a few pixels wide, light and dark that
        // change from texel to texel would shimmer.
        Colour shade = Colour{78, 92, 88} * (0.8 + 0.2 * depth);
        c = Lerp(c, shade, 0.6);
        double cover = SmoothStep(0.3, 0.8, light * 0.8 + n.big.At(x * 2, y * 2) * 0.4 - 0.1);
        c = Lerp(c, Colour{214, 220, 230} * (0.86 + 0.14 * light), cover * 0.6);
    }
    return c;
}

bool WoodsSummer(double x, double y, double, std::uint32_t s, Colour& out) {
    static const Colour kGreens[] = {{62, 92, 38}, {72, 102, 42}, {54, 82, 36}, {80, 104, 48}, {48, 74, 34}};
    out = Crown(x, y, 8, s, kGreens, 5, 0.0, false);
    return true;
}

bool WoodsAutumn(double x, double y, double, std::uint32_t s, Colour& out) {
    static const Colour kLeaves[] = {{138, 92, 42}, {120, 76, 38}, {150, 116, 52}, {74, 84, 42}, {108, 72, 40}, {128, 102, 50}};
    out = Crown(x, y, 8, s, kLeaves, 6, 0.3, false);
    return true;
}

bool WoodsSnow(double x, double y, double, std::uint32_t s, Colour& out) {
    static const Colour kDark[] = {{40, 58, 40}, {70, 62, 52}, {48, 64, 44}, {80, 72, 60}};
    out = Crown(x, y, 8, s, kDark, 4, 0.4, true);
    return true;
}

Colour Grass(double x, double y, std::uint32_t s, Colour lush, Colour dry) {
    const Shared& n = SharedNoise(s);
    Colour c = Lerp(lush, dry, Clamp01(n.big.At(x, y) * 1.6 - 0.3));
    c = c + Grey((n.mid.At(x, y) - 0.5) * 30) + Grey((n.fine.At(x * 2, y * 2) - 0.5) * 36);
    // Blades: short streaks across the fine grain.
    double blade = n.fine.At(x * 4, y);
    if (blade > 0.68) c = c + Colour{10, 14, 4};
    return c;
}

// Dappled shade of the crowns above, soft and ragged at its rim.
double CrownShade(double x, double y, std::uint32_t s) {
    const Shared& n = SharedNoise(s);
    Cap c = CellCaps(x, y, 5, 0.9, 0.09, s + 5);
    if (c.height < 0) return 1;
    double r = std::hypot(c.nx, c.ny) + (n.fine.At(x * 2, y * 2) - 0.5) * 0.5 + (n.mid.At(x * 3, y * 3) - 0.5) * 0.3;
    return 1 - 0.24 * SmoothStep(1.0, 0.6, r);
}

bool TreeGround(double x, double y, double, std::uint32_t s, Colour& out) {
    out = Grass(x, y, s, {70, 96, 44}, {92, 104, 54}) * CrownShade(x, y, s);
    return true;
}

bool TreeGroundAutumn(double x, double y, double, std::uint32_t s, Colour& out) {
    out = Grass(x, y, s, {86, 92, 50}, {112, 100, 60});
    const Shared& n = SharedNoise(s);
    double litter = n.mid.At(x * 2, y * 2) + (n.fine.At(x * 3, y * 3) - 0.5) * 0.5;
    static const Colour kLitter[] = {{150, 100, 48}, {126, 82, 40}, {170, 130, 60}};
    if (litter > 0.48) out = Lerp(out, kLitter[Hash(static_cast<std::uint32_t>(x * 90), static_cast<std::uint32_t>(y * 90), s) % 3], 0.8);
    out = out * CrownShade(x, y, s);
    return true;
}

bool FieldSummer(double x, double y, double inside, std::uint32_t s, Colour& out) {
    const Shared& n = SharedNoise(s);
    Colour wheat{198, 170, 92}, green{150, 150, 74};
    Colour c = Lerp(wheat, green, Clamp01((n.mid.At(x, y) - 0.58) * 2.5));
    // Rows along the pattern's rows, so that a border cell, however turned,
    // has them running along the field's edge, as the plough turned there.
    double row = std::fabs(Fract(y * 20) - 0.5);
    c = c * (0.84 + 0.24 * SmoothStep(0.05, 0.3, row));
    c = c + Grey((n.fine.At(x, y * 3) - 0.5) * 40);
    // Wind-flattened patches and a few poppies.
    c = c * (1 + 0.08 * SmoothStep(0.55, 0.7, n.mid.At(x * 2 + 0.3, y * 2)));
    if (n.fine.At(x * 5, y * 5) > 0.8 && Hash(static_cast<std::uint32_t>(x * 200), static_cast<std::uint32_t>(y * 200), s) % 9 == 0)
        c = {180, 40, 30};
    // Headland: a grassy margin where the field ends.
    c = Lerp(Colour{118, 130, 62} + Grey((n.fine.At(x * 2, y * 2) - 0.5) * 30), c, SmoothStep(0.0, 0.05, inside));
    out = c;
    return true;
}

bool FieldBare(double x, double y, double inside, std::uint32_t s, Colour& out) {
    const Shared& n = SharedNoise(s);
    Colour soil{118, 92, 64}, dark{84, 64, 46};
    double furrow = Fract(y * 25);
    double ridge = std::sin(furrow * 2 * kPi) * 0.5 + 0.5;  // lit side and furrow bottom
    Colour c = Lerp(dark, soil, ridge) + Grey((n.fine.At(x * 3, y * 3) - 0.5) * 34);
    c = c * (0.9 + 0.2 * n.big.At(x, y));
    // Sprouting rows on the ridges.
    if (ridge > 0.75 && n.fine.At(x * 2, y * 6) > 0.55) c = Lerp(c, Colour{92, 118, 54}, 0.6);
    c = Lerp(Colour{108, 116, 62} + Grey((n.fine.At(x * 2, y * 2) - 0.5) * 30), c, SmoothStep(0.0, 0.05, inside));
    out = c;
    return true;
}

// Noise sampled through a second noise that pushes it about: rounded,
// winding shapes instead of the lattice's squares, still repeating every unit.
double Warped(const Fractal& f, const Fractal& warp, double x, double y, double amount) {
    return f.At(x + (warp.At(x, y) - 0.5) * amount, y + (warp.At(x + 0.37, y + 0.61) - 0.5) * amount);
}

bool Marsh(double x, double y, double inside, std::uint32_t s, Colour& out) {
    const Shared& n = SharedNoise(s);
    static const Fractal wetNoise(3, 4, 0x6D617273u), warp(3, 3, 0x77617270u);
    Colour c = Grass(x, y, s, {72, 84, 48}, {104, 100, 62});
    // Sedge: darker, bluer green in drifts.
    double sedge = n.mid.At(x * 2, y * 2);
    c = Lerp(c, Colour{58, 74, 46} + Grey((n.fine.At(x * 3, y * 3) - 0.5) * 24), SmoothStep(0.5, 0.65, sedge) * 0.7);
    // Pools keep off the cell's edges, where the cell meets neighbours turned every way.
    double edge = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
    double wet = Warped(wetNoise, warp, x, y, 0.5) + (n.fine.At(x, y) - 0.5) * 0.06 - SmoothStep(0.08, 0.0, inside) * 0.2 -
                 SmoothStep(0.2, 0.06, edge) * 0.3;
    // Soaked ground round the pools, then a muddy margin, then open water.
    c = Lerp(c, c * 0.8 + Colour{4, 2, 0}, SmoothStep(0.5, 0.58, wet));
    if (wet > 0.575) {
        Colour mud = Colour{76, 70, 50} + Grey((n.fine.At(x * 2, y * 2) - 0.5) * 20);
        double deep = SmoothStep(0.6, 0.72, wet);
        Colour water = Lerp(Colour{76, 88, 84}, Colour{50, 64, 70}, deep) + Grey((n.fine.At(x * 1.0, y * 3.0) - 0.5) * 10);
        c = Lerp(c, mud, SmoothStep(0.575, 0.59, wet));
        c = Lerp(c, water, SmoothStep(0.592, 0.605, wet));
    }
    // Tussocks of rushes on the drier ground, pale straw on their tops.
    Cap tuft = Caps(x, y, 16, 0.42, 1, s + 9);
    if (tuft.height > 0 && tuft.id % 3 == 0 && wet < 0.57) {
        double light = Overhead(tuft);
        double blade = std::fabs(std::sin(std::atan2(tuft.ny, tuft.nx) * 9 + tuft.id % 7));
        Colour top = Lerp(Colour{62, 74, 40}, Colour{150, 144, 92}, light * 0.85) * (0.85 + 0.15 * blade);
        c = Lerp(c, top, SmoothStep(0.0, 0.08, tuft.height));
    }
    // Reeds standing in the shallows: short dark strokes.
    CellHit r = Cells(x, y, 40, s + 31);
    if (wet > 0.56 && wet < 0.64 && r.f1 < 0.18 && r.id % 2 == 0) c = Lerp(c, Colour{70, 84, 44}, 0.75);
    out = c;
    return true;
}

bool WaterCommon(double x, double y, double inside, std::uint32_t s, bool ice, Colour& out) {
    const Shared& n = SharedNoise(s);
    double taper = EdgeTaper(x, y);
    double g = (EdgeProfile(n.edge, x, y) - 0.5) * (1 - taper);
    Colour c;
    if (!ice) {
        double ripple = n.fine.At(x * 1.0, y * 4.0) - 0.5;  // long ripples across the stream
        c = Colour{62, 88, 98} + Grey((n.big.At(x, y) - 0.5) * 22 * taper + ripple * 26 * taper + g * 8);
        if (ripple * taper > 0.14) c = c + Colour{26, 30, 30};  // glints
    } else {
        CellHit h = Cells(x, y, 5, s + 4);
        c = Colour{178, 198, 210} + Grey((n.big.At(x, y) - 0.5) * 26 * taper + g * 6);
        if ((h.f2 - h.f1) < 0.03) c = Lerp(c, Colour{120, 142, 158}, taper);  // cracks
        double drift = n.mid.At(x, y) + (n.fine.At(x, y) - 0.5) * 0.3;
        if (drift > 0.55) c = Lerp(c, Colour{232, 236, 242}, SmoothStep(0.55, 0.62, drift) * taper);
    }
    // The bank: earth and grass where the water ends.
    if (inside < 0.09) {
        Colour mud = ice ? Colour{214, 218, 226} : Colour{104, 88, 64};
        Colour lip = ice ? Colour{236, 238, 242} : Colour{84, 98, 52};
        c = Lerp(mud, c, SmoothStep(0.03, 0.09, inside));
        c = Lerp(lip, c, SmoothStep(0.0, 0.03, inside));
    }
    out = c;
    return true;
}

bool Water(double x, double y, double inside, std::uint32_t s, Colour& out) { return WaterCommon(x, y, inside, s, false, out); }
bool Ice(double x, double y, double inside, std::uint32_t s, Colour& out) { return WaterCommon(x, y, inside, s, true, out); }

bool BrushCommon(double x, double y, std::uint32_t s, bool snow, Colour& out) {
    const Shared& n = SharedNoise(s);
    Colour ground = snow ? Colour{226, 230, 236} + Grey((n.mid.At(x, y) - 0.5) * 16) : Grass(x, y, s, {112, 112, 64}, {140, 130, 80});
    CellHit h = Cells(x, y, 9, s + 2);
    double size = 0.3 + 0.2 * ((h.id >> 4) % 100) / 100.0;
    double bush = h.f1 - size + (n.fine.At(x * 2, y * 2) - 0.5) * 0.25;
    Colour c = ground;
    if (bush < 0) {
        double dx = (x - h.cx) * 9, dy = (y - h.cy) * 9;
        double lit = Clamp01(0.5 - (dx + dy) * 0.9);
        static const Colour kBush[] = {{64, 84, 40}, {78, 90, 44}, {90, 84, 46}};
        c = kBush[h.id % 3] * (0.65 + 0.6 * lit) + Grey((n.fine.At(x * 3, y * 3) - 0.5) * 40);
        if (snow) c = Lerp(c, Colour{234, 238, 244}, SmoothStep(0.4, 0.7, lit + (n.fine.At(x * 3, y * 3) - 0.5)));
    } else if (bush < 0.08) {
        c = ground * (0.7 + 0.3 * bush / 0.08);  // its shadow
    }
    out = c;
    return true;
}

bool Brush(double x, double y, double, std::uint32_t s, Colour& out) { return BrushCommon(x, y, s, false, out); }
bool BrushSnow(double x, double y, double, std::uint32_t s, Colour& out) { return BrushCommon(x, y, s, true, out); }

struct AreaKind {
    AreaMaterial material;
    AreaLook look;
};

const std::map<std::string, AreaKind>& AreaKinds() {
    static const std::map<std::string, AreaKind> kKinds = {
        {"woods", {WoodsSummer, {0.12, 0.06, true}}},     {"woodsautumn", {WoodsAutumn, {0.12, 0.06, true}}},
        {"woodssnow", {WoodsSnow, {0.12, 0.06, true}}},   {"trees", {TreeGround, {0.1, 0.05, true}}},
        {"treesautumn", {TreeGroundAutumn, {0.1, 0.05, true}}},
        {"field", {FieldSummer, {0.05, 0.004, false}}},   {"fieldbare", {FieldBare, {0.05, 0.004, false}}},
        {"marsh", {Marsh, {0.12, 0.07, true}}},           {"water", {Water, {0.12, 0.05, false}}},
        {"ice", {Ice, {0.12, 0.05, false}}},              {"brush", {Brush, {0.12, 0.08, true}}},
        {"brushsnow", {BrushSnow, {0.12, 0.08, true}}},
    };
    return kKinds;
}

bool DrawArea(const std::string& kind, int shape, Image& img, std::string& error) {
    auto it = AreaKinds().find(kind);
    if (it == AreaKinds().end() || shape < 0 || shape > 5) {
        error = "bad area kind or shape";
        return false;
    }
    std::uint32_t ks = KindSeed(kind);
    Sides sides = AreaSides(shape);
    Fractal wob(4, 3, ks + 17);
    const AreaKind& k = it->second;
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double x = u, y = v;
        double inside = AreaInside(sides, x, y, k.look.depth, (wob.At(x, y) - 0.5) * k.look.wobble * 2);
        if (inside < 0) return false;
        if (!k.look.anyWay) return k.material(x, y, inside, ks, c);
        // Near the cell's edges the ground is drawn folded into one eighth of
        // the cell, the same seen from every side and mirror image across the
        // edge: the map turns border cells every way, and they still meet.
        double a = std::min(x, 1 - x), b = std::min(y, 1 - y);
        double near = std::min(a, b), along = std::max(a, b);
        double blend = SmoothStep(0.0, kFoldBand, near);
        Colour folded, own;
        k.material(near, along, inside, ks, folded);
        if (blend <= 0) return c = folded, true;
        k.material(x, y, inside, ks, own);
        c = Lerp(folded, own, blend);
        return true;
    }, ks);
    return true;
}

// ---- single pictures ----------------------------------------------------------

bool Rough(bool snow, std::uint32_t seed, Image& img) {
    std::uint32_t ks = KindSeed(snow ? "roughsnow" : "rough");
    Fractal wob(4, 3, ks);
    const Shared& n = SharedNoise(ks);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double x = u, y = v;
        double r = std::hypot(x - 0.5, y - 0.5);
        if (r > 0.47 + (wob.At(x, y) - 0.5) * 0.14) return false;
        c = snow ? Colour{224, 228, 234} + Grey((n.mid.At(x, y) - 0.5) * 20) : Grass(x, y, ks, {122, 116, 70}, {138, 120, 82});
        CellHit h = Cells(x, y, 11, ks + 1);
        double stone = h.f1 - 0.28 - ((h.id >> 3) % 100) / 400.0 + (n.fine.At(x * 2, y * 2) - 0.5) * 0.15;
        if (stone < 0) {
            double dx = (x - h.cx) * 11, dy = (y - h.cy) * 11;
            double lit = Clamp01(0.55 - (dx + dy) * 1.2);
            c = Colour{132, 128, 118} * (0.6 + 0.6 * lit) + Grey((n.fine.At(x * 4, y * 4) - 0.5) * 30);
            if (snow && lit > 0.55) c = Colour{236, 238, 242};
        } else if (stone < 0.05) {
            c = c * 0.72;
        }
        return true;
    }, seed);
    return true;
}

bool Ford(std::uint32_t seed, Image& img) {
    std::uint32_t ks = KindSeed("water");
    Sides banks = AreaSides(3);
    Fractal wob(4, 3, ks + 17);
    const Shared& n = SharedNoise(ks);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double x = u, y = v;
        double inside = AreaInside(banks, x, y, 0.12, (wob.At(x, y) - 0.5) * 0.1);
        double track = std::fabs(x - 0.5);
        bool onTrack = track < 0.24;
        if (inside < 0 && !onTrack) return false;
        Colour water;
        WaterCommon(x, y, std::max(inside, 0.0), ks, false, water);
        Colour gravel = Colour{142, 130, 106} + Grey((n.fine.At(x * 3, y * 3) - 0.5) * 50);
        double wheel = std::exp(-std::pow((track - 0.085) / 0.03, 2));
        gravel = Lerp(gravel, Colour{110, 98, 78}, wheel * 0.6);
        if (inside < 0) {
            c = Lerp(gravel, Colour{100, 110, 58}, SmoothStep(0.19, 0.24, track));
            return true;
        }
        double depth = SmoothStep(0.0, 0.2, inside);
        c = Lerp(water, Lerp(gravel, water, 0.45 + 0.3 * depth), 1 - SmoothStep(0.18, 0.24, track));
        return true;
    }, seed);
    return true;
}

bool Paving(int shape, std::uint32_t seed, Image& img) {
    std::uint32_t ks = KindSeed("paving");
    const Shared& n = SharedNoise(ks);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double x = u, y = v;
        // Pavements: shape 3 along the east side, 4 along east and north; 1 has
        // a gutter down the middle, 2 is a square of flagstones.
        bool pavement = (shape >= 3 && x > 0.8) || (shape == 4 && y < 0.2);
        double kerb = shape >= 3 ? std::min(std::fabs(x - 0.8), shape == 4 && x < 0.8 ? std::fabs(y - 0.2) : 1.0) : 1.0;
        if (shape == 2 || pavement) {
            const double across = shape == 2 ? 5 : 10, down = shape == 2 ? 5 : 6;
            double fx = Fract(x * across), fy = Fract(y * down);
            bool joint = fx < 0.05 || fy < 0.05;
            std::uint32_t id = Hash(static_cast<std::uint32_t>(x * across), static_cast<std::uint32_t>(y * down), ks);
            c = Colour{150, 146, 136} + Grey((id % 24) - 12.0) + Grey((n.fine.At(x * 3, y * 3) - 0.5) * 22);
            if (joint) c = c * 0.62;
        } else {
            // Setts laid in courses across the street.
            double course = y * 25;
            int row = static_cast<int>(std::floor(course));
            double fx = Fract(x * 16 + (row % 2) * 0.5), fy = Fract(course);
            std::uint32_t id = Hash(static_cast<std::uint32_t>(std::floor(x * 16 + (row % 2) * 0.5)), static_cast<std::uint32_t>(row), ks);
            double edge = std::min(std::min(fx, 1 - fx) * 1.6, std::min(fy, 1 - fy));
            c = Colour{118, 114, 106} + Grey((id % 30) - 15.0) + Grey((n.fine.At(x * 4, y * 4) - 0.5) * 20);
            c = c * (0.55 + 0.45 * SmoothStep(0.02, 0.16, edge));
            if (shape == 1 && std::fabs(x - 0.5) < 0.03) c = Colour{70, 68, 64} + Grey(fy * 10);
        }
        if (kerb < 0.012) c = Colour{176, 172, 162};
        c = c * (0.92 + 0.16 * n.big.At(x, y));
        return true;
    }, seed);
    return true;
}

bool Crater(std::uint32_t seed, Image& img) {
    std::uint32_t ks = KindSeed("crater");
    const Shared& n = SharedNoise(ks);
    Fractal wob(5, 3, ks);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy);
        double rim = 0.44 + (wob.At(u, v) - 0.5) * 0.12;
        if (r > rim) return false;
        double lit = -(dx + dy) / std::max(r, 1e-6);  // light from the top left
        Colour earth = Colour{118, 96, 68} + Grey((n.fine.At(u * 2, v * 2) - 0.5) * 50);
        if (r > 0.3) {
            c = earth * (1.0 + 0.15 * lit * SmoothStep(0.3, 0.36, r));  // thrown-up lip
            CellHit h = Cells(u, v, 18, ks);
            if (h.f1 < 0.22) c = c * (0.75 + 0.5 * Clamp01(0.5 - ((u - h.cx) + (v - h.cy)) * 18));
        } else {
            double bowl = r / 0.3;
            c = Lerp(Colour{58, 46, 34}, earth * 0.85, bowl * bowl) * (1.0 - 0.25 * lit * bowl);
            if (r < 0.1 && n.mid.At(u, v) > 0.55) c = Colour{54, 60, 62};  // water in the bottom
        }
        return true;
    }, seed);
    return true;
}

bool Mark(std::uint32_t seed, Image& img) {
    std::uint32_t ks = KindSeed("mark");
    Fractal wob(6, 3, ks);
    const Shared& n = SharedNoise(ks);
    Paint(img, [&](double u, double v, int, int, Colour& c) {
        double dx = u - 0.5, dy = v - 0.5, r = std::hypot(dx, dy);
        double a = std::atan2(dy, dx);
        double splash = 0.3 + 0.12 * std::sin(a * 7 + 1.3) * std::sin(a * 3) + (wob.At(u, v) - 0.5) * 0.2;
        if (r > splash) return false;
        double burnt = 1 - r / std::max(splash, 0.01);
        c = Lerp(Colour{86, 72, 56}, Colour{34, 30, 26}, Clamp01(burnt * 1.5)) + Grey((n.fine.At(u * 3, v * 3) - 0.5) * 30);
        return true;
    }, seed);
    return true;
}

}  // namespace

bool DrawTerrain(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    int shape = 0;
    if (arg(0) == "road") {
        if (!ParseInt(arg(2), shape)) return error = "bad road shape", false;
        return DrawRoad(arg(1), shape, seed, img, error);
    }
    if (arg(0) == "area") {
        if (!ParseInt(arg(2), shape)) return error = "bad area shape", false;
        return DrawArea(arg(1), shape, img, error);
    }
    if (arg(0) == "rough") return Rough(arg(1) == "snow", seed, img);
    if (arg(0) == "ford") return Ford(seed, img);
    if (arg(0) == "paving") {
        if (!ParseInt(arg(1), shape) || shape < 0 || shape > 4) return error = "bad paving shape", false;
        return Paving(shape, seed, img);
    }
    if (arg(0) == "crater") return Crater(seed, img);
    if (arg(0) == "mark") return Mark(seed, img);
    error = "unknown terrain picture '" + arg(0) + "'";
    return false;
}

// ---- base ground ----------------------------------------------------------------

bool DrawGround(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    int band = 0;
    if (args.size() < 2 || (args[0] != "grass" && args[0] != "snow") || !ParseInt(args[1], band) || band < 0 || band > 19) {
        error = "ground needs grass or snow and a band 0..19";
        return false;
    }
    bool snow = args[0] == "snow";
    double t = band / 19.0;  // low and green to high, dry, pale and stony
    std::uint32_t ks = KindSeed(snow ? "groundsnow" : "ground") + static_cast<std::uint32_t>(band) * 7919u;
    // Nothing as large as the picture itself stands out: it repeats every
    // four cells, and a patch that large would show the repeat across a field.
    Fractal mid(8, 3, ks + 1), warp(4, 3, ks + 5), fine(32, 3, ks + 2), blades(32, 2, ks + 3), tufts(16, 3, ks + 6);
    Paint(img, [&](double x, double y, int, int, Colour& c) {
        double m = Warped(mid, warp, x, y, 0.35), f = fine.At(x, y), tuft = tufts.At(x, y);
        if (!snow) {
            Colour lush = Lerp(Colour{74, 102, 44}, Colour{128, 130, 76}, t);
            Colour dry = Lerp(Colour{94, 110, 52}, Colour{154, 146, 104}, t);
            c = Lerp(lush, dry, Clamp01((m - 0.5) * 1.1 + 0.5));
            c = c + Grey((tuft - 0.5) * 26 + (f - 0.5) * 26);
            if (blades.At(x * 2, y) > 0.64) c = c + Colour{6, 10, 2};
            // Darker tussocks and clover.
            c = Lerp(c, c * 0.82, SmoothStep(0.56, 0.66, tuft) * 0.8);
            // Bare earth in small worn patches, more of it higher up.
            double earth = Warped(tufts, warp, x * 2, y * 2, 0.2) + (m - 0.5) * 0.5 + (f - 0.5) * 0.15 - (0.74 - 0.2 * t);
            Colour soil = Lerp(Colour{118, 100, 72}, Colour{164, 152, 126}, t) + Grey((f - 0.5) * 20);
            c = Lerp(c, soil, SmoothStep(0.0, 0.06, earth) * (0.55 + 0.25 * t));
        } else {
            c = Lerp(Colour{218, 224, 234}, Colour{236, 238, 242}, t) + Grey((f - 0.5) * 12 + (tuft - 0.5) * 10);
            c = c + Colour{-(m - 0.5) * 20, -(m - 0.5) * 12, 0};  // blue shadows in the drifts
            // Grass and earth through thin snow, low down.
            double thin = Warped(tufts, warp, x * 2, y * 2, 0.2) + (m - 0.5) * 0.6 + (f - 0.5) * 0.12 - (0.7 + 0.16 * t);
            Colour through = Lerp(Colour{104, 106, 74}, Colour{136, 130, 104}, Clamp01(f * 1.4 - 0.2));
            c = Lerp(c, through, SmoothStep(0.0, 0.05, thin) * 0.75);
        }
        // Stones on the higher ground, more and paler with height.
        if (t > 0.3) {
            CellHit h = Cells(x, y, 24, ks + 4);
            double stone = h.f1 - 0.3 * (t - 0.3) + (f - 0.5) * 0.12;
            if (stone < 0) {
                double lit = Clamp01(0.55 - ((x - h.cx) + (y - h.cy)) * 24 * 1.2);
                Colour rock = Lerp(Colour{126, 120, 104}, Colour{172, 166, 150}, t) * (0.72 + 0.4 * lit);
                c = snow && lit > 0.6 ? Colour{238, 240, 244} : Lerp(c, rock, SmoothStep(0.0, -0.03, stone));
            }
        }
        return true;
    }, seed);
    return true;
}

}  // namespace picgen
