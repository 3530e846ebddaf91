/*
 * Paints the pictures that clothe the figures: head-gear, torso, side, arm, legs and faces.
 * DrawFigurePicture reads the words of the recipe, looks up an Outfit where one is needed, whitens
 * a copy of it for snow and hands it to the painter of that body part. The painters work in
 * layers, cloth first, then seams and pockets, then equipment, then dirt, so the order of the
 * calls decides what covers what. Positions are given on a grid of 64 x 64 units and scaled by sx
 * and sy to the real picture. The seed is passed down with a different offset for most layers, so
 * that their noise does not coincide.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "figures_paint.h"

namespace picgen {

namespace {

using namespace paint;

// ---- what each army wore -------------------------------------------------

enum class Print { kPlain, kMarsh, kOakLeaf, kPeaDots, kDenison, kHerringbone, kSnow };
// Chooses the collar, opening and pockets in JacketFront and the cuff, button and elbow details in
// Arm. A value without a case of its own in JacketFront is drawn as a buttoned jacket; kUs43, for
// example, gets the plain set of four pockets there.
enum class Cut { kUs41, kUsJump, kUsHbt, kUs43, kBattledress, kGermanM43, kSmock, kDenison, kPanzerWrap, kCoat };
// Read by both TorsoGear and Side, so a new kind needs a case in each. Side draws a belt for
// everything but kNone before it looks at the kind.
enum class Gear { kNone, kUsBelt, kBritish37, kBritishPistol, kGermanY, kFjBandolier, kPanzerBelt, kCivilBelt };
// Legs switches on this twice, first for the row where the trousers end and then for what covers
// the shin. The two have to agree, because the cloth is only painted down to that row.
enum class Lower { kUsLeggings, kJumpBoots, kWebAnklets, kGermanGaiters, kSideLaceBoots, kShoes, kBuckleBoots, kLowBoots };

// The table in Outfits fills this by position, without field names. A field added or moved here
// shifts the values of every entry, and two neighbouring colours swapped by mistake would still
// compile.
struct Outfit {
    Rgb jacket;
    Print jacketPrint;
    Rgb trousers;
    Print trouserPrint;
    Cut cut;
    Gear gear;
    // Colour of belt and straps and of the pouches that have no fixed colour of their own; it may
    // be webbing or leather.
    Rgb gearColour;
    Lower lower;
    // Also the buckled cuff of kBuckleBoots. Legs does not read it for jump boots, side-laced
    // boots, shoes or low boots, so in those entries it has no effect on the picture.
    Rgb lowerColour;  // leggings, anklets, gaiters
    // Colour of the foot in every outfit, and of the whole shaft for jump boots and side-laced
    // boots.
    Rgb boots;
    // Arm reads it too: together with Cut::kUs43 it marks the reinforced jacket, which gets elbow
    // patches.
    bool cargoPocket;  // a bellows pocket on the thigh
    bool bloused;      // trousers tucked and bloused over the boot tops
};

// Besides the outfits, this colours a few fixed items: two pouches in TorsoGear, the canteen strap
// in Side and the gaiter straps in Legs. A change of tone shows up in all of them.
constexpr Rgb kBlackLeather{40, 36, 33};
constexpr Rgb kBrownLeather{96, 64, 40};
constexpr Rgb kUsWeb{128, 122, 86};
constexpr Rgb kBritishWeb{126, 126, 86};
constexpr Rgb kFieldGrey{98, 101, 84};

// The table is built on the first call and shared after that. The keys are the outfit words of a
// recipe, as in "uniform", "torso", "ger"; head-gear has separate names, which HeadGear checks
// itself.
const std::map<std::string, Outfit>& Outfits() {
    static const std::map<std::string, Outfit> kOutfits = {
        // American field jacket of 1941, wool trousers, canvas leggings.
        {"us41", {{146, 130, 94}, Print::kPlain, {104, 90, 66}, Print::kPlain, Cut::kUs41, Gear::kUsBelt, kUsWeb,
                  Lower::kUsLeggings, {160, 148, 110}, {98, 66, 42}, false, false}},
        // Parachutist's jump suit of 1942 and jump boots.
        {"usair", {{152, 140, 102}, Print::kPlain, {148, 136, 98}, Print::kPlain, Cut::kUsJump, Gear::kUsBelt, kUsWeb,
                   Lower::kJumpBoots, {150, 138, 100}, {86, 56, 36}, true, true}},
        // Herringbone twill fatigues.
        {"ushbt", {{116, 122, 94}, Print::kHerringbone, {110, 116, 90}, Print::kHerringbone, Cut::kUsHbt, Gear::kUsBelt,
                   kUsWeb, Lower::kUsLeggings, {160, 148, 110}, {98, 66, 42}, false, false}},
        // Field jacket of 1943 in olive drab, combat boots with the buckled cuff.
        {"us43", {{98, 92, 62}, Print::kPlain, {102, 88, 64}, Print::kPlain, Cut::kUs43, Gear::kUsBelt, kUsWeb,
                  Lower::kBuckleBoots, {92, 64, 42}, {92, 62, 40}, false, false}},
        // The same, reinforced, with cargo pockets, for the airborne.
        {"usair43", {{96, 92, 60}, Print::kPlain, {98, 94, 62}, Print::kPlain, Cut::kUs43, Gear::kUsBelt, kUsWeb,
                     Lower::kJumpBoots, {96, 92, 60}, {86, 56, 36}, true, true}},
        // British battledress, 1937 pattern webbing, anklets and black boots.
        {"bd", {{124, 104, 68}, Print::kPlain, {120, 100, 66}, Print::kPlain, Cut::kBattledress, Gear::kBritish37,
                kBritishWeb, Lower::kWebAnklets, kBritishWeb, kBlackLeather, false, false}},
        // Battledress with the pistol set of crews.
        {"bdcrew", {{124, 104, 68}, Print::kPlain, {120, 100, 66}, Print::kPlain, Cut::kBattledress, Gear::kBritishPistol,
                    kBritishWeb, Lower::kWebAnklets, kBritishWeb, kBlackLeather, false, false}},
        // Airborne smock, brush-stroke pattern, trousers with the big pocket.
        {"denison", {{168, 152, 110}, Print::kDenison, {120, 100, 66}, Print::kPlain, Cut::kDenison, Gear::kBritish37,
                     kBritishWeb, Lower::kWebAnklets, kBritishWeb, kBlackLeather, true, false}},
        // German field tunic of 1943, Y-straps, ankle boots with canvas gaiters.
        {"ger", {kFieldGrey, Print::kPlain, {96, 98, 82}, Print::kPlain, Cut::kGermanM43, Gear::kGermanY, kBlackLeather,
                 Lower::kGermanGaiters, {110, 106, 80}, kBlackLeather, false, false}},
        // Parachutist's smock in the marsh pattern, grey-green jump trousers.
        {"fj", {{146, 140, 108}, Print::kMarsh, {104, 108, 96}, Print::kPlain, Cut::kSmock, Gear::kFjBandolier,
                {96, 98, 72}, Lower::kSideLaceBoots, {104, 108, 96}, kBlackLeather, true, true}},
        // Oak-leaf smock over trousers in the pea pattern of 1944.
        {"ss", {{150, 116, 72}, Print::kOakLeaf, {128, 114, 80}, Print::kPeaDots, Cut::kSmock, Gear::kGermanY,
                kBlackLeather, Lower::kGermanGaiters, {110, 106, 80}, kBlackLeather, false, false}},
        // Black wrap jacket and trousers of the tank crews.
        {"panzer", {{38, 38, 42}, Print::kPlain, {36, 36, 40}, Print::kPlain, Cut::kPanzerWrap, Gear::kPanzerBelt,
                    {28, 26, 24}, Lower::kLowBoots, {36, 36, 40}, {22, 22, 24}, false, false}},
        // Civilian overcoat and trousers.
        {"civil", {{84, 74, 64}, Print::kHerringbone, {92, 88, 80}, Print::kPlain, Cut::kCoat, Gear::kCivilBelt,
                   {70, 50, 34}, Lower::kShoes, {92, 88, 80}, {36, 30, 26}, false, false}},
    };
    return kOutfits;
}

// White snow smocks and overtrousers, the equipment worn over them.
Outfit InSnow(Outfit o) {
    // The parameter is a copy, so the shared table keeps its summer colours. Gear, gear colour and
    // boots are left alone and show up against the white.
    o.jacket = {220, 222, 224};
    // The print does more than stay white: kSnow also selects softer folds in SpecFor, blue
    // shadows in Fabric and the greyer dirt in Torso, Side and Legs.
    o.jacketPrint = Print::kSnow;
    o.trousers = {214, 216, 218};
    o.trouserPrint = Print::kSnow;
    if (o.lower != Lower::kJumpBoots && o.lower != Lower::kSideLaceBoots) o.lowerColour = {200, 202, 204};
    return o;
}

// ---- prints --------------------------------------------------------------

// Paints the print's colours flat over the rectangle; the weave comes after.
void PaintPrint(Image& img, int x0, int y0, int w, int h, Rgb base, Print print, std::uint32_t seed) {
    // The noise gets the size of the whole picture and not of the rectangle, so a part such as the
    // sleeve above the hand shows the same pattern it would have in a fully covered picture.
    int W = img.Width(), H = img.Height();
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            Rgb c = base;
            switch (print) {
                // Both leave the flat base colour; what separates them is added afterwards in
                // Fabric.
                case Print::kPlain:
                case Print::kSnow:
                    break;
                case Print::kHerringbone: {
                    // Chevrons of the twill, a few pixels wide.
                    int band = (x / 3) % 2;
                    // Bands of three columns slant in turn one way and the other. Adding 400, a
                    // multiple of 4, keeps the left operand from going negative while x - y is at
                    // most 400, without shifting the pattern. At x = 1, y = 5 it is 404 % 4 = 0, a
                    // light thread; at x = 4, y = 2 it is 6 % 4 = 2, a dark one.
                    int diag = band ? (x + y) % 4 : (y - x + 400) % 4;
                    c = Lift(base, diag == 0 ? 7 : diag == 2 ? -5 : 0);
                    break;
                }
                case Print::kMarsh: {
                    // Blurred green and brown patches over tan, with short rain streaks.
                    double g = TileFractal(x, y, 4, 4, W, H, 3, seed + 1);
                    double b = TileFractal(x, y, 5, 5, W, H, 3, seed + 2);
                    // The factor 8 gives the patches a soft border: g = 0.60 mixes in 32 percent
                    // green, and from 0.685 on the green is solid. Brown follows in the same way
                    // and so lies over the green where both occur.
                    if (g > 0.56) c = Mix(c, {92, 104, 68}, std::min(1.0, (g - 0.56) * 8));
                    if (b > 0.6) c = Mix(c, {118, 92, 62}, std::min(1.0, (b - 0.6) * 8));
                    // The first test lets through every fifth column (x = 1, 6, 11 and so on).
                    // Dividing y by 3 gives three rows the same hash, so a streak is made of
                    // dashes three pixels long, a little under half of them drawn.
                    if ((x * 7 + 3) % 5 == 0 && HashUnit(x, y / 3, seed + 3) < 0.45) c = Mix(c, {78, 90, 58}, 0.55);
                    break;
                }
                case Print::kOakLeaf: {
                    // Autumn oak leaf: brown, olive and green blotches edged by fine dots.
                    double a = TileFractal(x, y, 6, 6, W, H, 3, seed + 4);
                    double b = TileFractal(x, y, 6, 6, W, H, 3, seed + 5);
                    double d = HashUnit(x, y, seed + 6);
                    // Above 0.58 the blotch is solid. Between 0.53 and 0.58 the per-pixel hash d
                    // lets only about half the pixels through, which makes the dotted fringe; the
                    // second blotch does the same with the other half of d's range.
                    if (a > 0.58) c = {112, 72, 44};
                    else if (a > 0.53 && d < 0.55) c = {112, 72, 44};
                    if (b > 0.6) c = {92, 96, 54};
                    else if (b > 0.55 && d > 0.5) c = {92, 96, 54};
                    // Needs both fields low, so it can never cover the two blotches above, which
                    // start at a = 0.53 and b = 0.55.
                    if (a < 0.38 && b < 0.42) c = {66, 74, 44};
                    break;
                }
                case Print::kPeaDots: {
                    // Small dots of four colours in clusters.
                    double cl = TileFractal(x, y, 5, 5, W, H, 2, seed + 7);
                    // Halving the coordinates makes each dot 2 x 2 pixels. The value of d then
                    // deals out the colours: below 0.22 green or brown, up to 0.3 dark, above 0.9
                    // light, and the wide range between leaves the base. The slow noise cl picks
                    // green or brown, so dots of one colour gather in clusters.
                    double d = HashUnit(x / 2, y / 2, seed + 8);
                    if (d < 0.22) c = cl > 0.5 ? Rgb{78, 88, 50} : Rgb{104, 74, 46};
                    else if (d < 0.3) c = {52, 56, 38};
                    else if (d > 0.9) c = {150, 136, 92};
                    break;
                }
                case Print::kDenison: {
                    // Broad brush strokes, longer across than down.
                    double a = TileNoise(x, y * 2.2, 3, 6, W, H * 2, seed + 9) * 0.7 + TileNoise(x, y, 8, 8, W, H, seed + 10) * 0.3;
                    // Scaling y makes the coarse noise change faster downwards, which flattens its
                    // blobs into strokes. The finer noise, weighted 0.3, frays their edges. The
                    // second field has other offsets and seeds, so the green strokes cross the
                    // brown ones and cover them where both pass.
                    double b = TileNoise(x + 9, y * 2.4, 3, 6, W, H * 2, seed + 11) * 0.7 + TileNoise(x, y, 8, 8, W, H, seed + 12) * 0.3;
                    if (a > 0.6) c = {110, 82, 54};
                    if (b > 0.62) c = {96, 102, 64};
                    break;
                }
            }
            img.Set(x, y, c);
        }
}

// Snow cloth gets weaker mottling and folds (5 and 0.09 against 8 and 0.13), since the same
// strength would look dirty on near-white.
ClothSpec SpecFor(Rgb base, Print print, bool across) {
    ClothSpec s;
    s.base = base;
    s.foldAcross = across;
    s.mottle = print == Print::kSnow ? 5 : 8;
    s.grain = 5;
    s.folds = print == Print::kSnow ? 0.09 : 0.13;
    return s;
}

// The base coat of every cloth part. The print uses seed offsets 1 to 12, so the weave starts at
// 20 to stay clear of them. It has to run before seams, pockets and gear, because it sets every
// pixel of the rectangle.
void Fabric(Image& img, int x, int y, int w, int h, Rgb base, Print print, bool across, std::uint32_t seed) {
    PaintPrint(img, x, y, w, h, base, print, seed);
    Weave(img, x, y, w, h, SpecFor(base, print, across), seed + 20);
    if (print == Print::kSnow) {
        // Snow cloth picks up the shadow blue in its folds.
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                Rgb p = img.Get(i, j);
                // Measures how far the woven pixel has fallen below the smock's green of 222. At
                // green 192 the gap is 30: red loses 10 and blue gains 7, which turns a grey fold
                // bluish. Pixels at 222 or brighter stay as they are.
                int dark = 222 - p.g;
                if (dark > 0) img.Set(i, j, {static_cast<std::uint8_t>(std::max(0, p.r - dark / 3)), p.g,
                                             static_cast<std::uint8_t>(std::min(255, p.b + dark / 4))});
            }
    }
}

// ---- head-gear -----------------------------------------------------------

bool HeadGear(Image& img, const std::string& kind, std::uint32_t seed) {
    // Knows the kinds blackcap, us, usnet, brit and ger. An unknown kind returns false before
    // anything is painted, and DrawFigurePicture makes the error message.
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    if (kind == "blackcap") {
        Fabric(img, 0, 0, W, H, {40, 40, 44}, Print::kPlain, false, seed);
        // Panels of the crown, the turned-up flap, the badge over the front.
        for (int k = 0; k < 4; ++k) Seam(img, (8 + 16 * k) * sx, 0, (8 + 16 * k) * sx, 40 * sy, {40, 40, 44});
        img.BlendRect(0, static_cast<int>(44 * sy), W, static_cast<int>(20 * sy), {60, 60, 66}, 0.35);
        Seam(img, 0, 44 * sy, W, 44 * sy, {40, 40, 44});
        img.FillPolygon({{28 * sx, 30 * sy}, {36 * sx, 30 * sy}, {34 * sx, 33 * sy}, {32 * sx, 35 * sy}, {30 * sx, 33 * sy}},
                        {180, 180, 168});
        // The cockade is three discs of shrinking radius, dark, white and red. They must be drawn
        // from large to small, or the outer ones would hide the inner.
        img.FillCircle(32 * sx, 40 * sy, 2.2 * sx, {30, 30, 30});
        img.FillCircle(32 * sx, 40 * sy, 1.5 * sx, {220, 220, 214});
        img.FillCircle(32 * sx, 40 * sy, 0.8 * sx, {170, 40, 36});
        Button(img, 30 * sx, 52 * sy, 1.2 * sx, {70, 70, 72});
        Button(img, 34 * sx, 52 * sy, 1.2 * sx, {70, 70, 72});
        Grime(img, 0, static_cast<int>(50 * sy), W, static_cast<int>(14 * sy), {90, 84, 70}, 0.25, seed + 3);
        return true;
    }
    Rgb paint;
    // With and without the net the American helmet has the same paint; the net is laid on near the
    // end. A new kind needs its colour here, or it is refused.
    if (kind == "us" || kind == "usnet") paint = {92, 90, 62};
    else if (kind == "brit") paint = {92, 88, 62};
    else if (kind == "ger") paint = {88, 92, 84};
    else return false;
    // Paint with sand thrown in: a rough, matt surface.
    img.FillRect(0, 0, W, H, paint);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Two scales of roughness: n is slow and shifts the tone by up to about 9 steps each
            // way, g differs at each pixel and adds up to about 6.
            double n = TileFractal(x, y, 4, 4, W, H, 3, seed) - 0.5;
            double g = HashUnit(x, y, seed + 1) - 0.5;
            // Light falls on the crown; the lower bowl turns away.
            double v = (y + 0.5) / H;
            // Falls from 1.12 at the top row to 0.84 at the bottom, so the middle of the picture,
            // at 0.98, has nearly the plain paint colour.
            double f = 1.12 - 0.28 * v;
            img.Set(x, y, Lift(Tone(paint, f), static_cast<int>(std::lround(n * 18 + g * 12))));
        }
    // A dull sheen across the dome toward the light.
    img.SoftBlob(W * 0.45, H * 0.22, W * 0.28, H * 0.2, Lift(paint, 36), 0.45);
    // This blob and the next are centred exactly one picture width apart, at 0.95 and -0.05. They
    // are two halves of one shadow that crosses the left and right edge without a step.
    img.SoftBlob(W * 0.95, H * 0.5, W * 0.2, H * 0.4, Tone(paint, 0.7), 0.35);
    img.SoftBlob(W * -0.05, H * 0.5, W * 0.2, H * 0.4, Tone(paint, 0.7), 0.35);
    // Scratches and chips showing the steel.
    for (int i = 0; i < 14; ++i) {
        // The second hash argument, 1 to 4, draws separate values for x, y, length and slant of
        // scratch i. The rows run from 0.3 to 0.95 of the height, so the crown stays unmarked.
        double x = HashUnit(i, 1, seed + 2) * W, y = (0.3 + HashUnit(i, 2, seed + 2) * 0.65) * H;
        double len = 2 + HashUnit(i, 3, seed + 2) * 5;
        img.Line(x, y, x + len, y + (HashUnit(i, 4, seed + 2) - 0.5) * 3, {128, 126, 116}, 0.45);
    }
    // The rim, its rolled edge catching the light.
    int rim = static_cast<int>(58 * sy);
    // The rim comes after the paint, sheen and scratches and tones them down, while straps and net
    // come later and pass over it. On a picture 64 rows high it takes the last 6 rows.
    img.BlendRect(0, rim, W, H - rim, Tone(paint, 0.62), 0.8);
    img.BlendRect(0, rim, W, 1, Lift(paint, 30), 0.6);
    if (kind == "us" || kind == "usnet") {
        // Chin strap hooked up over the back of the rim, buckle on one side.
        for (double cx : {16.0, 48.0}) {
            // Starts 12 units above the rim and runs to the bottom edge, so the strap visibly
            // folds over the rim.
            Strap(img, {cx * sx, 46 * sy}, {cx * sx, 64 * sy}, 3 * sx, {140, 128, 92}, seed + 5);
        }
        Buckle(img, 48 * sx, 56 * sy, 3 * sx, 3 * sy, {150, 140, 110});
    }
    if (kind == "ger") {
        // The step where the bowl flares into the skirt over the ears and neck.
        img.BlendRect(0, static_cast<int>(40 * sy), W, static_cast<int>(2 * sy), Tone(paint, 0.55), 0.6);
        // A light line right under the dark one reads as a ledge: the first is the shadow of the
        // step, the second the upper edge of the skirt.
        img.BlendRect(0, static_cast<int>(42 * sy), W, static_cast<int>(1 * sy), Lift(paint, 30), 0.5);
        // Air vent lugs on either side.
        for (double cx : {16.0, 48.0}) {
            img.FillCircle(cx * sx, 30 * sy, 1.6 * sx, Tone(paint, 0.6));
            img.FillCircle(cx * sx - 0.3, 29.7 * sy, 0.9 * sx, Lift(paint, 20));
        }
    }
    if (kind == "usnet" || kind == "brit") {
        // A net over the bowl, knotted every few pixels, with scrim tucked in.
        Rgb twine = kind == "brit" ? Rgb{58, 62, 40} : Rgb{54, 56, 40};
        // The mesh width comes from sx alone, and the cords fall at 45 degrees in pixels.
        double step = 8.0 * sx;
        // Each start d sends one cord down to the right and one down to the left. The first set
        // needs starts from -H and the second needs them up to W + H, otherwise two corners of the
        // picture would have no net.
        for (double d = -H; d < W + H; d += step) {
            img.Line(d, 0, d + H, H, twine, 0.55);
            img.Line(d, 0, d - H, H, twine, 0.55);
        }
        // Knots where the cords cross.
        for (double y = 0; y < H; y += step / 2)
            for (double x = std::fmod(y, step); x < W; x += step) img.FillCircle(x, y, 0.9 * sx, Tone(twine, 0.8), 0.7);
        int strips = kind == "brit" ? 11 : 5;
        for (int i = 0; i < strips; ++i) {
            // Starting points stay in the upper 85 percent, so most of the scrim sits on the bowl.
            // The angle below is at most 0.8 radians to either side of straight down, and the
            // strips hang rather than lie across.
            double x = HashUnit(i, 5, seed) * W, y = HashUnit(i, 6, seed) * H * 0.85;
            double len = (6 + HashUnit(i, 7, seed) * 10) * sx;
            double ang = (HashUnit(i, 8, seed) - 0.5) * 1.6;
            Rgb scrim = i % 3 == 0 ? Rgb{118, 98, 62} : i % 3 == 1 ? Rgb{84, 96, 56} : Rgb{140, 126, 86};
            Strap(img, {x, y}, {x + std::sin(ang) * len, y + std::cos(ang) * len}, 3.2 * sx, scrim, seed + 9 + i);
        }
    }
    return true;
}

// ---- webbing -------------------------------------------------------------

// Equipment seen on the torso's front (x 0..31) and back (x 32..63), in 64 x 64 units.
void TorsoGear(Image& img, const Outfit& o, double sx, double sy, std::uint32_t seed) {
    // Scales a point from the 64-unit grid. Across, the front's middle is at 16 and the back's at
    // 47.5, and the positions of straps, buckles and pouches below are laid out around those two.
    auto P = [&](double x, double y) { return Point{x * sx, y * sy}; };
    Rgb web = o.gearColour;
    // The belt's upper edge and usual height in grid units. Side places its belt by figures of its
    // own, centred on 43.5, which matches 41 plus half of 5; moving the belt here means moving it
    // there as well.
    const double belt = 41, beltH = 5;
    // Lays a soft shadow one unit lower and then the strap over it. In the cases with shoulder
    // straps ending at the belt it is called after them, so that it hides their ends, and before
    // buckle and pouches, which sit on top.
    auto Belt = [&](double height) {
        img.BlendRect(0, static_cast<int>((belt + 1) * sy), img.Width(), static_cast<int>(height * sy), {0, 0, 0}, 0.3);
        Strap(img, P(0, belt + height / 2), P(64, belt + height / 2), height * sy, web, seed + 1);
    };
    switch (o.gear) {
        case Gear::kNone:
            break;
        case Gear::kUsBelt: {
            // Suspenders to the cartridge belt; the belt's pockets all round.
            Strap(img, P(9, 0), P(10, belt), 2.4 * sx, web, seed + 2);
            Strap(img, P(23, 0), P(22, belt), 2.4 * sx, web, seed + 3);
            // These two run from one shoulder to the opposite hip, 39 to 56 and 56 to 39, and so
            // cross in the middle of the back.
            Strap(img, P(39, 0), P(56, belt), 2.4 * sx, web, seed + 4);
            Strap(img, P(56, 0), P(39, belt), 2.4 * sx, web, seed + 5);
            Belt(beltH + 1);
            for (double x = 1; x < 64; x += 5.5) {
                // Leaves a gap for the buckle at 16. With a step of 5.5 the pockets start at 1,
                // 6.5, 12, 17.5 and so on, and 17.5 is the one dropped.
                if (std::abs(x - 16) < 3) continue;
                img.FillRect(static_cast<int>(x * sx), static_cast<int>((belt + 0.5) * sy), static_cast<int>(4.5 * sx),
                             static_cast<int>(2.2 * sy), Tone(web, 1.1));
                img.HLine(static_cast<int>(x * sx), static_cast<int>((x + 4.5) * sx), static_cast<int>((belt + 2.8) * sy),
                          Tone(web, 0.7));
                Button(img, (x + 2.2) * sx, (belt + 2.2) * sy, 0.6 * sx, {160, 150, 110});
            }
            Buckle(img, 16 * sx, (belt + 3) * sy, 4 * sx, 4 * sy, {150, 140, 100});
            // First-aid pouch and bayonet on the back.
            Pouch(img, 44 * sx, (belt + 5) * sy, 6 * sx, 5 * sy, web, seed + 6);
            // Starts below the belt's upper edge and hangs almost to the hem, in a fixed
            // grey-green instead of the webbing colour.
            Strap(img, P(58, belt + 4), P(59, 62), 2 * sx, {70, 72, 60}, seed + 7);
            break;
        }
        case Gear::kBritish37:
        case Gear::kBritishPistol: {
            // Both British sets share braces, belt and buckles; only what hangs on them differs.
            bool pistol = o.gear == Gear::kBritishPistol;
            // The front braces stop at row 22, where the basic pouches begin; those reach down to
            // row 40 and fill the space to the belt.
            Strap(img, P(8, 0), P(9, 22), 2.6 * sx, web, seed + 2);
            Strap(img, P(24, 0), P(23, 22), 2.6 * sx, web, seed + 3);
            Strap(img, P(38, 0), P(57, belt), 2.6 * sx, web, seed + 4);
            Strap(img, P(57, 0), P(38, belt), 2.6 * sx, web, seed + 5);
            Belt(beltH);
            Buckle(img, 13 * sx, (belt + 2.5) * sy, 3 * sx, 4 * sy, {176, 150, 90});
            Buckle(img, 19 * sx, (belt + 2.5) * sy, 3 * sx, 4 * sy, {176, 150, 90});
            if (pistol) {
                // Holster on the right hip, ammunition pouch on the left brace.
                Pouch(img, 22 * sx, (belt - 2) * sy, 8 * sx, 14 * sy, web, seed + 6);
                Pouch(img, 5 * sx, 16 * sy, 6 * sx, 7 * sy, web, seed + 7);
            } else {
                // The two basic pouches high on the chest, the small pack on the back.
                Pouch(img, 3 * sx, 22 * sy, 10 * sx, 18 * sy, web, seed + 6);
                Pouch(img, 19 * sx, 22 * sy, 10 * sx, 18 * sy, web, seed + 7);
                Pouch(img, 39 * sx, 5 * sy, 17 * sx, 18 * sy, web, seed + 8);
                // Entrenching tool in its carrier under the pack.
                Pouch(img, 43 * sx, 27 * sy, 9 * sx, 12 * sy, web, seed + 9);
            }
            break;
        }
        case Gear::kGermanY: {
            Strap(img, P(8, 0), P(10, belt), 2.2 * sx, web, seed + 2);
            Strap(img, P(24, 0), P(22, belt), 2.2 * sx, web, seed + 3);
            // The Y on the back: two straps come from the shoulders to one point at (47.5, 16),
            // and a single strap goes down from there. It starts one unit higher to overlap the
            // joint, and the ring drawn next covers the three ends.
            Strap(img, P(38, 0), P(47.5, 16), 2.2 * sx, web, seed + 4);
            Strap(img, P(57, 0), P(47.5, 16), 2.2 * sx, web, seed + 5);
            Strap(img, P(47.5, 15), P(47.5, belt), 2.4 * sx, web, seed + 6);
            img.FillCircle(47.5 * sx, 16 * sy, 1.6 * sx, {120, 118, 110});
            Belt(beltH);
            Buckle(img, 16 * sx, (belt + 2.5) * sy, 5 * sx, 5 * sy, {118, 120, 112});
            // Triple ammunition pouches either side of the buckle.
            for (double x : {4.0, 20.0}) {
                // The truncated x is part of the seed, giving offsets 11 and 27, so the two pouch
                // sets do not show the same wear. Lines at 2.8 and 5.6 of the 8.5 units divide
                // each into three pockets.
                Pouch(img, x * sx, (belt - 1) * sy, 8.5 * sx, 9 * sy, web, seed + 7 + static_cast<std::uint32_t>(x));
                img.VLine(static_cast<int>((x + 2.8) * sx), static_cast<int>((belt - 1) * sy), static_cast<int>((belt + 7.5) * sy),
                          {20, 18, 16});
                img.VLine(static_cast<int>((x + 5.6) * sx), static_cast<int>((belt - 1) * sy), static_cast<int>((belt + 7.5) * sy),
                          {20, 18, 16});
            }
            // Entrenching tool and bayonet on the left hip at the back.
            Pouch(img, 34 * sx, (belt + 3) * sy, 6 * sx, 13 * sy, web, seed + 9);
            break;
        }
        case Gear::kFjBandolier: {
            // Twelve-pocket cloth bandolier round the neck, belt under it.
            Belt(beltH);
            Buckle(img, 16 * sx, (belt + 2.5) * sy, 5 * sx, 5 * sy, {118, 120, 112});
            for (double x : {5.0, 21.0}) {
                // Ends one unit above the belt, so the order against Belt does not matter here.
                // The loop then marks a pocket flap every 4.5 units, from row 4 to row 35.5.
                Strap(img, P(x + 3, 0), P(x + 3, belt - 1), 6 * sx, web, seed + 2);
                for (double y = 4; y < belt - 2; y += 4.5) {
                    img.HLine(static_cast<int>(x * sx), static_cast<int>((x + 6) * sx), static_cast<int>(y * sy), Tone(web, 0.6));
                    Button(img, (x + 3) * sx, (y + 1.4) * sy, 0.6 * sx, Tone(web, 0.8));
                }
            }
            // The part of the bandolier that passes behind the neck, a level band along the top of
            // the back half.
            Strap(img, P(32, 2), P(64, 2), 5 * sy, web, seed + 3);
            Pouch(img, 34 * sx, (belt + 3) * sy, 6 * sx, 13 * sy, kBlackLeather, seed + 9);
            break;
        }
        // No shoulder straps for this one: a belt one unit narrower than usual, the buckle and a
        // holster in a fixed near-black.
        case Gear::kPanzerBelt:
            Belt(beltH - 1);
            Buckle(img, 16 * sx, (belt + 2) * sy, 4 * sx, 4 * sy, {110, 112, 106});
            Pouch(img, 3 * sx, (belt + 2) * sy, 7 * sx, 10 * sy, {30, 28, 26}, seed + 2);
            break;
        case Gear::kCivilBelt:
            Belt(beltH - 1.5);
            Buckle(img, 16 * sx, (belt + 1.8) * sy, 3.5 * sx, 3.5 * sy, {140, 130, 100});
            Pouch(img, 21 * sx, (belt + 2) * sy, 7 * sx, 7 * sy, kBlackLeather, seed + 2);
            break;
    }
}

// ---- torso ----------------------------------------------------------------

void JacketFront(Image& img, const Outfit& o, double sx, double sy, std::uint32_t seed) {
    Rgb cloth = o.jacket;
    // The three helpers take grid units and scale them, so the cases below read like a drawing on
    // 64 x 64. Only the front half, x from 0 to 32, is used by the shapes.
    auto S = [&](double x0, double y0, double x1, double y1) { Seam(img, x0 * sx, y0 * sy, x1 * sx, y1 * sy, cloth); };
    auto Btn = [&](double x, double y, Rgb c) { Button(img, x * sx, y * sy, 0.9 * sx, c); };
    auto Pock = [&](double x, double y, double w, double h, bool b = true) { Pocket(img, x * sx, y * sy, w * sx, h * sy, cloth, b); };
    // Collar and the opening at the throat, front and back.
    img.BlendRect(0, 0, img.Width(), static_cast<int>(2 * sy), Tone(cloth, 0.8), 0.6);
    switch (o.cut) {
        case Cut::kPanzerWrap: {
            // Double-breasted wrap closing on a slant; wide lapels piped in pink.
            img.FillPolygon({{6 * sx, 0}, {26 * sx, 0}, {16 * sx, 12 * sy}}, {70, 66, 60});
            img.FillPolygon({{10 * sx, 0}, {22 * sx, 0}, {16 * sx, 8 * sy}}, {96, 92, 80});
            img.Line(6 * sx, 0, 16 * sx, 12 * sy, {190, 120, 140}, 0.8);
            img.Line(26 * sx, 0, 16 * sx, 12 * sy, {190, 120, 140}, 0.8);
            S(16, 12, 25, 40);
            // The buttons follow the slanted seam, which moves 9 units across in 28 down, about
            // 0.32 per row. At y = 24 that gives 16 + 3.84 + 2 = 21.84, two units beside the seam.
            for (double y : {16.0, 24.0, 32.0}) Btn(16 + (y - 12) * 0.32 + 2, y, {30, 30, 32});
            break;
        }
        case Cut::kCoat: {
            // Lapels over a shirt and tie; two rows of buttons.
            img.FillPolygon({{8 * sx, 0}, {24 * sx, 0}, {16 * sx, 18 * sy}}, {176, 170, 156});
            img.FillPolygon({{15 * sx, 2 * sy}, {17 * sx, 2 * sy}, {17.5 * sx, 15 * sy}, {16 * sx, 17 * sy}, {14.5 * sx, 15 * sy}},
                            {90, 40, 36});
            // The lapels come after shirt and tie and overlap their edges. The left one is lighter
            // than the cloth and the right one darker, as with light from the left; the collar
            // points of the buttoned jackets do the same.
            img.FillPolygon({{4 * sx, 0}, {8 * sx, 0}, {16 * sx, 18 * sy}, {12 * sx, 20 * sy}}, Tone(cloth, 1.12));
            img.FillPolygon({{28 * sx, 0}, {24 * sx, 0}, {16 * sx, 18 * sy}, {20 * sx, 20 * sy}}, Tone(cloth, 0.9));
            S(18, 18, 18, 64);
            for (double y : {24.0, 33.0, 50.0}) {
                Btn(12, y, {40, 32, 26});
                Btn(22, y, {40, 32, 26});
            }
            Pock(3, 48, 9, 7, false);
            Pock(22, 48, 9, 7, false);
            break;
        }
        case Cut::kSmock:
        case Cut::kDenison: {
            // A pull-over smock: a short front opening, slit pockets, tails below the belt.
            img.FillPolygon({{13 * sx, 0}, {19 * sx, 0}, {16 * sx, 9 * sy}}, Tone(cloth, 0.55));
            S(16, 9, 16, 20);
            // Both smocks share the throat opening. This one has four patch pockets, the other
            // only slanted slits, drawn as single seams above and below the belt.
            if (o.cut == Cut::kDenison) {
                Pock(3, 10, 10, 10);
                Pock(19, 10, 10, 10);
                Pock(3, 48, 10, 10);
                Pock(19, 48, 10, 10);
                // Knitted wool cuffs of the collar.
                img.BlendRect(static_cast<int>(10 * sx), 0, static_cast<int>(12 * sx), static_cast<int>(2 * sy), {90, 84, 64}, 0.7);
            } else {
                S(4, 14, 12, 12);
                S(20, 12, 28, 14);
                S(4, 52, 12, 50);
                S(20, 50, 28, 52);
            }
            break;
        }
        default: {
            // Buttoned jackets: collar points, placket, pockets by pattern.
            img.FillPolygon({{12 * sx, 0}, {20 * sx, 0}, {16 * sx, 6 * sy}}, Tone(cloth, 0.5));
            img.FillPolygon({{6 * sx, 0}, {12 * sx, 0}, {15 * sx, 6 * sy}, {10 * sx, 7 * sy}}, Tone(cloth, 1.1));
            img.FillPolygon({{26 * sx, 0}, {20 * sx, 0}, {17 * sx, 6 * sy}, {22 * sx, 7 * sy}}, Tone(cloth, 0.95));
            S(16, 6, 16, 64);
            Rgb btn = o.cut == Cut::kGermanM43 ? Rgb{92, 94, 86} : o.cut == Cut::kBattledress ? Tone(cloth, 0.8) : Rgb{70, 64, 44};
            // These two cuts show no button row down the front. For the rest the gap between 37
            // and 52 leaves the belt's rows free, where a button would be painted over by the
            // gear.
            if (o.cut != Cut::kBattledress && o.cut != Cut::kUs41)
                for (double y : {10.0, 19.0, 28.0, 37.0, 52.0}) Btn(17.5, y, btn);
            if (o.cut == Cut::kUs41) {
                // Slanted slash pockets, zip front.
                S(4, 13, 11, 10);
                S(21, 10, 28, 13);
                // Runs to the bottom edge; the belt is painted later and interrupts it.
                img.VLine(static_cast<int>(16.5 * sx), static_cast<int>(6 * sy), img.Height(), {120, 112, 90});
            } else if (o.cut == Cut::kUsJump) {
                Pock(3, 7, 11, 13);
                Pock(18, 7, 11, 13);
                Pock(3, 48, 11, 13);
                Pock(18, 48, 11, 13);
            } else if (o.cut == Cut::kBattledress) {
                // Pleated chest pockets; the blouse gathers into its waistband.
                Pock(4, 6, 9, 10);
                Pock(19, 6, 9, 10);
                // Limited to the front half and to the rows from 34 to 41, directly above the
                // belt, where the blouse hangs over.
                Creases(img, 0, static_cast<int>(34 * sy), static_cast<int>(32 * sx), static_cast<int>(7 * sy), 0.18, 3.0, false, seed + 40);
            } else {
                // Pockets for the cuts without a branch of their own: kUsHbt, kUs43 and
                // kGermanM43. Two lie on the chest and two below the belt.
                Pock(4, 8, 9, 10);
                Pock(19, 8, 9, 10);
                Pock(3, 48, 10, 11);
                Pock(19, 48, 10, 11);
            }
            if (o.cut == Cut::kGermanM43) {
                // Eagle over the right breast pocket, collar tabs.
                img.FillPolygon({{20 * sx, 5 * sy}, {28 * sx, 5 * sy}, {26 * sx, 6.5 * sy}, {24 * sx, 7.2 * sy}, {22 * sx, 6.5 * sy}},
                                {150, 150, 140});
                img.FillRect(static_cast<int>(8 * sx), static_cast<int>(1 * sy), static_cast<int>(3 * sx), static_cast<int>(2 * sy), {60, 66, 58});
                img.FillRect(static_cast<int>(21 * sx), static_cast<int>(1 * sy), static_cast<int>(3 * sx), static_cast<int>(2 * sy), {60, 66, 58});
            }
            if (o.cut == Cut::kUsHbt) {
                for (double y : {9.0, 18.0, 27.0, 36.0}) Btn(17.5, y, {60, 60, 54});
            }
            break;
        }
    }
}

// Paints front and back side by side, front in the left half. JacketFront must follow the cloth,
// which would overwrite it, and TorsoGear must follow the shadow at the sides, or straps and
// pouches would be darkened with the jacket. Grime comes last and dirties cloth and equipment
// alike.
bool Torso(Image& img, const Outfit& o, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    Fabric(img, 0, 0, W, H, o.jacket, o.jacketPrint, false, seed);
    // Cloth bunches up above the belt and over the shoulder blades.
    Creases(img, 0, static_cast<int>(33 * sy), W, static_cast<int>(8 * sy), 0.16, 4.0 * sx, false, seed + 30);
    // Light on the chest and shoulder blades, shadow low on the back.
    img.SoftBlob(16 * sx, 16 * sy, 14 * sx, 14 * sy, {255, 255, 255}, 0.08);
    img.SoftBlob(47.5 * sx, 14 * sy, 14 * sx, 12 * sy, {255, 255, 255}, 0.06);
    JacketFront(img, o, sx, sy, seed);
    // The back: centre seam and yoke.
    Seam(img, 47.5 * sx, 6 * sy, 47.5 * sx, H, o.jacket);
    // The smocks have no yoke seam across the shoulders.
    if (o.cut != Cut::kSmock && o.cut != Cut::kDenison) Seam(img, 34 * sx, 9 * sy, 61 * sx, 9 * sy, o.jacket);
    // Front and back meet at the sides: a shadow where the arms hang.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W;
            // Distance to the nearest of the three places where front and back meet: the left
            // edge, the middle and the right edge. The factor below climbs from 0.8 there to 0.998
            // at a distance of 0.06, so the shadow ends without a visible line.
            double edge = std::min({std::abs(u - 0.0), std::abs(u - 0.5), std::abs(u - 1.0)});
            if (edge < 0.06) img.Set(x, y, Tone(img.Get(x, y), 0.8 + edge * 3.3));
        }
    TorsoGear(img, o, sx, sy, seed + 50);
    // Wear: dust toward the hem.
    Grime(img, 0, static_cast<int>(48 * sy), W, static_cast<int>(16 * sy), o.jacketPrint == Print::kSnow ? Rgb{150, 146, 130} : Rgb{110, 98, 74},
          o.jacketPrint == Print::kSnow ? 0.35 : 0.22, seed + 70);
    return true;
}

// The strip under the arm that joins front and back. It repeats the torso's cloth, print and dirt
// with the same seed offsets, and its belt has to sit level with the torso's for the two pictures
// to fit together.
bool Side(Image& img, const Outfit& o, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    Fabric(img, 0, 0, W, H, o.jacket, o.jacketPrint, false, seed);
    // The arm-hole shadow at the top, the side seam down the middle.
    for (int y = 0; y < static_cast<int>(10 * sy); ++y) img.BlendRect(0, y, W, 1, {0, 0, 0}, 0.35 * (1.0 - y / (10.0 * sy)));
    Seam(img, 32 * sx, 0, 32 * sx, H, o.jacket);
    Creases(img, 0, static_cast<int>(32 * sy), W, static_cast<int>(9 * sy), 0.16, 4.0 * sx, false, seed + 30);
    Rgb web = o.gearColour;
    if (o.gear != Gear::kNone) {
        img.BlendRect(0, static_cast<int>(42 * sy), W, static_cast<int>(5 * sy), {0, 0, 0}, 0.3);
        // A strip of 5 units centred on 43.5 covers rows 41 to 46, the same as the usual belt on
        // the torso; the American cartridge belt is one unit higher there and here.
        Strap(img, {0, 43.5 * sy}, {static_cast<double>(W), 43.5 * sy}, (o.gear == Gear::kUsBelt ? 6 : 5) * sy, web, seed + 2);
    }
    switch (o.gear) {
        case Gear::kUsBelt:
            // Canteen in its cover hanging from the belt.
            img.FillEllipse(44 * sx, 54 * sy, 6 * sx, 8 * sy, {0, 0, 0}, 0.3);
            // Half a unit up and to the left of the dark ellipse before it, which leaves a rim of
            // shadow at the lower right and makes the canteen stand out.
            img.FillEllipse(43.5 * sx, 53.5 * sy, 6 * sx, 8 * sy, Tone(web, 0.95));
            img.FillRect(static_cast<int>(38 * sx), static_cast<int>(46 * sy), static_cast<int>(11 * sx), static_cast<int>(4 * sy), Tone(web, 1.1));
            Button(img, 43.5 * sx, 48 * sy, 0.8 * sx, {150, 140, 100});
            break;
        case Gear::kBritish37:
            Pouch(img, 38 * sx, 46 * sy, 10 * sx, 15 * sy, web, seed + 3);
            img.FillEllipse(43 * sx, 55 * sy, 3.5 * sx, 5 * sy, {60, 62, 50}, 0.6);
            break;
        case Gear::kBritishPistol:
            Pouch(img, 16 * sx, 45 * sy, 9 * sx, 15 * sy, web, seed + 3);
            break;
        // The bag has a fixed canvas colour, since the gear colour of the outfits with Y-straps is
        // black leather.
        case Gear::kGermanY:
        case Gear::kFjBandolier:
            // Bread bag with the canteen and its cup strapped on.
            Pouch(img, 34 * sx, 46 * sy, 20 * sx, 15 * sy, {104, 100, 76}, seed + 3);
            img.FillEllipse(50 * sx, 52 * sy, 4 * sx, 7 * sy, {70, 58, 44});
            img.FillRect(static_cast<int>(46.5 * sx), static_cast<int>(44 * sy), static_cast<int>(7 * sx), static_cast<int>(4 * sy), {40, 38, 36});
            Strap(img, {46 * sx, 52 * sy}, {54 * sx, 52 * sy}, 1.5 * sy, kBlackLeather, seed + 4);
            break;
        case Gear::kPanzerBelt:
            Pouch(img, 14 * sx, 45 * sy, 10 * sx, 12 * sy, {30, 28, 26}, seed + 3);
            break;
        // Nothing hangs at the hip, so the jacket's side pocket shows instead. The belt of
        // kCivilBelt was already drawn above; kNone has none.
        case Gear::kCivilBelt:
        case Gear::kNone:
            Pocket(img, 10 * sx, 48 * sy, 12 * sx, 9 * sy, o.jacket, false);
            break;
    }
    Grime(img, 0, static_cast<int>(48 * sy), W, static_cast<int>(16 * sy), o.jacketPrint == Print::kSnow ? Rgb{150, 146, 130} : Rgb{110, 98, 74},
          o.jacketPrint == Print::kSnow ? 0.35 : 0.22, seed + 70);
    return true;
}

// ---- arms ---------------------------------------------------------------

void Hand(Image& img, int y0, Rgb skin, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    for (int y = y0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // v runs from 0 at the wrist to 1 at the fingertips. If y0 reaches the bottom the loop
            // does not run, and the division by H - y0 never happens.
            double u = (x + 0.5) / W, v = (y - y0 + 0.5) / (H - y0);
            // Back of the hand toward the outer side, palm and fingers darker in the creases.
            double f = 0.92 + 0.12 * std::cos((u - 0.5) * 2 * kPi) - 0.08 * v;
            Rgb c = Tone(skin, f);
            // Splits the width into 16 strips and darkens strips 0, 4, 8 and 12 in the lower part,
            // which gives the gaps between the fingers. The next line lightens strips 2, 6, 10 and
            // 14 in a narrow band for the knuckles, halfway between the gaps.
            if (v > 0.55 && static_cast<int>(u * 16) % 4 == 0) c = Tone(c, 0.82);
            if (v > 0.25 && v < 0.32 && static_cast<int>(u * 16) % 4 == 2) c = Lift(c, 10);
            img.Set(x, y, Lift(c, static_cast<int>((HashUnit(x, y, seed) - 0.5) * 8)));
        }
    // Dirt in the knuckles.
    Grime(img, 0, y0, W, H - y0, {100, 80, 60}, 0.2, seed + 1);
}

// The sleeve fills the picture down to row 53 and the hand the rest. The badge is the last word of
// the recipe; a word that is none of the three badges simply leaves the sleeve bare, and that
// includes "snow".
bool Arm(Image& img, const Outfit& o, const std::string& badge, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    // Whole rows worked out once and used for sleeve, cuff and hand, so rounding cannot leave a
    // gap or overlap between them at other picture sizes.
    int cuff = static_cast<int>(49 * sy), hand = static_cast<int>(53 * sy);
    Fabric(img, 0, 0, W, hand, o.jacket, o.jacketPrint, true, seed);
    // Elbow creases and the sleeve's inner seam.
    Creases(img, 0, static_cast<int>(22 * sy), W, static_cast<int>(12 * sy), 0.24, 3.2 * sy, true, seed + 3);
    // The seam lies where the picture's left and right edges meet round the arm, so it is drawn
    // just inside each of them.
    Seam(img, 1, 0, 1, hand, o.jacket);
    Seam(img, W - 2, 0, W - 2, hand, o.jacket);
    // The shoulder's seam, a strap over it on jackets that have one.
    img.BlendRect(0, 0, W, static_cast<int>(2 * sy), Tone(o.jacket, 0.75), 0.7);
    // Cuff.
    Rgb cuffColour = o.cut == Cut::kDenison ? Rgb{88, 84, 62} : o.cut == Cut::kCoat ? Tone(o.jacket, 0.9) : Tone(o.jacket, 0.96);
    img.BlendRect(0, cuff, W, hand - cuff, cuffColour, 0.7);
    img.HLine(0, W - 1, cuff, Tone(o.jacket, 0.65));
    img.HLine(0, W - 1, hand - 1, Tone(o.jacket, 0.55));
    if (o.cut == Cut::kBattledress || o.cut == Cut::kGermanM43 || o.cut == Cut::kUs43) Button(img, 28 * sx, (cuff + 2) * 1.0, 0.9 * sx, Tone(o.jacket, 0.8));
    // A kUs43 jacket counts as the airborne version only if the outfit also has cargo pockets; in
    // the table that separates usair43 from us43.
    if (o.cut == Cut::kUsJump || (o.cut == Cut::kUs43 && o.cargoPocket)) {
        // Reinforced elbows.
        img.BlendRect(static_cast<int>(24 * sx), static_cast<int>(24 * sy), static_cast<int>(16 * sx), static_cast<int>(9 * sy), Tone(o.jacket, 0.9), 0.6);
        img.FrameRect(static_cast<int>(24 * sx), static_cast<int>(24 * sy), static_cast<int>(16 * sx), static_cast<int>(9 * sy), Tone(o.jacket, 0.7));
    }
    if (badge == "flag") {
        // The national flag high on the sleeve.
        int fx = static_cast<int>(27 * sx), fy = static_cast<int>(6 * sy), fw = static_cast<int>(11 * sx), fh = static_cast<int>(7 * sy);
        // The row is scaled to seven stripes, beginning and ending with red. With fh = 14 each
        // stripe is two rows high: rows 0 and 1 give stripe 0, rows 2 and 3 give stripe 1, which
        // is white.
        for (int j = 0; j < fh; ++j) img.FillRect(fx, fy + j, fw, 1, (j * 7 / fh) % 2 == 0 ? Rgb{168, 40, 44} : Rgb{226, 222, 210});
        // With a flag of 11 x 7 pixels this is 11 * 2 / 5 + 1 = 5 wide and 7 * 4 / 7 + 1 = 5 high.
        // It must follow the stripes, which run the full width.
        img.FillRect(fx, fy, fw * 2 / 5 + 1, fh * 4 / 7 + 1, {44, 50, 104});
        for (int k = 0; k < 3; ++k) img.Blend(fx + 1 + k, fy + 1 + k % 2, {230, 230, 230}, 0.8);
        img.FrameRect(fx - 1, fy - 1, fw + 2, fh + 2, Tone(o.jacket, 0.7));
    } else if (badge == "armband") {
        // The armband of the home guard, lettered in black.
        int by = static_cast<int>(10 * sy), bh = static_cast<int>(7 * sy);
        img.FillRect(0, by, W, bh, {196, 164, 64});
        img.HLine(0, W - 1, by, {30, 26, 20});
        img.HLine(0, W - 1, by + bh - 1, {30, 26, 20});
        for (int x = static_cast<int>(18 * sx); x < static_cast<int>(46 * sx); ++x)
            if (HashUnit(x, 0, seed + 9) < 0.6) img.VLine(x, by + 2, by + bh - 3, {40, 32, 24});
        // Comes after the lettering, so that the weave lies over the letters and they look printed
        // on the cloth.
        Weave(img, 0, by, W, bh, SpecFor({196, 164, 64}, Print::kPlain, true), seed + 10);
    } else if (badge == "edelweiss") {
        // The edelweiss of the mountain troops on the upper sleeve.
        double cx = 32 * sx, cy = 12 * sy;
        img.FillEllipse(cx, cy, 4.5 * sx, 6 * sy, {54, 74, 56});
        for (int k = 0; k < 6; ++k) {
            double a = k * kPi / 3;
            // Six petals at steps of 60 degrees, a little further out vertically than sideways to
            // suit the upright oval behind them. The yellow centre is drawn afterwards and hides
            // their inner ends.
            img.FillEllipse(cx + std::cos(a) * 2.2 * sx, cy + std::sin(a) * 2.6 * sy, 1.3 * sx, 1.3 * sy, {226, 226, 216});
        }
        img.FillCircle(cx, cy, 1.0 * sx, {210, 180, 60});
        Strap(img, {cx, cy + 4 * sy}, {cx, cy + 7 * sy}, 1.0 * sx, {120, 130, 110}, seed + 11);
    }
    // One fixed skin tone for all outfits; it does not follow the skin of the faces in kFaces.
    Hand(img, hand, {200, 152, 118}, seed + 20);
    return true;
}

// ---- legs ----------------------------------------------------------------

bool Legs(Image& img, const Outfit& o, std::uint32_t seed) {
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    int knee = static_cast<int>(27 * sy);
    // Where the trousers end and what covers the shin.
    int top = static_cast<int>(45 * sy);
    // The higher the footwear reaches, the smaller the row: leggings begin at 36, low boots and
    // shoes at 54. The 45 set before applies only to a kind that has no case here.
    switch (o.lower) {
        case Lower::kUsLeggings: top = static_cast<int>(36 * sy); break;
        case Lower::kJumpBoots: top = static_cast<int>(40 * sy); break;
        case Lower::kSideLaceBoots: top = static_cast<int>(44 * sy); break;
        case Lower::kWebAnklets:
        case Lower::kGermanGaiters: top = static_cast<int>(48 * sy); break;
        case Lower::kBuckleBoots: top = static_cast<int>(46 * sy); break;
        case Lower::kShoes:
        case Lower::kLowBoots: top = static_cast<int>(54 * sy); break;
    }
    int foot = static_cast<int>(55 * sy), sole = static_cast<int>(61 * sy);
    // Stops at the hem row, so the shin below has to be painted by the second switch.
    Fabric(img, 0, 0, W, top, o.trousers, o.trouserPrint, true, seed);
    Creases(img, 0, knee - static_cast<int>(5 * sy), W, static_cast<int>(10 * sy), 0.22, 3.0 * sy, true, seed + 3);
    // The creases of the front and the outer seam.
    Seam(img, 16 * sx, 0, 16 * sx, top, o.trousers);
    // Only plain trousers worn with shoes get a pressed crease, a light line down the middle; in
    // the table that is the civilian.
    if (o.trouserPrint == Print::kPlain && o.lower == Lower::kShoes)
        img.Line(32 * sx, 0, 32 * sx, top, Tone(o.trousers, 1.15), 0.5);
    if (o.cargoPocket) {
        Pocket(img, 6 * sx, 10 * sy, 14 * sx, 14 * sy, o.trousers);
        img.VLine(static_cast<int>(13 * sx), static_cast<int>(15 * sy), static_cast<int>(24 * sy), Tone(o.trousers, 0.75));
    }
    if (o.bloused) {
        // Trousers bunched over the boot tops.
        int b0 = top - static_cast<int>(6 * sy);
        for (int y = b0; y < top; ++y) {
            // Grows from 0 to 1 down the bunched cloth. Squared, it keeps the upper part light and
            // lets the shadow deepen quickly to about 0.35 where the cloth tucks in over the boot.
            double t = (y - b0 + 0.5) / (top - b0);
            img.BlendRect(0, y, W, 1, {0, 0, 0}, 0.05 + 0.3 * t * t);
        }
        Creases(img, 0, b0, W, top - b0, 0.3, 2.0 * sx, false, seed + 5);
    }
    // Below the trousers.
    auto Leather = [&](int y0, int y1, Rgb c, double shine) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; ++x) {
                double u = (x + 0.5) / W;
                // The sixth power narrows the cosine to a slim streak of shine around u = 0.45. An
                // even power would also turn the negative half into a second streak behind, which
                // the max with 0 prevents. With shine 0.35 the tone goes from 0.85 to 1.2.
                double f = 0.85 + shine * std::pow(std::max(0.0, std::cos((u - 0.45) * 2 * kPi)), 6.0);
                double n = TileFractal(x, y, 6, 6, W, H, 2, seed + 7) - 0.5;
                img.Set(x, y, Lift(Tone(c, f), static_cast<int>(n * 14 + (HashUnit(x, y, seed) - 0.5) * 5)));
            }
    };
    // Fill and weave first, then the two dark edge lines, which would otherwise be blurred by the
    // weave.
    auto Canvas = [&](int y0, int y1, Rgb c) {
        img.FillRect(0, y0, W, y1 - y0, c);
        Weave(img, 0, y0, W, y1 - y0, SpecFor(c, Print::kPlain, true), seed + 9);
        img.HLine(0, W - 1, y0, Tone(c, 0.6));
        img.HLine(0, W - 1, y1 - 1, Tone(c, 0.7));
    };
    switch (o.lower) {
        case Lower::kUsLeggings:
            Canvas(top, foot, o.lowerColour);
            // Hooks and the lace up the outer side.
            for (int y = top + 2; y < foot - 1; y += static_cast<int>(3 * sy)) {
                img.Blend(static_cast<int>(12 * sx), y, {60, 60, 56}, 0.9);
                img.Line(12 * sx, y, 16 * sx, y + 1.5 * sy, Tone(o.lowerColour, 0.7), 0.6);
            }
            img.FillRect(0, foot - static_cast<int>(2 * sy), W, static_cast<int>(2 * sy), Tone(o.lowerColour, 0.75));
            break;
        case Lower::kWebAnklets:
        case Lower::kGermanGaiters:
            Canvas(top, foot, o.lowerColour);
            for (double y : {top + 2.0 * sy, top + 5.0 * sy}) {
                // Straps in the web's own colour for anklets, black leather for gaiters; apart
                // from that and the colour the two look the same.
                Strap(img, {8 * sx, y}, {22 * sx, y}, 1.4 * sy, o.lower == Lower::kWebAnklets ? Tone(o.lowerColour, 0.9) : kBlackLeather,
                      seed + 11);
                Buckle(img, 10 * sx, y, 2 * sx, 2 * sy, {150, 140, 110});
            }
            break;
        case Lower::kJumpBoots:
        case Lower::kSideLaceBoots:
            Leather(top, foot, o.boots, 0.35);
            // Laces up the front (jump boots) or the side.
            for (int y = top + 2; y < foot; y += static_cast<int>(2 * sy)) {
                // Picks the column of the laces: 32 for jump boots, 14 for boots laced at the
                // side.
                double lx = o.lower == Lower::kJumpBoots ? 32 : 14;
                img.Line((lx - 2) * sx, y, (lx + 2) * sx, y + 1, {30, 24, 20}, 0.8);
            }
            break;
        case Lower::kBuckleBoots:
            // The cuff takes lowerColour while the foot further down takes boots, so the cuff can
            // differ from the shoe it is sewn to.
            Leather(top, foot, o.lowerColour, 0.25);
            for (double y : {top + 2.5 * sy, top + 6.0 * sy}) {
                Strap(img, {10 * sx, y}, {24 * sx, y}, 1.6 * sy, Tone(o.lowerColour, 0.8), seed + 12);
                Buckle(img, 12 * sx, y, 2.2 * sx, 2.2 * sy, {150, 150, 140});
            }
            break;
        case Lower::kShoes:
        case Lower::kLowBoots:
            break;
    }
    // Foot: toe cap and sole.
    Leather(foot, sole, o.boots, 0.45);
    // A dark row where foot and shaft meet. It has to follow the leather of the foot, which starts
    // on this same row.
    img.HLine(0, W - 1, foot, Tone(o.boots, 0.6));
    img.FillRect(0, sole, W, H - sole, {30, 26, 22});
    img.HLine(0, W - 1, sole, {70, 60, 50});
    for (int x = 0; x < W; x += static_cast<int>(4 * sx)) img.Blend(x, H - 1, {110, 110, 106}, 0.6);  // hobnails
    // Mud up the boots and the leg.
    bool snow = o.trouserPrint == Print::kSnow;
    // Begins 10 units above the hem and reaches the bottom, so mud covers trousers, footwear and
    // sole together. It has to be the last layer for that.
    Grime(img, 0, top - static_cast<int>(10 * sy), W, H - top + static_cast<int>(10 * sy), snow ? Rgb{140, 136, 124} : Rgb{92, 78, 56},
          snow ? 0.3 : 0.5, seed + 13);
    return true;
}

// ---- faces ---------------------------------------------------------------

struct FaceLook {
    Rgb skin;
    Rgb hair;
    double hairline;  // v of the hairline over the forehead
    // DrawFace only asks whether this is 2, which brings hollow cheeks, furrows, grey brows and a
    // receding hairline. The values 0 and 1 are drawn alike.
    int age;          // 0 boy, 1 man, 2 old man
    bool moustache;
    // How strongly the beard shadow is blended in; the number of dotted pixels does not depend on
    // it. At 0 the step is skipped.
    double stubble;   // 0..1
    bool freckles;
    bool dressing;    // a field dressing round the brow
    double dirt;
};

// The position in this table is the face number of the recipe. Its length is repeated in the
// bounds check of DrawFace and in the error text of DrawFigurePicture, and all three have to
// change together.
const FaceLook kFaces[12] = {
    {{208, 164, 134}, {172, 170, 162}, 0.28, 2, true, 0.35, false, false, 0.1},   // 0 old man, grey
    {{236, 196, 166}, {198, 160, 98}, 0.22, 0, false, 0.0, false, false, 0.05},   // 1 boy, fair
    {{220, 174, 140}, {96, 66, 40}, 0.23, 1, false, 0.3, false, false, 0.15},
    {{206, 160, 124}, {46, 36, 30}, 0.22, 1, false, 0.45, false, false, 0.2},
    {{230, 186, 156}, {190, 156, 96}, 0.24, 1, false, 0.25, false, false, 0.1},
    {{196, 148, 110}, {30, 26, 24}, 0.21, 1, false, 0.55, false, false, 0.25},
    {{234, 192, 166}, {160, 84, 42}, 0.23, 1, false, 0.2, true, false, 0.1},
    {{214, 168, 132}, {104, 72, 44}, 0.24, 1, true, 0.35, false, false, 0.15},
    {{204, 156, 120}, {64, 46, 34}, 0.22, 1, false, 0.75, false, false, 0.45},
    {{222, 178, 146}, {128, 92, 58}, 0.23, 1, false, 0.3, false, true, 0.2},
    {{200, 152, 116}, {40, 32, 28}, 0.22, 1, true, 0.4, false, false, 0.2},
    {{228, 184, 152}, {176, 138, 84}, 0.23, 1, false, 0.1, true, false, 0.1},
};

// The picture goes once round the head: the face is in the middle and the nape at the left and
// right edges. Skin comes first, then features, stubble and hair, then the dressing over the hair
// and dirt over most of it.
bool DrawFace(Image& img, int index, std::uint32_t seed) {
    // Keeps the index inside the table; false makes DrawFigurePicture report the allowed range.
    if (index < 0 || index >= 12) return false;
    const FaceLook& f = kFaces[index];
    int W = img.Width(), H = img.Height();
    double sx = W / 64.0, sy = H / 64.0;
    // Skin with the modelling of a head lit from above and in front.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double front = std::cos((u - 0.5) * 2 * kPi);          // 1 in front, -1 behind
            // Gives 1.0 in front and 0.72 behind. Below v = 0.72 the neck loses up to another
            // 0.084 towards the bottom edge.
            double light = 0.86 + 0.14 * front - 0.1 * std::max(0.0, v - 0.72) * 3;
            double n = TileFractal(x, y, 8, 8, W, H, 2, seed) - 0.5;
            img.Set(x, y, Lift(Tone(f.skin, light), static_cast<int>(n * 10 + (HashUnit(x, y, seed + 1) - 0.5) * 5)));
        }
    auto P = [&](double x, double y) { return Point{x * sx, y * sy}; };
    Rgb shadow = Tone(f.skin, 0.72);
    // Eye sockets, cheekbones, the jaw's shadow and the neck under the chin.
    img.SoftBlob(26 * sx, 24.5 * sy, 5 * sx, 3 * sy, shadow, 0.55);
    img.SoftBlob(38 * sx, 24.5 * sy, 5 * sx, 3 * sy, shadow, 0.55);
    // Twice the strength for the old man, which makes his cheeks look sunken.
    img.SoftBlob(20 * sx, 34 * sy, 4 * sx, 6 * sy, shadow, f.age == 2 ? 0.6 : 0.3);
    img.SoftBlob(44 * sx, 34 * sy, 4 * sx, 6 * sy, shadow, f.age == 2 ? 0.6 : 0.3);
    img.SoftBlob(32 * sx, 47 * sy, 14 * sx, 3.5 * sy, Tone(f.skin, 0.6), 0.7);
    img.SoftBlob(32 * sx, 31 * sy, 2.2 * sx, 5 * sy, Lift(f.skin, 18), 0.5);  // nose ridge
    // Eyes: whites, irises, lids.
    for (double ex : {26.0, 38.0}) {
        img.FillEllipse(ex * sx, 24.6 * sy, 2.8 * sx, 1.3 * sy, {206, 196, 184});
        img.FillCircle(ex * sx + 0.3, 24.6 * sy, 1.2 * sx, {52, 46, 42});
        // The upper lid, nearly black, goes over the top of the white and the iris, so the eye
        // does not stare.
        img.Line((ex - 3) * sx, 23.3 * sy, (ex + 3) * sx, 23.3 * sy, Tone(f.skin, 0.35), 0.9);
        // Brows.
        Rgb brow = f.age == 2 ? Rgb{190, 186, 178} : Tone(f.hair, 0.7);
        img.FillPolygon({P(ex - 3.8, 21.0), P(ex + 3.8, 20.4), P(ex + 3.6, 22.0), P(ex - 3.6, 22.5)}, brow, 0.95);
    }
    // Nose: shadow on the side away from the light, nostrils.
    img.FillPolygon({P(33, 25), P(34.5, 33), P(32.5, 34)}, Tone(f.skin, 0.78), 0.7);
    img.FillCircle(30.5 * sx, 34 * sy, 0.8 * sx, Tone(f.skin, 0.5));
    img.FillCircle(33.5 * sx, 34 * sy, 0.8 * sx, Tone(f.skin, 0.5));
    // Mouth and lips.
    img.FillRect(static_cast<int>(28 * sx), static_cast<int>(38 * sy), static_cast<int>(8 * sx), std::max(1, static_cast<int>(1.2 * sy)), {104, 52, 46});
    img.Line(29 * sx, 39.6 * sy, 35 * sx, 39.6 * sy, Lift(f.skin, 12), 0.5);
    img.SoftBlob(32 * sx, 42.5 * sy, 3 * sx, 1.2 * sy, shadow, 0.5);
    // Ears at the sides.
    for (double ex : {15.0, 49.0}) {
        // At 15 and 49 units the cosine used for the light is close to 0, which is the side of the
        // head. The hairline computed further down passes just above them.
        img.FillEllipse(ex * sx, 27 * sy, 2.2 * sx, 4.2 * sy, Tone(f.skin, 0.92));
        img.FillEllipse(ex * sx, 27 * sy, 1.1 * sx, 2.5 * sy, Tone(f.skin, 0.7));
    }
    if (f.age == 2) {
        // Furrows across the brow, lines from nose to mouth, crow's feet.
        for (double y : {14.0, 16.5, 19.0}) img.Line(25 * sx, y * sy, 39 * sx, (y - 0.4) * sy, Tone(f.skin, 0.75), 0.7);
        img.Line(29 * sx, 34 * sy, 26.5 * sx, 40 * sy, Tone(f.skin, 0.7), 0.8);
        img.Line(35 * sx, 34 * sy, 37.5 * sx, 40 * sy, Tone(f.skin, 0.7), 0.8);
        // The lines fan outwards: left of the middle the offset is -1.5, right of it +1.5.
        for (double ex : {21.5, 42.5}) img.Line(ex * sx, 24 * sy, (ex + (ex < 32 ? -1.5 : 1.5)) * sx, 26 * sy, Tone(f.skin, 0.72), 0.7);
    }
    if (f.stubble > 0) {
        for (int y = static_cast<int>(34 * sy); y < static_cast<int>(47 * sy); ++y)
            for (int x = static_cast<int>(18 * sx); x < static_cast<int>(46 * sx); ++x) {
                double dx = (x + 0.5 - 32 * sx) / (14 * sx), dy = (y + 0.5 - 36 * sy) / (11 * sy);
                // Keeps the stubble to an oval round (32, 36), 14 units wide and 11 high to each
                // side, and leaves out a patch under the nose down to about row 36.5.
                if (dx * dx + dy * dy > 1.0 || (std::abs(dx) < 0.35 && dy < 0.05 && dy > -0.5)) continue;
                // About 55 percent of the pixels are touched, so skin shows between the hairs. The
                // heaviest stubble in the table, 0.75, blends at about 0.34.
                if (HashUnit(x, y, seed + 5) < 0.55) img.Blend(x, y, Tone(f.hair, 0.55), f.stubble * 0.45);
            }
    }
    if (f.moustache) img.FillPolygon({P(27.5, 36.4), P(36.5, 36.4), P(36, 37.9), P(32, 37.3), P(28, 37.9)}, f.age == 2 ? Rgb{200, 196, 188} : Tone(f.hair, 0.8));
    if (f.freckles)
        for (int i = 0; i < 26; ++i) {
            double x = 22 + HashUnit(i, 1, seed + 6) * 20, y = 27 + HashUnit(i, 2, seed + 6) * 7;
            // Leaves the ridge of the nose free, so the freckles fall on the cheeks to either
            // side.
            if (std::abs(x - 32) < 2) continue;
            img.Blend(static_cast<int>(x * sx), static_cast<int>(y * sy), {170, 100, 66}, 0.5);
        }
    // Hair: cut short at the back and sides, longer on top, over the crown.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double front = std::cos((u - 0.5) * 2 * kPi);
            // The hairline: high over the brow, above the ears at the sides, lower at the nape.
            double line = front >= 0 ? f.hairline + 0.09 * (1 - front) : f.hairline + 0.09 + 0.2 * -front;
            if (f.age == 2) line -= std::max(0.0, front - 0.3) * 0.1;  // receding at the temples
            // Shifts the line by up to about 0.025 up or down, so the hair does not end in a
            // smooth curve.
            double fuzz = (TileFractal(x, y, 16, 8, W, H, 2, seed + 7) - 0.5) * 0.05;
            if (v > line + fuzz) continue;
            double strand = TileFractal(x, y * 0.5, 32, 16, W, H, 2, seed + 8);
            // Goes from 0 at the hairline to 1 at 0.05 inside it. The blend below then rises from
            // 0.35 to full cover, and most of the crown is opaque.
            double edge = std::clamp((line + fuzz - v) / 0.05, 0.0, 1.0);
            // Cropped hair lets the scalp show through near its edge.
            Rgb c = Tone(f.hair, 0.8 + 0.35 * strand - 0.15 * v);
            img.Blend(x, y, c, 0.35 + 0.65 * edge);
        }
    if (f.dressing) {
        // A field dressing tied round the head, a little blood through it.
        Strap(img, P(0, 13), P(64, 13), 5 * sy, {214, 208, 190}, seed + 9);
        // Must follow the strap, or the bandage would cover the stain.
        img.SoftBlob(38 * sx, 13 * sy, 2.5 * sx, 1.8 * sy, {140, 40, 36}, 0.6);
    }
    // Dirt and sweat: the face of a man in the field.
    if (f.dirt > 0) Grime(img, 0, static_cast<int>(14 * sy), W, static_cast<int>(36 * sy), {96, 82, 64}, f.dirt, seed + 10);
    // Collar shadow at the bottom of the neck.
    for (int y = static_cast<int>(58 * sy); y < H; ++y) img.BlendRect(0, y, W, 1, {40, 30, 24}, 0.25 + 0.1 * (y - 58 * sy));
    return true;
}

}  // namespace

// Takes words such as {"face", "3"}, {"weapon", name} or {"uniform", "torso", "ger", "snow"}. On
// false, error holds the reason, and the picture should not be used.
bool DrawFigurePicture(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    // A missing word reads as an empty string, so a recipe that is too short ends in one of the
    // error messages below and never reads past the list.
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    if (arg(0) == "face") {
        int k = -1;
        // The order matters: DrawFace is only called once the number has been parsed. A word that
        // is no number and a number out of range give the same message.
        if (!ParseInt(arg(1), k) || !DrawFace(img, k, seed)) {
            error = "face must be 0 to 11";
            return false;
        }
        return true;
    }
    if (arg(0) == "weapon") return DrawCarriedWeapon(arg(1), seed, img, error);
    if (arg(0) != "uniform") {
        error = "figure picture must be uniform, face or weapon";
        return false;
    }
    std::string role = arg(1), outfit = arg(2), extra = arg(3);
    // Handled before the outfit lookup, because the third word names head-gear here. Some names,
    // such as "usnet", are not outfits and would be refused below.
    if (role == "head") {
        if (!HeadGear(img, outfit, seed)) {
            error = "unknown head-gear '" + outfit + "'";
            return false;
        }
        return true;
    }
    auto it = Outfits().find(outfit);
    if (it == Outfits().end()) {
        error = "unknown outfit '" + outfit + "'";
        return false;
    }
    // Works on a copy in either case, so one picture cannot change the outfit for the next. The
    // fourth word is shared with the badge: a sleeve can be in snow cloth or carry a badge, not
    // both.
    Outfit o = extra == "snow" ? InSnow(it->second) : it->second;
    if (role == "torso") return Torso(img, o, seed);
    if (role == "side") return Side(img, o, seed);
    if (role == "arm") return Arm(img, o, extra, seed);
    if (role == "legs") return Legs(img, o, seed);
    error = "unknown uniform part '" + role + "'";
    return false;
}

}  // namespace picgen
