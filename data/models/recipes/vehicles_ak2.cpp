// Recipes of the German heavy and middle tanks, the eight-wheeled armoured
// cars, the light and medium half-tracks, the prime movers and the carrier.
// Each vehicle is laid out from its contract's running gear and extents with
// the few traits that make it read as itself: the hull's side profile, the
// turret's plan and slope, interleaved road wheels, skirts, the mantlet and
// the muzzle brake; open fighting compartments are tubs open at the top.
#include <algorithm>
#include <cmath>
#include <map>

#include "recipes.h"
#include "vehicle_kit.h"

namespace modelgen {

namespace {

const V3 kUp{0, 0, 1}, kFore{0, 1, 0};
constexpr double kCupola = 0.004;

enum class Body { kTank, kArmouredCar, kHalfTrack, kPrimeMover, kCarrier };
enum class Turret { kNone, kHorseshoe, kHenschel, kPanther, kPanzer3, kCast, kCasemate, kCarTurret, kPuma, kOpenMount, kShield, kFlak };

// What makes each vehicle itself.
struct Look {
    Body body = Body::kTank;
    Turret turret = Turret::kNone;
    double deck = 0;         // hull top, model units
    double glacis = 0.15;    // share of the hull length the sloped front takes
    double nose = 0.45;      // the nose's height, as a share of the hull side
    double rearSlope = 0.05; // share of the length the rear plate leans over
    int wheels = 6;          // road wheels per side in the outer row
    bool interleaved = false;
    bool skirts = false;
    bool brake = true;       // a muzzle brake
    double turretFront = 0;  // the turret's front face, ahead of the pivot
    double turretRear = 0;   // the turret's rear, behind the origin (model units, positive)
    double turretHalf = 0;   // half its width
    double lean = 0.85;      // the top outline's scale: sloped sides below 1
    double turretHeight = 0; // above its base; 0 up to the cupola, an antenna above
    bool open = false;       // an open fighting compartment
    bool frame = false;      // a bridge or frame over the rear deck
    bool centrePiece = false;
};

const std::map<std::string, Look>& Looks()
{
    static const std::map<std::string, Look> looks = [] {
        std::map<std::string, Look> m;
        Look tiger;
        tiger.deck = 0.0675, tiger.glacis = 0.06, tiger.nose = 0.55, tiger.wheels = 8, tiger.interleaved = true;
        tiger.turret = Turret::kHorseshoe, tiger.turretFront = 0.004, tiger.turretRear = 0.062, tiger.turretHalf = 0.044;
        tiger.lean = 0.97;
        m["BuildVehicleModel71"] = tiger;
        Look king = tiger;
        king.deck = 0.064, king.glacis = 0.2, king.nose = 0.4, king.wheels = 9, king.turret = Turret::kHenschel;
        king.turretFront = 0.012, king.turretRear = 0.075, king.turretHalf = 0.042, king.lean = 0.82;
        m["BuildVehicleModel72"] = king;
        Look panther = king;
        panther.deck = 0.062, panther.glacis = 0.22, panther.nose = 0.35, panther.wheels = 8, panther.turret = Turret::kPanther;
        panther.turretFront = 0.006, panther.turretRear = 0.05, panther.turretHalf = 0.042, panther.lean = 0.78;
        panther.skirts = true;
        m["BuildVehicleModel75"] = panther;
        m["BuildVehicleModel76"] = panther;
        panther.deck = 0.0643, panther.skirts = false;
        m["BuildVehicleModel74"] = panther;
        Look p3;
        p3.deck = 0.06, p3.glacis = 0.1, p3.nose = 0.5, p3.wheels = 6, p3.turret = Turret::kPanzer3, p3.skirts = true;
        p3.turretFront = 0.012, p3.turretRear = 0.04, p3.turretHalf = 0.037, p3.turretHeight = 0.03, p3.lean = 0.8, p3.brake = false;
        m["BuildVehicleModel64"] = p3;
        p3.turretFront = 0.026, p3.turretRear = 0.032, p3.turretHeight = 0;
        m["BuildVehicleModel65"] = p3;
        Look p4 = p3;
        p4.deck = 0.0588, p4.glacis = 0.08, p4.nose = 0.6, p4.wheels = 8, p4.skirts = false, p4.brake = true;
        p4.turretFront = 0.011, p4.turretRear = 0.063, p4.turretHalf = 0.043, p4.turretHeight = 0, p4.lean = 0.82;
        m["BuildVehicleModel63"] = p4;
        Look h38;
        h38.deck = 0.05, h38.glacis = 0.25, h38.nose = 0.3, h38.wheels = 5, h38.turret = Turret::kCast, h38.brake = false;
        h38.turretFront = 0.012, h38.turretRear = 0.022, h38.turretHalf = 0.019, h38.lean = 0.72;
        m["BuildVehicleModel60"] = h38;
        Look jg;
        jg.deck = 0.055, jg.glacis = 0.1, jg.nose = 0.55, jg.wheels = 8, jg.turret = Turret::kCasemate, jg.skirts = true;
        jg.brake = false, jg.lean = 0.72, jg.turretHalf = 0.028, jg.turretRear = 0.07;
        m["BuildVehicleModel61"] = jg;
        Look car;
        car.body = Body::kArmouredCar, car.deck = 0.064, car.glacis = 0.18, car.nose = 0.3, car.rearSlope = 0.16;
        car.turret = Turret::kCarTurret, car.brake = false, car.turretFront = 0.0, car.turretRear = 0.035, car.turretHalf = 0.025;
        car.lean = 0.75;
        m["BuildVehicleModel79"] = car;
        car.turret = Turret::kPuma, car.brake = true, car.deck = 0.064, car.turretRear = 0.034, car.turretHalf = 0.028;
        car.turretFront = 0.004;
        m["BuildVehicleModel80"] = car;
        car.turret = Turret::kOpenMount, car.brake = true, car.deck = 0.0461, car.turretHalf = 0.02;
        m["BuildVehicleModel81"] = car;
        Look ht;
        ht.body = Body::kHalfTrack, ht.open = true, ht.deck = 0.0572, ht.wheels = 6, ht.interleaved = true, ht.brake = false;
        m["BuildVehicleModel86"] = ht;
        m["BuildVehicleModel87"] = ht;
        ht.frame = true;
        m["BuildVehicleModel89"] = ht;
        ht.frame = false, ht.turret = Turret::kShield, ht.brake = true, ht.turretHalf = 0.02;
        m["BuildVehicleModel88"] = ht;
        Look light = ht;
        light.turret = Turret::kNone, light.brake = false, light.deck = 0.052, light.wheels = 4, light.centrePiece = true;
        m["BuildVehicleModel82"] = light;
        light.centrePiece = false;
        m["BuildVehicleModel83"] = light;
        light.turret = Turret::kOpenMount, light.turretHalf = 0.025;
        m["BuildVehicleModel84"] = light;
        Look prime;
        prime.body = Body::kPrimeMover, prime.open = true, prime.deck = 0.05, prime.wheels = 6, prime.interleaved = true;
        prime.brake = false;
        m["BuildVehicleModel91"] = prime;
        prime.turret = Turret::kFlak, prime.turretHalf = 0.042;
        m["BuildVehicleModel92"] = prime;
        prime.turretHalf = 0.026;
        m["BuildVehicleModel93"] = prime;
        Look carrier;
        carrier.body = Body::kCarrier, carrier.open = true, carrier.deck = 0.042;
        m["BuildVehicleModel90"] = carrier;
        return m;
    }();
    return looks;
}

struct Plan {
    const Contract& c;
    const Look& k;
    Box e;
    double sx0, sy0, sx1, sy1;
    double top = 0;  // of the running gear
    PartQueue hull, turret, gun, barrel;
    // The main shells, bought only by the largest group of their frame so that
    // they keep their corners.
    PartQueue hullShell, turretShell;
    Region hullRest, turretRest, gunRest, barrelRest;

