/*
 * Paints one catalogue picture at a time. DrawPicture splits the entry's recipe text at colons,
 * finds the painter of that name in a table and hands it a Context that bundles the entry, text
 * renderer, image, arguments, label, seed and error string. Painters draw straight into the shared
 * image and return false after a failure. When the painter succeeds, RunLayout adds the entry's
 * own steps on top, and the colour key is settled last. The random textures take their seed from
 * the entry number, so a picture comes out the same each time it is drawn.
 */
#include "recipes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "battle_panel.h"
#include "effects.h"
#include "fortifications.h"
#include "figures.h"
#include "fonts.h"
#include "guns.h"
#include "line_styles.h"
#include "vehicles.h"
#include "sky.h"
#include "style.h"
#include "terrain.h"
#include "textures.h"
#include "tiles.h"
#include "trees.h"
#include "unit_icons.h"

namespace picgen {

namespace {

using namespace style;

// Splits on the separator outside double quotes; quotes are kept.
std::vector<std::string> SplitOutsideQuotes(const std::string& s, char sep) {
    // Starting with one empty piece means empty input yields one empty string, and two separators
    // side by side yield an empty piece between them. RunLayout relies on skipping these itself.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : s) {
        // A quote that is never closed keeps the flag set, so the rest of the text stays in one
        // piece, separators included.
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back().push_back(c);
    }
    return out;
}

// Strips spaces alone; tabs and other white space stay. Text made of nothing but spaces becomes
// empty, which is how RunLayout recognises a blank layout.
std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The length test keeps a lone quote mark from being taken for both ends. One outer pair is
// removed and quotes further in are left.
std::string Unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// Frames of each strip kind, top to bottom.
const std::vector<Look>& StripFrames(int kind) {
    // The position in this table is the strip kind written in the recipe, so new kinds go at the
    // end. A change in their number must be matched by the range check in Strip, which is what
    // keeps the index below valid.
    static const std::vector<std::vector<Look>> kFrames = {
        {Look::kNormal, Look::kPressed},
        {Look::kNormal, Look::kPressedHover},
        {Look::kNormal, Look::kPressed, Look::kDisabled},
        {Look::kNormal, Look::kPressed, Look::kHover},
        {Look::kNormal, Look::kPressed, Look::kDisabled, Look::kHover},
        {Look::kNormal},
        {Look::kPressed},
    };
    return kFrames[static_cast<std::size_t>(kind)];
}

// Lives for one DrawPicture call and refers to that call's objects instead of owning them.
// DrawPicture fills it by position, so the order of the fields must match the initialiser there.
struct Context {
    const Entry& entry;
    Text& text;
    Image& img;
    std::vector<std::string> args;  // recipe arguments after the name
    std::u32string label;
    std::uint32_t seed;
    std::string& error;

    // The fallback stands in for an argument that is missing. One that is present but empty comes
    // back empty.
    std::string Arg(std::size_t i, const std::string& fallback = "") const {
        return i < args.size() ? args[i] : fallback;
    }
    // Stores the message and returns false, so a painter can report and leave in one statement.
    bool Fail(const std::string& message) {
        error = message;
        return false;
    }
};

// ---- recipes --------------------------------------------------------------

bool Backdrop(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    img.VerticalGradient(0, 0, w, h, {70, 76, 46}, {36, 40, 26});
    // A staff map under everything: contour lines of a smooth height field and map squares.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The fractional part is close to 0 just above each whole number of the scaled noise,
            // which turns levels of the field into thin lines. A value of 5.03 gives 0.03 and a
            // dark line, 5.08 gives the pale edge beside it, and 5.5 leaves the ground alone.
            double n = FractalNoise(x, y, w / 3.0, 4, c.seed) * 14.0;
            double f = n - std::floor(n);
            if (f < 0.06) img.Blend(x, y, {24, 28, 16}, 0.35);
            else if (f < 0.10) img.Blend(x, y, {120, 126, 84}, 0.12);
        }
    // Both directions use the width, so the map squares stay square in a picture of any
    // proportions. A width of 800 puts vertical lines at 80, 160 and so on to 720.
    int square = w / 10;
    for (int x = square; x < w; x += square) img.BlendRect(x, 0, 1, h, {150, 150, 110}, 0.10);
    for (int y = square; y < h; y += square) img.BlendRect(0, y, w, 1, {150, 150, 110}, 0.10);
    img.Mottle(0, 0, w, h, w / 8.0, 10, c.seed + 3);
    img.Grain(0, 0, w, h, 5, c.seed + 4);

