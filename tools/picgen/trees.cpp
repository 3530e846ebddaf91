#include "trees.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "field.h"

namespace picgen {

namespace {

using namespace field;

// Trees are drawn in their own frame: x across (0..1), h up from the foot
// (0..1). A billboard stands as the picture shows it: its foot is the bottom
// row, where the scene's v = 0 lies.

struct Blob {
    double x, h, rx, rh;
};

struct Branch {
    double x0, h0, x1, h1, w0, w1;
};

enum class Leaves { kNone, kBroad, kNeedle };

struct TreeSpec {
    std::string species;
    std::string season;  // summer, autumn, winter, snow
};

struct Tree {
    std::vector<Blob> crown;
    std::vector<Branch> wood;
    Leaves leaves = Leaves::kBroad;
    Colour palette[3];
    Colour bark{86, 74, 60};
    bool birchBark = false;
    bool snow = false;
    double leafScale = 14;  // leaf clumps across the picture
    double ragged = 0.35;   // how much the crown's rim breaks up
    bool cone = false;      // spruce tiers instead of blobs
    double coneBase = 0.08, coneWidth = 0.42;
};

double Rand(std::uint32_t& state) {
    state = Hash(state, 0x51u, 0x2545F491u);
    return (state >> 8) / 16777216.0;
}

// A trunk and a crown of branches, forked down to twigs.
void Grow(Tree& t, double x, double h, double angle, double length, double width, int depth, std::uint32_t& rng) {
    double x1 = x + std::sin(angle) * length, h1 = h + std::cos(angle) * length;
    t.wood.push_back({x, h, x1, h1, width, width * 0.7});
    if (depth == 0) return;
    int forks = depth > 3 ? 2 : 2 + (Rand(rng) < 0.5 ? 1 : 0);
    for (int i = 0; i < forks; ++i) {
        double spread = (i - (forks - 1) / 2.0) * 0.55 + (Rand(rng) - 0.5) * 0.4;
        Grow(t, x1, h1, angle * 0.6 + spread, length * (0.62 + Rand(rng) * 0.18), width * 0.66, depth - 1, rng);
    }
}

void Trunk(Tree& t, double top, double width, double lean = 0) {
    t.wood.push_back({0.5, -0.02, 0.5 + lean, top, width, width * 0.6});
}

// A rounded crown of overlapping clumps inside an ellipse.
void RoundCrown(Tree& t, double cx, double ch, double rx, double rh, int clumps, std::uint32_t& rng) {
    t.crown.push_back({cx, ch, rx * 0.75, rh * 0.75});
    for (int i = 0; i < clumps; ++i) {
        double a = Rand(rng) * 2 * kPi, r = std::sqrt(Rand(rng)) * 0.7;
        double s = 0.28 + Rand(rng) * 0.22;
        t.crown.push_back({cx + std::cos(a) * r * rx, ch + std::sin(a) * r * rh, rx * s * 1.1, rh * s});
    }
}

const Colour kSummer[3] = {{58, 90, 36}, {78, 110, 44}, {44, 70, 30}};
const Colour kAutumn[3] = {{176, 112, 40}, {150, 84, 34}, {190, 150, 60}};
const Colour kNeedles[3] = {{38, 62, 38}, {50, 76, 44}, {30, 50, 32}};

Tree Build(const TreeSpec& spec, std::uint32_t seed) {
    Tree t;
    std::uint32_t rng = seed;
    const std::string& s = spec.species;
    bool bare = spec.season == "winter" || spec.season == "snow";
    t.snow = spec.season == "snow";
    std::copy(std::begin(kSummer), std::end(kSummer), t.palette);
    if (spec.season == "autumn") std::copy(std::begin(kAutumn), std::end(kAutumn), t.palette);
    if (s == "spruce" || s == "fir") {
        t.leaves = Leaves::kNeedle;
        t.cone = true;
        std::copy(std::begin(kNeedles), std::end(kNeedles), t.palette);
        t.coneWidth = s == "fir" ? 0.46 : 0.38;
        Trunk(t, 0.9, 0.035);
        return t;
    }
    if (s == "pine") {
        t.leaves = Leaves::kNeedle;
        std::copy(std::begin(kNeedles), std::end(kNeedles), t.palette);
        t.bark = {150, 94, 60};
        Trunk(t, 0.78, 0.03, 0.03);
        t.wood.push_back({0.52, 0.6, 0.3, 0.74, 0.012, 0.008});
        t.wood.push_back({0.53, 0.66, 0.74, 0.8, 0.012, 0.008});
        t.crown = {{0.5, 0.84, 0.3, 0.1}, {0.3, 0.76, 0.14, 0.07}, {0.72, 0.8, 0.15, 0.07}, {0.46, 0.93, 0.2, 0.06}};
        t.leafScale = 10;
        return t;
    }
    if (s == "poplar") {
        Trunk(t, 0.5, 0.03);
        if (bare) {
            for (int i = 0; i < 9; ++i) {
                double h0 = 0.12 + i * 0.07;
                Grow(t, 0.5, h0, (i % 2 ? 0.25 : -0.25), 0.3 - i * 0.02, 0.012, 3, rng);
            }
            t.leaves = Leaves::kNone;
        } else {
            for (int i = 0; i < 10; ++i) {
                double h = 0.16 + i * 0.085;
                double w = 0.15 * std::sin(std::min(1.0, (h - 0.08) / 0.9) * kPi) + 0.04;
                t.crown.push_back({0.5 + (Rand(rng) - 0.5) * 0.05, h, w, 0.09});
            }
            t.leafScale = 18;
        }
        return t;
    }
    if (s == "birch") {
        t.birchBark = true;
        t.bark = {214, 210, 200};
        Trunk(t, 0.85, 0.028, -0.02);
        if (bare) {
            Grow(t, 0.49, 0.5, -0.35, 0.25, 0.014, 4, rng);
            Grow(t, 0.49, 0.62, 0.4, 0.22, 0.012, 4, rng);
            t.leaves = Leaves::kNone;
        } else {
            RoundCrown(t, 0.48, 0.68, 0.26, 0.28, 14, rng);
            t.palette[0] = {96, 128, 52};
            t.palette[1] = {120, 148, 64};
            t.ragged = 0.6;
        }
        return t;
    }
    if (s == "willow") {
        t.bark = {92, 84, 70};
        Trunk(t, 0.35, 0.06);
        Grow(t, 0.5, 0.33, -0.5, 0.22, 0.03, 3, rng);
        Grow(t, 0.5, 0.33, 0.5, 0.22, 0.03, 3, rng);
        RoundCrown(t, 0.5, 0.6, 0.42, 0.3, 16, rng);
        t.palette[0] = {108, 126, 84};
        t.palette[1] = {134, 150, 104};
        t.palette[2] = {86, 102, 66};
        t.leafScale = 20;
        return t;
    }
    // Broadleaves: oak, beech, lime, chestnut, orchard.
    double top = 0.45, cx = 0.5, ch = 0.62, rx = 0.44, rh = 0.34, trunk = 0.045;
    if (s == "beech") { top = 0.5; rh = 0.38; rx = 0.38; trunk = 0.035; t.bark = {128, 126, 118}; }
    if (s == "lime") { top = 0.5; rh = 0.4; rx = 0.34; ch = 0.58; }
    if (s == "chestnut") { top = 0.42; rx = 0.46; rh = 0.36; ch = 0.6; t.palette[0] = {46, 76, 32}; }
    if (s == "orchard") { top = 0.3; cx = 0.5; ch = 0.5; rx = 0.38; rh = 0.26; trunk = 0.04; }
    if (s == "copper") { t.palette[0] = {102, 58, 46}; t.palette[1] = {130, 78, 58}; t.palette[2] = {78, 44, 38}; }
    Trunk(t, top, trunk);
    if (bare) {
        t.leaves = Leaves::kNone;
        int limbs = s == "orchard" ? 4 : 5;
        for (int i = 0; i < limbs; ++i) {
            double a = (i - (limbs - 1) / 2.0) * 0.42 + (Rand(rng) - 0.5) * 0.2;
            Grow(t, 0.5, top * (0.8 + 0.2 * Rand(rng)), a, rh * 0.55, trunk * 0.6, 4, rng);
        }
        return t;
    }
    Grow(t, 0.5, top, -0.6, 0.18, trunk * 0.5, 1, rng);
    Grow(t, 0.5, top, 0.6, 0.18, trunk * 0.5, 1, rng);
    RoundCrown(t, cx, ch, rx, rh, s == "orchard" ? 10 : 18, rng);
    if (s == "orchard" && spec.season == "summer") t.palette[2] = {150, 46, 32};  // apples
    return t;
}

bool Wood(const Tree& t, double x, double h, double& shade, double& across) {
    for (const Branch& b : t.wood) {
        double along = 0;
        double d = SegmentDistance(x, h, b.x0, b.h0, b.x1, b.h1, &along);
        double w = b.w0 + (b.w1 - b.w0) * along;
        if (d < w) {
            across = ((b.x1 - b.x0) * (h - b.h0) - (b.h1 - b.h0) * (x - b.x0)) /
                     std::max(1e-9, std::hypot(b.x1 - b.x0, b.h1 - b.h0)) / w;
            shade = 0.7 + 0.3 * -across;
            return true;
        }
    }
    return false;
}

bool TreeTexel(const Tree& t, const Fractal& leafNoise, std::uint32_t seed, double x, double h, Colour& c) {
    // Leaves first: they hide the wood behind them.
    double best = -1, lit = 0.5, laden = 0;
    if (t.cone) {
        double rel = (h - t.coneBase) / (0.98 - t.coneBase);
        if (rel >= 0 && rel <= 1) {
            // Tiers of boughs drooping toward their tips, each widest at its foot.
            double tier = Fract(rel * 7 + std::fabs(x - 0.5) * 2.2 + leafNoise.At(x, 0.5) * 0.3);
            double w = t.coneWidth * (1 - rel) * (1 - 0.3 * tier) + 0.02;
            double edge = w + (leafNoise.At(x, h) - 0.5) * 0.1 - std::fabs(x - 0.5);
            if (edge > 0) {
                best = edge * 2;
                lit = Clamp01(0.55 - (x - 0.5) / std::max(w, 0.02) * 0.4 + tier * 0.3);
                // Snow lies on the upper side of each tier; the drooping foot shows dark beneath.
                laden = t.snow ? SmoothStep(0.3, 0.45, tier + (leafNoise.At(x * 4, h * 4) - 0.5) * 0.3) *
                                     SmoothStep(1.0, 0.85, tier) : 0;
            }
        }
    } else if (t.leaves != Leaves::kNone) {
        for (const Blob& b : t.crown) {
            double dx = (x - b.x) / b.rx, dh = (h - b.h) / b.rh;
            double v = 1 - std::sqrt(dx * dx + dh * dh);
            if (v > best) {
                best = v;
                lit = Clamp01(0.55 - dx * 0.35 + dh * 0.35);
            }
        }
        best += (leafNoise.At(x, h) - 0.5) * t.ragged;
    }
    if (best > 0) {
        // Leaf clumps, each lit on its upper left; hollows between them are
        // dark inside the crown and open to the sky at its rim.
        Cap clump = Caps(x, h, static_cast<int>(t.leafScale), 0.72, 2, seed);
        clump.ny = -clump.ny;  // up the tree is up the light
        if (clump.height < 0 && best < 0.18) return false;
        double light = clump.height < 0 ? 0.1 : CapLight(clump);
        double depth = Clamp01(best * 3);
        Colour base = t.palette[clump.id % 2];
        if (t.palette[2].r > 140 && clump.id % 13 == 0) base = t.palette[2];  // fruit
        c = base * (0.3 + 0.55 * light + 0.45 * lit) * (0.75 + 0.25 * (1 - depth * 0.6));
        c = c + Grey((leafNoise.At(x * 4, h * 4) - 0.5) * 22);
        // Snow on the tops of the clumps, where the tier holds it.
        laden *= SmoothStep(0.45, 0.6, light + (leafNoise.At(x * 6, h * 6) - 0.5) * 0.4);
        if (laden > 0) c = Lerp(c, Colour{234, 238, 244} * (0.8 + 0.2 * light), laden);
        return true;
    }
    double shade = 1, across = 0;
    if (Wood(t, x, h, shade, across)) {
        c = t.bark * shade + Grey((leafNoise.At(x * 6, h * 2) - 0.5) * 30);
        if (t.birchBark && leafNoise.At(x * 3, h * 9) > 0.66) c = Colour{40, 38, 36};
        if (t.snow && across < -0.2) c = Colour{230, 234, 240};
        return true;
    }
    return false;
}

// Seen from above: clumps round the middle, lit from the north-west.
bool CrownFromAbove(const TreeSpec& spec, std::uint32_t seed, double x, double y, Colour& c) {
    const std::string& s = spec.species;
    bool bare = spec.season == "winter" || (spec.season == "snow" && s != "spruce" && s != "pine" && s != "fir");
    bool snow = spec.season == "snow";
    static thread_local std::map<std::uint32_t, Fractal> noises;
    auto it = noises.find(seed);
    if (it == noises.end()) it = noises.emplace(seed, Fractal(4, 4, seed)).first;
    const Fractal& n = it->second;
    double dx = x - 0.5, dy = y - 0.5, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    double radius = s == "poplar" ? 0.28 : 0.46;
    double rim = radius * 0.92 + (n.At(x, y) - 0.5) * 0.16;
    if (r > rim) return false;
    double lit = Clamp01(0.55 - (dx + dy) / radius * 0.5);
    if (bare) {
        // Radiating limbs and twigs, the ground showing between them.
        double limb = std::fabs(std::sin(a * 6 + r * 10 * (n.At(x, y) - 0.3)));
        double twig = n.At(x * 5, y * 5);
        if (limb > 0.22 && twig < 0.62) return false;
        c = Colour{92, 80, 66} * (0.7 + 0.4 * lit);
        if (snow && lit > 0.45) c = Colour{228, 232, 238};
        return true;
    }
    bool needle = s == "spruce" || s == "fir" || s == "pine";
    const Colour* pal = needle ? kNeedles : spec.season == "autumn" ? kAutumn : kSummer;
    Cap clump = Caps(x, y, needle ? 12 : 9, 0.7, 2, seed + 1);
    if (clump.height < 0 && r > rim - 0.08) return false;
    double light = clump.height < 0 ? 0.1 : CapLight(clump);
    c = pal[clump.id % 2] * (0.3 + 0.5 * light + 0.45 * lit);
    if (needle) c = c * (0.85 + 0.2 * std::fabs(std::sin(a * 9)));  // boughs round the leader
    if (snow) {
        // Snow on the lit side of the crown, fading into its shade: a crown
        // a few pixels wide seen from high must not break into specks.
        // Its shade stays light, or from high a crown reads as a hollow.
        Colour shaded = Lerp(c, Colour{128, 140, 138}, 0.7);
        c = Lerp(shaded, Colour{224, 228, 236},
                 0.35 + 0.5 * SmoothStep(0.2, 0.9, lit + (n.At(x * 2, y * 2) - 0.5) * 0.3));
    }
    return true;
}

bool ParseSpec(const std::vector<std::string>& args, TreeSpec& spec, bool& far) {
    if (args.size() < 3) return false;
    far = args[0] == "far";
    if (!far && args[0] != "near") return false;
    spec.species = args[1];
    spec.season = args[2];
    static const char* kSpecies[] = {"oak", "beech", "lime", "chestnut", "orchard", "copper", "poplar",
                                     "birch", "willow", "pine", "spruce", "fir"};
    static const char* kSeasons[] = {"summer", "autumn", "winter", "snow"};
    return std::find(std::begin(kSpecies), std::end(kSpecies), spec.species) != std::end(kSpecies) &&
           std::find(std::begin(kSeasons), std::end(kSeasons), spec.season) != std::end(kSeasons);
}

}  // namespace

bool DrawTree(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    TreeSpec spec;
    bool far = false;
    if (!ParseSpec(args, spec, far)) {
        error = "tree needs near or far, a species and a season";
        return false;
    }
    std::uint32_t ks = Hash(static_cast<std::uint32_t>(spec.species.size() * 31 + spec.species[0]), spec.species.back(), 77);
    if (far) {
        Paint(img, [&](double u, double v, int, int, Colour& c) { return CrownFromAbove(spec, ks, u, v, c); }, seed);
        return true;
    }
    Tree t = Build(spec, ks);
    Fractal leafNoise(8, 4, ks + 3);
    Paint(img, [&](double u, double v, int, int, Colour& c) { return TreeTexel(t, leafNoise, ks, u, 1.0 - v, c); }, seed);
    return true;
}

// ---- walls and hedges ------------------------------------------------------------
// The side of a piece runs v = 0 at the ground (the bottom row, as the scene
// lays it) to 1 at its top (the top row); the pictures wrap along u.

bool DrawBarrier(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    if (args.empty() || (args[0] != "wall" && args[0] != "hedge")) {
        error = "barrier needs wall or hedge";
        return false;
    }
    bool snow = args.size() > 1 && args[1] == "snow";
    std::uint32_t ks = args[0] == "wall" ? 0xAA11u : 0xBB22u;
    Fractal n(8, 4, ks), coarse(3, 3, ks + 5);
    if (args[0] == "wall") {
        // Dry stone in rough courses under a row of coping stones; a piece is
        // about 7 m long to a repeat and 1 m high.
        const int courses = 5;
        Paint(img, [&](double u, double down, int, int, Colour& c) {
            const double v = 1.0 - down;
            double course = v * courses * 0.85;
            int row = static_cast<int>(std::floor(course));
            bool coping = v > 0.85;
            double per = coping ? 28 : 14 + (row % 3) * 2;
            double shift = coping ? 0 : HashUnit(static_cast<std::uint32_t>(row), 1, ks);
            double sx = u * per + shift;
            auto stone = static_cast<std::uint32_t>(std::floor(sx)) % static_cast<std::uint32_t>(per);
            double fx = Fract(sx), fy = coping ? (v - 0.85) / 0.15 : Fract(course);
            double edge = std::min(std::min(fx, 1 - fx) * 0.5, std::min(fy, 1 - fy));
            Colour base = Colour{136, 130, 116} + Grey(HashUnit(stone, static_cast<std::uint32_t>(row), ks) * 36 - 18);
            if (HashUnit(stone, static_cast<std::uint32_t>(row), ks + 1) > 0.8) base = base + Colour{12, 6, -8};
            c = base * (0.5 + 0.5 * SmoothStep(0.0, 0.12, edge + (n.At(u, v) - 0.5) * 0.1));
            c = c * (1.0 + (fy - 0.5) * 0.25) + Grey((n.At(u * 4, v) - 0.5) * 30);
            if (v < 0.12) c = Lerp(c, Colour{70, 82, 44}, (1 - v / 0.12) * 0.5);       // moss at the foot
            if (coarse.At(u, v) > 0.62) c = Lerp(c, Colour{96, 110, 64}, 0.3);         // lichen
            if (snow && (v > 0.82 || (fy > 0.8 && n.At(u * 2, v) > 0.5))) c = Colour{230, 234, 240} + Grey((n.At(u * 3, v) - 0.5) * 14);
            return true;
        }, seed);
        return true;
    }
    // A hedge: leafy mass with hollows, a ragged top edge in the last rows.
    Paint(img, [&](double u, double down, int, int, Colour& c) {
        const double v = 1.0 - down;
        double top = 0.955 + (n.At(u, 0.5) - 0.5) * 0.08;
        if (v > top) return false;
        Cap k = Caps(u, v * 0.25, 28, 0.8, 2, ks);
        k.ny = -k.ny;  // up the hedge is up the light
        double inner = k.height < 0 ? 0.0 : CapLight(k);
        static const Colour kLeaves[] = {{54, 82, 34}, {66, 94, 40}, {48, 72, 30}, {80, 96, 44}};
        c = k.height < 0 ? Colour{22, 32, 18} : kLeaves[k.id % 4] * (0.3 + 0.8 * inner);
        c = c * (0.7 + 0.35 * v) + Grey((n.At(u * 6, v * 2) - 0.5) * 26);
        if (v < 0.1) c = Lerp(Colour{60, 50, 38}, c, v / 0.1);  // stems and earth at the foot
        if (snow && (inner + v * 0.6 + (coarse.At(u, v) - 0.5)) > 0.95) c = Colour{228, 232, 240} * (0.9 + 0.1 * inner);
        return true;
    }, seed);
    return true;
}

}  // namespace picgen
