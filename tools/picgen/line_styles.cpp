#include "line_styles.h"

#include <cmath>

namespace picgen {

namespace {

// How a style tells itself apart, besides its colour.
struct Style {
    Rgb base;
    Rgb core;       // the stripe along the ridge; the base colour when it has none
    Rgb rim;        // the outer edges
    bool split;     // a dark stripe in the middle: the ribbon reads as two lines
    bool hatch;     // diagonal bars across the ribbon
    int dashes;     // gaps along one piece of the line; 0 for none
    bool thin;      // only the ridge half is coloured: a narrow line
};

constexpr Rgb kNone{0, 0, 0};

Style Make(Rgb base, Rgb core = kNone, bool split = false, bool hatch = false, int dashes = 0, bool thin = false,
           Rgb rim = kNone) {
    bool noCore = core.r == 0 && core.g == 0 && core.b == 0;
    bool noRim = rim.r == 0 && rim.g == 0 && rim.b == 0;
    return {base, noCore ? base : core, noRim ? Shade(base, 0.42) : rim, split, hatch, dashes, thin};
}

// By style number. The leg being plotted (0-5) has a white ridge; the placed
// legs (7-11, 28) are the same colours without it. Reverse, hunt and the
// unlabelled fire lines are split in two; crawling, ambushes and a target the
// weapon cannot bear on are hatched; blocked sight and far artillery are dashed.
Style StyleOf(int n) {
    const Rgb white{250, 250, 244};
    const Rgb reverse{236, 138, 40}, move{70, 128, 246}, hunt{182, 92, 232}, fast{48, 214, 236}, run{186, 230, 44},
              crawl{204, 152, 92};
    const Rgb grey{128, 128, 124};
    switch (n) {
        case 0: return Make(reverse, white, true);
        case 1: return Make(move, white);
        case 2: return Make(hunt, white, true);
        case 3: return Make(fast, white);
        case 4: return Make(run, white);
        case 5: return Make(crawl, white, false, true);
        case 6: return Make({250, 204, 52}, {255, 244, 170}, false, false, 0, false, {96, 60, 10});  // boarding, objective
        case 7: return Make(Shade(reverse, 0.86), kNone, true);
        case 8: return Make(Shade(move, 0.86));
        case 9: return Make(Shade(hunt, 0.86), kNone, true);
        case 10: return Make(Shade(run, 0.86));
        case 11: return Make(Shade(crawl, 0.86), kNone, false, true);
        case 12: return Make({236, 236, 226}, white, false, false, 0, true);     // facing
        case 13: return Make({176, 164, 60}, kNone, false, true);               // cannot bear
        case 14: return Make({118, 118, 116}, {160, 160, 156}, false, false, 6);  // beyond the block
        case 15: return Make({58, 212, 80}, {200, 255, 200});                   // may deploy here
        case 16: return Make({236, 40, 30}, {255, 190, 170});                   // may not; fire at a unit
        case 17: return Make({170, 246, 170}, white, false, false, 0, true);    // deployment facing
        case 18: return Make({58, 190, 92}, kNone, false, true, 0, false, {230, 255, 230});  // ambush here
        case 19: return Make({220, 38, 30}, kNone, false, true);                // ambush not here
        case 20: return Make({255, 150, 20}, {255, 240, 120});                  // observer on its fire point
        case 21: return Make({176, 98, 36}, {220, 150, 80}, false, false, 6);   // observer elsewhere
        case 22: return Make({150, 236, 236}, white);                           // sight up to the block
        case 24: return Make({150, 10, 62}, kNone, true);                       // aimed at us, on snow
        case 25: return Make({214, 30, 48}, kNone, true);                       // aimed at us
        case 26: return Make({216, 216, 210}, white, false, false, 0, false, {200, 40, 30});  // area fire, smoke
        case 27: return Make({226, 52, 36}, {255, 220, 80}, false, false, 4);   // area fire
        case 28: return Make(Shade(fast, 0.86));
        default: return Make(grey);
    }
}

Rgb Sample(const Style& s, double u, double v) {
    if (s.thin && u < 0.5) return Shade(s.base, 0.3);
    double edge = s.thin ? 0.62 : 0.2;
    Rgb c = u < edge ? s.rim : (u > 0.74 ? s.core : s.base);
    if (s.split && u > 0.42 && u < 0.62) c = Shade(s.base, 0.35);
    if (s.hatch && std::fmod(u * 1.5 + v * 6.0, 1.0) < 0.38) c = Shade(c, 0.4);
    if (s.dashes > 0 && std::fmod(v * s.dashes, 1.0) > 0.62) c = Shade(c, 0.45);
    // A little shading across: the ribbon is a low ridge lit from above.
    return Lift(c, static_cast<int>((u - 0.5) * 24));
}

}  // namespace

bool DrawLineStyles(Image& img, std::string& error) {
    int w = img.Width(), h = img.Height();
    if (h % 32 != 0) {
        error = "the line styles need a height of 32 equal bands";
        return false;
    }
    int band = h / 32;
    for (int n = 0; n < 32; ++n) {
        Style s = StyleOf(n);
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < w; ++x)
                img.Set(x, n * band + y, Sample(s, (x + 0.5) / w, (y + 0.5) / band));
    }
    return true;
}

}  // namespace picgen
