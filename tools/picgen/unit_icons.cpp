/*
 * Paints one small card picture for a unit, chosen by number from a table of figures, headgear,
 * tanks and shield letters. The background goes down first; a badge card then gets one large
 * shield and is finished. Otherwise the soldier or tank is drawn white on a black mask, and the
 * mask is laid over the card as a dark silhouette with a lit rim. Details that need their own
 * colour, such as wheels, pennant and corner shield, can only follow that step, because the mask
 * carries coverage and not colour. The bevel and frame close both paths.
 */
#include "unit_icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "catalogue.h"
#include "style.h"

namespace picgen {

namespace {

using namespace style;

// kInsignia: the force's own badge, for the icons that every unit of a force
// shows, its tanks and guns as much as its riflemen.
enum class Figure { kRifleman, kAssault, kLeader, kObserver, kVolkssturm, kTank, kInsignia };
// Read by Head, and once more by DrawUnitIcon for the mountain cap's pale dot. Tanks and badges
// carry kNone, since neither path draws a head.
enum class Headgear { kStahlhelm, kJump, kM1, kBrodie, kSoftCap, kMountainCap, kKepi, kNone };
// Matters only when the figure is kTank. With kNone, DrawTank leaves the mask black and Composite
// then changes no pixel.
enum class Tank { kNone, kPanther, kSherman, kFirefly, kCromwell };

// The figure decides which other fields count. A badge card uses only force and sky; a tank
// ignores headgear and airborne; a soldier ignores tank.
struct IconSpec {
    Figure figure;
    Headgear headgear;
    Tank tank;
    // Must be letters that ForceShield accepts, or the whole icon fails with an error.
    const char32_t* force;  // the force shield's letters
    // Also lifted and shaded to make the bevel round the card, so one colour sets the tone of the
    // whole edge.
    Rgb sky;                // the card's colour at the top
    // The pennant depends on this flag and not on Figure::kLeader; a new headquarters row has to
    // set both.
    bool leader;            // a command pennant in the corner
    // Also shrinks the figure from 0.82 to 0.66 of the picture's height, which makes room for the
    // canopy above the head.
    bool airborne;          // a canopy behind the figure
};

// By insignia number, as the force table hands them out.
const IconSpec kIcons[27] = {
    {Figure::kLeader, Headgear::kStahlhelm, Tank::kNone, U"SS", {96, 102, 96}, true, false},        // 0 SS headquarters
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Wm", {120, 130, 126}, false, false},        // 1 army, to Dec 1944
    {Figure::kTank, Headgear::kNone, Tank::kPanther, U"Wm", {120, 130, 126}, false, false},         // 2 German armour
    {Figure::kLeader, Headgear::kStahlhelm, Tank::kNone, U"Wm", {120, 130, 126}, true, false},      // 3 army headquarters
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"FJ", {112, 126, 142}, false, false},        // 4 paratroops
    {Figure::kObserver, Headgear::kStahlhelm, Tank::kNone, U"Wm", {120, 130, 126}, false, false},   // 5 German observer
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"SS", {96, 102, 96}, false, false},          // 6 Waffen SS
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Vo", {134, 116, 92}, false, false},         // 7 Volkssturm
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Am", {148, 150, 108}, false, false},        // 8 US army
    {Figure::kLeader, Headgear::kM1, Tank::kNone, U"Am", {148, 150, 108}, true, false},             // 9 US headquarters
    {Figure::kTank, Headgear::kNone, Tank::kSherman, U"Am", {148, 150, 108}, false, false},         // 10 US armour
    {Figure::kObserver, Headgear::kM1, Tank::kNone, U"Am", {148, 150, 108}, false, false},          // 11 US observer
    {Figure::kLeader, Headgear::kBrodie, Tank::kNone, U"Br", {162, 146, 104}, true, false},         // 12 Commonwealth HQ
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Br", {162, 146, 104}, false, false},        // 13 British army
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"BA", {150, 110, 108}, false, false},        // 14 airborne
    {Figure::kTank, Headgear::kNone, Tank::kCromwell, U"Br", {162, 146, 104}, false, false},        // 15 Commonwealth armour
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Wm", {150, 152, 148}, false, false},        // 16 army, 1945
    {Figure::kLeader, Headgear::kKepi, Tank::kNone, U"Fr", {116, 130, 156}, true, false},           // 17 French HQ
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Fr", {116, 130, 156}, false, false},        // 18 French army
    {Figure::kLeader, Headgear::kMountainCap, Tank::kNone, U"Gb", {110, 130, 110}, true, false},    // 19 mountain HQ
    {Figure::kLeader, Headgear::kJump, Tank::kNone, U"FJ", {112, 126, 142}, true, false},           // 20 paratroop HQ
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Ca", {156, 128, 98}, false, false},         // 21 Canadian army
    {Figure::kTank, Headgear::kNone, Tank::kSherman, U"Fr", {116, 130, 156}, false, false},         // 22 French armour
    {Figure::kObserver, Headgear::kM1, Tank::kNone, U"AA", {124, 144, 122}, false, true},           // 23 US airborne observer
    {Figure::kObserver, Headgear::kBrodie, Tank::kNone, U"Br", {162, 146, 104}, false, false},      // 24 Commonwealth observer
    {Figure::kTank, Headgear::kNone, Tank::kFirefly, U"Ca", {156, 128, 98}, false, false},          // 25 Canadian armour
    {Figure::kInsignia, Headgear::kNone, Tank::kNone, U"Po", {144, 142, 132}, false, false},        // 26 Polish army
};

