/*
 * Paints building, bridge, ground, cloth and flag pictures into an image the caller has already
 * sized. DrawTexture reads the recipe arguments, rejects bad ones before touching a pixel, and
 * hands over to one painter. A painter works in layers: base material, then features, then
 * mottling or grain, then snow, so moving a step changes what covers what. Variation comes from
 * hashes and noise keyed by position or piece number plus the seed, with small seed offsets to
 * keep layers independent. Surfaces that repeat side by side wrap their x coordinates, which works
 * out evenly when the width is a multiple of the pattern's cell.
 */
#include "textures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "figures_paint.h"
#include "style.h"

namespace picgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The % of a negative number is negative in C++, so n is added and the remainder taken again:
// Wrap(-3, 8) is 5. n must be positive.
int Wrap(int v, int n) { return ((v % n) + n) % n; }

// Noise that repeats across the picture's edges, as the figures paint it.
using paint::TileFractal;
using paint::TileNoise;

// Soft variation of a region that repeats across the picture's edges.
void TileMottle(Image& img, int y0, int y1, int cells, int amount, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    // Rows of noise cells follow the aspect ratio so the cells stay roughly square: 6 cells on a
    // 128 x 64 picture give 3 rows, and a very flat picture still gets one.
    int cy = std::max(1, cells * h / std::max(1, w));
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            // Key pixels mark holes in the picture; tinting one would turn it into a visible
            // pixel.
            if (img.IsKey(x, y)) continue;
            // Noise of 0.5 leaves a pixel alone; 0.75 with an amount of 12 lifts it by 6. The
            // period is the full picture, not the band y0..y1.
            double n = TileFractal(x, y, cells, cy, w, h, 3, seed) * 2 - 1;
            img.Set(x, y, Lift(img.Get(x, y), static_cast<int>(std::lround(n * amount))));
        }
}

Rgb Vary(Rgb c, int amount, std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    // Gives a whole step from -amount to +amount. Equal a, b and seed give the same step, so
    // passing a brick's indices tints the whole brick evenly, while passing x and y gives speckle.
    int d = static_cast<int>(HashUnit(a, b, seed) * (2 * amount + 1)) - amount;
    return Lift(c, d);
}

// ---- wall materials ------------------------------------------------------

void Bricks(Image& img, int y0, int y1, Rgb brick, std::uint32_t seed) {
    // The last row and column of a brick are mortar, so its visible face is 7 x 3.
    const int bw = 8, bh = 4;
    Rgb mortar{168, 160, 142};
    for (int y = y0; y < y1; ++y) {
        int row = (y - y0) / bh;
        for (int x = 0; x < img.Width(); ++x) {
            // Odd rows shift by half a brick. Wrapping before the division by bw gives a brick cut
            // by the picture's edge one index on both sides: at width 64, row 1, x = 62 and x = 0
            // both fall in brick 0 and share its tint.
            int sx = Wrap(x + (row % 2) * bw / 2, img.Width());
            bool joint = (y - y0) % bh == bh - 1 || sx % bw == bw - 1;
            Rgb c = joint ? mortar : Vary(brick, 14, static_cast<std::uint32_t>(sx / bw), static_cast<std::uint32_t>(row), seed);
            if (!joint && (y - y0) % bh == 0) c = Lift(c, 10);
            img.Set(x, y, c);
        }
    }
}

void Stones(Image& img, int y0, int y1, Rgb stone, std::uint32_t seed, int course = 8) {
    int w = img.Width();
    Rgb mortar = Shade(stone, 0.55);
    // The last course is cut off at y1 by the inner loop, so the band need not be a multiple of
    // course.
    for (int row = 0; y0 + row * course < y1; ++row) {
        // Joints along the course, the first at x = 0 so the row repeats across the edge.
        std::vector<int> joints = {0};
        int x = 0;
        while (true) {
            // Stones are 8 to 25 pixels wide. The loop ends once a joint would fall within 6
            // pixels of the edge, so the closing stone is at least 7 wide and no sliver appears.
            x += 8 + static_cast<int>(HashUnit(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row), seed) * 18);
            if (x >= w - 6) break;
            joints.push_back(x);
        }
        joints.push_back(w);
        // Turns the whole course by a random distance; otherwise the joint at x = 0 would line up
        // from top to bottom of the wall.
        int offset = static_cast<int>(HashUnit(static_cast<std::uint32_t>(row), 99u, seed) * w);
        for (std::size_t s = 0; s + 1 < joints.size(); ++s) {
            Rgb c = Vary(stone, 16, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(row), seed + 1);
            for (int yy = 0; yy < course && y0 + row * course + yy < y1; ++yy)
                for (int xx = joints[s]; xx < joints[s + 1]; ++xx) {
                    int px = Wrap(xx + offset, w), py = y0 + row * course + yy;
                    // With a course of 8, row 0 is lit, row 6 is dimmed and row 7 is mortar, which
                    // gives the stone its relief.
                    bool joint = yy == course - 1 || xx == joints[s + 1] - 1;
                    Rgb p = joint ? mortar : c;
                    if (!joint && yy == 0) p = Lift(p, 14);
                    if (!joint && yy == course - 2) p = Shade(p, 0.88);
                    img.Set(px, py, p);
                }
        }
    }
}