    // Smoke drifting over the field and a column of tanks in it.
    for (int i = 0; i < 14; ++i) {
        // The puffs advance by 7 percent of the width, from 2 percent for the first to 93 percent
        // for the last, before the random shift. The second argument of HashUnit separates the
        // draws for place, height and size of one puff.
        double sx = w * (0.02 + 0.07 * i) + HashUnit(i, 1, c.seed) * w * 0.05;
        double sy = h * (0.40 + HashUnit(i, 2, c.seed) * 0.18);
        double r = h * (0.07 + HashUnit(i, 3, c.seed) * 0.08);
        img.SoftBlob(sx, sy, r * 1.8, r, {150, 150, 130}, 0.22);
        img.SoftBlob(sx + r * 0.4, sy - r * 0.3, r * 1.1, r * 0.8, {176, 172, 150}, 0.16);
    }
    // The ground is laid over the smoke and the tanks over the ground, so this order decides what
    // covers what.
    double groundY = h * 0.62;
    img.FillPolygon({{0, groundY}, {w * 0.3, groundY - h * 0.03}, {w * 0.6, groundY + h * 0.01},
                     {static_cast<double>(w), groundY - h * 0.02}, {static_cast<double>(w), static_cast<double>(h)},
                     {0, static_cast<double>(h)}},
                    {20, 24, 14}, 0.35);
    // Width and opacity fall together, from 0.30 of the picture at 0.75 down to 0.11 at 0.45, so
    // the column seems to recede into the haze.
    TankSilhouette(img, w * 0.08, groundY + h * 0.005, w * 0.30, {18, 20, 12}, 0.75, false);
    TankSilhouette(img, w * 0.50, groundY - h * 0.02, w * 0.17, {18, 20, 12}, 0.55, false);
    TankSilhouette(img, w * 0.75, groundY - h * 0.01, w * 0.11, {18, 20, 12}, 0.45, false);

    // Darker edges draw the eye to the middle.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both offsets run from about -1 to 1, so their squares add up to 0 in the middle and
            // about 2 in a corner. The middle of an edge gets (1 - 0.45) * 0.35, about 0.19; a
            // corner would get 0.54 and is held at 0.4.
            double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            double v = std::clamp((dx * dx + dy * dy - 0.45) * 0.35, 0.0, 0.4);
            img.Blend(x, y, {0, 0, 0}, v);
        }

    // Title; a plain backdrop leaves the top to the screen's own title.
    if (c.Arg(0) != "plain") {
        // The masthead stays above y 66, where the selection screen's list
        // begins, so that no screen hides part of it.
        int titleSize = std::min(h / 9, 38);
        std::u32string title = c.label.empty() ? U"VARNHOLT" : c.label;
        // At the largest title size of 38 the title's baseline is 42, the subtitle's is 56 and the
        // rule fills rows 60 to 62. Raising the size cap or the spacing must keep that last row
        // above the limit of 66.
        int tx = w / 2, ty = 4 + titleSize;
        // Three copies make the raised lettering: a dark one down and right, a light one up and
        // left, and the khaki face over both. The face must come last or the others would cover
        // it.
        c.text.Draw(img, Face::kSansBold, titleSize, tx + 3, ty + 3, title, {0, 0, 0}, 0, 0.7);
        c.text.Draw(img, Face::kSansBold, titleSize, tx - 1, ty - 1, title, {240, 232, 196}, 0);
        c.text.Draw(img, Face::kSansBold, titleSize, tx, ty, title, kKhaki, 0);
        int subSize = 12;
        ShadowText(img, c.text, Face::kSansBold, subSize, tx, ty + subSize + 2,
                   U"Combats tactiques en Europe de l'Ouest \u2022 1944 \u2013 1945", kCream, 0);
        int ruleY = ty + subSize + 6;
        img.BlendRect(w / 2 - w / 4, ruleY, w / 2, 2, kKhaki, 0.8);
        img.BlendRect(w / 2 - w / 4, ruleY + 2, w / 2, 1, {0, 0, 0}, 0.6);
    }

    // Band under the help line and a steel frame round the whole picture.
    img.BlendRect(0, h - 32, w, 32, {10, 12, 6}, 0.55);
    img.BlendRect(0, h - 33, w, 1, kKhaki, 0.5);
    img.Bevel(0, 0, w, h, 4, Lift(kOlive, 60), Shade(kOlive, 0.3));
    img.FrameRect(0, 0, w, h, kInk);
    return true;
}

// Stacks one button face per frame, top to bottom, all with the same label and tone. The recipe
// arguments are the strip kind, 0 when missing, and the tone.
bool Strip(Context& c, bool radio) {
    int kind = 0;
    // Plain strips may use all seven kinds of the table; radio strips stop at 5, which shuts out
    // the kind made of a single pressed frame.
    if (!ParseInt(c.Arg(0, "0"), kind) || kind < 0 || kind > (radio ? 5 : 6)) return c.Fail("bad strip kind");
    const std::vector<Look>& frames = StripFrames(kind);
    int n = static_cast<int>(frames.size());
    // Frames must be equal in height. Kind 4 has four frames, so a height of 120 gives 30 each,
    // while 122 is refused.
    if (c.img.Height() % n != 0) return c.Fail("height is not a whole number of frames");
    int fh = c.img.Height() / n;
    Rgb base = ToneNamed(c.Arg(1, "olive"));
    for (int i = 0; i < n; ++i) {
        Look look = frames[static_cast<std::size_t>(i)];
        // A radio button's second frame shows it chosen: pressed in, lit label.
        if (radio && look == Look::kPressed) look = Look::kPressedHover;
        // The frame number is added to the seed, so each frame has a seed of its own.
        ButtonFace(c.img, c.text, 0, i * fh, c.img.Width(), fh, look, c.label, base, c.seed + i);
    }
    return true;
}

