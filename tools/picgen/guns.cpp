/*
 * Paints the textures of a gun's parts, chosen by a part name, a paint name and an optional gun
 * number. DrawGunPicture checks all of these first, then has Coat fill the whole picture and hands
 * it to one part painter, which draws seams, rivets and fittings over the coat and weathers the
 * result with Wear. The order matters, because the later steps read back the pixels already there
 * and darken or lighten them. Noise and hashes all come from the seeds passed in, apart from the
 * rust under rivets, and the camouflage has a seed of its own shared by the parts of one gun. The
 * tyre tread skips paint and coat altogether.
 */
#include "guns.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "catalogue.h"
#include "figures_paint.h"

namespace picgen {

namespace {

using namespace paint;

// The part painters take their seam, band and fitting tones from base alone, so on a camouflaged
// gun these keep shades of the base colour even where a green or brown band runs beneath.
struct Paint {
    Rgb base;
    bool camo;
    bool star;  // the white star of American equipment on the shield
};

// The table is built on the first call and lives until the program ends, so DrawGunPicture can
// keep a reference to an entry. "yellow" and "camo" share one base; the bands are the only
// difference between them.
const std::map<std::string, Paint>& Paints() {
    static const std::map<std::string, Paint> kPaints = {
        {"grey", {{66, 70, 74}, false, false}},
        {"yellow", {{178, 158, 106}, false, false}},
        {"camo", {{178, 158, 106}, true, false}},
        {"od", {{88, 86, 56}, false, true}},
        {"khaki", {{98, 98, 66}, false, false}},
    };
    return kPaints;
}

// The green and the brown serve only as Coat's camouflage bands, laid over the base in that order.
constexpr Rgb kOliveGreen{82, 92, 58};
constexpr Rgb kRedBrown{108, 68, 48};
constexpr Rgb kBareSteel{104, 102, 96};
constexpr Rgb kPrimer{104, 60, 44};
constexpr Rgb kMud{112, 98, 74};

// The paint coat over the whole picture: colour, sprayed camouflage bands,
// soft blotches of fading and a fine grain that keeps 15-bit colour smooth.
void Coat(Image& img, const Paint& p, std::uint32_t seed, std::uint32_t camoSeed) {
    // Coat sets every pixel without looking at what was there, so it must run before any part
    // painter.
    int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c = p.base;
            if (p.camo) {
                // Bands sprayed free-hand: soft edges, one seed per gun so its parts agree.
                double g = TileFractal(x * 0.7, y * 1.3, 3, 3, W, H, 3, camoSeed);
                // The second field has its own seed and is stretched the other way from the first,
                // so the brown bands don't follow the green ones.
                double b = TileFractal(x * 1.2, y * 0.8, 3, 3, W, H, 3, camoSeed + 1);
                // Each field becomes a coverage with a short ramp for the soft edge. Green starts
                // at 0.55 and is full at about 0.63, so g = 0.60 gives 0.6; brown does the same
                // from 0.58 to about 0.66.
                double eg = std::clamp((g - 0.55) * 12, 0.0, 1.0), eb = std::clamp((b - 0.58) * 12, 0.0, 1.0);
                c = Mix(c, kOliveGreen, eg);
                // Brown goes over green at reduced strength: where both are full it mixes in at
                // only 0.5, so crossing bands blend instead of brown hiding green.
                c = Mix(c, kRedBrown, eb * (1 - eg * 0.5));
            }
            // Centred on zero so that fading both lightens and darkens: a noise value of 0.75
            // gives a factor of 1.04, and 0.25 gives 0.96.
            double fade = TileFractal(x, y, 4, 4, W, H, 3, seed) - 0.5;
            double n = HashUnit(x, y, seed + 1) - 0.5;
            img.Set(x, y, Lift(Tone(c, 1.0 + fade * 0.16), static_cast<int>(n * 7)));
        }
}

// Chipped edges showing primer and bright steel; scratches; dust settling low.
void Wear(Image& img, double amount, std::uint32_t seed) {
    // Works on the finished part, since chips and scratches must cut across seams and rivets too.
    // It uses seed up to seed + 4, and the part painters pass their own seed + 10, which keeps its
    // noise apart from the coat's seed and seed + 1.
    int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Distance in pixels to the nearest border, 0 on the outermost row or column.
            int edge = std::min({x, y, W - 1 - x, H - 1 - y});
            // Chips come in small clusters, in worn patches and along the edges.
            double zone = TileFractal(x, y, 3, 3, W, H, 2, seed + 4);
            // Fine noise decides the single chips, while two terms shift their odds: the two
            // outermost pixels gain 0.16 and the next two 0.07, and a worn zone of 0.7 adds
            // another 0.07.
            double chip = TileFractal(x, y, W / 4, H / 4, W, H, 2, seed) + (edge < 2 ? 0.16 : edge < 4 ? 0.07 : 0.0) +
                          (zone - 0.5) * 0.35;
            // More wear lowers the bar: amount 1.0 gives 0.82 and 0.3 gives 0.876. Steel needs
            // 0.05 more than primer, so where the noise rises gradually a bare spot is ringed by
            // primer.
            double threshold = 0.9 - 0.08 * amount;
            if (chip > threshold + 0.05)
                img.Set(x, y, Lift(kBareSteel, static_cast<int>((HashUnit(x, y, seed + 1) - 0.5) * 16)));
            else if (chip > threshold)
                img.Set(x, y, Mix(img.Get(x, y), kPrimer, 0.55));
        }
    // The count grows with wear and width and is cut to a whole number: amount 0.9 on a picture
    // 128 wide gives 10.8, so 10 scratches.
    for (int i = 0; i < static_cast<int>(6 * amount * W / 64.0); ++i) {
        double x = HashUnit(i, 1, seed + 2) * W, y = HashUnit(i, 2, seed + 2) * H;
        // Half a turn is enough for the angle, as a line looks the same from either end. Lengths
        // run from 3 to 11 pixels at width 64 and scale with it.
        double len = (3 + HashUnit(i, 3, seed + 2) * 8) * W / 64.0, a = HashUnit(i, 4, seed + 2) * kPi;
        // The colour is taken where the scratch starts and lifted, so it stays a lighter shade of
        // the local paint along its whole length.
        img.Line(x, y, x + std::cos(a) * len, y + std::sin(a) * len, Lift(img.Get(static_cast<int>(x), static_cast<int>(y)), 34), 0.55);
    }
    // The height is H - H / 2 rather than H / 2, so that an odd height still gets dust down to its
    // last row.
    Grime(img, 0, H / 2, W, H - H / 2, kMud, 0.35 * amount, seed + 3);
}