void Plaster(Image& img, int y0, int y1, Rgb colour, std::uint32_t seed) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.Width(); ++x) img.Set(x, y, colour);
    // Mottling comes before the patches, so it varies the plaster but leaves the exposed bricks at
    // their own tints.
    TileMottle(img, y0, y1, 6, 12, seed);
    // Patches where the plaster has fallen and the bricks show.
    int w = img.Width();
    // One patch per 64 pixels of width, so a narrower picture gets none. Patches are 10 to 23 wide
    // and 5 to 10 high; they may run past the right edge and are wrapped when set.
    for (int i = 0; i < w / 64; ++i) {
        int px = static_cast<int>(HashUnit(i, 1, seed) * w), pw = 10 + static_cast<int>(HashUnit(i, 2, seed) * 14);
        // Keeping 12 rows free below the start lets the tallest patch end inside the band; max
        // covers bands too short for that.
        int py = y0 + static_cast<int>(HashUnit(i, 3, seed) * std::max(1, y1 - y0 - 12));
        int ph = 5 + static_cast<int>(HashUnit(i, 4, seed) * 6);
        for (int y = py; y < std::min(y1, py + ph); ++y)
            for (int x = px; x < px + pw; ++x) {
                // Distance from the patch centre, scaled so the ellipse's rim is 1. The hash then
                // removes pixels at random between 0.7 and 1, which frays the edge.
                double edge = std::hypot((x - px - pw / 2.0) / (pw / 2.0), (y - py - ph / 2.0) / (ph / 2.0));
                if (edge > 1.0 - HashUnit(x, y, seed) * 0.3) continue;
                bool joint = y % 4 == 3 || Wrap(x + (y / 4 % 2) * 4, w) % 8 == 7;
                img.Set(Wrap(x, w), y, joint ? Rgb{150, 140, 120} : Vary({140, 70, 50}, 12, x / 8, y / 4, seed));
            }
    }
}

void Boards(Image& img, int y0, int y1, Rgb wood, std::uint32_t seed) {
    const int pw = 8;
    int w = img.Width();
    for (int x = 0; x < w; ++x) {
        // Keyed by plank number alone, so a plank has one tint from top to bottom.
        Rgb plank = Vary(wood, 12, x / pw, 0, seed);
        for (int y = y0; y < y1; ++y) {
            Rgb c = plank;
            // The last column of a plank is the dark gap and the first a lit edge. Between them
            // the noise is sampled at 3x across and 0.4x down, which stretches it into upright
            // wood grain; its period of w * 3 matches that scaling, so the grain still meets at
            // the edges.
            if (x % pw == pw - 1) c = Shade(wood, 0.35);
            else if (x % pw == 0) c = Lift(plank, 12);
            else c = Lift(c, static_cast<int>(TileNoise(x * 3, y * 0.4, 24, 2, w * 3, img.Height(), seed) * 16 - 8));
            img.Set(x, y, c);
        }
    }
}

void TimberFrame(Image& img, int y0, int y1, Rgb infill, std::uint32_t seed) {
    Plaster(img, y0, y1, infill, seed);
    Rgb beam{70, 46, 28};
    int w = img.Width(), h = y1 - y0;
    // Wraps sideways but not vertically, so the rows passed in must lie in the picture. The tint
    // holds for three rows at a time, giving short streaks along the beam.
    auto bar = [&](int x, int y, int bw, int bh) {
        for (int j = y; j < y + bh; ++j)
            for (int i = x; i < x + bw; ++i) img.Set(Wrap(i, w), j, Vary(beam, 8, i, j / 3, seed));
    };
    bar(0, y0, w, 3);
    bar(0, y1 - 4, w, 4);
    bar(0, y0 + h / 2, w, 3);
    // Posts stand every 32 pixels, so the spacing stays even across the repeat when the width is a
    // multiple of 32.
    for (int x = 0; x < w; x += 32) {
        bar(x, y0, 4, h);
        // Braces from the posts, as half-timbered walls have them.
        for (int t = 0; t < h / 2; ++t) {
            // The brace starts beside the post under the middle rail and moves 12 pixels right
            // over half the height: for h = 64, step 16 is 16 * 12 / 32 = 6 pixels out.
            int bx = x + 4 + t * 12 / std::max(1, h / 2);
            for (int k = 0; k < 3; ++k) img.Set(Wrap(bx + k, w), y0 + h / 2 + 3 + t, beam);
        }
    }
}

