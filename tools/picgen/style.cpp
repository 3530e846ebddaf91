/*
 * Draws the parts of a military-styled interface straight into an Image: metal plates and wells,
 * buttons, vehicle and insignia shapes, pictograms, force shields and small control icons. The
 * functions paint from back to front, so the order of calls inside each one decides what stays
 * visible. Both button functions first lay the same ground with FaceGround, then put a label or an
 * icon over it according to the Look. Pictures chosen by name are sized from the box they are
 * given, with a few pixel minimums and fixed margins so that thin parts survive at small sizes. No
 * state is kept between calls; the surface textures depend on the seed the caller passes.
 */
#include "style.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace picgen::style {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The weights add up to 100, so the result stays within 0..255 and fits the cast. {112, 116, 110}
// gives (3360 + 6844 + 1210) / 100 = 114, the fraction being dropped.
Rgb Grey(Rgb c) {
    int v = (c.r * 30 + c.g * 59 + c.b * 11) / 100;
    auto g = static_cast<std::uint8_t>(v);
    return {g, g, g};
}

void Soldier(Image& img, double cx, double top, double size, Rgb colour) {
    // Helmet, head and shoulders, seen from the front.
    img.FillEllipse(cx, top + size * 0.30, size * 0.30, size * 0.20, colour);
    // The brim keeps at least one pixel: below a size of 20 the factor 0.05 alone would truncate
    // to zero.
    img.FillRect(static_cast<int>(cx - size * 0.36), static_cast<int>(top + size * 0.28),
                 static_cast<int>(size * 0.72), static_cast<int>(std::max(1.0, size * 0.05)), colour);
    img.FillEllipse(cx, top + size * 0.47, size * 0.15, size * 0.15, colour);
    img.FillPolygon({{cx - size * 0.40, top + size},
                     {cx - size * 0.30, top + size * 0.66},
                     {cx + size * 0.30, top + size * 0.66},
                     {cx + size * 0.40, top + size}},
                    colour);
}

// The case takes the upper 72 per cent of the height and the stand widens from there to the bottom
// edge; the darker screen has to follow the case it lies on.
void Monitor(Image& img, double x, double y, double w, double h, Rgb colour) {
    img.FillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h * 0.72), colour);
    img.FillRect(static_cast<int>(x + w * 0.15), static_cast<int>(y + h * 0.12), static_cast<int>(w * 0.7),
                 static_cast<int>(h * 0.45), Shade(colour, 0.35));
    img.FillPolygon({{x + w * 0.35, y + h * 0.72}, {x + w * 0.65, y + h * 0.72}, {x + w * 0.75, y + h}, {x + w * 0.25, y + h}},
                    colour);
}

}  // namespace

// An unknown name is not an error: it falls through to olive, the default tone.
Rgb ToneNamed(const std::string& name) {
    if (name == "rust") return kRust;
    if (name == "grey") return {112, 116, 110};
    if (name == "khaki") return kKhaki;
    if (name == "field") return kFieldGrey;
    if (name == "dark") return kOliveDark;
    return kOlive;
}

// Ground, blotches and grain come first, so that the bevel and the dark frame drawn over them stay
// sharp. The grain takes seed + 1 to keep its pattern apart from that of the mottling.
void Plate(Image& img, int x, int y, int w, int h, Rgb base, std::uint32_t seed, bool rivets) {
    img.VerticalGradient(x, y, w, h, Lift(base, 12), Lift(base, -12));
    img.Mottle(x, y, w, h, std::max(6.0, std::min(w, h) / 2.0), 7, seed);
    img.Grain(x, y, w, h, 4, seed + 1);
    int edge = std::min(w, h) >= 24 ? 2 : 1;
    img.Bevel(x, y, w, h, edge, Lift(base, 70), Shade(base, 0.35));
    img.FrameRect(x, y, w, h, Shade(base, 0.25));
    // Rivets are left out without notice on plates under 40 by 24. The offsets mirror each other:
    // x + 6 is six pixels in from the first column, and x + w - 7 is six in from the last, x + w -
    // 1.
    if (rivets && w >= 40 && h >= 24) {
        img.Rivet(x + 6, y + 6, base);
        img.Rivet(x + w - 7, y + 6, base);
        img.Rivet(x + 6, y + h - 7, base);
        img.Rivet(x + w - 7, y + h - 7, base);
    }
}

// The last argument of Bevel turns the relief inward, the same switch FaceGround uses for a
// pressed button.
void Well(Image& img, int x, int y, int w, int h, Rgb inside, std::uint32_t seed) {
    img.FillRect(x, y, w, h, inside);
    img.Grain(x, y, w, h, 3, seed);
    img.Bevel(x, y, w, h, 2, Lift(inside, 90), Shade(inside, 0.3), true);
}