// A dark line with a fainter light one a pixel down and to the right reads as a groove with a lit
// lip. The light line needs that extra pixel, which is why callers stop at W - 2 or W - 3.
void PanelLine(Image& img, double x0, double y0, double x1, double y1, Rgb base) {
    img.Line(x0, y0, x1, y1, Tone(base, 0.55), 0.9);
    img.Line(x0 + 1, y0 + 1, x1 + 1, y1 + 1, Tone(base, 1.18), 0.5);
}

// Sets a rivet every step pixels from the first point, and step must be above zero or the loop
// never ends. The 0.01 keeps the last rivet when rounding pushes t just past the length. Rivet
// sizes are fixed in pixels, and the rust streaks hash the position with a constant, so they fall
// on the same spots whatever the picture's seed.
void RivetRow(Image& img, double x0, double y0, double x1, double y1, double step) {
    double len = std::hypot(x1 - x0, y1 - y0);
    for (double t = 0; t <= len + 0.01; t += step) {
        // The floor of 1e-6 avoids a division by zero when both ends coincide; the row is then a
        // single rivet.
        int x = static_cast<int>(x0 + (x1 - x0) * t / std::max(len, 1e-6)), y = static_cast<int>(y0 + (y1 - y0) * t / std::max(len, 1e-6));
        if (!img.Inside(x, y)) continue;
        // Read before anything is drawn here, so that shadow, head and glint all follow the
        // surface colour, camouflage bands included.
        Rgb under = img.Get(x, y);
        img.FillCircle(x + 0.9, y + 0.9, 1.6, Tone(under, 0.4), 0.85);
        img.FillCircle(x + 0.3, y + 0.3, 1.3, Tone(under, 1.05));
        img.Blend(x, y, Lift(under, 60), 0.8);
        // A rust streak running down from some rivets.
        if (HashUnit(x, y, 77) < 0.25)
            for (int k = 2; k < 7; ++k) img.Blend(x, y + k, {104, 64, 40}, 0.3 * (1 - k / 7.0));
    }
}