// A material that matches no name here, the empty string included, is painted as pale plaster
// rather than refused.
void FillMaterial(Image& img, const std::string& material, int y0, int y1, std::uint32_t seed) {
    if (material == "brick") Bricks(img, y0, y1, {142, 64, 44}, seed);
    else if (material == "darkbrick") Bricks(img, y0, y1, {104, 56, 44}, seed);
    else if (material == "stone") Stones(img, y0, y1, {150, 142, 124}, seed);
    else if (material == "greystone") Stones(img, y0, y1, {124, 126, 122}, seed);
    else if (material == "whitewash") {
        // The stones are painted in full first and then covered at 72%, so courses and joints
        // still show faintly through the wash.
        Stones(img, y0, y1, {150, 142, 124}, seed);
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.Width(); ++x) img.Blend(x, y, {222, 218, 204}, 0.72);
        TileMottle(img, y0, y1, 5, 10, seed + 5);
    } else if (material == "timber") TimberFrame(img, y0, y1, {214, 204, 176}, seed);
    else if (material == "boards") Boards(img, y0, y1, {108, 84, 58}, seed);
    else if (material == "greyboards") Boards(img, y0, y1, {112, 108, 98}, seed);
    else Plaster(img, y0, y1, material == "ochre" ? Rgb{196, 164, 110} : Rgb{206, 196, 168}, seed);
}

// ---- wall features -------------------------------------------------------

void Window(Image& img, int x, int y, int w, int h, Rgb shutter, bool snow) {
    Rgb frame{214, 208, 190}, glass{30, 38, 44};
    // x, y, w and h describe the frame; lintel, sill and shutters lie outside it. The glazing bars
    // have to follow the glass and its gradient, which would otherwise paint over them.
    img.FillRect(x - 1, y - 2, w + 2, 2, Shade(frame, 0.7));  // lintel
    img.FillRect(x, y, w, h, frame);
    img.FillRect(x + 2, y + 2, w - 4, h - 4, glass);
    img.VerticalGradient(x + 2, y + 2, w - 4, (h - 4) / 2, {62, 74, 82}, glass);
    img.FillRect(x + w / 2 - 1, y + 2, 2, h - 4, frame);
    img.FillRect(x + 2, y + h / 2 - 1, w - 4, 2, frame);
    img.FillRect(x - 2, y + h, w + 4, 2, {168, 160, 146});  // sill
    img.FillRect(x - 1, y + h + 2, w + 2, 1, {40, 36, 30});
    // A pure black colour means no shutters, which is what ShutterFor returns for boarded and
    // timber walls.
    if (shutter.r || shutter.g || shutter.b) {
        // Just under half the window's width, as if a pair could close over it: 5 pixels for a
        // window of 12. One column of wall stays between shutter and frame.
        int sw = std::max(3, w / 2 - 1);
        for (int side = 0; side < 2; ++side) {
            int sx = side ? x + w + 1 : x - sw - 1;
            img.FillRect(sx, y, sw, h, shutter);
            for (int j = y + 2; j < y + h - 1; j += 3) img.HLine(sx + 1, sx + sw - 2, j, Shade(shutter, 0.7));
        }
    }
    if (snow) {
        img.FillRect(x - 2, y + h - 1, w + 4, 2, {244, 246, 250});
        img.FillRect(x - 1, y - 3, w + 2, 1, {236, 240, 246});
    }
}

void Door(Image& img, int x, int y, int w, int h, Rgb colour, bool snow) {
    // The surround adds 2 pixels left, right and above but none below, so the door's foot stays
    // level with the bottom of the given rectangle.
    img.FillRect(x - 2, y - 2, w + 4, h + 2, {120, 112, 98});
    img.FillRect(x, y, w, h, colour);
    for (int i = x + 3; i < x + w - 2; i += 4) img.VLine(i, y + 2, y + h - 1, Shade(colour, 0.75));
    img.FillRect(x + 2, y + 3, w - 4, std::max(2, h / 6), {30, 38, 44});
    img.Set(x + w - 3, y + h / 2, {200, 190, 120});
    if (snow) img.FillRect(x - 3, y - 3, w + 6, 1, {240, 242, 248});
}

Rgb ShutterFor(const std::string& material, std::uint32_t seed) {
    if (material == "boards" || material == "greyboards" || material == "timber") return {};
    static const Rgb kShutters[] = {{62, 84, 58}, {84, 60, 44}, {70, 82, 96}, {120, 118, 108}};
    // Depends on the seed alone, so one wall gets one shutter colour.
    return kShutters[Hash(1, 2, seed) % 4];
}

// What Wall needs to know about one picture. storeys is a divisor there and must be at least 1.
struct WallSpec {
    std::string material = "plaster";
    std::string shape = "side";  // side, gable (wall to 0.65 of the height), gabletall (to 0.72)
    int storeys = 1;
    bool door = false;
    bool snow = false;
};