void Groove(Image& img, int x, int y, int w, int h, Rgb base) {
    img.FrameRect(x, y, w, h, Shade(base, 0.55));
    // The light line is the dark frame moved one pixel right and down, so the groove reaches one
    // pixel beyond the given box on those two sides.
    img.FrameRect(x + 1, y + 1, w, h, Lift(base, 40));
    // The light frame crosses the dark one near its upper right and lower left corners; drawing
    // the dark frame again closes those gaps.
    img.FrameRect(x, y, w, h, Shade(base, 0.55));
}

// The shadow goes down first, because the letters must cover it where the two overlap. Its offset
// grows from one to two pixels at size 24.
void ShadowText(Image& img, Text& text, Face face, int size, int x, int baseline, const std::u32string& s,
                Rgb colour, int align) {
    int offset = size >= 24 ? 2 : 1;
    text.Draw(img, face, size, x + offset, baseline + offset, s, kInk, align, 0.85);
    text.Draw(img, face, size, x, baseline, s, colour, align);
}

namespace {

// The plate of a button in the given state; returns its face colour and the
// width of its bevel.
Rgb FaceGround(Image& img, int x, int y, int w, int h, Look look, Rgb base, std::uint32_t seed, int& edge) {
    // Both pressed looks share one ground; the callers tell them apart by the amber they add on
    // top.
    bool pressed = look == Look::kPressed || look == Look::kPressedHover;
    Rgb face = base;
    // At most one of these three cases applies. kPressedHover counts as pressed and is darkened,
    // not lifted like kHover.
    if (look == Look::kDisabled) face = Mix(Grey(base), {96, 96, 92}, 0.4);
    if (look == Look::kHover) face = Lift(base, 16);
    if (pressed) face = Shade(base, 0.82);
    // A raised face is lighter at the top (+16 to -14), a pressed one lighter at the bottom (-8 to
    // +8). The bevel below is turned over with it, so that both suggest the same light.
    img.VerticalGradient(x, y, w, h, Lift(face, pressed ? -8 : 16), Lift(face, pressed ? 8 : -14));
    img.Mottle(x, y, w, h, std::max(5.0, h / 2.0), 6, seed);
    img.Grain(x, y, w, h, 4, seed + 7);
    // Heights from 28 give 3 pixels, 16 to 27 give 2, lower ones 1. Callers need this width to
    // keep their frames and icons inside the bevel.
    edge = h >= 28 ? 3 : (h >= 16 ? 2 : 1);
    img.Bevel(x, y, w, h, edge, Lift(face, 75), Shade(face, 0.35), pressed);
    img.FrameRect(x, y, w, h, kInk);
    return face;
}

}  // namespace

// Lays the ground, then the hover frame and rivets, then fits and draws the label. The face colour
// returned by FaceGround is used for rivets and disabled letters, so these follow the look and not
// the plain base.
void ButtonFace(Image& img, Text& text, int x, int y, int w, int h, Look look, const std::u32string& label,
                Rgb base, std::uint32_t seed) {
    bool pressed = look == Look::kPressed || look == Look::kPressedHover;
    int edge = 0;
    Rgb face = FaceGround(img, x, y, w, h, look, base, seed, edge);
    // The amber frame sits just inside the bevel, hence the inset by edge on each side.
    if (look == Look::kHover || look == Look::kPressedHover)
        img.FrameRect(x + edge, y + edge, w - 2 * edge, h - 2 * edge, kAmber);
    if (h >= 40 && w >= 120) {
        img.Rivet(x + 8, y + h / 2, face);
        img.Rivet(x + w - 9, y + h / 2, face);
    }

    // Without a label the button is complete here, and no text is measured.
    if (label.empty()) return;
    Face fontFace = Face::kSansBold;
    // Half the height, held to 9..22: a height of 30 starts at 15, one of 60 is cut from 30 to 22.
    int size = std::clamp(static_cast<int>(h * 0.5), 9, 22);
    // Tall buttons keep 40 pixels free, 20 on each side of a centred label, which clears the
    // rivets standing about 8 pixels in from the ends.
    int room = w - (h >= 40 ? 40 : 10);
    size = text.FitSize(fontFace, size, 8, label, room);
    // The fitted size may still be too wide once it is down at its lower limit, so the width is
    // measured again before changing to the narrow face.
    if (text.Measure(fontFace, size, label) > room) {
        fontFace = Face::kNarrowBold;
        // The search restarts from the height, not from the size already shrunk for the wide face,
        // so the narrow letters can be larger. There is no further check: a label too wide even at
        // 7 is still drawn.
        size = text.FitSize(fontFace, std::clamp(static_cast<int>(h * 0.5), 9, 22), 7, label, room);
    }
    // Centring goes by the height of the capitals. With h = 40 and cap = 14 the baseline is y +
    // 27, the capitals reach up to y + 13, and 13 pixels remain above and below.
    int cap = text.CapHeight(fontFace, size);
    // A pressed button moves its label one pixel right and down, along with its sunken ground.
    int cx = x + w / 2 + (pressed ? 1 : 0);
    int baseline = y + (h + cap) / 2 + (pressed ? 1 : 0);
    Rgb colour = kCream;
    if (look == Look::kHover || look == Look::kPressedHover) colour = kAmber;
    // Disabled letters take their two tones from the face itself and return before ShadowText,
    // which would make them stand out.
    if (look == Look::kDisabled) {
        // Stamped-in look: light edge below, dim letters.
        text.Draw(img, fontFace, size, cx + 1, baseline + 1, label, Lift(face, 45), 0);
        text.Draw(img, fontFace, size, cx, baseline, label, Shade(face, 0.55), 0);
        return;
    }
    ShadowText(img, text, fontFace, size, cx, baseline, label, colour, 0);
}