void Bolt(Image& img, double x, double y, double r) {
    Rgb under = img.Get(static_cast<int>(x), static_cast<int>(y));
    img.FillCircle(x + 0.7, y + 0.7, r, {0, 0, 0}, 0.4);
    std::vector<Point> hex;
    // Six corners 60 degrees apart, turned by 0.3 radians so that the flats don't line up with the
    // pixel grid.
    for (int i = 0; i < 6; ++i) hex.push_back({x + r * std::cos(i * kPi / 3 + 0.3), y + r * std::sin(i * kPi / 3 + 0.3)});
    img.FillPolygon(hex, Tone(under, 0.95));
    img.FillCircle(x - r * 0.25, y - r * 0.25, r * 0.4, Lift(under, 30), 0.7);
}

// Brightness across u, as on a round part lit from above.
void Cylinder(Image& img, double strength) {
    // Multiplies the pixels already present, so it comes right after the coat; bands and rings
    // drawn later are left unshaded.
    int W = img.Width(), H = img.Height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W;
            // A broad cosine peaking at u = 0.4 plus a narrow glint at 0.34. With strength 0.3 the
            // factor is about 0.93 at the left edge, 1.2 at the glint and 0.74 at the right edge.
            double f = 1.0 + strength * (std::cos((u - 0.4) * kPi) - 0.55) + 0.25 * strength * std::exp(-std::pow((u - 0.34) / 0.06, 2));
            img.Set(x, y, Tone(img.Get(x, y), f));
        }
}

// ---- parts -----------------------------------------------------------------

void Plate(Image& img, const Paint& p, std::uint32_t seed, bool seam) {
    int W = img.Width(), H = img.Height();
    // Positions are written for a picture 64 wide and scaled by k, here and in most of the
    // painters below.
    double k = W / 64.0;
    PanelLine(img, 1, 1, W - 2, 1, p.base);
    PanelLine(img, 1, 1, 1, H - 2, p.base);
    PanelLine(img, W - 2, 1, W - 2, H - 2, p.base);
    PanelLine(img, 1, H - 2, W - 2, H - 2, p.base);
    // At width 64 this runs from 4 to 60 in steps of 7, so nine rivets fit with one exactly at
    // each end.
    RivetRow(img, 4 * k, 4 * k, W - 4 * k, 4 * k, 7 * k);
    RivetRow(img, 4 * k, H - 5 * k, W - 4 * k, H - 5 * k, 7 * k);
    if (seam) {
        PanelLine(img, 1, H / 2.0, W - 2, H / 2.0, p.base);
        RivetRow(img, 4 * k, H / 2.0 + 3 * k, W - 4 * k, H / 2.0 + 3 * k, 7 * k);
    }
    Bolt(img, W * 0.7, H * 0.3, 2.2 * k);
    Bolt(img, W * 0.3, H * 0.7, 2.2 * k);
    Wear(img, 0.8, seed + 10);
}