void Snowfall(Image& img, int y0, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    // A drift along the foot of the wall and a dusting in the joints.
    for (int x = 0; x < w; ++x) {
        // The drift is 2 pixels plus a noise-driven part of up to 8% of the height, at most 12
        // pixels for h = 128. The noise repeats over w, so the snow line meets itself at the
        // edges.
        int drift = 2 + static_cast<int>(TileNoise(x, 0, 8, 1, w, 1, seed) * h * 0.08);
        for (int y = h - drift; y < h; ++y) img.Set(x, y, Vary({238, 242, 248}, 4, x, y, seed));
    }
    // Dusts about 1.2% of the pixels from y0 down; callers pass the foot of the gable, which keeps
    // the gable itself free of it.
    for (int y = y0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (HashUnit(x, y, seed + 3) < 0.012) img.Blend(x, y, {240, 244, 250}, 0.7);
}

void Wall(Image& img, const WallSpec& s, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    // The first row below the gable, measured from the top: "gable" at h = 128 gives 44, and a
    // plain side gives 0, which skips the gable block.
    int wallTop = s.shape == "gable" ? static_cast<int>(h * 0.35) : s.shape == "gabletall" ? static_cast<int>(h * 0.28) : 0;
    // The material covers the whole picture, gable included. The darkening laid over it grows with
    // the square of the depth, about 0.06 halfway down and near 0.25 at the foot.
    FillMaterial(img, s.material, 0, h, seed);
    // Weathering: darker towards the ground, a plinth at its foot.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Blend(x, y, {30, 28, 20}, 0.25 * y / h * y / h);
    // The plinth's height is also passed as the course height, so it becomes a single row of
    // stones. Being painted after the weathering, it is not darkened by it.
    int plinth = std::max(3, h / 16);
    Stones(img, h - plinth, h, {110, 106, 96}, seed + 9, plinth);

    if (wallTop > 0) {
        // The gable: boarded on light walls, the wall's own material otherwise.
        if (s.material == "plaster" || s.material == "ochre" || s.material == "timber" || s.material == "whitewash")
            Boards(img, 0, wallTop, {96, 72, 50}, seed + 4);
        // This beam hides the seam between the gable boards and the wall.
        img.FillRect(0, wallTop - 2, w, 3, {64, 44, 28});
        // Marks the roof slopes from both ends of the beam to the apex. The corners outside the
        // slopes stay painted and are not keyed out.
        for (int side = 0; side < 2; ++side)
            img.Line(side ? w - 1 : 0, wallTop, w / 2.0, 0, {40, 30, 20});
        int vw = std::max(4, w / 16), vh = std::max(4, wallTop / 3);
        img.FillRect(w / 2 - vw / 2, wallTop / 2 - vh / 2, vw, vh, {30, 30, 30});
        img.FrameRect(w / 2 - vw / 2 - 1, wallTop / 2 - vh / 2 - 1, vw + 2, vh + 2, {180, 170, 150});
        if (s.snow) {
            // Three lines stacked upwards, the first right on the dark slope line, build a snow
            // edge three pixels deep.
            for (int t = 0; t < 3; ++t) {
                img.Line(0, wallTop - t, w / 2.0, -t, {240, 244, 250});
                img.Line(w - 1.0, wallTop - t, w / 2.0, -t, {240, 244, 250});
            }
        }
    }

    // Sizes follow from the storey height. For a plain side of 256 x 128 with two storeys: plinth
    // 8, storey 60, window 27 high and 20 wide, and 256 / 90 rounds to 3 bays.
    int storeyHeight = (h - wallTop - plinth) / s.storeys;
    int winH = std::max(6, storeyHeight * 45 / 100), winW = std::max(5, winH * 3 / 4);
    int count = std::max(1, static_cast<int>(std::lround(w / (storeyHeight * 1.5))));
    Rgb shutter = ShutterFor(s.material, seed);
    for (int storey = 0; storey < s.storeys; ++storey) {
        int floorTop = wallTop + storey * storeyHeight;
        // Two fifths of the spare height go above the window and the rest below: 13 of 33 pixels
        // in that example.
        int wy = floorTop + (storeyHeight - winH) * 2 / 5;
        for (int i = 0; i < count; ++i) {
            // Centres of equal bays, at 42, 128 and 213 for three bays in 256. The half bay at
            // either end keeps the spacing when walls are set side by side.
            int cx = w * (2 * i + 1) / (2 * count);
            // Storeys are counted from the top, so the last is the ground floor; a door replaces
            // the window of its middle bay.
            bool ground = storey == s.storeys - 1;
            if (s.door && ground && i == count / 2) {
                int dh = storeyHeight * 72 / 100, dw = std::max(6, dh / 2);
                // The door ends at the bottom of the storey, which is the top of the plinth, give
                // or take the pixel lost in dividing the storeys.
                Door(img, cx - dw / 2, floorTop + storeyHeight - dh, dw, dh, {86, 58, 36}, s.snow);
                continue;
            }
            Window(img, cx - winW / 2, wy, winW, winH, shutter, s.snow);
        }
    }
    // Grain goes over wall, windows and doors alike, but before the snowfall so that it does not
    // roughen the drift.
    img.Grain(0, 0, w, h, 4, seed + 21);
    if (s.snow) Snowfall(img, wallTop, seed + 30);
}

// ---- roofs, bridges, ground ---------------------------------------------

void Roof(Image& img, const std::string& kind, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    bool slate = kind == "slate";
    Rgb base = slate ? Rgb{78, 84, 92} : Rgb{150, 70, 46};
    // Slates are twice as wide as clay tiles. A "snow" roof takes the clay colours and tile width,
    // since only "slate" selects the other set.
    const int rowH = 8, tileW = slate ? 16 : 8;
    for (int y = 0; y < h; ++y) {
        int row = y / rowH;
        for (int x = 0; x < w; ++x) {
            // Odd rows shift by half a tile, 8 pixels for slate and 4 for clay, and wrap before
            // the tile number is taken so that a tile split by the edge keeps one tint.
            int sx = Wrap(x + (row % 2) * tileW / 2, w);
            int ty = y % rowH, tx = sx % tileW;
            Rgb c = Vary(base, 14, static_cast<std::uint32_t>(sx / tileW), static_cast<std::uint32_t>(row), seed);
            // Each tile lighter at its exposed top, shadowed where the next row overlaps it.
            c = Lift(c, 10 - ty * 3);
            // Starts again from base, not from the tile's tint, so the shadow under a row is one
            // even line. Above it the shading runs from +10 at row 0 to -8 at row 6.
            if (ty == rowH - 1) c = Shade(base, 0.45);
            if (tx == tileW - 1) c = Shade(c, 0.7);
            // Darkens both flanks of a clay tile so that it looks rounded; slates stay flat.
            if (!slate && (tx == 0 || tx == tileW - 2)) c = Shade(c, 0.9);
            img.Set(x, y, c);
        }
    }
    TileMottle(img, 0, h, 4, 10, seed + 1);
    img.Grain(0, 0, w, h, 4, seed + 2);
    if (kind == "snow") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Noise above 0.34 is solid snow, 0.28 to 0.34 a thin layer with tiles showing
                // through, and below that bare roof. The thin band softens the edges of the
                // patches.
                double n = TileFractal(x, y, 8, 8, w, h, 3, seed + 5);
                if (n > 0.34) img.Set(x, y, Vary({236, 240, 246}, 5, x, y, seed + 6));
                else if (n > 0.28) img.Blend(x, y, {230, 234, 242}, 0.6);
            }
    }
}