// For size 100, arm is 50, bar 16 and rim 8: the white bars measure 100 by 48 and the black ones
// 84 by 32, which leaves a white border of 8 all round, the ends of the arms included.
void BalkenKreuz(Image& img, double cx, double cy, double size) {
    // Straight-armed cross: white outline around a black cross.
    double arm = size / 2, bar = size * 0.16, rim = size * 0.08;
    // a is half the length of an arm and b half its width; one upright and one level bar make the
    // cross.
    auto cross = [&](double a, double b, Rgb c) {
        img.FillPolygon({{cx - b, cy - a}, {cx + b, cy - a}, {cx + b, cy + a}, {cx - b, cy + a}}, c);
        img.FillPolygon({{cx - a, cy - b}, {cx + a, cy - b}, {cx + a, cy + b}, {cx - a, cy + b}}, c);
    };
    cross(arm, bar + rim, {245, 245, 240});
    cross(arm - rim, bar, {12, 12, 12});
}

// radius is measured to the star's tips. The ring lies outside them, so with ring set the figure
// reaches 1.24 times the radius.
void AlliedStar(Image& img, double cx, double cy, double radius, Rgb colour, bool ring) {
    if (ring) img.FillRing(cx, cy, radius * 1.12, radius * 1.24, colour);
    std::vector<Point> pts;
    for (int i = 0; i < 10; ++i) {
        // Even points are tips and odd ones notches. The factor 0.382 is that of a regular
        // five-pointed star, whose opposite edges lie on common lines.
        double r = i % 2 == 0 ? radius : radius * 0.382;
        // The first tip points straight up, since y grows downward, and each step turns by 36
        // degrees.
        double a = -kPi / 2 + i * kPi / 5;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    img.FillPolygon(pts, colour);
}

// x is the left end of the box for either direction, and baseline is the ground under the tracks.
// Height also scales with length, so the proportions are fixed: the cupola tops out at 0.49 of the
// length.
void TankSilhouette(Image& img, double x, double baseline, double length, Rgb colour, double alpha, bool facingLeft) {
    // Maps fractions of the length to pixels, with ny counted upward from the baseline. Facing
    // left mirrors nx: at length 200, nx = 0.96 lands at x + 192, or at x + 8 when mirrored.
    auto P = [&](double nx, double ny) {
        return Point{x + (facingLeft ? 1.0 - nx : nx) * length, baseline - ny * length};
    };
    std::vector<std::vector<Point>> parts = {
        // running gear
        {P(0.03, 0.02), P(0.01, 0.07), P(0.05, 0.13), P(0.76, 0.13), P(0.81, 0.07), P(0.77, 0.0), P(0.06, 0.0)},
        // hull with sloped front
        {P(0.0, 0.12), P(0.04, 0.27), P(0.60, 0.29), P(0.81, 0.17), P(0.81, 0.12)},
        // turret
        {P(0.22, 0.28), P(0.25, 0.43), P(0.50, 0.45), P(0.57, 0.38), P(0.57, 0.28)},
        // commander's cupola
        {P(0.30, 0.44), P(0.31, 0.49), P(0.39, 0.49), P(0.40, 0.44)},
        // gun
        {P(0.55, 0.385), P(1.0, 0.39), P(1.0, 0.41), P(0.55, 0.415)},
        // muzzle
        {P(0.96, 0.375), P(1.0, 0.375), P(1.0, 0.425), P(0.96, 0.425)},
    };
    for (const auto& p : parts) img.FillPolygon(p, colour, alpha);
    // Road wheels and the track's return run, a shade lighter.
    Rgb wheel = Lift(colour, 22);
    // The wheel centres run from 0.12 to 0.695, which keeps all six rings within the running gear.
    for (int i = 0; i < 6; ++i) {
        Point centre = P(0.12 + i * 0.115, 0.055);
        img.FillRing(centre.x, centre.y, length * 0.025, length * 0.045, wheel, alpha);
    }
    Point a = P(0.06, 0.118), b = P(0.77, 0.118);
    img.Line(a.x, a.y, b.x, b.y, wheel, alpha);
}

// Positions are mostly fractions of the box, so a picture stretches with it. An unknown name draws
// nothing and is not reported, unlike in Icon, which returns false.
void Pictogram(Image& img, const std::string& name, int x, int y, int w, int h, Rgb colour) {
    double cx = x + w / 2.0;
    if (name == "soldier") {
        Soldier(img, cx, y + h * 0.08, std::min(w, h) * 0.85, colour);
    } else if (name == "twosoldiers") {
        double s = std::min(w, h) * 0.62;
        Soldier(img, x + w * 0.30, y + h * 0.12, s, Shade(colour, 0.75));
        Soldier(img, x + w * 0.70, y + h * 0.12, s, colour);
        // Turn arrows between them.
        double ay = y + h * 0.86;
        // The shaft is two pixels high, so its middle is ay + 1; the heads run from ay - 4 to ay +
        // 6 to be centred on it.
        img.FillRect(static_cast<int>(x + w * 0.22), static_cast<int>(ay), static_cast<int>(w * 0.56), 2, colour);
        img.FillPolygon({{x + w * 0.78, ay - 4}, {x + w * 0.90, ay + 1}, {x + w * 0.78, ay + 6}}, colour);
        img.FillPolygon({{x + w * 0.22, ay - 4}, {x + w * 0.10, ay + 1}, {x + w * 0.22, ay + 6}}, colour);
    } else if (name == "envelope") {
        double ex = x + w * 0.12, ey = y + h * 0.25, ew = w * 0.76, eh = h * 0.5;
        img.FillRect(static_cast<int>(ex), static_cast<int>(ey), static_cast<int>(ew), static_cast<int>(eh), colour);
        Rgb line = Shade(colour, 0.45);
        img.Line(ex, ey, ex + ew / 2, ey + eh * 0.6, line);
        img.Line(ex + ew - 1, ey, ex + ew / 2, ey + eh * 0.6, line);
        // The lower seams stop where they meet the flap: at 0.38 of the width the flap line is 0.6
        // * 0.38 / 0.5, about 0.456 of the height down.
        img.Line(ex, ey + eh - 1, ex + ew * 0.38, ey + eh * 0.45, line);
        img.Line(ex + ew - 1, ey + eh - 1, ex + ew * 0.62, ey + eh * 0.45, line);
    } else if (name == "network") {
        double mw = w * 0.36, mh = h * 0.36;
        Monitor(img, x + w * 0.06, y + h * 0.14, mw, mh, colour);
        Monitor(img, x + w * 0.58, y + h * 0.50, mw, mh, colour);
        // The cable between them, with a zig-zag like a radio link.
        std::vector<Point> link = {{x + w * 0.24, y + h * 0.52}, {x + w * 0.24, y + h * 0.70},
                                   {x + w * 0.46, y + h * 0.62}, {x + w * 0.40, y + h * 0.78},
                                   {x + w * 0.76, y + h * 0.78}, {x + w * 0.76, y + h * 0.88}};
        for (std::size_t i = 0; i + 1 < link.size(); ++i) {
            img.Line(link[i].x, link[i].y, link[i + 1].x, link[i + 1].y, colour);
            // A second line one pixel to the right thickens the steep parts of the cable.
            img.Line(link[i].x + 1, link[i].y, link[i + 1].x + 1, link[i + 1].y, colour);
        }
    } else if (name == "flag") {
        // A victory flag on its pole.
        double px = x + w * 0.28;
        img.FillRect(static_cast<int>(px), static_cast<int>(y + h * 0.08), std::max(2, static_cast<int>(w * 0.05)),
                     static_cast<int>(h * 0.86), colour);
        img.FillPolygon({{px + w * 0.05, y + h * 0.10}, {x + w * 0.86, y + h * 0.22}, {px + w * 0.05, y + h * 0.46}},
                        colour);
        img.FillEllipse(cx, y + h * 0.94, w * 0.30, h * 0.05, colour);
    } else if (name == "arrows") {
        // A map sheet with two attack arrows.
        img.FillRect(static_cast<int>(x + w * 0.08), static_cast<int>(y + h * 0.12), static_cast<int>(w * 0.84),
                     static_cast<int>(h * 0.76), colour);
        Rgb ink = Shade(colour, 0.35);
        for (double a : {0.32, 0.64}) {
            double ay = y + h * a;
            // The shaft ends at 0.64 of the width and the head begins at 0.62; the overlap keeps
            // rounding from opening a gap between them.
            img.FillRect(static_cast<int>(x + w * 0.18), static_cast<int>(ay - h * 0.04), static_cast<int>(w * 0.46),
                         std::max(2, static_cast<int>(h * 0.08)), ink);
            img.FillPolygon({{x + w * 0.62, ay - h * 0.12}, {x + w * 0.84, ay}, {x + w * 0.62, ay + h * 0.12}}, ink);
        }
    } else if (name == "folder") {
        // The darker back with its tab goes first, then the front over it. The front's upper edge
        // is shifted right by a tenth of the width, which makes the folder look open.
        img.FillPolygon({{x + w * 0.08, y + h * 0.20}, {x + w * 0.38, y + h * 0.20}, {x + w * 0.46, y + h * 0.30},
                         {x + w * 0.92, y + h * 0.30}, {x + w * 0.92, y + h * 0.86}, {x + w * 0.08, y + h * 0.86}},
                        Shade(colour, 0.75));
        img.FillPolygon({{x + w * 0.18, y + h * 0.42}, {x + w * 0.98, y + h * 0.42}, {x + w * 0.88, y + h * 0.86},
                         {x + w * 0.08, y + h * 0.86}},
                        colour);
    } else if (name == "disk") {
        // A diskette: its shutter and label.
        int dx = static_cast<int>(x + w * 0.14), dy = static_cast<int>(y + h * 0.10);
        // The outline is rounded to whole pixels once, and the shutter and label are placed from
        // those integers, so they keep their position relative to the case.
        int dw = static_cast<int>(w * 0.72), dh = static_cast<int>(h * 0.80);
        img.FillRect(dx, dy, dw, dh, colour);
        Rgb ink = Shade(colour, 0.35);
        img.FillRect(dx + dw / 4, dy, dw / 2, dh / 3, ink);
        // The slot keeps 3 pixels clear above and below within the shutter, so it has a height
        // only when dh is at least 21.
        img.FillRect(dx + dw / 4 + dw / 3, dy + 3, dw / 10 + 1, dh / 3 - 6, colour);
        img.FillRect(dx + dw / 8, dy + dh / 2, dw * 3 / 4, dh / 2 - 4, Lift(colour, 20));
        for (int i = 1; i <= 3; ++i)
            img.HLine(dx + dw / 8 + 4, dx + dw * 7 / 8 - 4, dy + dh / 2 + i * dh / 9, ink);
    } else if (name == "cup") {
        // A trophy cup.
        img.FillPolygon({{x + w * 0.24, y + h * 0.10}, {x + w * 0.76, y + h * 0.10}, {x + w * 0.68, y + h * 0.44},
                         {cx, y + h * 0.56}, {x + w * 0.32, y + h * 0.44}},
                        colour);
        // Both radii come from the width, so the handles stay round in a box that is not square.
        img.FillRing(x + w * 0.22, y + h * 0.24, w * 0.06, w * 0.11, colour);
        img.FillRing(x + w * 0.78, y + h * 0.24, w * 0.06, w * 0.11, colour);
        img.FillRect(static_cast<int>(cx - w * 0.05), static_cast<int>(y + h * 0.54), static_cast<int>(w * 0.10) + 1,
                     static_cast<int>(h * 0.24), colour);
        img.FillRect(static_cast<int>(x + w * 0.30), static_cast<int>(y + h * 0.78), static_cast<int>(w * 0.40),
                     static_cast<int>(h * 0.10), colour);
    } else if (name == "sliders") {
        // Three settings sliders with their knobs.
        for (int i = 0; i < 3; ++i) {
            double sx = x + w * (0.22 + 0.28 * i);
            img.FillRect(static_cast<int>(sx - 1), static_cast<int>(y + h * 0.10), 3, static_cast<int>(h * 0.80),
                         Shade(colour, 0.7));
            // (i * 2) % 3 gives 0, 2, 1, which puts the knobs at 0.30, 0.74 and 0.52 of the height
            // instead of in a slanting row.
            double ky = y + h * (0.30 + 0.22 * ((i * 2) % 3));
            img.FillRect(static_cast<int>(sx - w * 0.09), static_cast<int>(ky - h * 0.06), static_cast<int>(w * 0.18),
                         static_cast<int>(h * 0.12), colour);
        }
    } else if (name == "map") {
        // A folded map sheet with contour lines and a road.
        std::vector<Point> sheet = {{x + w * 0.06, y + h * 0.16}, {x + w * 0.36, y + h * 0.08},
                                    {x + w * 0.64, y + h * 0.16}, {x + w * 0.94, y + h * 0.08},
                                    {x + w * 0.94, y + h * 0.84}, {x + w * 0.64, y + h * 0.92},
                                    {x + w * 0.36, y + h * 0.84}, {x + w * 0.06, y + h * 0.92}};
        img.FillPolygon(sheet, colour);
        Rgb ink = Shade(colour, 0.45);
        img.Line(x + w * 0.36, y + h * 0.08, x + w * 0.36, y + h * 0.84, ink);
        img.Line(x + w * 0.64, y + h * 0.16, x + w * 0.64, y + h * 0.92, ink);
        for (int i = 0; i < 3; ++i)
            img.FillRing(x + w * 0.52, y + h * 0.48, w * (0.08 + 0.09 * i), w * (0.08 + 0.09 * i) + 1.2, ink, 0.8);
        img.Line(x + w * 0.08, y + h * 0.70, x + w * 0.92, y + h * 0.30, Shade(colour, 0.3));
        // The road is drawn twice, a hundredth of the height apart, to make it heavier than the
        // folds.
        img.Line(x + w * 0.08, y + h * 0.71, x + w * 0.92, y + h * 0.31, Shade(colour, 0.3));
    } else if (name == "document") {
        // Typed orders: a sheet with lines of text and a stamp.
        int dx = static_cast<int>(x + w * 0.18), dy = static_cast<int>(y + h * 0.06);
        int dw = static_cast<int>(w * 0.64), dh = static_cast<int>(h * 0.88);
        img.FillRect(dx, dy, dw, dh, colour);
        Rgb ink = Shade(colour, 0.35);
        // The lines end unevenly, like typing: with dw = 80 they start at dx + 10 and end at dx +
        // 70, 60 and 50, then repeat.
        for (int i = 0; i < 6; ++i)
            img.HLine(dx + dw / 8, dx + dw * 7 / 8 - (i % 3) * dw / 8, dy + dh / 8 + i * dh / 9, ink);
        img.FillRing(dx + dw * 0.68, dy + dh * 0.82, dw * 0.10, dw * 0.15, Mix(ink, Rgb{150, 30, 20}, 0.7));
    } else if (name == "door") {
        // An open door and an arrow going out.
        img.FillRect(static_cast<int>(x + w * 0.46), static_cast<int>(y + h * 0.08), static_cast<int>(w * 0.40),
                     static_cast<int>(h * 0.84), Shade(colour, 0.6));
        // The leaf must come after the darker opening it partly covers. Its free edge hangs lower
        // than the hinged one, so it seems to swing toward the viewer.
        img.FillPolygon({{x + w * 0.46, y + h * 0.08}, {x + w * 0.70, y + h * 0.16}, {x + w * 0.70, y + h * 0.98},
                         {x + w * 0.46, y + h * 0.92}},
                        colour);
        double ay = y + h * 0.52;
        img.FillRect(static_cast<int>(x + w * 0.12), static_cast<int>(ay - h * 0.05), static_cast<int>(w * 0.22),
                     static_cast<int>(h * 0.10), colour);
        img.FillPolygon({{x + w * 0.08, ay}, {x + w * 0.24, ay - h * 0.14}, {x + w * 0.24, ay + h * 0.14}}, colour);
    } else if (name == "mast") {
        // Radio mast with waves.
        img.FillPolygon({{cx - w * 0.05, y + h * 0.2}, {cx + w * 0.05, y + h * 0.2}, {cx + w * 0.18, y + h * 0.95},
                         {cx - w * 0.18, y + h * 0.95}},
                        colour);
        for (int i = 1; i <= 3; ++i) {
            double r = std::min(w, h) * 0.1 * i;
            // Angles count from straight up, hence sine for x and minus cosine for y. The factor
            // 1.6 stretches each arc sideways.
            for (int a = -50; a <= 50; a += 2) {
                double t = a * kPi / 180;
                img.Blend(static_cast<int>(cx + r * std::sin(t) * 1.6), static_cast<int>(y + h * 0.2 - r * std::cos(t)),
                          colour, 0.9);
            }
        }
    }
}

// Letters must match a table entry exactly, case included; otherwise false is returned before
// anything is drawn. x1 and y1 are the last pixels of the shield, not one past them, and a
// negative baseline asks for the default one.
bool ForceShield(Image& img, Text& text, double x0, double y0, double x1, double y1, const std::u32string& letters,
                 double baseline) {
    struct ForceColours {
        const char32_t* letters;
        Rgb field, stripe, ink;
    };
    // A stripe equal to the field means the force has none.
    static const ForceColours kForces[] = {
        {U"Ca", {146, 44, 32}, {146, 44, 32}, {240, 230, 200}},
        {U"Am", {78, 90, 48}, {78, 90, 48}, {240, 236, 210}},
        {U"Wm", {92, 100, 96}, {92, 100, 96}, {236, 236, 228}},
        {U"Fr", {38, 58, 130}, {190, 40, 36}, {240, 240, 240}},
        {U"Po", {220, 220, 214}, {190, 30, 40}, {20, 20, 20}},
        {U"Br", {150, 128, 80}, {150, 128, 80}, {24, 20, 12}},
        {U"AA", {78, 90, 48}, {120, 170, 220}, {240, 236, 210}},
        {U"BA", {110, 32, 44}, {120, 170, 220}, {240, 230, 220}},
        {U"SS", {34, 34, 34}, {34, 34, 34}, {210, 210, 210}},
        {U"FJ", {88, 104, 124}, {88, 104, 124}, {236, 236, 236}},
        {U"Vo", {106, 82, 52}, {106, 82, 52}, {236, 226, 200}},
        {U"Gb", {72, 90, 70}, {236, 236, 236}, {236, 236, 236}},
        {U"PA", {190, 30, 40}, {120, 170, 220}, {240, 240, 240}},
    };
    const ForceColours* force = nullptr;
    // This compares the text, not pointers, as letters is a string object. The entries are
    // distinct, so running on after a match changes nothing.
    for (const ForceColours& f : kForces)
        if (letters == f.letters) force = &f;
    if (force == nullptr) return false;
    // The notch is how far the sides stop above the lower tip. With y0 = 0 and y1 = 19, h is 20
    // and notch 7, so the sides end at 12 and the tip is at 19.
    double h = y1 - y0 + 1, notch = h * 0.35;
    img.FillPolygon({{x0, y0}, {x1, y0}, {x1, y1 - notch}, {(x0 + x1) / 2, y1}, {x0, y1 - notch}}, kInk);
    // The field is laid one pixel inside the ink shape, which leaves the ink showing as an
    // outline.
    img.FillPolygon({{x0 + 1, y0 + 1}, {x1 - 1, y0 + 1}, {x1 - 1, y1 - notch}, {(x0 + x1) / 2, y1 - 1.5}, {x0 + 1, y1 - notch}},
                    force->field);
    if (force->stripe.r != force->field.r || force->stripe.g != force->field.g || force->stripe.b != force->field.b)
        img.FillRect(static_cast<int>(x0 + 1), static_cast<int>(y0 + 0.5), static_cast<int>(x1 - x0 - 1),
                     std::max(2, static_cast<int>(h / 6)), force->stripe);
    int room = static_cast<int>(x1 - x0) - 1;
    // The starting size is 10 for a height of 18 and grows in proportion, but never starts below
    // the limit of 7 passed along with it.
    int size = text.FitSize(Face::kSansBold, std::max(7, static_cast<int>(h) * 10 / 18), 7, letters, room);
    // Zero counts as a given baseline. By default, y0 = 10 and y1 = 27 give h = 18, then 27.5 cut
    // to 27, less 6, so 21.
    const int line = baseline >= 0 ? static_cast<int>(baseline) : static_cast<int>(y0 - 0.5 + h) - 6;
    text.Draw(img, Face::kSansBold, size, static_cast<int>((x0 + x1) / 2 + 0.5), line, letters, force->ink, 0);
    return true;
}

namespace {

void Arrow(Image& img, double cx, double cy, double size, double angle, Rgb colour) {
    // Pointing along angle (radians, 0 = right, y down): a shaft and a head.
    double c = std::cos(angle), sn = std::sin(angle);
    // Turns arrow coordinates into picture ones: along runs in the pointing direction, across at
    // right angles to it. At -kPi / 2 the tip P(s, 0) lands at cy - s, pointing up.
    auto P = [&](double along, double across) { return Point{cx + along * c - across * sn, cy + along * sn + across * c}; };
    double s = size / 2;
    img.FillPolygon({P(-s, -s * 0.22), P(0, -s * 0.22), P(0, -s * 0.55), P(s, 0), P(0, s * 0.55), P(0, s * 0.22), P(-s, s * 0.22)},
                    colour);
}

void TurnArrow(Image& img, double cx, double cy, double r, bool clockwise, Rgb colour) {
    // Three quarters of a circle with a head at its end.
    double thick = std::max(1.5, r * 0.28);
    // As y grows downward, rising angles turn clockwise on the screen. The sweep is 243 degrees,
    // from the upper left or upper right to just past the bottom, and the two directions mirror
    // each other.
    double start = clockwise ? -kPi * 0.75 : -kPi * 0.25, sweep = kPi * 1.35 * (clockwise ? 1 : -1);
    int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        double a = start + sweep * i / steps;
        // The 49 discs are less than 0.09 r apart and at least 0.28 r across, so they merge into
        // one smooth stroke.
        img.FillCircle(cx + r * std::cos(a), cy + r * std::sin(a), thick / 2, colour);
    }
    double end = start + sweep;
    // The head points along the direction of travel at the end of the arc, a quarter turn from the
    // radius, while its base spans the stroke along the radius.
    double tangent = end + (clockwise ? kPi / 2 : -kPi / 2);
    Point tip{cx + r * std::cos(end) + std::cos(tangent) * thick * 1.6, cy + r * std::sin(end) + std::sin(tangent) * thick * 1.6};
    Point out{cx + (r + thick * 1.4) * std::cos(end), cy + (r + thick * 1.4) * std::sin(end)};
    Point in{cx + (r - thick * 1.4) * std::cos(end), cy + (r - thick * 1.4) * std::sin(end)};
    img.FillPolygon({tip, out, in}, colour);
}

}  // namespace