bool SingleFace(Context& c, Look look) {
    ButtonFace(c.img, c.text, 0, 0, c.img.Width(), c.img.Height(), look, c.label, ToneNamed(c.Arg(0, "olive")), c.seed);
    return true;
}

// Unlike the plain faces, the first argument here names the icon and the tone comes second. A
// false result from IconFace is reported as an unknown icon.
bool IconPicture(Context& c, Look look) {
    if (!IconFace(c.img, 0, 0, c.img.Width(), c.img.Height(), look, c.Arg(0), ToneNamed(c.Arg(1, "olive")), c.seed))
        return c.Fail("unknown icon '" + c.Arg(0) + "'");
    return true;
}

// Shared by the orders rows and the marker, so a change of colour here reaches both and they keep
// matching.
void MenuRowGround(Image& img, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    img.VerticalGradient(0, 0, w, h, {64, 70, 42}, {44, 50, 30});
    img.Grain(0, 0, w, h, 3, seed);
    img.HLine(0, w - 1, 0, {96, 104, 66});
    img.HLine(0, w - 1, h - 1, {24, 28, 16});
}

// A row of the orders menu: the order's name; the shortcut letter and the
// marker are drawn over its right end by the game.
bool OrdersRow(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    MenuRowGround(img, c.seed);
    // Centred under the shortcut letter, which the game draws centred on x 134.
    Well(img, w - 32, 3, 12, h - 6, {30, 34, 22}, c.seed + 1);
    // The name starts at x 6 and is allowed w - 44 pixels, so a name that fits ends by w - 38, six
    // pixels short of the well that starts at w - 32. The size drops from 11 towards 8 to achieve
    // this.
    int size = c.text.FitSize(Face::kSansBold, 11, 8, c.label, w - 44);
    ShadowText(img, c.text, Face::kSansBold, size, 6, h / 2 + 4, c.label, kCream, -1);
    return true;
}

bool OrdersHeader(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    img.VerticalGradient(0, 0, w, h, {118, 52, 36}, {84, 34, 24});
    img.Grain(0, 0, w, h, 3, c.seed);
    img.Bevel(0, 0, w, h, 1, {170, 100, 80}, {40, 16, 10});
    int size = c.text.FitSize(Face::kSansBold, 11, 8, c.label, w - 8);
    ShadowText(img, c.text, Face::kSansBold, size, w / 2, h / 2 + 4, c.label, kCream, 0);
    return true;
}

// An indicator lamp with its caption: lit or dark.
bool Lamp(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    // Any argument other than "on", a missing one included, gives the dark lamp.
    bool lit = c.Arg(0) == "on";
    Rgb glass = lit ? Rgb{236, 168, 40} : Rgb{58, 52, 30};
    img.VerticalGradient(0, 0, w, h, Lift(glass, 24), Lift(glass, -20));
    img.Bevel(0, 0, w, h, 1, Lift(glass, 60), Shade(glass, 0.4), true);
    int size = c.text.FitSize(Face::kSansBold, h - 4, 7, c.label, w - 4);
    // Half of height plus capital height is the baseline that centres capitals. With a height of
    // 20 and capitals 8 high the baseline is 14, leaving 6 above and 6 below.
    c.text.Draw(img, Face::kSansBold, size, w / 2, (h + c.text.CapHeight(Face::kSansBold, size)) / 2, c.label,
                lit ? kInk : Rgb{104, 96, 60}, 0);
    return true;
}

bool Marker(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    bool lit = c.Arg(0) == "lit";
    MenuRowGround(img, c.seed);
    // The unlit marker is the same shape in a dark tone, so the two states line up exactly and
    // differ in the colour of the sign alone.
    Icon(img, "play", 2, 2, w - 4, h - 4, lit ? kAmber : Rgb{30, 34, 22});
    return true;
}

bool Panel(Context& c) {
    Image& img = c.img;
    Plate(img, 0, 0, img.Width(), img.Height(), ToneNamed(c.Arg(0, "olive")), c.seed, true);
    if (!c.label.empty()) {
        // Half the height is a first guess, kept between 10 and 26 and then shrunk to fit the
        // label. A strip 40 high starts at 20 and, being lower than 60, centres its caption; a
        // panel 300 high starts at 26 and, if the label fits, gets a banner baseline of 38.
        int size = std::clamp(img.Height() / 2, 10, 26);
        size = c.text.FitSize(Face::kSansBold, size, 8, c.label, img.Width() - 24);
        int cap = c.text.CapHeight(Face::kSansBold, size);
        // A banner title when the panel is large, a centred caption when it is a strip.
        int baseline = img.Height() >= 3 * size ? 12 + size : (img.Height() + cap) / 2;
        ShadowText(img, c.text, Face::kSansBold, size, img.Width() / 2, baseline, c.label, kCream, 0);
    }
    return true;
}