void Dormer(Image& img, bool snow, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    // The boards fill the picture; the beam at half height then divides the gable above from the
    // window wall below. At 64 x 64 the window is 16 x 16 with its top at row 38, and the empty
    // colour leaves off shutters.
    Boards(img, 0, h, {96, 72, 50}, seed);
    img.FillRect(0, h / 2 - 2, w, 3, {64, 44, 28});
    Window(img, w / 2 - w / 8, h / 2 + h / 10, w / 4, h / 4, {}, snow);
    img.Line(0, h / 2.0, w / 2.0, 0, {40, 30, 20});
    img.Line(w - 1.0, h / 2.0, w / 2.0, 0, {40, 30, 20});
    img.Grain(0, 0, w, h, 4, seed + 1);
    if (snow) Snowfall(img, h / 2, seed + 2);
}

void BridgeSide(Image& img, const std::string& kind, bool broken, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    if (kind == "stone") {
        Stones(img, 0, h, {138, 132, 118}, seed, 6);
        // The arch: dark under the span, ringed with dressed stones.
        double cx = w / 2.0, rx = w * 0.32, ry = h * 0.62;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Scaled distance from the middle of the bottom edge: below 1 is the opening, 1 to
                // 1.14 the ring. The ring's tint is keyed by the angle times 12, which cuts it
                // into about 37 wedge-shaped stones over the half circle.
                double d = std::hypot((x + 0.5 - cx) / rx, (h - y - 0.5) / ry);
                if (d < 1.0) img.Set(x, y, Mix({16, 20, 18}, {46, 52, 46}, (h - y) / static_cast<double>(h)));
                else if (d < 1.14) img.Set(x, y, Vary({170, 164, 148}, 10, static_cast<std::uint32_t>(std::atan2(h - y, x - cx) * 12), 0, seed));
            }
        img.FillRect(0, 0, w, 5, {176, 170, 156});  // parapet coping
        img.HLine(0, w - 1, 5, {80, 76, 68});
        img.Grain(0, 0, w, h, 4, seed + 1);
        if (broken) {
            // The span has fallen: a jagged gap down through the middle.
            for (int x = 0; x < w; ++x) {
                double t = std::fabs(x + 0.5 - cx) / (w * 0.28);
                // The gap is deepest at mid-span and runs out 28% of the width to either side,
                // with a few pixels of jitter for the torn edge. For h = 64, halfway out, it
                // reaches 28 to 33 rows down. It is cut last, so no later layer paints into it.
                int depth = static_cast<int>((1.0 - t) * h * 0.95 + HashUnit(x, 0, seed) * 5 - 2);
                for (int y = 0; y < depth && y < h; ++y) img.SetKey(x, y);
            }
        }
        return;
    }
    // Timber trestle: posts, braces and the deck beam; open between them.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetKey(x, y);
    Rgb timber = broken ? Rgb{52, 42, 34} : Rgb{104, 80, 54};
    auto beam = [&](double x0, double y0, double x1, double y1, double thick) {
        // Builds a rectangle around the line by moving both ends half the thickness along its
        // normal. The ends must differ, because the length is a divisor.
        double len = std::hypot(x1 - x0, y1 - y0);
        double nx = -(y1 - y0) / len * thick / 2, ny = (x1 - x0) / len * thick / 2;
        img.FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, timber);
    };
    const int bays = 4;
    double bay = static_cast<double>(w) / bays;
    // One more post than bays: the outer two are centred on the picture's edges and show half
    // their thickness, so that neighbouring pictures join into whole posts.
    for (int i = 0; i <= bays; ++i) {
        double x = i * bay;
        // In a broken bridge about 60% of the posts lose their upper 30 to 70%; the test below
        // also drops the cross braces of about half the bays.
        double top = broken && HashUnit(i, 7, seed) < 0.6 ? h * (0.3 + HashUnit(i, 8, seed) * 0.4) : 0;
        beam(x, top, x, h, 6);
        if (i < bays && !(broken && HashUnit(i, 9, seed) < 0.5)) {
            beam(x, 8, x + bay, h, 3);
            beam(x + bay, 8, x, h, 3);
        }
    }
    for (int x = 0; x < w; ++x) {
        // Leaves the middle 36% of the deck out, columns 33 to 67 at a width of 100. The deck
        // follows the posts so that it covers their heads.
        if (broken && std::fabs(x - w / 2.0) < w * 0.18) continue;
        for (int y = 0; y < 8; ++y) img.Set(x, y, Vary(Shade(timber, y == 7 ? 0.6 : 1.0), 8, x / 6, y, seed));
    }
    img.Grain(0, 0, w, h, 5, seed + 3);
}