// Draws white shapes into a mask, in figure units: u across (facing right),
// v down from the top of the head (0) to the soles (1).
struct Painter {
    // Borrowed, not owned: the mask has to outlive the painter.
    Image& mask;
    // In pixels: cx is the column of u = 0, top the row of v = 0, and size the length of one unit
    // along both axes.
    double cx, top, size;

    // Figure units to pixels. With cx 25, top 8 and size 50, the point (0.1, 0.5) lands on (30,
    // 33).
    Point P(double u, double v) const { return {cx + u * size, top + v * size}; }
    // White means full coverage when Composite reads the mask, so the default colour gives a solid
    // part of the silhouette.
    void Poly(std::initializer_list<std::pair<double, double>> pts, Rgb c = {255, 255, 255}) {
        std::vector<Point> out;
        for (const auto& p : pts) out.push_back(P(p.first, p.second));
        mask.FillPolygon(out, c);
    }
    void Ellipse(double u, double v, double ru, double rv, Rgb c = {255, 255, 255}) {
        Point p = P(u, v);
        mask.FillEllipse(p.x, p.y, ru * size, rv * size, c);
    }
    // A thick line with round ends: a rectangle along the segment and a disc at either end. The
    // discs fill the wedge at an elbow or knee where two limbs share a point, and they reach half
    // a width beyond the given ends.
    void Limb(double u0, double v0, double u1, double v1, double width, Rgb c = {255, 255, 255}) {
        Point a = P(u0, v0), b = P(u1, v1);
        // The floor on the length avoids a division by zero when both ends coincide; the rectangle
        // then collapses and the discs leave a round dot.
        double dx = b.x - a.x, dy = b.y - a.y, len = std::max(1e-6, std::hypot(dx, dy));
        // The segment's unit normal times half the width in pixels: width 0.1 at size 50 moves
        // each edge 2.5 pixels off the centre line.
        double nx = -dy / len * width * size / 2, ny = dx / len * width * size / 2;
        mask.FillPolygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
        mask.FillCircle(a.x, a.y, width * size / 2, c);
        mask.FillCircle(b.x, b.y, width * size / 2, c);
    }
};