    Plan(const Contract& contract, const Look& look) : c(contract), k(look), e(contract.extent)
    {
        sx0 = c.shadow[0], sy0 = c.shadow[1], sx1 = c.shadow[2], sy1 = c.shadow[3];
        for (const Gear& g : c.gear)
            top = std::max(top, g.z1);
        hullRest = Span({-0.01, sy0 + 0.02, top}, {0.01, sy0 + 0.04, top + 0.004});
        turretRest = gunRest = barrelRest = hullRest;
    }

    const Gear* Find(bool wheel, int side) const
    {
        for (const Gear& g : c.gear)
            if (g.wheel == wheel && g.side == side)
                return &g;
        return nullptr;
    }

    static V3 Out(int side) { return {static_cast<double>(side), 0, 0}; }

    // Road wheels along a track's ground run, a raised sprocket in front and
    // the idler behind; an inner row between the outer wheels where they
    // interleave.
    void RoadWheels(const Gear& g, int count, bool interleaved)
    {
        const double h = g.z1 - g.z0, x = g.side > 0 ? g.x1 + 0.0004 : g.x0 - 0.0004;
        const double from = g.y0 + 0.3 * h, to = g.y1 - 0.42 * h;
        const double pitch = (to - from) / std::max(1, count - 1);
        const double r = std::min(0.36 * h, 0.58 * pitch * (interleaved ? 1.45 : 1.0));
        for (int i = 0; i < count; ++i)
            hull.Push(DiscPart({x, from + pitch * i, g.z0 + r + 0.0008}, Out(g.side), r));
        hull.Push(DiscPart({x, g.y1 - 0.2 * h, g.z0 + 0.62 * h}, Out(g.side), 0.24 * h));
        hull.Push(DiscPart({x, g.y0 + 0.16 * h, g.z0 + 0.52 * h}, Out(g.side), 0.22 * h));
        if (interleaved)
            for (int i = 0; i + 1 < count; ++i)
                hull.Push(DiscPart({x - 0.0009 * g.side, from + pitch * (i + 0.5), g.z0 + r + 0.0008}, Out(g.side), r));
        // Hub caps, then return rollers under the upper run where the wheels leave room.
        for (int i = 0; i < count; ++i)
            hull.Push(DiscPart({x + 0.0004 * g.side, from + pitch * i, g.z0 + r + 0.0008}, Out(g.side), 0.35 * r));
        if (!interleaved && 2 * r < 0.55 * h)
            for (int i = 0; i < 3; ++i)
                hull.Push(DiscPart({x, from + (to - from) * (0.2 + 0.3 * i), g.z1 - 0.16 * h}, Out(g.side), 0.1 * h));
    }