bool HelpLine(Context& c) {
    Image& img = c.img;
    Well(img, 0, 0, img.Width(), img.Height(), {28, 30, 20}, c.seed);
    // The mottling begins two pixels in, so the outermost two pixels stay as Well drew them.
    img.Mottle(2, 2, img.Width() - 4, img.Height() - 4, 12, 4, c.seed + 1);
    return true;
}

bool CheckBoxFace(Context& c) {
    bool down = c.Arg(0) == "down";
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    Rgb base = kKhakiLight;
    Rgb face = down ? Shade(base, 0.86) : base;
    // Pressing reverses the gradient: the raised face runs from light to dark, the pressed one
    // from dark to light. The bevel receives the same flag, so shading and edge agree.
    img.VerticalGradient(0, 0, w, h, Lift(face, down ? -6 : 10), Lift(face, down ? 6 : -12));
    img.Mottle(0, 0, w, h, 8, 5, c.seed);
    img.Grain(0, 0, w, h, 3, c.seed + 1);
    img.Bevel(0, 0, w, h, 2, Lift(face, 50), Shade(face, 0.45), down);
    img.FrameRect(0, 0, w, h, kInk);
    // The box itself, top centre; the caption is drawn below it by the game.
    int bs = std::min(16, h * 2 / 5);
    // A pressed button moves its box one pixel right and down. The tick below is placed from bx
    // and by and therefore moves with it.
    int bx = (w - bs) / 2 + (down ? 1 : 0), by = 5 + (down ? 1 : 0);
    Well(img, bx, by, bs, bs, {236, 232, 214}, c.seed + 2);
    if (down) {
        Rgb mark{150, 24, 16};
        // The three points of the tick are its left end, its low corner and its upper right end.
        // In a box of 16 they lie at (3, 8.8), (6.7, 12.5) and (13, 3) from the box corner.
        double x0 = bx + 3, y0 = by + bs * 0.55, x1 = bx + bs * 0.42, y1 = by + bs - 3.5, x2 = bx + bs - 3, y2 = by + 3;
        for (int t = 0; t < 2; ++t) {
            // The second pass is one pixel lower, which thickens the stroke.
            img.Line(x0, y0 + t, x1, y1 + t, mark);
            img.Line(x1, y1 + t, x2, y2 + t, mark);
        }
    }
    return true;
}

// Draws one of three pieces meant to be stacked: a top, a row that can repeat, and a bottom. They
// share the same left and right limits, so the walls of the list meet from piece to piece,
// provided the pictures are equally wide.
bool ListPiece(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    std::string part = c.Arg(0);
    const int left = 16, right = w - 19;  // the rows lie between these
    Rgb base = kOlive;
    if (part == "top") {
        Plate(img, 0, 0, w, h, base, c.seed, false);
        img.Rivet(6, 6, base);
        img.Rivet(w - 7, 6, base);
        Well(img, left, h - 14, right - left + 1, 14, kListInside, c.seed + 1);
        // Paints over the lower rim of the well between its side walls, so the inside of the list
        // runs on into the first row without a line across it.
        img.FillRect(left + 2, h - 2, right - left - 3, 2, kListInside);
        if (!c.label.empty()) ShadowText(img, c.text, Face::kSansBold, 16, left + 2, 30, c.label, kCream, -1);
    } else if (part == "row") {
        // A row gets side edges but no top or bottom bevel, since such an edge would show as a bar
        // at each repeat.
        img.FillRect(0, 0, w, h, base);
        img.Mottle(0, 0, w, h, 10, 6, c.seed);
        img.Grain(0, 0, w, h, 4, c.seed + 1);
        img.VLine(0, 0, h - 1, Lift(base, 60));
        img.VLine(w - 1, 0, h - 1, Shade(base, 0.35));
        img.FillRect(left, 0, right - left + 1, h, kListInside);
        img.Grain(left, 0, right - left + 1, h, 3, c.seed + 2);
        img.VLine(left, 0, h - 1, Shade(kListInside, 0.4));
        img.VLine(left + 1, 0, h - 1, Shade(kListInside, 0.7));
        img.VLine(right, 0, h - 1, Lift(kListInside, 60));
        img.BlendRect(left + 6, h - 1, right - left - 12, 1, {90, 100, 60}, 0.45);
    } else if (part == "bottom") {
        Plate(img, 0, 0, w, h, base, c.seed, false);
        // Covers the upper edge of the plate where it meets the row above. The outermost column on
        // each side is left out, so the plate's side edges run on.
        img.FillRect(1, 0, w - 2, 2, base);
        // The list inside continues for three rows, and the light line on row 3 closes it. That
        // line is drawn after the side walls and so takes the two corners.
        img.FillRect(left, 0, right - left + 1, 3, kListInside);
        img.VLine(left, 0, 3, Shade(kListInside, 0.4));
        img.VLine(right, 0, 3, Lift(kListInside, 60));
        img.HLine(left, right, 3, Lift(kListInside, 70));
        img.Rivet(6, h - 7, base);
        img.Rivet(w - 7, h - 7, base);
    } else {
        return c.Fail("list part must be top, row or bottom");
    }
    return true;
}