// The head's covering, the head at (hu, hv).
void Head(Painter& p, Headgear gear, double hu, double hv) {
    // The bare head goes in for every kind of headgear, so kNone still gives a head. Head and
    // covering are both white and merge into one outline.
    p.Ellipse(hu, hv, 0.062, 0.072);
    switch (gear) {
        case Headgear::kStahlhelm:
            // Deep dome, short peak, the flared skirt low over the neck.
            p.Ellipse(hu - 0.005, hv - 0.03, 0.085, 0.068);
            // v grows downward and the figure faces right: the peak ends level with the head's
            // centre at hv, while the back edge drops to hv + 0.055 over the neck.
            p.Poly({{hu + 0.085, hv - 0.03}, {hu + 0.105, hv + 0.0}, {hu - 0.02, hv + 0.012}, {hu - 0.095, hv + 0.055},
                    {hu - 0.105, hv + 0.035}, {hu - 0.09, hv - 0.03}});
            break;
        case Headgear::kJump:
            // Rimless and close to the head.
            p.Ellipse(hu - 0.005, hv - 0.028, 0.078, 0.062);
            // The band keeps almost exactly to the dome's own width, hu - 0.083 to hu + 0.073, so
            // no brim shows in the outline.
            p.Poly({{hu - 0.083, hv - 0.03}, {hu + 0.075, hv - 0.03}, {hu + 0.07, hv + 0.01}, {hu - 0.078, hv + 0.01}});
            break;
        case Headgear::kM1:
            p.Ellipse(hu, hv - 0.035, 0.088, 0.07);
            // Reaches a little beyond the dome at front and back, and sits slightly lower at the
            // back, which gives a narrow tilted rim.
            p.Poly({{hu - 0.1, hv - 0.005}, {hu + 0.105, hv - 0.015}, {hu + 0.105, hv + 0.005}, {hu - 0.1, hv + 0.016}});
            break;
        case Headgear::kBrodie:
            // A shallow bowl on a wide flat brim.
            p.Ellipse(hu, hv - 0.045, 0.058, 0.045);
            p.Ellipse(hu, hv - 0.02, 0.135, 0.022);
            break;
        case Headgear::kSoftCap:
        case Headgear::kMountainCap:
            p.Ellipse(hu - 0.01, hv - 0.055, 0.07, 0.035);
            p.Poly({{hu - 0.078, hv - 0.055}, {hu + 0.06, hv - 0.055}, {hu + 0.065, hv - 0.02}, {hu - 0.07, hv - 0.02}});
            // The two caps differ in the mask only by the length of this peak, 0.135 against 0.11
            // from the head's centre.
            p.Poly({{hu + 0.04, hv - 0.03}, {hu + (gear == Headgear::kSoftCap ? 0.135 : 0.11), hv - 0.012},
                    {hu + 0.05, hv - 0.008}});
            break;
        case Headgear::kKepi:
            p.Poly({{hu - 0.06, hv - 0.115}, {hu + 0.05, hv - 0.125}, {hu + 0.065, hv - 0.02}, {hu - 0.065, hv - 0.02}});
            p.Poly({{hu + 0.03, hv - 0.035}, {hu + 0.13, hv - 0.01}, {hu + 0.04, hv - 0.005}});
            break;
        case Headgear::kNone:
            break;
    }
}

// Standing body: neck, torso and legs; a long coat for the Volkssturm.
void StandingBody(Painter& p, bool coat) {
    // Neighbouring parts overlap so that no gap opens between them: the head at 0.11 reaches down
    // to 0.182, the neck starts at 0.16 and the torso at 0.215, above the neck's end at 0.23.
    p.Poly({{-0.02, 0.16}, {0.05, 0.16}, {0.05, 0.23}, {-0.02, 0.23}});
    p.Poly({{-0.13, 0.215}, {0.12, 0.215}, {0.135, 0.3}, {0.105, 0.56}, {-0.105, 0.56}, {-0.14, 0.3}});
    // Starts inside the torso and flares to v = 0.8, covering the thighs but leaving the lower
    // legs visible.
    if (coat) p.Poly({{-0.115, 0.5}, {0.11, 0.5}, {0.15, 0.8}, {-0.16, 0.8}});
    p.Limb(-0.05, 0.55, -0.09, 0.96, 0.095);
    p.Limb(0.05, 0.55, 0.12, 0.96, 0.095);
    // The boots are centred a little to the right of the ankles, so the toes point the way the
    // figure faces; their lower edge falls at about v = 1, the sole line.
    p.Ellipse(-0.075, 0.975, 0.075, 0.028);
    p.Ellipse(0.145, 0.975, 0.075, 0.028);
}

// Draws the raised arms as well as the glasses: each arm runs from shoulder down to elbow, then up
// to the hands before the face. dv lowers the whole group and must match the shift given to the
// head, 0 when standing and 0.2 when kneeling.
void Binoculars(Painter& p, double dv) {
    p.Limb(0.07, 0.25 + dv, 0.17, 0.31 + dv, 0.06);
    p.Limb(0.17, 0.31 + dv, 0.13, 0.16 + dv, 0.055);
    p.Limb(-0.1, 0.25 + dv, -0.01, 0.33 + dv, 0.06);
    p.Limb(-0.01, 0.33 + dv, 0.09, 0.17 + dv, 0.055);
    p.Poly({{0.08, 0.095 + dv}, {0.19, 0.095 + dv}, {0.19, 0.16 + dv}, {0.08, 0.16 + dv}});
}