void Shield(Image& img, const Paint& p, std::uint32_t seed, bool sight) {
    int W = img.Width(), H = img.Height();
    double k = W / 64.0;
    // Plates bolted at their edges; a dent or two from splinters.
    for (int i = 0; i < 3; ++i) {
        // Dents stay within the middle 0.2 to 0.8 of the plate and are drawn first, so seams,
        // rivets and the star lie over them.
        double x = (0.2 + 0.6 * HashUnit(i, 1, seed)) * W, y = (0.2 + 0.6 * HashUnit(i, 2, seed)) * H, r = (2 + 2 * HashUnit(i, 3, seed)) * k;
        img.SoftBlob(x, y, r, r, {0, 0, 0}, 0.35);
        // The lighter blob sits up and to the left of the dark one, which makes the spot look
        // hollow; the steel point marks where the splinter struck.
        img.SoftBlob(x - r * 0.4, y - r * 0.4, r * 0.6, r * 0.6, Lift(p.base, 40), 0.35);
        img.FillCircle(x, y, 0.7 * k, kBareSteel, 0.8);
    }
    PanelLine(img, 2, 2, W - 3, 2, p.base);
    PanelLine(img, 2, H - 3, W - 3, H - 3, p.base);
    PanelLine(img, W / 2.0, 2, W / 2.0, H - 3, p.base);
    for (double y : {5.0 * k, H - 6.0 * k}) RivetRow(img, 5 * k, y, W - 5 * k, y, 6 * k);
    // The columns start at 11 * k, clear of the rows at 5 * k, so corner rivets aren't drawn
    // twice. The third column runs just right of the centre seam.
    for (double x : {5.0 * k, W - 6.0 * k, W / 2.0 + 3 * k}) RivetRow(img, x, 11 * k, x, H - 11 * k, 6 * k);
    if (p.star) {
        // American guns carried the white star on the shield, often half worn off.
        std::vector<Point> star;
        double cx = W * 0.68, cy = H * 0.6, r = 9 * k;
        for (int i = 0; i < 10; ++i) {
            // Ten corners alternate between the full radius and 0.4 of it. The first angle, -90
            // degrees, points up because y grows downward.
            double a = -kPi / 2 + i * kPi / 5, rr = i % 2 ? r * 0.4 : r;
            star.push_back({cx + std::cos(a) * rr, cy + std::sin(a) * rr});
        }
        img.FillPolygon(star, {206, 204, 190}, 0.85);
    }
    if (sight) {
        // The sight's opening with its sliding cover.
        double x = W * 0.3, y = H * 0.32, w = 9 * k, h = 6 * k;
        // Drawn from back to front: a light frame one pixel larger all round, the dark opening,
        // then the cover over its upper third.
        img.FillRect(static_cast<int>(x - 1), static_cast<int>(y - 1), static_cast<int>(w + 2), static_cast<int>(h + 2), Lift(p.base, 26));
        img.FillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), {18, 18, 18});
        img.FillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h / 3), Tone(p.base, 0.8));
    }
    Wear(img, 0.9, seed + 10);
}

void Cradle(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    // Scaled by height, unlike the plates, because the bands are placed along v while the widths
    // follow W directly.
    double k = H / 64.0;
    Cylinder(img, 0.22);
    // Bands clamping the recuperator, an oil stain, the filler plug.
    for (double y : {8.0 * k, 34.0 * k, 56.0 * k}) {
        img.FillRect(0, static_cast<int>(y), W, static_cast<int>(3 * k), Tone(p.base, 0.85));
        img.HLine(0, W - 1, static_cast<int>(y), Tone(p.base, 1.2));
        // Centred in the 3 * k band and drawn after it, so the bolt takes the band's darker shade.
        Bolt(img, W * 0.5, y + 1.5 * k, 1.4 * k);
    }
    img.SoftBlob(W * 0.6, H * 0.7, W * 0.15, H * 0.2, {40, 36, 30}, 0.35);
    Wear(img, 0.6, seed + 10);
}

void Barrel(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double k = H / 64.0;
    Cylinder(img, 0.3);
    // Paint burnt and scorched toward the muzzle end, a ring at the join.
    for (int y = 0; y < H; ++y) {
        double v = (y + 0.5) / H;
        // The muzzle is at the bottom of the picture: scorching begins at v = 0.8 and grows to an
        // opacity of nearly 0.44 at the last row.
        if (v > 0.8) img.BlendRect(0, y, W, 1, {36, 32, 28}, (v - 0.8) * 2.2);
    }
    img.FillRect(0, static_cast<int>(40 * k), W, static_cast<int>(2 * k), Tone(p.base, 0.7));
    img.HLine(0, W - 1, static_cast<int>(42 * k), Lift(p.base, 24));
    Wear(img, 0.45, seed + 10);
}

void Breech(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width();
    // Heights are scaled by the width as well; the layout reaches down to row 58 at width 64, so
    // it expects a picture about as tall as it is wide.
    double k = W / 64.0;
    // The breech ring and sliding block: heavy machined steel, bolts, the elevating arc's teeth.
    img.FillRect(static_cast<int>(8 * k), static_cast<int>(8 * k), static_cast<int>(48 * k), static_cast<int>(30 * k), Tone(p.base, 0.8));
    img.FrameRect(static_cast<int>(8 * k), static_cast<int>(8 * k), static_cast<int>(48 * k), static_cast<int>(30 * k), Tone(p.base, 0.5));
    img.FillRect(static_cast<int>(14 * k), static_cast<int>(16 * k), static_cast<int>(36 * k), static_cast<int>(14 * k), Tone(kBareSteel, 0.8));
    img.HLine(static_cast<int>(14 * k), static_cast<int>(50 * k), static_cast<int>(16 * k), Lift(kBareSteel, 30));
    for (double x = 11; x < 56; x += 10) Bolt(img, x * k, 11 * k, 1.6 * k);
    // Teeth and gaps are 2 * k each. The step is cut to a whole number and must not reach zero,
    // which takes a width of at least 16.
    for (int x = 0; x < W; x += static_cast<int>(4 * k))
        img.FillRect(x, static_cast<int>(48 * k), static_cast<int>(2 * k), static_cast<int>(10 * k), Tone(kBareSteel, 0.7));
    img.HLine(0, W - 1, static_cast<int>(47 * k), Tone(p.base, 0.5));
    Wear(img, 0.7, seed + 10);
}