void Cobbles(Image& img, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    img.FillRect(0, 0, w, h, {58, 56, 52});
    const int cell = 8;
    for (int row = 0; row < h / cell; ++row)
        for (int col = 0; col < w / cell; ++col) {
            // Odd rows move half a cell to the right, so their last stone hangs over the edge. A
            // height that holds an even number of rows keeps this stagger when the picture repeats
            // downwards.
            double cx = col * cell + cell / 2.0 + (row % 2) * cell / 2.0, cy = row * cell + cell / 2.0;
            Rgb c = Vary({128, 124, 116}, 18, col, row, seed);
            // The copies one width to either side bring the overhanging part back at the opposite
            // edge. No vertical copies are needed, as a stone stays inside its own row.
            for (int dx : {-w, 0, w}) {
                img.FillEllipse(cx + dx, cy, cell * 0.44, cell * 0.40, Shade(c, 0.75));
                img.FillEllipse(cx + dx - 0.5, cy - 0.5, cell * 0.36, cell * 0.32, c);
            }
        }
    TileMottle(img, 0, h, 4, 10, seed + 1);
    img.Grain(0, 0, w, h, 5, seed + 2);
}

void Rubble(Image& img, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    img.FillRect(0, 0, w, h, {112, 102, 88});
    TileMottle(img, 0, h, 6, 18, seed);
    static const Rgb kPieces[] = {{140, 66, 46}, {128, 60, 44}, {150, 144, 130}, {176, 168, 150}, {200, 192, 170},
                                  {44, 38, 32},  {96, 90, 82}};
    // One piece for every 40 pixels of area, so density does not depend on size: 128 x 128 gets
    // 409.
    int count = w * h / 40;
    for (int i = 0; i < count; ++i) {
        double cx = HashUnit(i, 1, seed) * w, cy = HashUnit(i, 2, seed) * h;
        // Every ninth piece may grow to 11 pixels, the others to 6.5.
        double size = 2.0 + HashUnit(i, 3, seed) * (i % 9 == 0 ? 9.0 : 4.5);
        double angle = HashUnit(i, 4, seed) * kPi;
        Rgb c = kPieces[Hash(i, 5, seed) % std::size(kPieces)];
        // The dark brown entry is recognised by its red value of 44 and drawn as a thin
        // four-cornered splinter. Changing that colour, or adding another with the same red,
        // changes which pieces are splinters.
        bool stick = c.r == 44;
        double lx = stick ? size * 1.8 : size, ly = stick ? size * 0.3 : size * (0.5 + HashUnit(i, 6, seed) * 0.5);
        std::vector<Point> chunk;
        int corners = stick ? 4 : 5 + static_cast<int>(HashUnit(i, 7, seed) * 3);
        for (int k = 0; k < corners; ++k) {
            // The angle moves the corners around an ellipse that itself is not turned, so the
            // longer axis stays horizontal.
            double a = angle + 2 * kPi * k / corners;
            // Each corner is pulled in by up to 30% for a rough outline. Hash indices from 10 up
            // keep clear of 1 to 7, used above for the piece itself.
            double r = 0.7 + HashUnit(i, 10 + k, seed) * 0.3;
            chunk.push_back({lx * r * std::cos(a), ly * r * std::sin(a)});
        }
        // Drawn again across the edges so the heap repeats without seams.
        for (int ox : {-w, 0, w})
            for (int oy : {-h, 0, h}) {
                // Skips copies that cannot reach the picture: the longest splinter extends 11 *
                // 1.8 = 19.8 pixels from its centre.
                if (cx + ox < -20 || cx + ox > w + 20 || cy + oy < -20 || cy + oy > h + 20) continue;
                std::vector<Point> shadow, piece;
                for (const Point& p : chunk) {
                    shadow.push_back({cx + ox + p.x + 1, cy + oy + p.y + 1.2});
                    piece.push_back({cx + ox + p.x, cy + oy + p.y});
                }
                // The shadow is drawn just before its own piece, so it falls on the pieces already
                // lying there.
                img.FillPolygon(shadow, {30, 26, 20}, 0.6);
                img.FillPolygon(piece, c);
            }
    }
    img.Grain(0, 0, w, h, 6, seed + 9);
}