bool ForceIcons(Context& c) {
    // In the order of the icon strip.
    static const char32_t* const kLetters[] = {U"Ca", U"Am", U"Wm", U"Fr", U"Po", U"Br", U"AA",
                                               U"BA", U"SS", U"FJ", U"Vo", U"Gb", U"PA"};
    Image& img = c.img;
    int n = static_cast<int>(std::size(kLetters));
    int iw = img.Width() / n, ih = img.Height();
    // The division rounds down, so multiplying back reveals a remainder: 416 pixels give 13 icons
    // of 32, while 420 is refused. The 13 in the message is typed by hand and must follow the
    // length of kLetters.
    if (iw * n != img.Width()) return c.Fail("force icon strip must be 13 equal icons wide");
    img.FillRect(0, 0, img.Width(), ih, kListInside);
    for (int i = 0; i < n; ++i)
        if (!ForceShield(img, c.text, i * iw + 1.5, 0.5, (i + 1) * iw - 1.5, ih - 0.5, kLetters[i]))
            return c.Fail("no shield for a force of the strip");
    return true;
}

// A large button of the editor's main screen: a pictogram over its label,
// one or two lines split at '|'.
bool EditorButton(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    ButtonFace(img, c.text, 0, 0, w, h, Look::kNormal, U"", kOlive, c.seed);
    // The pictogram takes 56 percent of the height. It is drawn first in dark ink one pixel right
    // and down, then in cream, so the first copy remains as a shadow.
    int picture = static_cast<int>(h * 0.56);
    Pictogram(img, c.Arg(0), (w - picture) / 2 + 1, 11, picture, picture, kInk);
    Pictogram(img, c.Arg(0), (w - picture) / 2, 10, picture, picture, kCream);
    // One line exists from the start, so an empty label still counts as a line and the subtraction
    // in the baseline below cannot go under zero.
    std::vector<std::u32string> lines(1);
    for (char32_t ch : c.label) {
        if (ch == U'|')
            lines.emplace_back();
        else
            lines.back().push_back(ch);
    }
    int size = 14;
    // The line needing the smallest size sets it for all of them, so that they match.
    for (const std::u32string& line : lines)
        size = std::min(size, c.text.FitSize(Face::kSansBold, 14, 8, line, w - 12));
    int step = size + 3;
    // Works upwards from the last baseline, fixed at h - 10. Two lines at size 14 in a button 100
    // high have a step of 17 and baselines 73 and 90.
    int baseline = h - 10 - step * static_cast<int>(lines.size() - 1);
    for (const std::u32string& line : lines) {
        ShadowText(img, c.text, Face::kSansBold, size, w / 2, baseline, line, kCream, 0);
        baseline += step;
    }
    return true;
}

// The zone palette: one square per zone colour, numbered, and the eraser.
bool ZoneSquares(Context& c) {
    Image& img = c.img;
    const Rgb colours[6] = {{255, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}, {255, 253, 21}};
    // The square's side is the height, so the picture must be seven times as wide as high to show
    // the six colours and the eraser: 210 by 30, for example.
    const int side = img.Height();
    for (int i = 0; i < 7; ++i) {
        int x = i * side;
        Rgb base = i < 6 ? colours[i] : Rgb{120, 120, 120};
        img.FillRect(x, 0, side, side, base);
        img.Bevel(x, 0, side, side, 2, Lift(base, 70), Shade(base, 0.45));
        if (i < 6) {
            std::u32string number(1, static_cast<char32_t>(U'1' + i));
            // White, green and yellow are too bright for cream figures and get dark ink.
            Rgb ink = (i == 1 || i == 3 || i == 5) ? kInk : kCream;
            int size = 16;
            c.text.Draw(img, Face::kSansBold, size, x + side / 2, (side + c.text.CapHeight(Face::kSansBold, size)) / 2,
                        number, ink, 0);
        } else {
            // The eraser: a white cross on grey.
            for (int d = -1; d <= 1; ++d) {
                // Three copies one pixel apart make each arm of the cross thick, and the ends stay
                // about nine pixels from the edge of the square.
                img.Line(x + 9 + d, 9, x + side - 10 + d, side - 10, kCream);
                img.Line(x + side - 10 + d, 9, x + 9 + d, side - 10, kCream);
            }
        }
    }
    return true;
}