    // --- Tanks and the armoured cars: the side profile swept across the hull.
    void Hull()
    {
        const Gear* right = Find(false, 1);
        const Gear* wheel = Find(true, 1);
        const double inner = right ? right->x0 : wheel ? wheel->x0 : 0.6 * sx1;
        const double l = sy1 - sy0, zb = top + 0.0012, deck = k.deck;
        const double nose = zb + k.nose * (deck - zb);
        const double body = k.body == Body::kArmouredCar ? 0.45 * top : zb;
        hullShell.Push(Shell("upper hull",
                        Profile(sx0, {{sy0 + k.rearSlope * l, body}, {sy1 - k.glacis * 0.25 * l, body}, {sy1, nose},
                                     {sy1 - k.glacis * l, deck}, {sy0 + 0.03 * l, deck}, {sy0, deck - 0.3 * (deck - body)}}),
                        {sx1 - sx0, 0, 0}));
        if (k.body == Body::kTank) {
            hull.Push(BoxPart("lower hull", {-inner + 0.001, sy0 + 0.04 * l, 0.24 * top}, {inner - 0.001, sy1 - 0.06 * l, zb}));
            // Skirts hang a little outside the hull over the upper run.
            if (k.skirts)
                for (int side : {1, -1}) {
                    const double x = (side > 0 ? sx1 : sx0) + 0.0008 * side, t = 0.0006 * side;
                    VehiclePart skirt = BoxPart("skirt", {std::min(x, x - t), sy0 + 0.18 * l, 0.45 * top},
                                               {std::max(x, x - t), sy1 - 0.2 * l, zb + 0.003});
                    skirt.kind = VehiclePart::kSlab;
                    hull.Push(skirt);
                }
            for (int side : {1, -1})
                if (const Gear* g = Find(false, side))
                    RoadWheels(*g, k.wheels, k.interleaved);
        } else {
            for (const Gear& g : c.gear) {
                const double x = g.side > 0 ? g.x1 + 0.0003 : g.x0 - 0.0003;
                const V3 hub{x, (g.y0 + g.y1) / 2, (g.z0 + g.z1) / 2};
                hull.Push(DiscPart(hub, Out(g.side), 0.44 * (g.z1 - g.z0)));
            }
            // Stowage bins along the sides between the axles.
            for (int side : {1, -1}) {
                const double xo = side > 0 ? sx1 : sx0, xi = xo - 0.007 * side;
                hull.Push(BoxPart("bin", {std::min(xo, xi), sy0 + 0.35 * l, top + 0.001}, {std::max(xo, xi), sy0 + 0.55 * l, top + 0.012}));
            }
        }
        // Engine deck grilles, hatches and tools.
        hull.Push(BoxPart("engine deck", {-0.5 * inner, sy0 + 0.06 * l, deck}, {0.5 * inner, sy0 + 0.26 * l, deck + 0.002}));
        hull.Push(DiscPart({0.45 * sx0, sy1 - 0.16 * l, deck + 0.0003}, kUp, 0.006));
        hull.Push(DiscPart({0.45 * sx1, sy1 - 0.16 * l, deck + 0.0003}, kUp, 0.006));
        hull.Push(TubePart({0.7 * sx0, sy0 + 0.08 * l, deck + 0.002}, {0.7 * sx0, sy0 + 0.45 * l, deck + 0.002}, 0.0012, 3));
        hull.Push(TubePart({sx1 - 0.004, sy0 + 0.003, 0.7 * deck}, {sx1 - 0.004, sy0 - 0.001, 0.7 * deck}, 0.003, 6));
        hull.Push(TubePart({sx0 + 0.004, sy0 + 0.003, 0.7 * deck}, {sx0 + 0.004, sy0 - 0.001, 0.7 * deck}, 0.003, 6));
        hullRest = Span({-0.5 * inner, sy0 + 0.03 * l, deck}, {0.5 * inner, sy0 + 0.05 * l, deck + 0.003});
        hullRest.a = {inner, 0, 0};
        hullRest.b = {0, 0.02 * l, 0};
    }