// Everything here is white on white, so an arm or weapon crossing the torso disappears into it.
// Only what projects beyond the body's outline tells one pose from another; check a changed limb
// against the torso's edge, about 0.14 to either side.
void DrawFigure(Painter& p, const IconSpec& spec) {
    switch (spec.figure) {
        case Figure::kRifleman:
            StandingBody(p, false);
            Head(p, spec.headgear, 0.02, 0.11);
            // Rifle at the ready, pointing up to the right.
            p.Limb(-0.15, 0.5, 0.36, 0.26, 0.035);
            // The butt, a shorter and thicker limb over the rear end of the rifle.
            p.Limb(-0.17, 0.515, -0.04, 0.455, 0.07);
            p.Limb(0.08, 0.24, 0.13, 0.37, 0.065);
            p.Limb(0.13, 0.37, 0.2, 0.36, 0.055);
            p.Limb(-0.1, 0.24, -0.12, 0.38, 0.065);
            p.Limb(-0.12, 0.38, -0.04, 0.45, 0.055);
            break;
        case Figure::kAssault:
            StandingBody(p, false);
            Head(p, spec.headgear, 0.02, 0.11);
            // Assault rifle at the hip, its curved magazine below.
            p.Limb(-0.1, 0.47, 0.3, 0.4, 0.045);
            p.Limb(-0.19, 0.5, -0.07, 0.475, 0.055);
            p.Poly({{0.05, 0.46}, {0.1, 0.455}, {0.125, 0.56}, {0.09, 0.575}});
            p.Limb(0.08, 0.24, 0.1, 0.36, 0.065);
            p.Limb(0.1, 0.36, 0.19, 0.42, 0.055);
            p.Limb(-0.1, 0.24, -0.11, 0.38, 0.065);
            p.Limb(-0.11, 0.38, -0.04, 0.465, 0.055);
            break;
        case Figure::kLeader:
            StandingBody(p, false);
            Head(p, spec.headgear, 0.02, 0.11);
            Binoculars(p, 0.0);
            // Map case at the hip.
            p.Poly({{-0.19, 0.46}, {-0.1, 0.46}, {-0.1, 0.58}, {-0.19, 0.58}});
            break;
        // The braces give dv its own scope; without them the jump to a later case would cross its
        // initialisation, which C++ rejects.
        case Figure::kObserver: {
            // Kneeling with binoculars, the radio on his back.
            const double dv = 0.2;
            // Neck and torso sit dv lower than on a standing man, which brings the hips to 0.76.
            // The legs, radio and aerial below use fixed heights, so changing dv alone would pull
            // the body apart from them.
            p.Poly({{-0.02, 0.16 + dv}, {0.05, 0.16 + dv}, {0.05, 0.23 + dv}, {-0.02, 0.23 + dv}});
            p.Poly({{-0.13, 0.215 + dv}, {0.12, 0.215 + dv}, {0.13, 0.3 + dv}, {0.1, 0.56 + dv}, {-0.11, 0.56 + dv},
                    {-0.14, 0.3 + dv}});
            // The front leg has a nearly level thigh and an upright shin; the rear one goes down
            // to the knee and then back along the ground.
            p.Limb(0.04, 0.74, 0.25, 0.76, 0.1);
            p.Limb(0.25, 0.76, 0.24, 0.97, 0.09);
            p.Ellipse(0.28, 0.975, 0.07, 0.026);
            p.Limb(-0.05, 0.74, 0.0, 0.95, 0.1);
            p.Limb(0.0, 0.95, -0.24, 0.97, 0.085);
            Head(p, spec.headgear, 0.02, 0.11 + dv);
            Binoculars(p, dv);
            p.Poly({{-0.27, 0.42}, {-0.12, 0.42}, {-0.12, 0.64}, {-0.27, 0.64}});
            p.Limb(-0.22, 0.42, -0.33, 0.0, 0.018);
            break;
        }
        case Figure::kVolkssturm:
            StandingBody(p, true);
            Head(p, spec.headgear, 0.02, 0.11);
            // The anti-tank tube over the shoulder, warhead forward.
            p.Limb(-0.26, 0.24, 0.22, 0.2, 0.045);
            // Overlaps the end of the tube, so the swelling joins on without a notch.
            p.Ellipse(0.27, 0.196, 0.075, 0.05);
            p.Limb(0.08, 0.24, 0.15, 0.34, 0.065);
            p.Limb(0.15, 0.34, 0.12, 0.22, 0.055);
            p.Limb(-0.1, 0.24, -0.12, 0.48, 0.065);
            break;
        case Figure::kTank:
        case Figure::kInsignia:
            break;
    }
}