// Returns false for an unknown name and leaves the picture untouched. Known icons are centred and
// sized from 0.8 of the shorter side, so they keep their shape in an oblong box.
bool Icon(Image& img, const std::string& name, int x, int y, int w, int h, Rgb colour) {
    double cx = x + w / 2.0, cy = y + h / 2.0, s = std::min(w, h) * 0.8;
    if (name == "up") Arrow(img, cx, cy, s, -kPi / 2, colour);
    else if (name == "down") Arrow(img, cx, cy, s, kPi / 2, colour);
    else if (name == "left") Arrow(img, cx, cy, s, kPi, colour);
    else if (name == "right") Arrow(img, cx, cy, s, 0, colour);
    else if (name == "turnleft") TurnArrow(img, cx, cy + s * 0.05, s * 0.36, false, colour);
    else if (name == "turnright") TurnArrow(img, cx, cy + s * 0.05, s * 0.36, true, colour);
    else if (name == "plus" || name == "minus") {
        int t = std::max(2, static_cast<int>(s * 0.2));
        int len = static_cast<int>(s * 0.9);
        img.FillRect(static_cast<int>(cx - len / 2.0), static_cast<int>(cy - t / 2.0), len, t, colour);
        if (name == "plus")
            img.FillRect(static_cast<int>(cx - t / 2.0), static_cast<int>(cy - len / 2.0), t, len, colour);
    } else if (name == "raise" || name == "lower") {
        // An arrow over the ground line: the camera goes up or down.
        bool up = name == "raise";
        // The arrow is smaller and moved up: its lower end comes to 0.31 s below the centre, clear
        // of the ground line at 0.40 s.
        Arrow(img, cx, cy - s * 0.08, s * 0.78, up ? -kPi / 2 : kPi / 2, colour);
        img.FillRect(static_cast<int>(cx - s * 0.45), static_cast<int>(cy + s * 0.40), static_cast<int>(s * 0.9),
                     std::max(2, static_cast<int>(s * 0.1)), colour);
    } else if (name == "play" || name == "stepforward" || name == "stepback" || name == "rewind") {
        double hs = s * 0.42;
        auto triangle = [&](double tx, bool right) {
            // The sign of d mirrors the triangle, so one shape serves both directions; the tip
            // lies 0.6 hs from tx and the base 0.5 hs.
            double d = right ? hs : -hs;
            img.FillPolygon({{tx - d * 0.5, cy - hs}, {tx + d * 0.6, cy}, {tx - d * 0.5, cy + hs}}, colour);
        };
        auto bar = [&](double bx) {
            img.FillRect(static_cast<int>(bx), static_cast<int>(cy - hs), std::max(2, static_cast<int>(hs * 0.3)),
                         static_cast<int>(hs * 2), colour);
        };
        if (name == "play") triangle(cx, true);
        if (name == "stepforward") {
            triangle(cx - hs * 0.3, true);
            bar(cx + hs * 0.45);
        }
        if (name == "stepback") {
            triangle(cx + hs * 0.3, false);
            // bar takes its left edge, so the mirror image of a bar at +0.45 hs that is 0.3 hs
            // wide starts at -0.75 hs.
            bar(cx - hs * 0.75);
        }
        if (name == "rewind") {
            bar(cx - hs * 1.25);
            triangle(cx - hs * 0.25, false);
            triangle(cx + hs * 0.65, false);
        }
    } else if (name == "pause") {
        double hs = s * 0.4;
        for (double bx : {cx - hs * 0.75, cx + hs * 0.25})
            img.FillRect(static_cast<int>(bx), static_cast<int>(cy - hs), std::max(2, static_cast<int>(hs * 0.5)),
                         static_cast<int>(hs * 2), colour);
    } else {
        return false;
    }
    return true;
}

// The plate is already painted when an unknown icon makes this return false. Unlike on a text
// button, the plain pressed look also gets an amber symbol.
bool IconFace(Image& img, int x, int y, int w, int h, Look look, const std::string& icon, Rgb base, std::uint32_t seed) {
    bool pressed = look == Look::kPressed || look == Look::kPressedHover;
    int edge = 0;
    FaceGround(img, x, y, w, h, look, base, seed, edge);
    int o = pressed ? 1 : 0;
    Rgb colour = look == Look::kHover || pressed ? kAmber : kCream;
    // The ink copy lies one pixel right and down of the coloured one and goes first, as its
    // shadow. Its result also settles whether the name is known, so the second call need not be
    // checked.
    if (!Icon(img, icon, x + edge + 1 + o, y + edge + 2 + o, w - 2 * edge - 2, h - 2 * edge - 2, kInk)) return false;
    Icon(img, icon, x + edge + o, y + edge + 1 + o, w - 2 * edge - 2, h - 2 * edge - 2, colour);
    return true;
}

}  // namespace picgen::style