bool SideButton(Context& c) {
    bool german = c.Arg(0) == "german";
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    Rgb base = german ? kFieldGrey : kOlive;
    // The label passed here is empty because the caption is drawn separately near the lower edge,
    // leaving the upper part to the emblem. Any argument other than "german" gives the olive
    // button with the star.
    ButtonFace(img, c.text, 0, 0, w, h, Look::kNormal, U"", base, c.seed);
    double emblem = h * 0.55;
    if (german)
        BalkenKreuz(img, w / 2.0, h * 0.38, emblem);
    else
        AlliedStar(img, w / 2.0, h * 0.38, emblem * 0.42, {238, 236, 224}, true);
    int size = c.text.FitSize(Face::kSansBold, std::max(10, h / 5), 8, c.label, w - 12);
    ShadowText(img, c.text, Face::kSansBold, size, w / 2, h - 9, c.label, kCream, 0);
    return true;
}

bool PictogramPlate(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    Plate(img, 0, 0, w, h, kOliveDark, c.seed, false);
    // Plate, well and pictogram are inset by 0, 4 and 8 pixels, so the sign keeps four pixels of
    // free space inside the well.
    Well(img, 4, 4, w - 8, h - 8, {44, 50, 32}, c.seed + 1);
    Pictogram(img, c.Arg(0), 8, 8, w - 16, h - 16, kKhakiLight);
    return true;
}

bool Dossier(Context& c) {
    Image& img = c.img;
    int w = img.Width(), h = img.Height();
    img.FillRect(0, 0, w, h, {40, 44, 28});
    // A buff file cover with a typed sheet on it.
    img.FillPolygon({{4, 10}, {w * 0.4, 10}, {w * 0.46, 4}, {w - 4.0, 4}, {w - 4.0, h - 4.0}, {4, h - 4.0}}, {176, 150, 96});
    img.Mottle(4, 4, w - 8, h - 8, 10, 8, c.seed);
    img.FillRect(12, 16, w - 24, h - 26, {226, 220, 196});
    img.Grain(12, 16, w - 24, h - 26, 4, c.seed + 1);
    // Rows of grey bars stand for typing. They start at 40, below the heading's baseline at 32,
    // and each bar's length comes from its own y, starting from 55 percent of the usable width.
    for (int y = 40; y < h - 16; y += 7) {
        int len = static_cast<int>((w - 36) * (0.55 + 0.45 * HashUnit(y, 0, c.seed)));
        img.BlendRect(18, y, len, 2, {60, 60, 60}, 0.55);
    }
    c.text.Draw(img, Face::kMonoBold, 11, w / 2, 32, c.label.empty() ? U"ORDRES" : c.label, {30, 30, 30}, 0);
    // Red stamp across the sheet.
    int sw = w - 40, sx = 20, sy = h / 2 - 4;
    // Two nested frames give the stamp a border two pixels thick. It comes after the typing so
    // that it lies across the bars.
    img.FrameRect(sx, sy, sw, 24, {170, 30, 24});
    img.FrameRect(sx + 1, sy + 1, sw - 2, 22, {170, 30, 24});
    c.text.Draw(img, Face::kSansBold, 16, w / 2, sy + 19, U"SECRET", {170, 30, 24}, 0, 0.9);
    img.Bevel(0, 0, w, h, 2, Lift(kOlive, 60), Shade(kOlive, 0.3));
    return true;
}

bool Cursor(Context& c) {
    Image& img = c.img;
    // The arrow, tip at the top-left pixel: the cursor is drawn with its corner at the mouse.
    Image mask(img.Width(), img.Height(), {0, 0, 0});
    // The shape is drawn in white on a separate black image and used as a mask, so the arrow's
    // outline and fill can be worked out pixel by pixel.
    mask.FillPolygon({{0, 0}, {0, 18}, {4.5, 14}, {8, 21.5}, {11, 20.2}, {7.6, 13}, {13, 13}}, {255, 255, 255});
    // Testing Inside first lets the edge check below ask about neighbours beyond the picture;
    // these count as outside. The threshold of 128 turns any grey at the border into a firm yes or
    // no.
    auto in = [&](int x, int y) { return mask.Inside(x, y) && mask.Get(x, y).r >= 128; };
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            // The corner pixel is kept whatever the mask says, because it is the point of the
            // cursor. Other pixels off the arrow become the key colour.
            if (!in(x, y) && !(x == 0 && y == 0)) {
                img.SetKey(x, y);
                continue;
            }
            bool edge = x == 0 || y == 0 || !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            // Pixels with an outside neighbour form the dark outline. The fill moves from cream
            // towards khaki going down; 22 is just past the arrow's lowest point at 21.5.
            img.Set(x, y, edge ? Rgb{8, 8, 6} : Mix(kCream, kKhakiLight, y / 22.0));
        }
    return true;
}

bool Font(Context& c) {
    int font = 0;
    // The fallback "x" is no number, so a missing argument fails like a bad one instead of quietly
    // choosing font 0. Once the number parses, DrawFont reports its own errors.
    if (!ParseInt(c.Arg(0, "x"), font)) return c.Fail("bad font number");
    return DrawFont(font, c.text, c.img, c.error);
}

// ---- layout steps ---------------------------------------------------------