void Cloth(Image& img, Rgb colour, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Twill: fine diagonal ribs.
            int rib = Wrap(x + y, 4);
            // The rib pattern has a period of 4 along x + y, so it meets at the edges when both
            // sides are multiples of 4.
            Rgb c = Lift(colour, rib == 0 ? -10 : rib == 2 ? 6 : 0);
            img.Set(x, y, c);
        }
    TileMottle(img, 0, h, 4, 7, seed);
    img.Grain(0, 0, w, h, 3, seed + 1);
}

}  // namespace

void DrawNationalFlag(Image& img, const std::string& nation, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    Rgb red{190, 32, 40}, white{238, 236, 230}, blue{32, 52, 128};
    auto stripesH = [&](const std::vector<Rgb>& colours) {
        int n = static_cast<int>(colours.size());
        // The height is the difference between two rounded edges, so the stripes leave no gap and
        // add up to h: at h = 64 with 13 stripes the edges are 0, 4, 9, 14 and so on.
        for (int i = 0; i < n; ++i) img.FillRect(0, h * i / n, w, h * (i + 1) / n - h * i / n, colours[i]);
    };
    auto unionFlag = [&](int x0, int y0, int fw, int fh) {
        img.FillRect(x0, y0, fw, fh, {30, 44, 112});
        auto diagonal = [&](double thick, Rgb c) {
            for (int y = y0; y < y0 + fh; ++y)
                for (int x = x0; x < x0 + fw; ++x) {
                    // Working in fractions of the rectangle makes the bands run corner to corner
                    // at any aspect ratio. thick is half of a band's horizontal width: 11 for fw =
                    // 100 gives about 22 pixels.
                    double u = (x - x0 + 0.5) / fw, v = (y - y0 + 0.5) / fh;
                    if (std::fabs(u - v) * fw < thick || std::fabs(u - (1 - v)) * fw < thick) img.Set(x, y, c);
                }
        };
        diagonal(fw * 0.11, white);
        diagonal(fw * 0.04, red);
        // The upright cross goes over the diagonals, white before red. For fw = 100 the white
        // covers 40 to 60 and the red 45 to 55 within it.
        img.FillRect(x0 + fw * 2 / 5, y0, fw / 5, fh, white);
        img.FillRect(x0, y0 + fh * 2 / 5, fw, fh / 5, white);
        img.FillRect(x0 + fw * 9 / 20, y0, fw / 10, fh, red);
        img.FillRect(x0, y0 + fh * 9 / 20, fw, fh / 10, red);
    };
    if (nation == "german") {
        img.FillRect(0, 0, w, h, white);
        style::BalkenKreuz(img, w / 2.0, h / 2.0, std::min(w, h) * 0.7);
    } else if (nation == "us") {
        std::vector<Rgb> stripes;
        for (int i = 0; i < 13; ++i) stripes.push_back(i % 2 ? white : red);
        stripesH(stripes);
        // Uses the same rounding as the stripes, so the canton ends exactly at the lower edge of
        // the seventh one.
        int cw = w * 2 / 5, ch = h * 7 / 13;
        img.FillRect(0, 0, cw, ch, blue);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) img.FillCircle(3 + c * (cw - 6) / 5.5, 3 + r * (ch - 6) / 4.5, 1.0, white);
    } else if (nation == "british") {
        unionFlag(0, 0, w, h);
    } else if (nation == "canadian") {
        img.FillRect(0, 0, w, h, red);
        unionFlag(0, 0, w / 2, h / 2);
        img.FillEllipse(w * 0.72, h * 0.55, w * 0.09, h * 0.12, {226, 206, 150});
    } else if (nation == "polish") {
        stripesH({white, {212, 30, 50}});
    } else if (nation == "french") {
        img.FillRect(0, 0, w / 3, h, {0, 50, 150});
        // The middle stripe takes the remainder of the division: 21, 22 and 21 pixels for a width
        // of 64.
        img.FillRect(w / 3, 0, w - 2 * (w / 3), h, white);
        img.FillRect(w - w / 3, 0, w / 3, h, {226, 36, 50});
    } else if (nation == "contested") {
        // Checks a quarter of the picture in size. Both sides must be at least 4 pixels, since w /
        // 4 and h / 4 are divisors.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.Set(x, y, ((x / (w / 4)) + (y / (h / 4))) % 2 ? Rgb{230, 200, 40} : Rgb{30, 30, 30});
    } else {
        // Not yet known whose: a pale cloth with a dark border and a question
        // mark, which reads as a flag from afar rather than a grey board.
        Rgb cloth{226, 222, 208}, ink{36, 40, 52};
        img.FillRect(0, 0, w, h, ink);
        img.FillRect(w / 12, h / 12, w - 2 * (w / 12), h - 2 * (h / 12), cloth);
        double cx = w * 0.5, cy = h * 0.38, r = std::min(w, h) * 0.2;
        img.FillRing(cx, cy, r * 0.55, r, ink);
        // Wipes the lower left quarter of the ring so that the hook of the question mark remains.
        // The stem overlaps this area and therefore has to come after it.
        img.FillRect(static_cast<int>(cx - r - 1), static_cast<int>(cy), static_cast<int>(r + 1), static_cast<int>(r + 1), cloth);
        img.FillRect(static_cast<int>(cx - r * 0.22), static_cast<int>(cy + r * 0.5), static_cast<int>(r * 0.44),
                     static_cast<int>(r * 0.85), ink);
        img.FillCircle(cx, h * 0.8, r * 0.26, ink);
    }
    // Folds in the cloth.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Two and a half waves across the width, slanted slightly by the y term, lighten and
            // darken the finished design by up to 14.
            double fold = std::sin(x * 2 * kPi / (w / 2.5) + y * 0.05);
            img.Set(x, y, Lift(img.Get(x, y), static_cast<int>(fold * 14)));
        }
    img.Grain(0, 0, w, h, 3, seed);
}