// A tank seen from the side, facing right, on the baseline.
void DrawTank(Image& mask, Tank tank, double x, double baseline, double length) {
    Rgb c{255, 255, 255};
    // Tank units to pixels, with ny counted upward from the baseline and both axes scaled by
    // length. For x 2, baseline 40 and length 50, (0.5, 0.1) becomes (27, 35).
    auto P = [&](double nx, double ny) { return Point{x + nx * length, baseline - ny * length}; };
    auto poly = [&](std::initializer_list<std::pair<double, double>> pts) {
        std::vector<Point> out;
        for (const auto& q : pts) out.push_back(P(q.first, q.second));
        mask.FillPolygon(out, c);
    };
    // A level barrel, with thick as half its height. The brake is a block twice as high over the
    // last 0.05 before the muzzle.
    auto gun = [&](double x0, double x1, double y, double thick, bool brake) {
        poly({{x0, y - thick}, {x1, y - thick}, {x1, y + thick}, {x0, y + thick}});
        if (brake) poly({{x1 - 0.05, y - thick * 2}, {x1, y - thick * 2}, {x1, y + thick * 2}, {x1 - 0.05, y + thick * 2}});
    };
    switch (tank) {
        case Tank::kPanther:
            // Built from the ground up: tracks, hull, turret, cupola, gun. Each part starts
            // slightly inside the one below, such as the hull at 0.14 under a track top of 0.15,
            // so no seam shows.
            poly({{0.03, 0.0}, {0.74, 0.0}, {0.79, 0.08}, {0.74, 0.15}, {0.04, 0.15}, {0.0, 0.07}});
            poly({{0.0, 0.14}, {0.02, 0.28}, {0.52, 0.29}, {0.79, 0.17}, {0.79, 0.14}});
            poly({{0.2, 0.28}, {0.23, 0.42}, {0.46, 0.43}, {0.54, 0.36}, {0.54, 0.28}});
            poly({{0.27, 0.42}, {0.28, 0.47}, {0.34, 0.47}, {0.35, 0.42}});
            gun(0.52, 1.0, 0.36, 0.016, true);
            break;
        case Tank::kSherman:
        case Tank::kFirefly:
            poly({{0.05, 0.0}, {0.72, 0.0}, {0.8, 0.09}, {0.72, 0.16}, {0.05, 0.16}, {0.0, 0.08}});
            poly({{0.0, 0.15}, {0.0, 0.31}, {0.08, 0.38}, {0.52, 0.38}, {0.78, 0.23}, {0.8, 0.15}});
            mask.FillEllipse(P(0.36, 0.43).x, P(0.36, 0.43).y, length * 0.17, length * 0.085, c);
            poly({{0.2, 0.37}, {0.52, 0.37}, {0.52, 0.43}, {0.2, 0.43}});
            // Hull and turret are shared; the gun tells the two apart. The long one ends at 1.0
            // with a brake, the short one at 0.82, just past the hull's front at 0.8.
            if (tank == Tank::kFirefly) {
                gun(0.5, 1.0, 0.44, 0.016, true);
                poly({{0.12, 0.38}, {0.2, 0.38}, {0.2, 0.47}, {0.12, 0.47}});  // the counterweight at the back
            } else {
                gun(0.5, 0.82, 0.44, 0.02, false);
            }
            break;
        case Tank::kCromwell:
            poly({{0.03, 0.0}, {0.8, 0.0}, {0.85, 0.09}, {0.8, 0.17}, {0.03, 0.17}, {0.0, 0.08}});
            poly({{0.0, 0.16}, {0.0, 0.32}, {0.8, 0.32}, {0.86, 0.24}, {0.86, 0.16}});
            poly({{0.28, 0.31}, {0.28, 0.47}, {0.62, 0.47}, {0.64, 0.31}});
            gun(0.62, 0.94, 0.4, 0.018, false);
            break;
        case Tank::kNone:
            break;
    }
}