bool LayoutStep(Context& c, const std::vector<std::string>& t) {
    // Fails both when the token is absent and when it is no number, so callers need no separate
    // length check for numeric operands.
    auto num = [&](std::size_t i, int& v) { return i < t.size() && ParseInt(t[i], v); };
    auto text = [&](std::size_t i) { return i < t.size() ? DecodeUtf8(Unquote(t[i])) : std::u32string(); };
    auto align = [&](const std::string& a) { return a == "centre" ? 0 : a == "right" ? 1 : -1; };
    const std::string& op = t[0];
    int x = 0, y = 0, w = 0, h = 0;
    if (op == "button" || op == "plate" || op == "well" || op == "groove" || op == "picto") {
        // A pictogram step carries its name before the numbers, so x is read from token 2 there
        // and from token 1 in the other four operations.
        std::size_t first = op == "picto" ? 2 : 1;
        if (!num(first, x) || !num(first + 1, y) || !num(first + 2, w) || !num(first + 3, h)) return false;
        // Position is mixed into the seed for button, plate and well, so that like pieces in
        // different places need not share the same texture.
        if (op == "button")
            ButtonFace(c.img, c.text, x, y, w, h, Look::kNormal, text(5), ToneNamed(t.size() > 6 ? t[6] : "olive"),
                       c.seed + x * 7 + y);
        else if (op == "plate")
            Plate(c.img, x, y, w, h, ToneNamed(t.size() > 5 ? t[5] : "olive"), c.seed + x + y, true);
        else if (op == "well")
            Well(c.img, x, y, w, h, t.size() > 5 && t[5] == "light" ? Rgb{226, 222, 204} : Rgb{30, 32, 22}, c.seed + x + y);
        else if (op == "groove")
            Groove(c.img, x, y, w, h, kOlive);
        else
            Pictogram(c.img, t[1], x, y, w, h, kKhakiLight);
        return true;
    }
    if (op == "text" || op == "plain") {
        int size = 0;
        // The order is x, y, size, alignment, words, as in: text 100 40 12 centre "Deux mots". The
        // quotes hold the words together as token 5. An alignment other than centre or right means
        // left.
        if (!num(1, x) || !num(2, y) || !num(3, size) || t.size() < 6) return false;
        if (op == "text")
            ShadowText(c.img, c.text, Face::kSansBold, size, x, y, text(5), kCream, align(t[4]));
        else
            c.text.Draw(c.img, Face::kSans, size, x, y, text(5), kKhakiLight, align(t[4]));
        return true;
    }
    if (op == "iconbutton") {
        if (!num(1, x) || !num(2, y) || !num(3, w) || !num(4, h) || t.size() < 6) return false;
        // An icon that cannot be drawn fails the step, and with it the whole picture.
        return IconFace(c.img, x, y, w, h, Look::kNormal, t[5], ToneNamed(t.size() > 6 ? t[6] : "olive"), c.seed + x + y);
    }
    if (op == "cross" || op == "star") {
        if (!num(1, x) || !num(2, y) || !num(3, w)) return false;
        if (op == "cross")
            BalkenKreuz(c.img, x, y, w);
        else
            AlliedStar(c.img, x, y, w, {238, 236, 224}, true);
        return true;
    }
    if (op == "tank") {
        int alpha = 0;
        // The opacity is given in percent: tank 20 200 300 45 left draws at 0.45. Any last word
        // other than "left" clears the direction flag, but the word must be there.
        if (!num(1, x) || !num(2, y) || !num(3, w) || !num(4, alpha) || t.size() < 6) return false;
        TankSilhouette(c.img, x, y, w, {14, 16, 10}, alpha / 100.0, t[5] == "left");
        return true;
    }
    return false;
}

bool RunLayout(Context& c) {
    // A layout is optional, so a blank one counts as success.
    if (Trim(c.entry.layout).empty()) return true;
    // Steps are cut at semicolons outside quotes and then into tokens at spaces outside quotes, so
    // a text operand may contain both characters.
    for (const std::string& step : SplitOutsideQuotes(c.entry.layout, ';')) {
        std::vector<std::string> tokens;
        for (const std::string& tok : SplitOutsideQuotes(Trim(step), ' '))
            if (!tok.empty()) tokens.push_back(tok);
        // A semicolon at the end or a doubled one leaves an empty step, which is passed over.
        if (tokens.empty()) continue;
        if (!LayoutStep(c, tokens)) return c.Fail("bad layout step '" + Trim(step) + "'");
    }
    return true;
}

}  // namespace