    // --- Half-tracks and prime movers: the bonnet ahead, the open body
    // behind, the front wheels and the interleaved road wheels.
    void SoftBody()
    {
        const Gear* wheel = Find(true, 1);
        const Gear* track = Find(false, 1);
        const double l = sy1 - sy0, wt = wheel ? wheel->z1 : top;
        const double floor = top + 0.002, rim = k.deck;
        const double cabRear = track ? track->y1 - 0.008 : sy0 + 0.55 * l;
        const double bonnetFront = sy1 - 0.004;
        const double halfW = 0.5 * (sx1 - sx0) - 0.001, mid = 0.5 * (sx0 + sx1);
        if (k.body == Body::kHalfTrack) {
            // The armoured body: its walls lean in above the fenders and out below them.
            const double waist = floor + 0.5 * (rim - floor);
            hullShell.Push(Shell("body", Footprint(rim, {{mid - 0.86 * halfW, sy0 + 0.01 * l}, {mid + 0.86 * halfW, sy0 + 0.01 * l},
                                                 {mid + 0.86 * halfW, cabRear + 0.02}, {mid - 0.86 * halfW, cabRear + 0.02}}),
                            {0, 0, waist - rim}, 1.16, true));
            hull.Push(Shell("lower body", Footprint(floor - 0.008, {{mid - 0.8 * halfW, sy0 + 0.03 * l}, {mid + 0.8 * halfW, sy0 + 0.03 * l},
                                                                {mid + 0.8 * halfW, cabRear + 0.02}, {mid - 0.8 * halfW, cabRear + 0.02}}),
                            {0, 0, waist - floor + 0.008}, 1.25));
            const double nose = sy1 - 0.002;
            hull.Push(Shell("bonnet", Section(cabRear + 0.02, {{mid - 0.8 * halfW, floor - 0.008}, {mid + 0.8 * halfW, floor - 0.008},
                                                            {mid + 0.9 * halfW, waist}, {mid + 0.7 * halfW, rim - 0.004},
                                                            {mid - 0.7 * halfW, rim - 0.004}, {mid - 0.9 * halfW, waist}}),
                            {0, nose - cabRear - 0.02, -0.006}, 0.55));
        } else if (k.body == Body::kPrimeMover) {
            // A soft-skinned tractor: the bonnet, the open crew benches behind
            // the windscreen, the load body or gun platform at the rear.
            const double body = track ? track->x1 + 0.003 : halfW;
            const double crewFront = cabRear + 0.03, crewRear = crewFront - 0.07;
            for (int side : {1, -1})
                if (const Gear* g = Find(false, side)) {
                    const double xo = side > 0 ? body : -body, xi = side > 0 ? g->x0 - 0.002 : g->x1 + 0.002;
                    hull.Push(BoxPart("fender", {std::min(xo, xi), sy0 + 0.004, top - 0.001}, {std::max(xo, xi), crewFront, top + 0.001}));
                }
            hull.Push(Shell("bonnet", Section(crewFront + 0.004, {{mid - 0.5 * body, floor - 0.006}, {mid + 0.5 * body, floor - 0.006},
                                                               {mid + 0.5 * body, wt + 0.018}, {mid + 0.38 * body, wt + 0.022},
                                                               {mid - 0.38 * body, wt + 0.022}, {mid - 0.5 * body, wt + 0.018}}),
                            {0, bonnetFront - crewFront - 0.004, 0}, 0.96));
            if (k.turret == Turret::kFlak)
                hull.Push(BoxPart("gun platform", {sx0, sy0, top + 0.004}, {sx1, crewRear, top + 0.008}));
            else
                hull.Push(BoxPart("load body", {mid - 0.85 * body, sy0 + 0.002, top}, {mid + 0.85 * body, crewRear, rim - 0.008}));
            // The crew's open body with its door line, the benches inside.
            hullShell.Push(Shell("crew body", Footprint(wt + 0.014, {{mid - 0.9 * body, crewRear}, {mid + 0.9 * body, crewRear},
                                                                  {mid + 0.9 * body, crewFront}, {mid - 0.9 * body, crewFront}}),
                                 {0, 0, top - wt - 0.014}, 1.0, true));
            for (int side : {1, -1})
                if (const Gear* g = Find(true, side)) {
                    const double xo = side > 0 ? g->x1 + 0.003 : g->x0 - 0.003, xi = side > 0 ? g->x0 - 0.002 : g->x1 + 0.002;
                    hull.Push(BoxPart("wing", {std::min(xo, xi), g->y0 - 0.006, g->z1 + 0.001}, {std::max(xo, xi), g->y1 + 0.004, g->z1 + 0.003}));
                }
            for (int row = 0; row < 3; ++row) {
                const double y = crewFront - 0.004 - 0.022 * row;
                hull.Push(BoxPart("bench", {mid - 0.85 * body, y - 0.012, floor}, {mid + 0.85 * body, y, floor + 0.006}));
                hull.Push(BoxPart("backrest", {mid - 0.85 * body, y - 0.015, floor}, {mid + 0.85 * body, y - 0.012, floor + 0.011}));
            }
            hull.Push(BoxPart("windscreen", {mid - 0.8 * body, crewFront, wt + 0.018}, {mid + 0.8 * body, crewFront + 0.0015, rim + 0.012}));
            if (c.turret == TurretKind::kNone)
                hull.Push(BoxPart("folded hood", {mid - 0.85 * body, crewRear - 0.006, rim - 0.008}, {mid + 0.85 * body, crewRear, e.hi[2]}));
        } else {
            // The carrier's low armoured tub, the bogies showing below it, its
            // engine cover between the crew.
            hullShell.Push(Shell("tub", Footprint(rim, {{sx0 + 0.001, sy0 + 0.002}, {sx1 - 0.001, sy0 + 0.002}, {sx1 - 0.001, sy1 - 0.014},
                                                {mid + 0.6 * halfW, sy1 - 0.001}, {mid - 0.6 * halfW, sy1 - 0.001}, {sx0 + 0.001, sy1 - 0.014}}),
                            {0, 0, 0.65 * top - rim}, 0.96, true));
            hull.Push(BoxPart("engine cover", {mid - 0.007, sy0 + 0.03, 0.65 * top}, {mid + 0.007, sy1 - 0.04, rim - 0.002}));
            hull.Push(BoxPart("front plate", {mid - 0.6 * halfW, sy1 - 0.012, rim - 0.004}, {mid + 0.6 * halfW, sy1 - 0.004, e.hi[2]}));
        }
        for (int side : {1, -1}) {
            if (const Gear* g = Find(true, side)) {
                const double x = g->side > 0 ? g->x1 + 0.0003 : g->x0 - 0.0003;
                hull.Push(DiscPart({x, (g->y0 + g->y1) / 2, (g->z0 + g->z1) / 2}, Out(side), 0.42 * (g->z1 - g->z0)));
                const double xo = side > 0 ? g->x1 + 0.002 : g->x0 - 0.002, xi = side > 0 ? g->x0 - 0.002 : g->x1 + 0.002;
                hull.Push(BoxPart("wing", {std::min(xo, xi), g->y0 - 0.005, g->z1 + 0.001}, {std::max(xo, xi), g->y1 + 0.006, g->z1 + 0.0025}));
            }
            if (const Gear* g = Find(false, side))
                RoadWheels(*g, k.wheels, k.interleaved);
        }
        if (k.centrePiece)
            hull.Push(BoxPart("gun shield", {mid - 0.01, sy1 - 0.3 * l, rim}, {mid + 0.01, sy1 - 0.3 * l + 0.003, e.hi[2]}));
        if (k.frame)
            for (int side : {1, -1})
                hull.Push(BoxPart("bridge", {mid + side * 0.005 - (side < 0 ? 0.02 : 0), sy0 + 0.03, rim + 0.001},
                                {mid + side * 0.005 + (side > 0 ? 0.02 : 0), sy0 + 0.45 * l, rim + 0.004}));
        hull.Push(BoxPart("seats", {mid - 0.7 * halfW, sy0 + 0.2 * l, floor}, {mid - 0.45 * halfW, cabRear - 0.01, floor + 0.008}));
        hull.Push(BoxPart("seats", {mid + 0.45 * halfW, sy0 + 0.2 * l, floor}, {mid + 0.7 * halfW, cabRear - 0.01, floor + 0.008}));
        hull.Push(BoxPart("floor", {mid - 0.75 * halfW, sy0 + 0.04 * l, floor - 0.003}, {mid + 0.75 * halfW, cabRear, floor}));
        hullRest = Span({mid - 0.4 * halfW, sy0 + 0.05 * l, floor}, {mid + 0.4 * halfW, sy0 + 0.1 * l, floor + 0.004});
        hullRest.a = {0.8 * halfW, 0, 0};
        hullRest.b = {0, 0.05 * l, 0};
    }