void Gear(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double k = W / 64.0;
    // A handwheel with its spokes and crank handle over a bracket.
    PanelLine(img, 2, 2, W - 3, 2, p.base);
    PanelLine(img, 2, H - 3, W - 3, H - 3, p.base);
    double cx = W * 0.5, cy = H * 0.5, r = 22 * k;
    img.FillRing(cx + 1, cy + 1, r - 4 * k, r, {0, 0, 0}, 0.4);
    img.FillRing(cx, cy, r - 4 * k, r, Tone(p.base, 0.9));
    for (int i = 0; i < 4; ++i) {
        double a = i * kPi / 2 + 0.4;
        // Each spoke is a dark line with a lighter one beside it, to look round. It ends at r - 3
        // * k, a little inside the rim that starts at r - 4 * k, so no gap shows.
        img.Line(cx, cy, cx + std::cos(a) * (r - 3 * k), cy + std::sin(a) * (r - 3 * k), Tone(p.base, 0.7));
        img.Line(cx + 1, cy, cx + 1 + std::cos(a) * (r - 3 * k), cy + std::sin(a) * (r - 3 * k), Tone(p.base, 0.95));
    }
    img.FillCircle(cx, cy, 5 * k, Tone(p.base, 0.8));
    Bolt(img, cx, cy, 2.5 * k);
    // Offsets of 0.7 r each way put the crank handle 0.99 r from the centre, right on the rim.
    img.FillCircle(cx + r * 0.7, cy - r * 0.7, 3 * k, {50, 40, 32});
    Wear(img, 0.9, seed + 10);
}

void Box(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double k = W / 64.0;
    // A lidded box: hinge, hasp and the stencilled marks of its contents.
    PanelLine(img, 2, 2, W - 3, 2, p.base);
    PanelLine(img, 2, H * 0.3, W - 3, H * 0.3, p.base);
    PanelLine(img, 2, H - 3, W - 3, H - 3, p.base);
    PanelLine(img, 2, 2, 2, H - 3, p.base);
    PanelLine(img, W - 3, 2, W - 3, H - 3, p.base);
    // Starts above the lid line at 0.3 H and hangs below it, so the hasp bridges lid and box.
    img.FillRect(static_cast<int>(W * 0.45), static_cast<int>(H * 0.26), static_cast<int>(6 * k), static_cast<int>(8 * k), Tone(p.base, 0.7));
    // Dark marks on light paint and pale ones on dark: a red of 178 for yellow and camo gives the
    // dark stencil, while grey, od and khaki at 66, 88 and 98 give the pale one.
    Rgb stencil = p.base.r > 150 ? Rgb{40, 38, 34} : Rgb{214, 210, 196};
    for (int i = 0; i < 7; ++i) {
        int x = static_cast<int>((12 + i * 6) * k), y = static_cast<int>(H * 0.55);
        if (HashUnit(i, 0, seed) < 0.8) img.BlendRect(x, y, static_cast<int>(4 * k), static_cast<int>(7 * k), stencil, 0.55);
        // Blending base colour back into the middle leaves a block as a hollow outline, closer to
        // a stencilled character. Slots skipped above read as spaces.
        img.BlendRect(x + 1, y + 1, static_cast<int>(2 * k), static_cast<int>(5 * k), p.base, 0.55);
    }
    Wear(img, 0.9, seed + 10);
}