// Works on the finished picture, because rings inside the solid silhouette would vanish in the
// mask. Needs the same x, baseline and length as DrawTank, or the wheels slide off the tracks.
void Wheels(Image& img, Tank tank, double x, double baseline, double length, Rgb colour) {
    auto at = [&](double nx, double ny) { return Point{x + nx * length, baseline - ny * length}; };
    switch (tank) {
        case Tank::kPanther:
            for (int i = 0; i < 6; ++i) {
                Point p = at(0.1 + i * 0.115, 0.065);
                img.FillRing(p.x, p.y, length * 0.03, length * 0.048, colour);
            }
            break;
        case Tank::kSherman:
        case Tank::kFirefly:
            for (int i = 0; i < 6; ++i) {
                // The integer division i / 2 sets the wheels in pairs: centres at 0.12 and 0.22,
                // 0.36 and 0.46, 0.60 and 0.70.
                Point p = at(0.12 + i * 0.1 + (i / 2) * 0.04, 0.055);
                img.FillRing(p.x, p.y, length * 0.018, length * 0.036, colour);
            }
            break;
        case Tank::kCromwell:
            for (int i = 0; i < 5; ++i) {
                Point p = at(0.13 + i * 0.15, 0.075);
                img.FillRing(p.x, p.y, length * 0.04, length * 0.062, colour);
            }
            break;
        case Tank::kNone:
            break;
    }
}

// Lays the mask over the card: a dark silhouette with a light rim on its
// upper left edges, so that it stands off the background.
void Composite(Image& img, const Image& mask, Rgb body) {
    // The mask's red channel read as coverage from 0 to 1. Outside the mask it is 0, so the
    // neighbour tests below are valid in the first row and column.
    auto cover = [&](int x, int y) { return mask.Inside(x, y) ? mask.Get(x, y).r / 255.0 : 0.0; };
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            double a = cover(x, y);
            if (a <= 0) continue;
            Rgb c = body;
            // A pixel is lit when it is mostly covered and its left or upper neighbour is nearly
            // empty. Within a row, coverages 0, 0.6, 1 light the second pixel and 0, 0.2, 1 the
            // third, so a soft edge still gets its rim.
            if (a > 0.5 && (cover(x - 1, y) < 0.3 || cover(x, y - 1) < 0.3)) c = Lift(body, 70);
            img.Blend(x, y, c, a);
        }
}

// Has to be drawn before the figure is composited, so that the silhouette covers the ends of the
// lines at the hang point.
void Canopy(Image& img, double cx, double top, double radius, double hangX, double hangY) {
    Rgb silk{228, 224, 204};
    double rim = top + radius * 0.55;
    std::vector<Point> dome;
    for (int i = 0; i <= 24; ++i) {
        // The angle runs from pi to 2 pi, where the sine is negative and y goes up the picture:
        // the upper half of an ellipse. With top 2 and radius 20 the rim lies at 13 and the crown
        // peaks at 2.
        double a = 3.14159265358979 * (1.0 + i / 24.0);
        dome.push_back({cx + radius * std::cos(a), rim + radius * 0.55 * std::sin(a)});
    }
    img.FillPolygon(dome, silk);
    for (int i = 0; i < 4; ++i) {
        double gx = cx - radius + radius * 2 * i / 3.0;
        img.Line(gx, rim, hangX, hangY, Shade(silk, 0.7), 0.8);
        // Only the two inner points get a seam up the silk; the outer two already lie on the
        // dome's edge.
        if (i > 0 && i < 3) img.Line(gx, rim, cx + (gx - cx) * 0.5, top + 1, Shade(silk, 0.82));
    }
    img.HLine(static_cast<int>(cx - radius), static_cast<int>(cx + radius), static_cast<int>(rim), Shade(silk, 0.75));
}

// Set in fixed pixels at the upper left, so it does not grow with the picture.
void Pennant(Image& img) {
    img.VLine(4, 3, 22, kInk);
    img.VLine(5, 3, 22, {60, 56, 40});
    // The dark triangle goes first; the smaller pale one over it leaves an outline, and the red
    // patch at the staff follows the pale one's slopes.
    img.FillPolygon({{6, 3}, {18, 6.5}, {6, 10}}, kInk);
    img.FillPolygon({{6, 4}, {16, 6.5}, {6, 9}}, {236, 226, 190});
    img.FillPolygon({{6, 4}, {10, 5.1}, {10, 7.9}, {6, 9}}, {176, 40, 30});
}

}  // namespace