    // A frustum of four sides as five single plates: the roof, then the sides.
    void Plated(const std::vector<V3>& base, double height, double scale)
    {
        V3 centre{};
        for (const V3& q : base)
            centre = centre + q * 0.25;
        std::vector<V3> top;
        for (const V3& q : base)
            top.push_back(centre + (q - centre) * scale + V3{0, 0, height});
        auto plate = [&](std::vector<V3> corners) {
            VehiclePart p;
            p.kind = VehiclePart::kQuad;
            p.name = "plate";
            p.bottom = std::move(corners);
            turret.Push(p);
        };
        plate(top);
        for (size_t i = 0; i < 4; ++i)
            plate({base[i], base[(i + 1) % 4], top[(i + 1) % 4], top[i]});
    }

    // --- The turret block.
    void Turret(double deck)
    {
        const V3 p{c.pivot[0], c.pivot[1], c.pivot[2]};
        if (c.turret == TurretKind::kNoGun) {
            // A thin upright plate (a mortar's base and tube) within its extent.
            const Box& m = c.mountExtent;
            const V3 lo{m.lo[0], m.lo[1], m.lo[2]}, hi{m.hi[0], m.hi[1], m.hi[2]};
            turretShell.Push(Shell("mortar", Profile(lo.x, {{lo.y, lo.z}, {lo.y + 0.3 * (hi.y - lo.y), lo.z}, {hi.y, hi.z},
                                                    {hi.y - 0.15 * (hi.y - lo.y), hi.z}}),
                              {hi.x - lo.x, 0, 0}));
            turretRest = Span({lo.x, lo.y, lo.z}, {hi.x, lo.y + 0.2 * (hi.y - lo.y), lo.z + 0.2 * (hi.z - lo.z)});
            return;
        }
        if (c.turret != TurretKind::kTurret)
            return;
        // The cupola's top is the model's highest point.
        const bool cupola = k.body == Body::kTank && k.turret != Turret::kCasemate;
        const double base = std::min(deck, p.z - 0.012);
        double roof = cupola ? e.hi[2] - kCupola : e.hi[2];
        if (k.turretHeight > 0) {
            // A lower turret: its rod antenna stands up to the model's top.
            roof = base + k.turretHeight;
            turret.Push(TubePart({-0.7 * k.turretHalf, -k.turretRear + 0.006, roof}, {-0.7 * k.turretHalf, -k.turretRear + 0.006, e.hi[2]}, 0.0006, 3));
        }
        const double front = p.y + k.turretFront, rear = -k.turretRear, half = k.turretHalf;
        const double cy = 0.5 * (front + rear), hl = 0.5 * (front - rear);
        switch (k.turret) {
        case Turret::kHorseshoe:
            // Vertical sides bent round the rear in one plate, the flat front behind the mantlet.
            turretShell.Push(Shell("turret", Footprint(base, {{-half, front}, {half, front}, {half, cy - 0.2 * hl}, {0.85 * half, rear + 0.25 * hl},
                                                      {0.5 * half, rear + 0.04 * hl}, {0.0, rear}, {-0.5 * half, rear + 0.04 * hl},
                                                      {-0.85 * half, rear + 0.25 * hl}, {-half, cy - 0.2 * hl}}),
                              {0, 0, roof - base}, k.lean));
            break;
        case Turret::kHenschel:
        case Turret::kPanther:
        case Turret::kPanzer3:
            // Sloped sides, a narrow front plate, the bustle behind.
            turretShell.Push(Shell("turret", Footprint(base, {{-0.55 * half, front}, {0.55 * half, front}, {half, front - 0.25 * hl}, {half, rear + 0.2 * hl},
                                                      {0.8 * half, rear}, {-0.8 * half, rear}, {-half, rear + 0.2 * hl}, {-half, front - 0.25 * hl}}),
                              {0, 0, roof - base}, k.lean));
            break;
        case Turret::kCast:
        case Turret::kPuma:
            turretShell.Push(Shell("turret", Footprint(base, {{-0.6 * half, front}, {0.6 * half, front}, {half, cy + 0.3 * hl}, {half, cy - 0.4 * hl},
                                                      {0.6 * half, rear}, {-0.6 * half, rear}, {-half, cy - 0.4 * hl}, {-half, cy + 0.3 * hl}}),
                              {0, 0, roof - base}, k.lean));
            break;
        case Turret::kCasemate: {
            // The sloped casemate: everything above the deck turns as one.
            const double b = std::min(deck, e.hi[2] - 0.03);
            const double f = p.y + 0.045;
            turretShell.Push(Shell("casemate", Footprint(b, {{sx0 + 0.012, -0.0735}, {sx1 - 0.012, -0.0735}, {sx1 - 0.012, f - 0.012},
                                                   {0.5 * sx1, f}, {0.5 * sx0, f}, {sx0 + 0.012, f - 0.012}}),
                              {0, -0.012, roof - b}, 0.62));
            break;
        }
        case Turret::kCarTurret:
            // Too few faces for a shell: the roof and four sloped sides, plate by plate.
            Plated(Footprint(base, {{-half, rear}, {half, rear}, {half, front}, {-half, front}}), roof - base, k.lean);
            break;
        case Turret::kOpenMount:
        case Turret::kShield:
        case Turret::kFlak:
            // An open mount: its ring, the gun's shield and the layer's seat.
            turret.Push(Shell("ring", Footprint(base, {{-half, p.y - 0.01}, {half, p.y - 0.01}, {half, p.y - 0.03}, {-half, p.y - 0.03}}),
                              {0, 0, 0.004}, 0.95));
            turret.Push(BoxPart("shield", {p.x - 0.85 * half, p.y + 0.006, base}, {p.x + 0.85 * half, p.y + 0.008, roof}));
            turret.Push(BoxPart("seat", {p.x - 0.006, p.y - 0.02, base}, {p.x + 0.006, p.y - 0.012, base + 0.008}));
            break;
        case Turret::kNone:
            break;
        }
        if (cupola)
            turret.Push(Shell("cupola", Footprint(roof, {{-0.003, rear + 0.3 * hl}, {-0.013, rear + 0.3 * hl}, {-0.015, rear + 0.38 * hl},
                                                   {-0.013, rear + 0.46 * hl}, {-0.003, rear + 0.46 * hl}, {-0.001, rear + 0.38 * hl}}),
                          {0, 0, kCupola}, 0.9));
        turret.Push(DiscPart({0.4 * half, cy - 0.1 * hl, roof + 0.0003}, kUp, 0.2 * half));
        turret.Push(BoxPart("stowage bin", {-0.6 * half, rear - 0.008, base + 0.3 * (roof - base)}, {0.6 * half, rear + 0.001, roof - 0.004}));
        turretRest = Span({-0.5 * half, cy - 0.3 * hl, roof}, {0.5 * half, cy - 0.1 * hl, roof + 0.002});

        // The mantlet, then the barrel to the muzzle with its brake.
        const double mw = k.turret == Turret::kHorseshoe ? 0.6 * half : 0.35 * half;
        const double mh = 0.5 * (roof - base);
        if (k.turret == Turret::kPanther || k.turret == Turret::kPuma)
            gun.Push(TubePart({p.x - mw, p.y + 0.002, p.z}, {p.x + mw, p.y + 0.002, p.z}, 0.45 * mh, 8));
        else
            gun.Push(BoxPart("mantlet", {p.x - mw, p.y - 0.004, p.z - mh / 2}, {p.x + mw, p.y + 0.006, p.z + mh / 2}));
        gun.Push(TubePart({p.x, p.y + 0.004, p.z}, {p.x, p.y + 0.016, p.z}, 0.004, 6));
        gunRest = Span({p.x - 0.5 * mw, p.y - 0.006, p.z + mh / 2}, {p.x + 0.5 * mw, p.y, p.z + mh / 2 + 0.002});
        const double length = c.muzzle - p.y;
        const double rb = std::clamp(0.02 * length, 0.0014, 0.0028);
        if (k.turret == Turret::kFlak && half > 0.03) {
            // Four barrels, two above two.
            for (double dx : {-0.005, 0.005})
                for (double dz : {-0.003, 0.003})
                    barrel.Push(TubePart({p.x + dx, p.y, p.z + dz}, {p.x + dx, c.muzzle, p.z + dz}, 0.0011, 4));
        }
        barrel.Push(TubePart({p.x, p.y, p.z}, {p.x, c.muzzle, p.z}, rb * 1.1, 6, rb));
        if (k.brake)
            barrel.Push(TubePart({p.x, c.muzzle - 0.06 * length, p.z}, {p.x, c.muzzle, p.z}, rb * 1.9, 6));
        barrel.Push(TubePart({p.x, p.y, p.z}, {p.x, p.y + 0.25 * length, p.z}, rb * 1.5, 6));
        barrel.Push(DiscPart({p.x, c.muzzle, p.z}, kFore, rb * (k.brake ? 1.9 : 1.1)));
        barrelRest = Span({p.x - rb, p.y + 0.01, p.z + rb}, {p.x + rb, p.y + 0.3 * length, p.z + 1.6 * rb});
    }
};

// Model 63's skirts, the variant: on each side a front plate of eight corners
// and a rear one of six meeting on a common edge, standing outside the tracks
// and leaning in by a hair, drawn +X front, -X front, +X rear, -X rear.
void SkirtPlates(GunShop& shop)
{
    constexpr double kZ0 = 0.0176, kZ1 = 0.0648, kRear = -0.0933, kJoin = -0.00878, kFront = 0.0891;
    constexpr double kLean[2][2] = {{0.0577478, 0.0578078}, {-0.05246, -0.0524001}};
    auto plate = [&](int side, const std::vector<std::pair<double, double>>& yz) {
        const double* x = kLean[side > 0 ? 0 : 1];
        std::vector<V3> out;
        for (const auto& [y, z] : yz)
            out.push_back({x[0] + (x[1] - x[0]) * (z - kZ0) / (kZ1 - kZ0), y, z});
        // Counter-clockwise about the outward side: as listed from +X, reversed from -X.
        if (side < 0)
            std::reverse(out.begin(), out.end());
        return out;
    };
    const double mid = 0.45 * (kJoin + kFront);
    const std::vector<std::pair<double, double>> front = {
        {kJoin, kZ0 + 0.0003}, {mid, kZ0},           {kFront - 0.006, kZ0 + 0.0003}, {kFront, kZ0 + 0.008},
        {kFront, kZ1 - 0.004}, {kFront - 0.004, kZ1}, {mid, kZ1},                      {kJoin, kZ1 - 0.0003}};
    const std::vector<std::pair<double, double>> rear = {{kRear + 0.006, kZ0}, {kJoin, kZ0 + 0.0003}, {kJoin, kZ1 - 0.0003},
                                                         {kRear + 0.003, kZ1}, {kRear, kZ1 - 0.004}, {kRear, kZ0 + 0.006}};
    for (int side : {1, -1})
        shop.PlateOf(6, [&](int) { return plate(side, front); });
    for (int side : {1, -1})
        shop.PlateOf(4, [&](int) { return plate(side, rear); });
}

// Singles after the fans in every group, as the contracts order them.
void SinglesAfterFans(Model* m)
{
    for (ModelGroup& g : m->groups)
        std::stable_partition(g.faces.begin(), g.faces.end(), [](const Face& f) {
            return f.kind != ItemKind::kArrays && f.kind != ItemKind::kInline;
        });
}

}  // namespace

bool Ak2VehicleRecipe(const Contract& c, Model* model, std::string* error)
{
    const auto found = Looks().find(c.builder);
    if (found == Looks().end())
        return false;
    const Look& look = found->second;
    GunShop shop(c, model);
    Plan plan(c, look);
    if (look.body == Body::kTank || look.body == Body::kArmouredCar)
        plan.Hull();
    else
        plan.SoftBody();
    plan.Turret(look.deck);
    std::vector<size_t> fixedAt, freeAt, mountAt;
    // The largest group of the hull and of the turret.
    const Group* largest[2] = {nullptr, nullptr};
    auto fans = [](const Group& g) {
        int n = 0;
        for (const Item& it : g.items)
            n += it.kind == ItemKind::kFans ? it.count : 0;
        return n;
    };
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            const int k = b.kind == BlockKind::kFixed ? 0 : b.kind == BlockKind::kMount ? 1 : -1;
            if (k >= 0 && (!largest[k] || fans(g) > fans(*largest[k])))
                largest[k] = &g;
        }
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            if (!shop.Next(g.entry, error))
                return false;
            const size_t at = model->groups.size() - 1;
            if (!g.items.empty() && g.items[0].kind == ItemKind::kStrips) {
                VehicleTreads(shop, c);
                fixedAt.push_back(at);
                continue;
            }
            if (g.variant) {
                SkirtPlates(shop);
                fixedAt.push_back(at);
                continue;
            }
            switch (b.kind) {
            case BlockKind::kFixed:
                if (&g == largest[0])
                    plan.hullShell.Buy(shop);
                plan.hull.Buy(shop);
                SpendLeft(shop, plan.hullRest);
                freeAt.push_back(at);
                break;
            case BlockKind::kMount:
                if (&g == largest[1])
                    plan.turretShell.Buy(shop);
                plan.turret.Buy(shop);
                SpendLeft(shop, plan.turretRest);
                (c.hasMountExtent ? mountAt : freeAt).push_back(at);
                break;
            case BlockKind::kElevating:
                plan.gun.Buy(shop);
                SpendLeft(shop, plan.gunRest);
                freeAt.push_back(at);
                break;
            case BlockKind::kRecoiling:
                plan.barrel.Buy(shop);
                SpendLeft(shop, plan.barrelRest);
                fixedAt.push_back(at);
                break;
            }
        }
    SinglesAfterFans(model);
    auto pick = [&](const std::vector<size_t>& which) {
        std::vector<ModelGroup*> out;
        for (size_t i : which)
            out.push_back(&model->groups[i]);
        return out;
    };
    if (!mountAt.empty() && !FitToBox(pick(mountAt), {}, c.mountExtent, error))
        return false;
    std::vector<size_t> held = fixedAt;
    held.insert(held.end(), mountAt.begin(), mountAt.end());
    if (!FitToBox(pick(freeAt), pick(held), c.extent, error))
        return false;
    MapToAtlas(model);
    return true;
}

}  // namespace modelgen