void Trail(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double k = W / 64.0;
    // Box-section trail leg: flanges riveted along both edges, lightening holes,
    // a lifting handle, the spade end caked in earth.
    PanelLine(img, 5 * k, 0, 5 * k, H, p.base);
    PanelLine(img, W - 6 * k, 0, W - 6 * k, H, p.base);
    RivetRow(img, 2.5 * k, 3 * k, 2.5 * k, H - 3 * k, 6 * k);
    RivetRow(img, W - 3.5 * k, 3 * k, W - 3.5 * k, H - 3 * k, 6 * k);
    for (double y : {16.0, 34.0}) {
        img.FillEllipse(W / 2.0, y * k, 9 * k, 5 * k, Lift(p.base, 20));
        // Smaller and shifted by 0.6, the dark ellipse leaves the light one showing as a rim,
        // widest at the upper left.
        img.FillEllipse(W / 2.0 + 0.6, y * k + 0.6, 8 * k, 4 * k, {20, 20, 18});
    }
    img.FillRect(static_cast<int>(W / 2.0 - 7 * k), static_cast<int>(46 * k), static_cast<int>(14 * k), static_cast<int>(2 * k), Tone(p.base, 0.7));
    Wear(img, 1.0, seed + 10);
    // Laid after Wear so that the earth covers chips and scratches; its seed + 20 lies clear of
    // those Wear uses.
    Grime(img, 0, H * 3 / 4, W, H / 4, {92, 76, 54}, 0.9, seed + 20);
}

void MuzzleFace(Image& img, const Paint& p, std::uint32_t seed, bool breech) {
    int W = img.Width(), H = img.Height();
    // Half the shorter side, so the round face fits even when the picture isn't square.
    double cx = W / 2.0, cy = H / 2.0, r = std::min(W, H) / 2.0;
    if (breech) {
        // The breech end: the block's face with its handle and firing mechanism.
        img.FillRect(static_cast<int>(cx - r * 0.55), static_cast<int>(cy - r * 0.55), static_cast<int>(r * 1.1), static_cast<int>(r * 1.1),
                     Tone(kBareSteel, 0.75));
        img.FrameRect(static_cast<int>(cx - r * 0.55), static_cast<int>(cy - r * 0.55), static_cast<int>(r * 1.1), static_cast<int>(r * 1.1),
                      {30, 30, 30});
        img.FillCircle(cx, cy, r * 0.16, {40, 40, 40});
        img.Line(cx + r * 0.3, cy + r * 0.2, cx + r * 0.85, cy + r * 0.75, {40, 38, 34});
        img.FillCircle(cx + r * 0.85, cy + r * 0.75, r * 0.1, {30, 28, 26});
    } else {
        // Muzzle: the bore, the rifling's shine inside, soot spreading round it.
        img.FillCircle(cx, cy, r * 0.92, Tone(p.base, 0.75));
        img.FillCircle(cx, cy, r * 0.72, Tone(kBareSteel, 0.55));
        img.SoftBlob(cx, cy, r * 0.95, r * 0.95, {20, 18, 16}, 0.6);
        // Must follow the soot, which would otherwise veil the bore. The thin ring drawn next
        // lightens just the outer edge of this disc.
        img.FillCircle(cx, cy, r * 0.5, {10, 10, 10});
        img.FillRing(cx, cy, r * 0.42, r * 0.5, {60, 60, 60}, 0.6);
    }
    Wear(img, 0.3, seed + 10);
}

void Hub(Image& img, const Paint& p, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double cx = W / 2.0, cy = H / 2.0, r = std::min(W, H) / 2.0;
    // A wheel's hub: the pressed disc's rim, the hub with its nuts and grease cap.
    img.FillRing(cx + 1, cy + 1, r * 0.8, r * 0.9, {0, 0, 0}, 0.35);
    img.FillRing(cx, cy, r * 0.8, r * 0.9, Lift(p.base, 22));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            if (d > 0.8) continue;
            // The cosine makes the disc bright at the centre, darkest near d = 0.45 (0.88) and
            // bright again toward the rim, about 1.09 at 0.8. The last term lightens the upper
            // half and darkens the lower.
            double dish = 1.0 + 0.12 * std::cos(d * kPi * 2.2) - 0.08 * (y - cy) / r;
            img.Set(x, y, Tone(img.Get(x, y), dish));
        }
    img.FillRing(cx, cy, r * 0.55, r * 0.6, Tone(p.base, 0.7));
    img.FillCircle(cx, cy, r * 0.34, Tone(p.base, 0.85));
    // At 0.25 r with a radius of 0.06 r, the nuts reach 0.31 r, inside the hub's 0.34 r and clear
    // of the grease cap at 0.11 r.
    for (int i = 0; i < 6; ++i) Bolt(img, cx + std::cos(i * kPi / 3) * r * 0.25, cy + std::sin(i * kPi / 3) * r * 0.25, r * 0.06);
    img.FillCircle(cx, cy, r * 0.11, Tone(kBareSteel, 0.7));
    Wear(img, 0.6, seed + 10);
}