bool DrawTexture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    std::string kind = args.empty() ? "" : args[0];
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    // Everything after the kind is collected, positional arguments included, so "door", "snow" and
    // "2" may come in any order. The min keeps the start of the range valid when args is empty.
    std::set<std::string> flags(args.begin() + std::min<std::size_t>(1, args.size()), args.end());
    if (kind == "wall") {
        WallSpec s;
        // A missing argument reads as an empty string: an absent material becomes plaster, while
        // an absent shape fails the check below.
        s.material = arg(1);
        s.shape = arg(2);
        s.storeys = flags.count("2") ? 2 : 1;
        s.door = flags.count("door") > 0;
        s.snow = flags.count("snow") > 0;
        if (s.shape != "side" && s.shape != "gable" && s.shape != "gabletall") {
            error = "wall shape must be side, gable or gabletall";
            return false;
        }
        Wall(img, s, seed);
    } else if (kind == "roof") {
        Roof(img, arg(1), seed);
    } else if (kind == "dormer") {
        Dormer(img, flags.count("snow") > 0, seed);
    } else if (kind == "bridge") {
        BridgeSide(img, arg(1), flags.count("broken") > 0, seed);
    } else if (kind == "cobbles") {
        Cobbles(img, seed);
    } else if (kind == "rubble") {
        Rubble(img, seed);
    } else if (kind == "cloth") {
        static const std::map<std::string, Rgb> kCloth = {
            {"german", {98, 104, 92}},  {"us", {96, 90, 60}},     {"british", {120, 104, 66}},
            {"canadian", {112, 98, 62}}, {"polish", {118, 102, 64}}, {"french", {100, 96, 66}},
        };
        auto it = kCloth.find(arg(1));
        // An unknown cloth is an error, unlike an unknown flag, which DrawNationalFlag paints as
        // the question mark.
        if (it == kCloth.end()) {
            error = "unknown cloth '" + arg(1) + "'";
            return false;
        }
        Cloth(img, it->second, seed);
    } else if (kind == "flag") {
        DrawNationalFlag(img, arg(1), seed);
    } else {
        error = "unknown texture '" + kind + "'";
        return false;
    }
    return true;
}

}  // namespace picgen
