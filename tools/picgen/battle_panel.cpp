/*
 * Draws the pieces of the battle status display into images the caller has already sized.
 * DrawBattlePanel, DrawStateTag, DrawPanelMark and DrawPanelFlag take their variant from args, and
 * return false with a message in error when a name is unknown. The painting order matters
 * throughout, because later shapes cover earlier ones: ground, then wells and plates, then
 * captions, or plaque body, then mark, then label. Fixed positions in the backgrounds are the
 * places where the game later writes its texts and icons, so moving a well means moving what is
 * drawn over it. The helpers keep no state between calls beyond constant colour tables, and grain
 * varies through the seed passed in.
 */
#include "battle_panel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue.h"
#include "style.h"
#include "textures.h"

namespace picgen {

namespace {

using namespace style;

constexpr double kPi = 3.14159265358979323846;

// The panel is a darker plate than the strip round it, so that the white
// texts drawn over it stand out.
constexpr Rgb kPanelBase{52, 57, 36};
constexpr Rgb kColumnBase{64, 70, 44};
// Darker than both the panel and the column plates, so that a well reads as a hollow in either.
constexpr Rgb kWellInside{28, 31, 21};
constexpr Rgb kCaption{206, 194, 150};

// Looks the name up in the panel's own tones first and hands other names to ToneNamed, so an entry
// here takes precedence over a general tone of the same name. The table is built once, on the
// first call.
Rgb TagTone(const std::string& name) {
    static const std::map<std::string, Rgb> kTones = {
        {"green", {50, 104, 50}},  {"amber", {176, 124, 28}}, {"red", {150, 38, 30}},   {"grey", {98, 100, 94}},
        {"blue", {42, 72, 128}},   {"steel", {72, 84, 100}},  {"dark", {40, 44, 30}},   {"gold", {184, 146, 44}},
        {"white", {212, 210, 198}}, {"brown", {110, 78, 46}}, {"maroon", {96, 24, 28}}, {"teal", {36, 98, 100}},
    };
    auto it = kTones.find(name);
    return it == kTones.end() ? ToneNamed(name) : it->second;
}

// Weighted brightness in hundredths, 25500 at most. Gold gives 184*30 + 146*59 + 44*11 = 14618 and
// counts as light, so it gets dark ink; amber gives 12904 and gets cream. Changing the limit can
// flip the ink of tones near it.
bool Light(Rgb c) { return c.r * 30 + c.g * 59 + c.b * 11 > 14000; }

// A plaque with rounded (transparent) corners.
void TagBody(Image& img, int x, int y, int w, int h, Rgb tone, std::uint32_t seed) {
    img.VerticalGradient(x, y, w, h, Lift(tone, 24), Lift(tone, -20));
    img.Grain(x, y, w, h, 3, seed);
    // The bevel sits one pixel inside the ink frame, so a plaque of 4 pixels or less in either
    // direction has no room for it and goes without.
    if (w > 4 && h > 4) img.Bevel(x + 1, y + 1, w - 2, h - 2, 1, Lift(tone, 64), Shade(tone, 0.5));
    img.FrameRect(x, y, w, h, kInk);
    // The corners are keyed last, since the gradient, the grain and the frame have all painted
    // over them by now.
    for (int cx : {x, x + w - 1})
        for (int cy : {y, y + h - 1}) img.SetKey(cx, cy);
}

// Sets the whole image to the key, so that whatever a drawing leaves untouched stays transparent.
void KeyAll(Image& img) {
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) img.SetKey(x, y);
}

// A straight stroke with square ends, filled as a four-cornered polygon. From (0, 0) to (10, 0) at
// width 2 the side offset is (0, 1), which gives the corners (0, 1), (10, 1), (10, -1) and (0,
// -1).
void Thick(Image& img, double x0, double y0, double x1, double y1, double width, Rgb c) {
    // The lower bound on the length keeps the divisions below defined when both ends coincide; the
    // polygon then shrinks to a point.
    double dx = x1 - x0, dy = y1 - y0, len = std::max(1e-6, std::hypot(dx, dy));
    double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    img.FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

// Reads marks of the form prefix, number, "of", number: "pips2of5" with the prefix "pips" gives
// lit 2 and of 5. A total of zero or less is refused because callers divide by it. The outputs may
// have been written even when the result is false, so use them only after true.
bool ParseOf(const std::string& s, const std::string& prefix, int& lit, int& of) {
    if (s.rfind(prefix, 0) != 0) return false;
    std::string rest = s.substr(prefix.size());
    std::size_t at = rest.find("of");
    return at != std::string::npos && ParseInt(rest.substr(0, at), lit) && ParseInt(rest.substr(at + 2), of) && of > 0;
}

// A symbol in the square box (x, y, s): false when the name is unknown.
bool Symbol(Image& img, const std::string& name, double x, double y, double s, Rgb c) {
    double cx = x + s / 2, cy = y + s / 2;
    int count = 0;
    // Text after "chevrons" that is not a whole number falls through to the names below, matches
    // none of them and ends in false.
    if (name.rfind("chevrons", 0) == 0 && ParseInt(name.substr(8), count)) {
        // Level zero still shows something: a short dash in the middle of the box.
        if (count == 0) {
            img.FillRect(static_cast<int>(cx - s * 0.3), static_cast<int>(cy - 1), static_cast<int>(s * 0.6), 2, c);
            return true;
        }
        // One small rank mark per level, side by side.
        for (int i = 0; i < count; ++i) {
            // Marks are 5 pixels wide on a 6 pixel step whatever s is, so a long row runs past the
            // square box. DrawStateTag uses the same step of 6 to reserve the space; change both
            // together.
            double l = x + i * 6.0;
            img.FillPolygon({{l, y + s * 0.82}, {l + 2.5, y + s * 0.18}, {l + 5, y + s * 0.82}}, c);
        }
        return true;
    }
    if (name == "clock") {
        img.FillRing(cx, cy, s * 0.32, s * 0.46, c);
        Thick(img, cx, cy, cx, cy - s * 0.28, 1.3, c);
        Thick(img, cx, cy, cx + s * 0.2, cy, 1.3, c);
    } else if (name == "eye") {
        img.FillEllipse(cx, cy, s * 0.46, s * 0.24, c);
        img.FillCircle(cx, cy, s * 0.17, kInk);
        img.FillCircle(cx - s * 0.05, cy - s * 0.06, s * 0.05, c);
    } else if (name == "arrow") {
        img.FillPolygon({{x + 1, cy - s * 0.12}, {cx, cy - s * 0.12}, {cx, cy - s * 0.38}, {x + s - 1, cy}, {cx, cy + s * 0.38},
                         {cx, cy + s * 0.12}, {x + 1, cy + s * 0.12}},
                        c);
    } else if (name == "attack") {
        // Two arrowheads pushing forward.
        for (double ox : {0.0, s * 0.42})
            img.FillPolygon({{x + ox, y + 1}, {x + ox + s * 0.5, cy}, {x + ox, y + s - 1}, {x + ox + s * 0.2, cy}}, c);
    } else if (name == "shield") {
        img.FillPolygon({{x + s * 0.12, y + 1}, {x + s * 0.88, y + 1}, {x + s * 0.88, cy}, {cx, y + s - 0.5}, {x + s * 0.12, cy}}, c);
        // A darker right half laid over the full shield gives it a ridge down the middle. It must
        // follow the first polygon or it would be hidden.
        img.FillPolygon({{cx, y + 3}, {x + s * 0.74, y + 3}, {x + s * 0.74, cy}, {cx, y + s - 3}}, Shade(c, 0.6));
    } else if (name == "stop") {
        img.FillRect(static_cast<int>(x + s * 0.22), static_cast<int>(y + s * 0.22), static_cast<int>(s * 0.58),
                     static_cast<int>(s * 0.58), c);
    } else if (name == "mud") {
        // Three wavy lines, each shifted in phase by its row number. The half-pixel step matters:
        // the wave climbs at most 1.4 * 1.1 = 1.54 pixels per column, so about 0.77 per step, and
        // no row is skipped on the steep parts.
        for (int row = 0; row < 3; ++row)
            for (double t = 0; t < s - 1; t += 0.5) {
                double wy = y + s * 0.3 + row * s * 0.22 + std::sin(t * 1.4 + row) * 1.1;
                img.Set(static_cast<int>(x + t), static_cast<int>(wy), c);
            }
    } else if (name == "broken") {
        // A track with a gap: the unit cannot move.
        img.FillRect(static_cast<int>(x), static_cast<int>(cy - 2), static_cast<int>(s * 0.38), 4, c);
        img.FillRect(static_cast<int>(x + s * 0.62), static_cast<int>(cy - 2), static_cast<int>(s * 0.38), 4, c);
        Thick(img, x + s * 0.4, cy + s * 0.35, x + s * 0.6, cy - s * 0.35, 1.2, c);
    } else if (name == "board") {
        img.FillRect(static_cast<int>(x + 1), static_cast<int>(y + s * 0.62), static_cast<int>(s - 2), static_cast<int>(s * 0.3), c);
        img.FillPolygon({{cx - s * 0.3, cy - s * 0.05}, {cx, y + 1}, {cx + s * 0.3, cy - s * 0.05}}, c);
        Thick(img, cx, cy - s * 0.1, cx, y + s * 0.58, 1.6, c);
    } else if (name == "ride") {
        img.FillRect(static_cast<int>(x + 1), static_cast<int>(y + s * 0.58), static_cast<int>(s - 2), static_cast<int>(s * 0.26), c);
        img.FillCircle(x + s * 0.3, y + s * 0.9, s * 0.1, c);
        img.FillCircle(x + s * 0.7, y + s * 0.9, s * 0.1, c);
        img.FillCircle(cx, y + s * 0.2, s * 0.14, c);
        img.FillRect(static_cast<int>(cx - s * 0.12), static_cast<int>(y + s * 0.32), static_cast<int>(s * 0.24),
                     static_cast<int>(s * 0.26), c);
    } else if (name == "reload") {
        // An open circle made of 36 overlapping dots, from 20 to 300 degrees in steps of 8. As y
        // grows downwards the angle runs clockwise on screen, which leaves the gap at the upper
        // right for the arrowhead.
        for (int a = 20; a <= 300; a += 8) {
            double t = a * kPi / 180;
            img.FillCircle(cx + s * 0.34 * std::cos(t), cy + s * 0.34 * std::sin(t), 0.8, c);
        }
        img.FillPolygon({{cx + s * 0.34, cy - s * 0.3}, {cx + s * 0.46, cy + 1}, {cx + s * 0.12, cy - s * 0.06}}, c);
    } else if (name == "brokengun") {
        Thick(img, x + 1, cy + 2, cx - 1, cy, 2.2, c);
        Thick(img, cx + 2, cy - 1, x + s - 1, cy - 4, 2.2, c);
        img.FillRect(static_cast<int>(x + 1), static_cast<int>(cy + 1), static_cast<int>(s * 0.3), static_cast<int>(s * 0.3), c);
    } else if (name == "whiteflag") {
        Thick(img, x + s * 0.25, y + 1, x + s * 0.25, y + s - 1, 1.3, c);
        img.FillRect(static_cast<int>(x + s * 0.3), static_cast<int>(y + 1), static_cast<int>(s * 0.58), static_cast<int>(s * 0.4),
                     {244, 244, 236});
    } else if (name == "cross") {
        Thick(img, x + 2, y + 2, x + s - 2, y + s - 2, 2.0, c);
        Thick(img, x + s - 2, y + 2, x + 2, y + s - 2, 2.0, c);
    } else if (name == "question") {
        img.FillRing(cx, y + s * 0.34, s * 0.14, s * 0.3, c);
        // Covers the lower left part of the ring, so that what remains reads as the hook of the
        // question mark. The stem and the dot come after it.
        img.FillRect(static_cast<int>(cx - s * 0.32), static_cast<int>(y + s * 0.34), static_cast<int>(s * 0.3),
                     static_cast<int>(s * 0.2), Shade(c, 0.0));
        img.FillRect(static_cast<int>(cx - 1), static_cast<int>(y + s * 0.5), 2, static_cast<int>(s * 0.2), c);
        img.FillRect(static_cast<int>(cx - 1), static_cast<int>(y + s * 0.8), 2, 2, c);
    } else if (name == "hatch") {
        img.FillRing(cx, cy, s * 0.18, s * 0.44, c);
        Thick(img, cx - s * 0.44, cy, cx + s * 0.44, cy, 1.2, c);
    } else if (name == "leaf") {
        img.FillPolygon({{x + 1, y + s - 1}, {x + s * 0.2, y + s * 0.3}, {x + s - 1, y + 1}, {x + s * 0.7, y + s * 0.7}}, c);
        Thick(img, x + 1, y + s - 1, x + s * 0.7, y + s * 0.3, 1.0, Shade(c, 0.5));
    } else if (name == "walk") {
        img.FillCircle(cx + s * 0.05, y + s * 0.16, s * 0.13, c);
        Thick(img, cx, y + s * 0.3, cx - s * 0.1, y + s * 0.62, 2.2, c);
        Thick(img, cx - s * 0.1, y + s * 0.62, x + s * 0.15, y + s - 1, 1.8, c);
        Thick(img, cx - s * 0.1, y + s * 0.62, x + s * 0.78, y + s - 1, 1.8, c);
        Thick(img, cx, y + s * 0.36, x + s * 0.85, y + s * 0.5, 1.5, c);
    } else if (name == "exit") {
        img.FillRect(static_cast<int>(x + s * 0.55), static_cast<int>(y + 1), 2, static_cast<int>(s - 2), c);
        img.FillPolygon({{x + 1, cy - s * 0.1}, {x + s * 0.3, cy - s * 0.1}, {x + s * 0.3, cy - s * 0.32}, {x + s * 0.52, cy},
                         {x + s * 0.3, cy + s * 0.32}, {x + s * 0.3, cy + s * 0.1}, {x + 1, cy + s * 0.1}},
                        c);
    } else {
        // Nothing has been painted when this is reached, so an unknown name leaves the image as it
        // was.
        return false;
    }
    return true;
}

// ---- the two backgrounds --------------------------------------------------

void Separator(Image& img, int x0, int x1, int y) {
    // A dark line with a light one directly below it looks like an engraved groove. It takes two
    // rows, y and y + 1.
    img.HLine(x0, x1, y, Shade(kPanelBase, 0.45));
    img.HLine(x0, x1, y + 1, Lift(kPanelBase, 30));
}

// The align value is -1 when the text starts at x, 0 when it is centred there and 1 when it ends
// there, as the overview's captions use it.
void Caption(Image& img, Text& text, int x, int baseline, const std::u32string& s, int align, int size = 9) {
    ShadowText(img, text, Face::kSansBold, size, x, baseline, s, kCaption, align);
}

// Covers the whole image, so it has to run before any well, plate or caption. It uses seed and
// seed + 1; callers start their own offsets above those so that neighbouring textures do not
// repeat the same noise.
void PanelGround(Image& img, std::uint32_t seed) {
    int w = img.Width(), h = img.Height();
    img.VerticalGradient(0, 0, w, h, Lift(kPanelBase, 10), Lift(kPanelBase, -10));
    img.Mottle(0, 0, w, h, 14, 5, seed);
    img.Grain(0, 0, w, h, 3, seed + 1);
    img.Bevel(0, 0, w, h, 1, Lift(kPanelBase, 50), Shade(kPanelBase, 0.4));
}

// The unit display: a well for the icon, one for the flag, the name row and
// the read-outs of men and terrain; the state pictures fill the rest.
void UnitBackground(Image& img, Text& text, std::uint32_t seed) {
    (void)text;
    PanelGround(img, seed);
    Well(img, 0, 0, 58, 59, kWellInside, seed + 2);    // icon at (0, 2)
    Well(img, 4, 59, 40, 25, kWellInside, seed + 3);   // flag at (6, 60)
    Well(img, 59, 2, 304, 17, kWellInside, seed + 4);  // name line, baseline 14
    Separator(img, 60, 362, 20);
    Well(img, 278, 22, 84, 19, kWellInside, seed + 5);  // badge, men and casualties
    Separator(img, 60, 362, 42);
    Separator(img, 60, 362, 62);
    Well(img, 158, 65, 124, 18, kWellInside, seed + 6);  // terrain at (163, 76)
    img.Rivet(50, 69, kPanelBase);
    img.Rivet(50, 79, kPanelBase);
}

// One side's column of the overview: flag, attack or defence, strength and
// victory balance with their captions.
void SideColumn(Image& img, Text& text, int X, std::uint32_t seed) {
    // Everything is placed relative to X, so both columns share one layout. The plate covers X + 1
    // to X + 97, and the two number wells end on that same last column.
    Plate(img, X + 1, 1, 97, 82, kColumnBase, seed, false);
    Well(img, X + 28, 3, 40, 26, kWellInside, seed + 1);   // flag at (X + 30, 5)
    Well(img, X + 7, 32, 84, 18, kWellInside, seed + 2);   // picture at (X + 9, 34)
    Well(img, X + 58, 51, 40, 13, kWellInside, seed + 3);  // strength, right at X + 95
    Well(img, X + 58, 67, 40, 13, kWellInside, seed + 4);  // balance, right at X + 95
    // The captions share the rows of the wells to their right, and must end before X + 58, where
    // those wells begin.
    Caption(img, text, X + 6, 61, U"FORCES", -1);
    Caption(img, text, X + 6, 77, U"VICTOIRE", -1);
}

void OverviewBackground(Image& img, Text& text, const std::u32string& buttonLabel, std::uint32_t seed) {
    PanelGround(img, seed);
    SideColumn(img, text, 0, seed + 10);
    // The second plate runs from 267 to 363, which leaves the last column of the 365 pixel panel
    // to the bevel. The middle wells lie between 101 and 263, clear of both plates. Seeds step by
    // ten so that the two columns get different grain.
    SideColumn(img, text, 266, seed + 20);
    // Turn row: "TOUR n SUR m", the numbers at x 171 and 227, baseline 14.
    Caption(img, text, 164, 15, U"TOUR", 1, 10);
    Well(img, 167, 2, 25, 17, kWellInside, seed + 30);
    Caption(img, text, 207, 15, U"SUR", 0, 10);
    Well(img, 223, 2, 25, 17, kWellInside, seed + 31);
    Well(img, 101, 20, 163, 21, kWellInside, seed + 32);  // scenario name, centred on 182
    Well(img, 101, 43, 88, 18, kWellInside, seed + 33);   // date, centred on 145
    Well(img, 191, 43, 72, 18, kWellInside, seed + 34);   // sky, centred on 226
    Well(img, 191, 64, 72, 19, kWellInside, seed + 35);   // ground, centred on 226
    // The face of the key help button: a click at x 103-182, y 65-84 opens it.
    ButtonFace(img, text, 103, 65, 80, 19, Look::kNormal, buttonLabel, kOlive, seed + 36);
}

}  // namespace

bool DrawBattlePanel(const std::vector<std::string>& args, const std::u32string& label, Text& text, std::uint32_t seed,
                     Image& img, std::string& error) {
    std::string kind = args.empty() ? "" : args[0];
    // The layouts use absolute pixel positions and do not scale, so another size is refused before
    // anything is painted.
    if (img.Width() != 365 || img.Height() != 84) {
        error = "the battle panel is 365 x 84";
        return false;
    }
    if (kind == "unit") {
        UnitBackground(img, text, seed);
    } else if (kind == "overview") {
        // The label is used here alone; the unit background ignores it.
        OverviewBackground(img, text, label, seed);
    } else {
        error = "battle panel must be unit or overview";
        return false;
    }
    return true;
}

bool DrawStateTag(const std::vector<std::string>& args, const std::u32string& label, Text& text, std::uint32_t seed,
                  Image& img, std::string& error) {
    int w = img.Width(), h = img.Height();
    // Without arguments the tone is "olive", which is not in this panel's table and therefore
    // comes from ToneNamed.
    Rgb tone = TagTone(args.empty() ? "olive" : args[0]);
    std::string mark = args.size() > 1 ? args[1] : "";
    KeyAll(img);
    TagBody(img, 0, 0, w, h, tone, seed);
    // The ink is chosen from the plaque's own tone and serves both the mark and the label, so the
    // two match.
    Rgb ink = Light(tone) ? kInk : kCream;
    // left is the first free column. Each mark that stands beside the label moves it to the right,
    // and the label is then centred in what remains.
    int left = 3, lit = 0, of = 0;
    if (ParseOf(mark, "pips", lit, of)) {
        // Small squares at the left, the first ones lit.
        int size = std::max(2, (h - 6) / 2), gap = 1;
        for (int i = 0; i < of; ++i) {
            int px = left + i * (size + gap);
            img.FillRect(px, (h - size) / 2, size, size, i < lit ? kAmber : Shade(tone, 0.4));
        }
        left += of * (size + gap) + 2;
    } else if (ParseOf(mark, "bar", lit, of)) {
        // A level bar along the bottom edge, lit from the left.
        int x0 = 3, span = w - 6;
        for (int i = 0; i < of; ++i) {
            // Multiplying before dividing spreads the leftover pixels over the segments instead of
            // losing them at the end. With w 60 and 8 segments the span is 54: the first segment
            // fills columns 3 to 7, column 8 stays as a gap, and the second starts at 9.
            int a = x0 + span * i / of, b = x0 + span * (i + 1) / of - 1;
            // The blend runs from 0 at the first segment to 1 at the last, whatever number is lit.
            // A bar of a single segment takes 0, which avoids dividing by zero.
            img.FillRect(a, h - 4, b - a, 2, i < lit ? Mix(Rgb{120, 220, 90}, Rgb{255, 70, 40}, of > 1 ? i / (of - 1.0) : 0)
                                                     : Shade(tone, 0.45));
        }
    } else if (!mark.empty()) {
        double s = h - 4;
        // This first pass is the drop shadow, one pixel right of and below the real symbol. It
        // also checks the name: once it has succeeded, the second pass with the same name cannot
        // fail, so its result is not looked at.
        if (!Symbol(img, mark, left, 2, s, Shade(ink, 0.3))) {
            error = "unknown mark '" + mark + "'";
            return false;
        }
        Symbol(img, mark, left - 1, 1, s, ink);
        int chevrons = 0;
        // One or two chevrons fit in the width kept for an ordinary symbol, but longer rows need
        // their own. At h 16 a clock moves left from 3 to 3 + 12 + 2 = 17, while "chevrons3" moves
        // it to 3 + 18 + 2 = 23.
        if (mark.rfind("chevrons", 0) == 0 && ParseInt(mark.substr(8), chevrons) && chevrons > 2)
            left += chevrons * 6 + 2;
        else
            left += static_cast<int>(s) + 2;
    }
    if (!label.empty()) {
        // Three pixels stay free at the right, matching the margin that left starts with.
        int room = w - left - 3;
        // A level bar takes rows h - 4 and h - 3, so the label gets three rows less and moves up.
        // Parsing the mark again overwrites lit and of, which are not needed after this.
        int textH = ParseOf(mark, "bar", lit, of) ? h - 3 : h;
        Face face = Face::kSansBold;
        int size = text.FitSize(face, std::min(11, textH - 3), 7, label, room);
        // The smallest size of the wide face can still be too broad, so the width is measured
        // again before turning to the narrow face, which may also go one size lower.
        if (text.Measure(face, size, label) > room) {
            face = Face::kNarrowBold;
            size = text.FitSize(face, std::min(11, textH - 3), 6, label, room);
        }
        // Centres the capitals, not the full line height. With textH 16 and capitals 8 high the
        // baseline is 12, leaving 4 rows above and 4 below.
        int baseline = (textH + text.CapHeight(face, size)) / 2;
        int cx = left + room / 2;
        if (Light(tone))
            text.Draw(img, face, size, cx, baseline, label, ink, 0);
        else
            ShadowText(img, text, face, size, cx, baseline, label, ink, 0);
    }
    return true;
}

bool DrawPanelMark(const std::vector<std::string>& args, Text& text, std::uint32_t seed, Image& img, std::string& error) {
    (void)text;
    std::string name = args.empty() ? "" : args[0];
    std::string variant = args.size() > 1 ? args[1] : "";
    int w = img.Width(), h = img.Height();
    double cx = w / 2.0, cy = h / 2.0;
    // The weapon marks further down draw no plaque, so this is what makes their surroundings
    // transparent. It happens before the name is checked, so a failed call leaves a keyed image
    // behind.
    KeyAll(img);
    if (name == "casualty") {
        TagBody(img, 0, 0, w, h, {150, 30, 26}, seed);
        // Both bars of the cross are 3 pixels thick around the middle. At w 13 the upright covers
        // columns 5 to 7, which is exactly centred; at an even width it sits half a pixel to the
        // right.
        img.FillRect(static_cast<int>(cx) - 1, 2, 3, h - 4, {244, 240, 230});
        img.FillRect(3, static_cast<int>(cy) - 1, w - 6, 3, {244, 240, 230});
    } else if (name == "command") {
        // Any variant other than "in", a missing one included, gives the red plaque with the
        // pennant struck through.
        bool in = variant == "in";
        TagBody(img, 0, 0, w, h, in ? Rgb{50, 104, 50} : Rgb{150, 38, 30}, seed);
        // A command pennant on its staff.
        Rgb c = kCream;
        img.VLine(4, 2, h - 3, c);
        img.FillPolygon({{5, 2.5}, {w - 3.0, 5.0}, {5, 8.0}}, c);
        if (!in) Thick(img, 2, h - 2, w - 2, 2, 1.6, {255, 220, 60});
    } else if (name == "namebar") {
        TagBody(img, 0, 0, w, h, {30, 34, 24}, seed);
        img.HLine(2, w - 3, 1, Rgb{150, 124, 56});
        img.HLine(2, w - 3, h - 2, Rgb{150, 124, 56});
    } else if (name == "highlight") {
        TagBody(img, 0, 0, w, h, {214, 170, 50}, seed);
        img.BlendRect(2, 2, w - 4, h - 4, {255, 236, 140}, 0.5);
    } else if (name == "bonus") {
        static const std::map<std::string, Rgb> kBonus = {
            {"control", {42, 72, 128}}, {"morale", {50, 104, 50}}, {"combat", {150, 38, 30}}, {"stealth", {70, 72, 56}}};
        auto it = kBonus.find(variant);
        // Checked before the plaque is painted. It also guarantees that the last branch below can
        // only be "stealth"; a new entry in the table needs a branch of its own, or it would show
        // the eye.
        if (it == kBonus.end()) {
            error = "bonus must be control, morale, combat or stealth";
            return false;
        }
        TagBody(img, 0, 0, w, h, it->second, seed);
        Rgb c = kCream;
        double s = h - 4;
        if (variant == "control") {
            AlliedStar(img, cx, cy + 0.5, s * 0.55, c, false);
        } else if (variant == "morale") {
            // A rising arrow: the men hold on.
            img.FillPolygon({{cx - 5, cy + 3}, {cx, cy - 3}, {cx + 5, cy + 3}, {cx + 3, cy + 3}, {cx, cy - 0.5}, {cx - 3, cy + 3}}, c);
        } else if (variant == "combat") {
            Thick(img, cx - 4, cy + 4, cx + 4, cy - 4, 1.5, c);
            Thick(img, cx - 4, cy - 4, cx + 4, cy + 4, 1.5, c);
            Thick(img, cx - 4.5, cy + 1.5, cx - 1.5, cy + 4.5, 1.2, c);
            Thick(img, cx + 1.5, cy + 4.5, cx + 4.5, cy + 1.5, 1.2, c);
        } else {
            // The eye gets a box 2 pixels larger than s, moved left by one so that it stays
            // centred on cx.
            Symbol(img, "eye", cx - s / 2 - 1, 2, s + 2, c);
        }
    } else if (name == "badge") {
        // The men's uniform colour with their helmet.
        static const std::map<std::string, Rgb> kUniform = {
            {"german", {96, 102, 94}}, {"us", {98, 92, 60}}, {"commonwealth", {128, 110, 70}}};
        auto it = kUniform.find(variant);
        if (it == kUniform.end()) {
            error = "badge must be german, us or commonwealth";
            return false;
        }
        TagBody(img, 0, 0, w, h, it->second, seed);
        Rgb c = {26, 28, 20};
        // The helmets are built upwards from this line near the bottom edge. Their widths are
        // fixed in pixels and do not follow w.
        double base = h - 4.0;
        // The outline tells the armies apart: a flared skirt, a deep dome with a straight rim, or
        // a shallow crown on a wide flat brim. The lookup above leaves "commonwealth" as the only
        // name for the last branch.
        if (variant == "german") {
            img.FillEllipse(cx, base - 3, 6, 5, c);
            img.FillPolygon({{cx - 6, base - 3}, {cx - 8, base + 0.5}, {cx + 8, base + 0.5}, {cx + 6, base - 3}}, c);
        } else if (variant == "us") {
            img.FillEllipse(cx, base - 2, 6.5, 6, c);
            img.FillRect(static_cast<int>(cx - 7), static_cast<int>(base - 2), 15, 2, c);
        } else {
            img.FillEllipse(cx, base - 2, 4, 3.5, c);
            img.FillEllipse(cx, base - 1, 8.5, 1.6, c);
        }
        img.FillRect(static_cast<int>(cx - 5), static_cast<int>(base + 0.5), 11, 1, Lift(it->second, 40));
    } else if (name == "marker") {
        TagBody(img, 0, 0, w, h, {196, 46, 30}, seed);
        // The stroke and the dot of an exclamation mark. The stroke ends at row h - 6 and the dot
        // starts at h - 4, which keeps one row of plaque between them: at h 14 these are rows 2 to
        // 8, then 10 and 11.
        img.FillRect(static_cast<int>(cx) - 1 + (w % 2 == 0), 2, 2 - (w % 2 == 0), h - 7, kCream);
        img.FillRect(static_cast<int>(cx) - 1 + (w % 2 == 0), h - 4, 2 - (w % 2 == 0), 2, kCream);
    } else if (name == "gammon") {
        // A round cloth bag of explosive under its black fuse cap.
        img.FillCircle(cx, cy + 1.5, w * 0.4, kInk);
        // One pixel smaller than the ink disc beneath it, which leaves that disc showing as an
        // outline. The other weapons get their edges in the same way.
        img.FillCircle(cx, cy + 1.5, w * 0.4 - 1, {176, 156, 108});
        img.FillCircle(cx - 1.5, cy, w * 0.14, {206, 190, 146});
        img.FillRect(static_cast<int>(cx) - 2, 0, 5, 4, {30, 30, 30});
        img.HLine(static_cast<int>(cx) - 2, static_cast<int>(cx) + 2, 0, {90, 90, 90});
    } else if (name == "charge") {
        // A satchel charge with its carrying strap and fuse cord.
        img.FillRect(1, 4, w - 2, h - 5, kInk);
        img.FillRect(2, 5, w - 4, h - 7, {150, 150, 108});
        img.HLine(2, w - 3, 8, {104, 104, 74});
        Thick(img, 3, 5, cx, 0.5, 1.2, {186, 170, 120});
        Thick(img, cx, 0.5, w - 4, 5, 1.2, {186, 170, 120});
        img.Line(w - 3, h - 3, w - 1, h - 1, {200, 60, 30});
    } else if (name == "panzerfaust") {
        // Side byte 1: a tube with its bulbous warhead and raised sight.
        Rgb tube{138, 144, 96}, head{104, 108, 76};
        Thick(img, 1, cy + 1, w * 0.64, cy + 1, 3.4, kInk);
        // The ink stroke under the tube is 1.4 pixels wider, so 0.7 shows along each side. Drawing
        // them in the other order would hide the tube.
        Thick(img, 2, cy + 1, w * 0.64, cy + 1, 2.0, tube);
        img.FillEllipse(w * 0.78, cy + 1, w * 0.2, h * 0.38, kInk);
        img.FillEllipse(w * 0.78, cy + 1, w * 0.2 - 1, h * 0.38 - 1, head);
        img.FillEllipse(w * 0.74, cy - 0.5, w * 0.07, h * 0.12, Lift(head, 40));
        img.FillRect(static_cast<int>(w * 0.5), static_cast<int>(cy - 3), 1, 3, kInk);
    } else if (name == "bazooka") {
        // Side byte 0: the long open tube of a rocket launcher.
        Rgb tube{140, 142, 100};
        Thick(img, 1, cy, w - 1.5, cy, 4.4, kInk);
        Thick(img, 1.5, cy, w - 2, cy, 3.0, tube);
        img.FillRect(w - 4, static_cast<int>(cy) - 3, 3, 6, kInk);
        img.FillRect(w - 3, static_cast<int>(cy) - 2, 1, 4, Lift(tube, 30));
        img.FillRect(static_cast<int>(w * 0.4), static_cast<int>(cy) + 2, 2, 4, kInk);
        img.FillRect(static_cast<int>(w * 0.55), static_cast<int>(cy) + 2, 2, 3, kInk);
        img.HLine(3, w - 5, static_cast<int>(cy) - 1, Lift(tube, 36));
    } else if (name == "readout") {
        // The sunken window the ammunition, fire delay or set-up time is written into.
        TagBody(img, 0, 0, w, h, {46, 50, 34}, seed);
        img.FillRect(2, 2, w - 4, h - 4, {20, 22, 15});
        // A dark line at the top and a light one at the bottom make the window look sunken;
        // swapping them would make it stand out.
        img.HLine(2, w - 3, 2, {12, 13, 9});
        img.HLine(2, w - 3, h - 3, {58, 62, 44});
    } else {
        error = "unknown panel mark '" + name + "'";
        return false;
    }
    return true;
}

bool DrawPanelFlag(const std::vector<std::string>& args, std::uint32_t seed, Image& img, std::string& error) {
    std::string nation = args.empty() ? "" : args[0];
    static const char* const kNations[] = {"german", "us", "british", "canadian", "polish", "french"};
    // The name is checked here because the call to DrawNationalFlag below reports no failure that
    // this function could pass on. A new nation must be added to this list as well.
    if (std::find_if(std::begin(kNations), std::end(kNations), [&](const char* n) { return nation == n; }) ==
        std::end(kNations)) {
        error = "unknown nation '" + nation + "'";
        return false;
    }
    int w = img.Width(), h = img.Height();
    // The flag is drawn on its own smaller image, so its proportions follow the area inside the
    // frame. Pasted at (1, 1) over an ink ground, it leaves a one pixel border. The image must be
    // more than 2 pixels wide and high to hold any cloth.
    Image cloth(w - 2, h - 2);
    DrawNationalFlag(cloth, nation, seed);
    img.FillRect(0, 0, w, h, kInk);
    img.Paste(cloth, 1, 1);
    return true;
}

}  // namespace picgen