void Tread(Image& img, std::uint32_t seed) {
    // Sets every pixel itself, so it needs no coat beforehand.
    int W = img.Width(), H = img.Height();
    // Across u the tyre's face, bright where it meets the road; along v the
    // tread bars in a chevron, repeating exactly at the picture's ends.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double across = std::abs(u - 0.5) * 2;  // 0 in the middle, 1 at the sidewalls
            // Four whole periods along v make the ends meet. Adding across, which is equal on both
            // sides of the middle, bends the bars into a chevron: at across = 0.8 a bar is 0.36 of
            // a period ahead of the middle.
            double phase = std::fmod(v * 4.0 + across * 0.45 + 1.0, 1.0);
            bool bar = phase < 0.5 && across < 0.86;
            // Bars fade from 1.25 in the middle to about 0.95 where they end; grooves and
            // sidewalls go from 0.7 down to 0.5.
            double shade = bar ? 1.25 - 0.35 * across : 0.7 - 0.2 * across;
            Rgb c = Tone({40, 38, 36}, shade);
            double dust = TileFractal(x, y, 4, 4, W, H, 2, seed);
            // Mud gathers only off the bars, and only above 0.5: a dust value of 0.7 mixes in 0.28
            // of it.
            if (!bar && dust > 0.5) c = Mix(c, kMud, (dust - 0.5) * 1.4);
            img.Set(x, y, Lift(c, static_cast<int>((HashUnit(x, y, seed + 1) - 0.5) * 8)));
        }
}

}  // namespace

// args holds the part, the paint and optionally the gun number. Every check comes before the first
// drawing call, so when this returns false, error is set and the picture is unchanged.
bool DrawGunPicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    std::string part = args.empty() ? "" : args[0];
    if (part == "tread") {
        Tread(img, seed);
        return true;
    }
    auto it = Paints().find(args.size() > 1 ? args[1] : "");
    if (it == Paints().end()) {
        error = "gun paint must be grey, yellow, camo, od or khaki";
        return false;
    }
    const Paint& p = it->second;
    // One camouflage per gun, so that its parts agree: the third argument names the gun.
    int gun = 0;
    if (args.size() > 2 && !ParseInt(args[2], gun)) {
        error = "gun number must be a number";
        return false;
    }
    // Gun 3 gives 3 * 7919 + 17 = 23774. Coat also uses the next seed up, and the wide spacing
    // keeps neighbouring guns from sharing one; the unsigned type lets large numbers wrap.
    std::uint32_t camoSeed = static_cast<std::uint32_t>(gun) * 7919u + 17u;
    // Painters with an extra flag are wrapped so that all entries have one signature: "carriage"
    // is the plate with a middle seam, "shieldfront" the shield with the sight opening.
    static const std::map<std::string, std::function<void(Image&, const Paint&, std::uint32_t)>> kParts = {
        {"carriage", [](Image& i, const Paint& p, std::uint32_t s) { Plate(i, p, s, true); }},
        {"plate", [](Image& i, const Paint& p, std::uint32_t s) { Plate(i, p, s, false); }},
        {"cradle", Cradle},
        {"breech", Breech},
        {"barrel", Barrel},
        {"gear", Gear},
        {"box", Box},
        {"shield", [](Image& i, const Paint& p, std::uint32_t s) { Shield(i, p, s, false); }},
        {"shieldfront", [](Image& i, const Paint& p, std::uint32_t s) { Shield(i, p, s, true); }},
        {"trail", Trail},
        {"muzzle", [](Image& i, const Paint& p, std::uint32_t s) { MuzzleFace(i, p, s, false); }},
        {"breechface", [](Image& i, const Paint& p, std::uint32_t s) { MuzzleFace(i, p, s, true); }},
        {"hub", Hub},
    };
    auto pt = kParts.find(part);
    if (pt == kParts.end()) {
        error = "unknown gun part '" + part + "'";
        return false;
    }
    Coat(img, p, seed, camoSeed);
    pt->second(img, p, seed);
    return true;
}

}  // namespace picgen