// Returns false with the reason in error. The image may then be partly drawn and its key is not
// settled, so a caller should use it only after true.
bool DrawPicture(const Entry& entry, Text& text, Image& img, std::string& error) {
    std::vector<std::string> parts = Split(entry.recipe, ':');
    std::string name = parts[0];
    // The first part is the name and the rest are arguments, which needs Split to return at least
    // one part. The multiplication is unsigned and wraps, and as the factor is odd, different
    // 32-bit numbers give different seeds.
    Context c{entry, text, img, std::vector<std::string>(parts.begin() + 1, parts.end()), DecodeUtf8(entry.label),
              static_cast<std::uint32_t>(entry.number) * 2654435761u, error};
    // Built on the first call and shared by later ones. The lambdas capture nothing and take the
    // Context as their parameter; capturing the local one would leave the table pointing at a
    // finished call.
    static const std::map<std::string, std::function<bool(Context&)>> kRecipes = {
        {"backdrop", Backdrop},
        {"strip", [](Context& c) { return Strip(c, false); }},
        {"radio", [](Context& c) { return Strip(c, true); }},
        {"face", [](Context& c) { return SingleFace(c, Look::kNormal); }},
        {"pressed", [](Context& c) { return SingleFace(c, Look::kPressed); }},
        {"panel", Panel},
        {"iconface", [](Context& c) { return IconPicture(c, Look::kNormal); }},
        {"iconpressed", [](Context& c) { return IconPicture(c, Look::kPressed); }},
        {"ordersrow", OrdersRow},
        {"ordersheader", OrdersHeader},
        {"marker", Marker},
        {"lamp", Lamp},
        {"helpline", HelpLine},
        {"checkbox", CheckBoxFace},
        {"list", ListPiece},
        {"forceicons", ForceIcons},
        {"side", SideButton},
        {"editorbutton", EditorButton},
        {"zonesquares", ZoneSquares},
        {"picto", PictogramPlate},
        {"dossier", Dossier},
        {"cursor", Cursor},
        {"font", Font},
        {"texture", [](Context& c) { return DrawTexture(c.args, c.seed, c.img, c.error); }},
        {"tilepalette", [](Context& c) { return DrawTilePalette(c.img, c.error); }},
        {"figure", [](Context& c) { return DrawFigurePicture(c.args, c.seed, c.img, c.error); }},
        {"gun", [](Context& c) { return DrawGunPicture(c.args, c.seed, c.img, c.error); }},
        {"vehicle", [](Context& c) { return DrawVehiclePicture(c.args, c.seed, c.img, c.error); }},
        {"terrain", [](Context& c) { return DrawTerrain(c.args, c.seed, c.img, c.error); }},
        {"ground", [](Context& c) { return DrawGround(c.args, c.seed, c.img, c.error); }},
        {"sky", [](Context& c) { return DrawSky(c.args, c.seed, c.img, c.error); }},
        {"horizonmarker", [](Context& c) { return DrawHorizonMarker(c.seed, c.img); }},
        {"barrier", [](Context& c) { return DrawBarrier(c.args, c.seed, c.img, c.error); }},
        {"tree", [](Context& c) { return DrawTree(c.args, c.seed, c.img, c.error); }},
        {"effect", [](Context& c) { return DrawEffect(c.args, c.seed, c.img, c.error); }},
        {"fort", [](Context& c) { return DrawFortificationPicture(c.args, c.seed, c.img, c.error); }},
        {"battlepanel", [](Context& c) { return DrawBattlePanel(c.args, c.label, c.text, c.seed, c.img, c.error); }},
        {"statetag", [](Context& c) { return DrawStateTag(c.args, c.label, c.text, c.seed, c.img, c.error); }},
        {"panelmark", [](Context& c) { return DrawPanelMark(c.args, c.text, c.seed, c.img, c.error); }},
        {"panelflag", [](Context& c) { return DrawPanelFlag(c.args, c.seed, c.img, c.error); }},
        {"uniticon", [](Context& c) { return DrawUnitIcon(c.args, c.text, c.seed, c.img, c.error); }},
        {"linestyles", [](Context& c) { return DrawLineStyles(c.img, c.error); }},
    };
    auto it = kRecipes.find(name);
    if (it == kRecipes.end()) {
        error = "unknown recipe '" + name + "'";
        return false;
    }
    // The painter goes first because layout steps draw on top of its work, and a failed painter
    // skips them.
    if (!it->second(c) || !RunLayout(c)) return false;
    // Comes after the layout steps so that their pixels are covered as well.
    img.SettleKey();
    return true;
}

bool DrawsWithoutText(const Entry& entry) {
    // A name belongs here only if its entry in kRecipes does not pass on c.text, so the two must
    // be changed together. Leaving such a recipe out, as with gun and texture, merely makes the
    // answer false.
    static const char* const kPure[] = {"terrain", "ground", "sky",  "horizonmarker", "barrier",   "tree",
                                        "effect",  "fort",   "vehicle", "panelflag",    "linestyles"};
    // Without a colon, find returns npos and substr takes the whole recipe as the name.
    std::string name = entry.recipe.substr(0, entry.recipe.find(':'));
    // Label and layout must be empty too, as layout steps can draw text. The test is strict: a
    // layout of spaces answers false although RunLayout would do nothing with it.
    return entry.layout.empty() && entry.label.empty() &&
           std::find(std::begin(kPure), std::end(kPure), name) != std::end(kPure);
}

}  // namespace picgen