// Returns false with error set on failure. A bad number leaves the picture untouched, but a
// refused shield is found only after the card has been painted. The seed affects just the mottling
// and grain, never the drawing itself.
bool DrawUnitIcon(const std::vector<std::string>& args, Text& text, std::uint32_t seed, Image& img, std::string& error) {
    int n = -1;
    // The empty test must come first, as args[0] is read right after it. The limit 26 is the last
    // index of kIcons and has to move with the table's size.
    if (args.empty() || !ParseInt(args[0], n) || n < 0 || n > 26) {
        error = "unit icon number must be 0..26";
        return false;
    }
    const IconSpec& spec = kIcons[n];
    int w = img.Width(), h = img.Height();
    int ground = h - 9;
    // The card: the nation's colour fading to the horizon, then the ground.
    img.VerticalGradient(0, 0, w, ground, Lift(spec.sky, 18), Shade(spec.sky, 0.72));
    img.Mottle(0, 0, w, ground, 10, 6, seed);
    img.VerticalGradient(0, ground, w, h - ground, {70, 66, 44}, {44, 42, 28});
    img.Grain(0, 0, w, h, 3, seed + 1);
    img.HLine(0, w - 1, ground, {96, 92, 62});

    // Returns from inside the branch, so a badge card gets neither a pennant nor a second shield
    // in the corner.
    if (spec.figure == Figure::kInsignia) {
        // The force's badge, large, standing on the ground line.
        if (!ForceShield(img, text, w * 0.5 - 15.5, 5.5, w * 0.5 + 15.5, ground + 1.5, spec.force, 5.5 + (ground - 4) * 0.6)) {
            error = "no shield for the icon's force";
            return false;
        }
        img.Bevel(0, 0, w, h, 1, Lift(spec.sky, 50), Shade(spec.sky, 0.4));
        img.FrameRect(0, 0, w, h, kInk);
        return true;
    }
    // Black is zero coverage, and the size equals the picture's because Composite uses the same
    // coordinates for both.
    Image mask(w, h, {0, 0, 0});
    if (spec.figure == Figure::kTank) {
        double length = w * 0.9;
        // The tracks rest 3 pixels below the horizon line, on the ground strip and not on its
        // edge.
        DrawTank(mask, spec.tank, 2, ground + 3, length);
        Composite(img, mask, {24, 26, 18});
        Wheels(img, spec.tank, 2, ground + 3, length, {74, 76, 60});
    } else {
        double size = spec.airborne ? h * 0.66 : h * 0.82;
        // Places the soles, v = 1, 4 pixels below the horizon whatever the size. At a height of 64
        // the ground is at 55, so a full figure is 52.48 tall and starts at 6.52.
        double top = ground + 4 - size;
        // Left of the middle, which leaves the upper right to the shield.
        double cx = w * 0.42;
        if (spec.airborne) Canopy(img, cx, 2, w * 0.3, cx, top + size * 0.22);
        Painter p{mask, cx, top, size};
        DrawFigure(p, spec);
        Composite(img, mask, {24, 26, 18});
        // The red armband and the cap's pale dot below are placed through the painter, so they
        // follow the figure's scale, though their own sizes stay fixed in pixels.
        if (spec.figure == Figure::kVolkssturm) {
            Point a = p.P(-0.14, 0.3);
            img.FillRect(static_cast<int>(a.x) - 1, static_cast<int>(a.y), 4, 2, {200, 40, 30});
        }
        if (spec.headgear == Headgear::kMountainCap) {
            Point a = p.P(-0.03, 0.07);
            img.FillCircle(a.x, a.y, 1.2, {240, 240, 236});
        }
    }
    if (spec.leader) Pennant(img);
    if (!ForceShield(img, text, w - 18.5, 2.5, w - 3.5, 18.5, spec.force)) {
        error = "no shield for the icon's force";
        return false;
    }
    // Comes last so that the edge lies over silhouette, pennant and shield alike.
    img.Bevel(0, 0, w, h, 1, Lift(spec.sky, 50), Shade(spec.sky, 0.4));
    img.FrameRect(0, 0, w, h, kInk);
    return true;
}

}  // namespace picgen
