// The vehicle recipes. A vehicle is laid out from its contract (running gear,
// hull rectangle, extents, pivots) as one of three archetypes: a tank with a
// turret over its tracks, a half-track with bonnet, cab and open rear body,
// a wheeled car or truck. Each archetype queues its real parts in order of
// importance per frame (hull, turret, gun, barrel); the contract's groups buy
// them in drawing order and spend what is left on small fittings.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "recipes.h"
#include "vehicle_kit.h"

namespace modelgen {

namespace {

const V3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// What sets a tank apart inside its contract's extents: a cast (rounded) or
// welded turret, the glacis' run as a share of the hull's length, the upper
// hull's sides leaning in (a share of its half width), and whether the upper
// hull spans the tracks or stands between them with track guards beside it.
struct TankStyle {
    bool cast = false;
    double glacis = 0.16;
    double sideSlope = 0.0;
    bool overTracks = true;
    bool openTurret = false;  // open-topped: walls round the crew, no roof
    // The turret's half width as a share of the hull's width, its length over
    // its half width (0: reaching back as far as it is wide, or the gun ahead
    // of the ring), and how far below the trunnions its ring sits.
    double turretWidth = 0.35, turretLength = 0.0, ringDrop = 0.015;
};

TankStyle StyleOf(const std::string& builder)
{
    const int id = std::atoi(builder.c_str() + std::string("BuildVehicleModel").size());
    switch (id) {
    case 18:  // the Stuart's sloped sponsons
        return {false, 0.13, 0.18, true};
    case 15:
        return {false, 0.13, 0.12, true, true};
    case 17:  // the M8 armoured car's open turret
        return {false, 0.16, 0.0, true, true};
    case 19:  // the M10 and M36: sharply sloped hull sides, open turrets
    case 26:
        return {id == 26, 0.2, 0.3, true, true};
    case 20:  // the Panzer IV: a boxy superstructure between track guards
        return {false, 0.07, 0.0, false};
    case 23:
        return {false, 0.2, 0.08, false};
    case 24:
    case 25:
        return {true, 0.15, 0.0, false};
    case 27:
        return {false, 0.1, 0.0, true};
    default:
        break;
    }
    // The Sherman family: a big cast turret, 2.0 m wide and 2.4 m long with
    // its bustle, on a hull whose roof stands 1.65 m up.
    TankStyle style{true, 0.17, 0.0, true};
    if (id >= 3 && id <= 13) {
        style.turretWidth = 0.37;
        style.turretLength = 2.45;
        style.ringDrop = 0.018;
    }
    return style;
}

// Whether the hull's sides inside the track loops carry the running gear in
// their pictures (models 35-95 draw theirs in faces of their own).
bool PaintsRunningGear(const std::string& builder)
{
    const int id = std::atoi(builder.c_str() + std::string("BuildVehicleModel").size());
    return id <= 34 || (id >= 96 && id <= 98);
}

struct Layout {
    const Contract& c;
    Box e;
    double sx0, sy0, sx1, sy1;  // the hull's rectangle
    double top;                 // of the running gear
    PartQueue hull, turret, gun, barrel;
    std::map<int, PartQueue> hullBy;  // parts only the hull group of that entry buys, first
    std::map<int, Region> restBy;
    std::set<int> ownOnly;  // hull entries that buy from their own queue alone, unstretched
    Region hullRest, turretRest, gunRest, barrelRest;

    explicit Layout(const Contract& contract) : c(contract), e(contract.extent)
    {
        sx0 = c.hasShadow ? c.shadow[0] : e.lo[0];
        sy0 = c.hasShadow ? c.shadow[1] : e.lo[1];
        sx1 = c.hasShadow ? c.shadow[2] : e.hi[0];
        sy1 = c.hasShadow ? c.shadow[3] : e.hi[1];
        top = 0;
        for (const Gear& g : c.gear)
            top = std::max(top, g.z1);
        const double w = sx1 - sx0, l = sy1 - sy0;
        hullRest = Span({sx0 + 0.2 * w, sy0 + 0.05 * l, top}, {sx0 + 0.35 * w, sy0 + 0.25 * l, top + 0.006});
        hullRest.a = {0, 0.2 * l, 0};
        hullRest.b = {0.15 * w, 0, 0};
    }

    const Gear* FirstGear(bool wheel, int side) const
    {
        for (const Gear& g : c.gear)
            if (g.wheel == wheel && g.side == side)
                return &g;
        return nullptr;
    }

    // Road wheels, a sprocket, an idler and return rollers on a track's outer side.
    void Bogies(const Gear& g)
    {
        const double h = g.z1 - g.z0, x = g.side > 0 ? g.x1 + 0.0004 : g.x0 - 0.0004;
        const V3 n{static_cast<double>(g.side), 0, 0};
        const double r = 0.27 * h;
        const double from = g.y0 + 0.42 * h + r * 0.6, to = g.y1 - 0.5 * h - r * 0.4;
        const int wheels = std::max(2, static_cast<int>((to - from) / (2.05 * r)) + 1);
        for (int k = 0; k < wheels; ++k)
            hull.Push(DiscPart({x, from + (to - from) * k / std::max(1, wheels - 1), g.z0 + r + 0.0012}, n, r));
        hull.Push(DiscPart({x, g.y1 - 0.22 * h, g.z0 + 0.66 * h}, n, 0.26 * h));
        hull.Push(DiscPart({x, g.y0 + 0.22 * h, g.z0 + 0.5 * h}, n, 0.24 * h));
    }

    void WheelHub(const Gear& g, PartQueue* into = nullptr)
    {
        const double x = g.side > 0 ? g.x1 + 0.0003 : g.x0 - 0.0003;
        (into ? *into : hull).Push(DiscPart({x, (g.y0 + g.y1) / 2, (g.z0 + g.z1) / 2}, {static_cast<double>(g.side), 0, 0},
                           0.5 * (g.z1 - g.z0)));
    }

    // --- Tanks: lower hull between the tracks, the upper hull over them with
    // its glacis, the engine deck behind the turret.
    void Tank()
    {
        // A trailer on wheels behind the tracks: the tank's hull ends at its tracks.
        const Gear* trailerWheel = FirstGear(true, 1);
        const Gear* track = FirstGear(false, 1);
        if (trailerWheel && track && trailerWheel->y1 < track->y0) {
            const double tankRear = track->y0 - 0.004;
            Trailer(*trailerWheel, tankRear);
            sy0 = tankRear;
        }
        const Gear* right = FirstGear(false, 1);
        const double inner = right ? right->x0 : 0.6 * sx1;
        const double deck = std::max(top + 0.012, TurretBase());
        const double l = sy1 - sy0;
        const double zb = top + 0.0015;
        const TankStyle style = StyleOf(c.builder);
        // Between track guards the hull reaches half over each track.
        const double hx0 = style.overTracks || !right ? sx0 : -(inner + 0.5 * (right->x1 - right->x0));
        const double hx1 = style.overTracks || !right ? sx1 : inner + 0.5 * (right->x1 - right->x0);
        if (style.sideSlope > 0) {
            const double in = style.sideSlope * 0.5 * (hx1 - hx0);
            VehiclePart upper;
            upper.kind = VehiclePart::kLoft;
            upper.name = "upper hull";
            upper.bottom = {{hx0, sy0 + 0.004, zb}, {hx1, sy0 + 0.004, zb}, {hx1, sy1, zb}, {hx0, sy1, zb}};
            upper.top = {{hx0 + in, sy0 + 0.03 * l, deck}, {hx1 - in, sy0 + 0.03 * l, deck},
                         {hx1 - in, sy1 - style.glacis * l, deck}, {hx0 + in, sy1 - style.glacis * l, deck}};
            hull.Push(upper);
        } else {
            hull.Push(Shell("upper hull",
                            Profile(hx0, {{sy0 + 0.004, zb}, {sy1 - 0.035 * l, zb}, {sy1, zb + 0.3 * (deck - zb)},
                                          {sy1 - style.glacis * l, deck}, {sy0 + 0.03 * l, deck},
                                          {sy0, deck - 0.3 * (deck - zb)}}),
                            {hx1 - hx0, 0, 0}));
        }
        // The lower hull's nose slopes down to the ground ahead of the sprockets.
        if (PaintsRunningGear(c.builder)) {
            // Down to the ground line, its sides carrying the painted road
            // wheels seen inside the track loops: four plates, cheap enough to
            // be bought in every budget; its top hides under the upper hull.
            const double x = inner - 0.001, z0 = 0.04 * top;
            const double yr = sy0 + 0.05 * l, yf = sy1 - 0.1 * l, yt = sy1 - 0.035 * l;
            const V3 inside{0, 0.5 * (yr + yf), 0.5 * (z0 + zb)};
            auto plate = [&](const char* name, std::vector<V3> corners) {
                VehiclePart p;
                p.kind = VehiclePart::kQuad;
                p.name = name;
                const V3 n = Cross(corners[1] - corners[0], corners[2] - corners[0]);
                if (Dot(n, corners[0] - inside) < 0)
                    std::reverse(corners.begin(), corners.end());
                p.bottom = corners;
                hull.Push(p);
            };
            for (double side : {x, -x})
                plate("lower hull side", {{side, yr, z0}, {side, yf, z0}, {side, yt, zb}, {side, yr, zb}});
            plate("lower hull nose", {{-x, yf, z0}, {x, yf, z0}, {x, yt, zb}, {-x, yt, zb}});
            plate("lower hull tail", {{-x, yr, z0}, {x, yr, z0}, {x, yr, zb}, {-x, yr, zb}});
        } else {
            VehiclePart lower;
            lower.kind = VehiclePart::kLoft;
            lower.name = "lower hull";
            const double x = inner - 0.001, z0 = 0.22 * top;
            lower.bottom = {{-x, sy0 + 0.05 * l, z0}, {x, sy0 + 0.05 * l, z0}, {x, sy1 - 0.1 * l, z0}, {-x, sy1 - 0.1 * l, z0}};
            lower.top = {{-x, sy0 + 0.05 * l, zb}, {x, sy0 + 0.05 * l, zb}, {x, sy1 - 0.035 * l, zb}, {-x, sy1 - 0.035 * l, zb}};
            // The same side profile from fans where the group has few quads.
            lower.otherwise.push_back(Shell("lower hull", Profile(-x, {{sy0 + 0.05 * l, z0}, {sy1 - 0.1 * l, z0}, {sy1 - 0.035 * l, zb},
                                                                      {sy0 + 0.05 * l, zb}, {sy0 + 0.04 * l, 0.5 * (z0 + zb)}}),
                                            {2 * x, 0, 0}));
            hull.Push(lower);
            for (int side : {1, -1})
                if (const Gear* g = FirstGear(false, side))
                    Bogies(*g);
        }
        if (!style.overTracks)
            for (int side : {1, -1})
                if (const Gear* g = FirstGear(false, side)) {
                    const double xo = side > 0 ? g->x1 + 0.001 : g->x0 - 0.001, xi = side > 0 ? hx1 - 0.001 : hx0 + 0.001;
                    VehiclePart guard = BoxPart("track guard", {std::min(xo, xi), g->y0 + 0.01 * l, top + 0.0004},
                                                {std::max(xo, xi), g->y1 + 0.01 * l, top + 0.0022});
                    VehiclePart plate = guard;
                    plate.kind = VehiclePart::kSlab;
                    guard.otherwise.push_back(plate);
                    hull.Push(guard);
                }
        // Engine deck, hatches, lights and stowage.
        hull.Push(BoxPart("engine deck", {-0.55 * inner, sy0 + 0.06 * l, deck}, {0.55 * inner, sy0 + 0.24 * l, deck + 0.003}));
        hull.Push(DiscPart({0.5 * sx0, sy1 - 0.12 * l, deck + 0.0003}, kZ, 0.006));
        hull.Push(DiscPart({0.5 * sx1, sy1 - 0.12 * l, deck + 0.0003}, kZ, 0.006));
        hull.Push(BoxPart("tool box", {sx1 - 0.018, sy0 + 0.05 * l, deck}, {sx1 - 0.004, sy0 + 0.2 * l, deck + 0.004}));
        hull.Push(BoxPart("tool box", {sx0 + 0.004, sy0 + 0.05 * l, deck}, {sx0 + 0.018, sy0 + 0.2 * l, deck + 0.004}));
        hullRest = Span({-0.5 * inner, sy0 + 0.02 * l, deck}, {0.5 * inner, sy0 + 0.05 * l, deck + 0.004});
        hullRest.a = {inner, 0, 0};
        hullRest.b = {0, 0.02 * l, 0};
        TurretAndGun(deck);
    }

    // A two-wheeled fuel trailer: body, tow bar forward to the hull, axle,
    // wheel sides; each in the group of its own entry where the layout says.
    void Trailer(const Gear& w, double hullRear)
    {
        const double bodyFront = w.y1 + 0.014, bodyRear = sy0;
        const double xl = -0.0335, xr = 0.036, z0 = 0.0187, z1 = 0.0503;
        PartQueue& body = hullBy[9];
        body.Push(Shell("trailer body",
                        Section(bodyRear, {{xl, z0}, {xr, z0}, {xr, z1 - 0.006}, {xr - 0.006, z1}, {xl + 0.006, z1}, {xl, z1 - 0.006}}),
                        {0, bodyFront - bodyRear, 0}));
        body.Push(BoxPart("trailer lid", {xl + 0.008, bodyRear + 0.01, z1}, {xr - 0.008, bodyFront - 0.01, z1 + 0.002}));
        restBy[9] = Span({xl + 0.01, bodyRear + 0.02, z1}, {xl + 0.02, bodyFront - 0.02, z1 + 0.002});
        restBy[9].a = {0, bodyFront - bodyRear - 0.04, 0};
        restBy[9].b = {0.01, 0, 0};
        hullBy[10].Push(BoxPart("tow bar", {-0.003, bodyFront, z0 + 0.012}, {0.003, hullRear, 0.0547}));
        restBy[10] = Span({-0.002, bodyFront + 0.005, 0.0547}, {0.002, hullRear - 0.01, 0.0552});
        hullBy[12].Push(BoxPart("axle", {-w.x0, -0.2175, 0.0135}, {w.x0, -0.2049, 0.0195}));
        restBy[12] = Span({xl + 0.004, bodyRear + 0.004, z0 - 0.004}, {xr - 0.004, bodyRear + 0.01, z0});
        for (int side : {1, -1})
            if (const Gear* g = FirstGear(true, side)) {
                const double x = side > 0 ? g->x1 + 0.0003 : g->x0 - 0.0003;
                for (double r : {0.38, 0.2})
                    hullBy[13].Push(DiscPart({x, (g->y0 + g->y1) / 2, (g->z0 + g->z1) / 2}, {static_cast<double>(side), 0, 0},
                                             r * (g->z1 - g->z0)));
            }
        restBy[13] = restBy[12];
    }

    double TurretBase() const
    {
        if (!c.HasGun())
            return top + 0.2 * (e.hi[2] - top);
        // The ring a little below the trunnions, the turret rising over them.
        return c.pivot[2] - std::max(StyleOf(c.builder).ringDrop, 0.45 * (e.hi[2] - c.pivot[2]));
    }

    // A cast or welded turret about the origin, its cupola, the mantlet on the
    // gun's pivot and the barrel to the muzzle.
    void TurretAndGun(double deck)
    {
        if (!c.HasGun())
            return;
        const V3 p{c.pivot[0], c.pivot[1], c.pivot[2]};
        const double roof = std::min(e.hi[2] - 0.006, p.z + 0.7 * (e.hi[2] - p.z) + 0.006);
        const TankStyle style = StyleOf(c.builder);
        const double halfW = style.turretWidth * (sx1 - sx0);
        const double front = p.y + 0.004;
        const double rear = style.turretLength > 0 ? front - style.turretLength * halfW : -std::max(halfW * 1.05, 0.9 * front);
        const double cy = (front + rear) / 2, halfL = (front - rear) / 2;
        if (style.openTurret) {
            VehiclePart open = Shell("turret", Rounded({0, cy, deck}, kX, kY, halfW, halfL, 10, 3.0), {0, 0, roof - deck}, 0.92);
            open.openTop = true;
            turret.Push(open);
        } else if (style.cast) {
            // Cast: an oval that swells a little and rounds over into its roof.
            VehiclePart cast = Shell("turret", Rounded({0, cy, deck}, kX, kY, halfW, halfL, 10, 2.2), {0, 0, roof - deck}, 0.84);
            cast.rings = {{1.03, 0.5}};
            cast.onDeck = true;
            turret.Push(cast);
        } else {
            VehiclePart welded = Shell("turret", Rounded({0, cy, deck}, kX, kY, halfW, halfL, 10, 4.0), {0, 0, roof - deck}, 0.88);
            welded.onDeck = true;
            turret.Push(welded);
        }
        turret.Push(Shell("cupola", Rounded({0.4 * halfW, cy - 0.3 * halfL, roof}, kX, kY, 0.3 * halfW, 0.3 * halfW, 8),
                          {0, 0, e.hi[2] - roof}, 0.9));
        turret.Push(BoxPart("bustle box", {-0.6 * halfW, rear - 0.006, deck + 0.004}, {0.6 * halfW, rear + 0.002, roof - 0.008}));
        turret.Push(DiscPart({-0.4 * halfW, cy - 0.2 * halfL, roof + 0.0003}, kZ, 0.25 * halfW));
        turretRest = Span({-0.5 * halfW, cy - 0.5 * halfL, roof}, {0.5 * halfW, cy - 0.3 * halfL, roof + 0.003});
        const double mw = 0.55 * halfW, mh = 0.6 * (roof - deck);
        VehiclePart mantlet = BoxPart("mantlet", {p.x - mw, p.y - 0.006, p.z - mh / 2}, {p.x + mw, p.y + 0.004, p.z + mh / 2});
        // A rounded casting where the gun's group has large fans instead of quads.
        mantlet.otherwise.push_back(Shell("mantlet", Rounded({p.x, p.y - 0.006, p.z}, kX, kZ, mw, mh / 2, 8, 3.0), {0, 0.01, 0}, 0.85));
        gun.Push(mantlet);
        gun.Push(TubePart({p.x, p.y + 0.004, p.z}, {p.x, p.y + 0.012, p.z}, 0.0042, 6));
        gunRest = Span({p.x - 0.5 * mw, p.y - 0.012, p.z + mh / 2}, {p.x + 0.5 * mw, p.y - 0.002, p.z + mh / 2 + 0.003});
        const double length = c.muzzle - p.y;
        const double rb = std::clamp(0.022 * length, 0.0016, 0.0032);
        // The tube to the muzzle first, so that even a barrel of six quads is whole.
        barrel.Push(TubePart({p.x, p.y, p.z}, {p.x, c.muzzle, p.z}, rb * 1.15, 6, rb));
        VehiclePart thin = TubePart({p.x, p.y, p.z}, {p.x, c.muzzle, p.z}, rb, 0);
        thin.kind = VehiclePart::kCross;
        barrel.Push(thin);
        barrel.Push(TubePart({p.x, c.muzzle - 0.08 * length, p.z}, {p.x, c.muzzle, p.z}, rb * 1.35, 6));
        barrel.Push(TubePart({p.x, p.y + 0.002, p.z}, {p.x, p.y + 0.2 * length, p.z}, rb * 1.5, 6));
        barrel.Push(DiscPart({p.x, c.muzzle - 0.04 * length, p.z}, kY, rb * 1.5));
        barrelRest = Span({p.x - rb, p.y + 0.01, p.z + rb}, {p.x + rb, p.y + 0.3 * length, p.z + rb * 1.6});
    }

    // A plate standing from corner a to corner b, one quad seen from both sides.
    void Sheet(const char* name, V3 a, V3 b)
    {
        VehiclePart p;
        p.kind = VehiclePart::kQuad;
        p.name = name;
        p.bottom = {a, {b.x, b.y, a.z}, b, {a.x, a.y, b.z}};
        hull.Push(p);
    }

    // --- Half-tracks: open rear body over the tracks, cab with windscreen
    // armour, bonnet and radiator armour over the front wheels.
    void HalfTrack()
    {
        const Gear* wheel = FirstGear(true, 1);
        const Gear* track = FirstGear(false, 1);
        const double wt = wheel ? wheel->z1 : top;
        const double floor = top + 0.003;
        // The prime mover's low sides show its benches; its windscreen frame stands highest.
        const bool prime = c.builder == "BuildVehicleModel96";
        const double wall = std::min(e.hi[2] - 0.006, floor + (prime ? 0.02 : 0.032));
        const double cabRear = track ? track->y1 + 0.004 : sy0 + 0.5 * (sy1 - sy0);
        const double cabFront = cabRear + 0.032;
        const double bonnetFront = sy1 - 0.016;
        const double t = 0.0025;
        // Rear body: floor and walls, open above.
        if (prime) {
            // The prime mover's body is thin sheet: one plate each, seen from both sides.
            VehiclePart deck;
            deck.kind = VehiclePart::kQuad;
            deck.name = "floor";
            deck.bottom = {{sx0, sy0, floor}, {sx1, sy0, floor}, {sx1, cabFront, floor}, {sx0, cabFront, floor}};
            hull.Push(deck);
            Sheet("left wall", {sx0, sy0, floor - 0.006}, {sx0, cabFront, wall});
            Sheet("right wall", {sx1, cabFront, floor - 0.006}, {sx1, sy0, wall});
            Sheet("rear wall", {sx1, sy0, floor - 0.006}, {sx0, sy0, wall});
        } else {
            hull.Push(BoxPart("floor", {sx0 + t, sy0 + t, floor - 0.003}, {sx1 - t, cabRear, floor}));
            hull.Push(BoxPart("left wall", {sx0, sy0, floor - 0.006}, {sx0 + t, cabFront, wall}));
            hull.Push(BoxPart("right wall", {sx1 - t, sy0, floor - 0.006}, {sx1, cabFront, wall}));
            hull.Push(BoxPart("rear wall", {sx0 + t, sy0, floor - 0.006}, {sx1 - t, sy0 + t, wall}));
        }
        // The front wheels' sides before the trimmings, so that no wheel is left hollow.
        for (int side : {1, -1}) {
            if (const Gear* g = FirstGear(true, side))
                WheelHub(*g);
            if (const Gear* g = FirstGear(false, side))
                Bogies(*g);
        }
        if (wheel)
            for (int side : {1, -1})
                Mudguard(*FirstGear(true, side), floor - 0.004);
        // Windscreen armour leaning back over the cab, the bonnet ahead of it.
        const double bw = 0.62 * (sx1 - sx0) / 2, bh = wt + 0.018;
        hull.Push(Shell("bonnet", Section(cabFront, {{-bw, floor - 0.01}, {bw, floor - 0.01}, {bw, bh - 0.004}, {0.8 * bw, bh}, {-0.8 * bw, bh}, {-bw, bh - 0.004}}),
                        {0, bonnetFront - cabFront, 0}, 0.97));
        if (prime) {
            // No armour: a windscreen frame and the radiator's grille.
            Sheet("windscreen", {sx0 + t, cabFront, bh}, {sx1 - t, cabFront, e.hi[2]});
            Sheet("grille", {-bw, bonnetFront, floor - 0.012}, {bw, bonnetFront, bh});
        } else {
            hull.Push(BoxPart("windscreen", {sx0 + t, cabFront - 0.003, bh}, {sx1 - t, cabFront, wall + 0.004}));
            VehiclePart radiator = BoxPart("radiator armour", {-bw - 0.001, bonnetFront, floor - 0.012}, {bw + 0.001, bonnetFront + 0.003, bh});
            VehiclePart grille = radiator;
            grille.kind = VehiclePart::kSlab;
            radiator.otherwise.push_back(grille);
            hull.Push(radiator);
        }
        if (prime) {
            // The prime mover's open body is its crew's benches, three rows
            // facing forward: each a cushion and a backrest, bought right
            // after the bonnet so that the budget never drops them.
            const double depth = 0.011, seat = floor + 0.009;
            for (int row = 0; row < 3; ++row) {
                const double back = sy0 + 0.012 + row * (cabFront - sy0 - 0.02) / 3;
                VehiclePart cushion;
                cushion.kind = VehiclePart::kQuad;
                cushion.name = "bench";
                cushion.bottom = {{sx0 + t, back, seat}, {sx1 - t, back, seat}, {sx1 - t, back + depth, seat}, {sx0 + t, back + depth, seat}};
                VehiclePart rest = cushion;
                rest.name = "backrest";
                rest.bottom = {{sx0 + t, back, seat}, {sx0 + t, back, seat + 0.011}, {sx1 - t, back, seat + 0.011}, {sx1 - t, back, seat}};
                hull.Push(cushion);
                hull.Push(rest);
            }
        } else {
            hull.Push(BoxPart("seats", {sx0 + t, cabRear - 0.012, floor}, {sx1 - t, cabRear - 0.004, floor + 0.008}));
        }
        // The American half-tracks' unditching roller on its two brackets,
        // just ahead of the radiator armour's foot.
        if (!prime) {
            const double rr = 0.0055, ry = bonnetFront + 0.003 + rr, rz = floor - 0.012;
            hull.Push(TubePart({sx0 + 0.006, ry, rz}, {sx1 - 0.006, ry, rz}, rr, 6));
            for (double x : {-0.8 * bw, 0.8 * bw})
                hull.Push(BoxPart("roller bracket", {x - 0.0015, bonnetFront, rz - 0.002}, {x + 0.0015, ry, rz + 0.002}));
        }
        hull.Push(BoxPart("chassis", {-0.45 * bw, sy0 + 0.01, 0.4 * top}, {0.45 * bw, bonnetFront, floor - 0.003}));
        hull.Push(BoxPart("stowage", {sx0 + t, sy0 + t, floor}, {sx0 + t + 0.006, cabRear - 0.015, floor + 0.01}));
        hull.Push(BoxPart("stowage", {sx1 - t - 0.006, sy0 + t, floor}, {sx1 - t, cabRear - 0.015, floor + 0.01}));
        hullRest = Span({sx0 + 0.004, sy0 + 0.004, wall}, {sx0 + 0.008, cabRear - 0.01, wall + 0.004});
        hullRest.a = {0, cabRear - 0.01 - sy0, 0};
        hullRest.b = {0.004, 0, 0};
    }

    // --- Wheeled cars and trucks: a sloped body between the wheels.
    void Wheeled()
    {
        const double l = sy1 - sy0;
        const double wt = top > 0 ? top : 0.01;
        // The six-wheeled cars' sides come down inside their treads, where
        // their pictures paint the wheels.
        const bool twin = c.builder == "BuildVehicleModel17" || c.builder == "BuildVehicleModel21";
        const double zb = (twin ? 0.1 : 0.45) * wt;
        const double roof = std::min(e.hi[2], c.turret == TurretKind::kNone ? e.hi[2] : TurretBase());
        const double mid = zb + 0.55 * (roof - zb);
        // The body between the wheels' middles, their outer halves free under the mudguards.
        double bx0 = sx0 + 0.003, bx1 = sx1 - 0.003;
        for (const Gear& g : c.gear)
            (g.side > 0 ? bx1 : bx0) = g.side > 0 ? std::min(bx1, 0.5 * (g.x0 + g.x1)) : std::max(bx0, 0.5 * (g.x0 + g.x1));
        hull.Push(Shell("body",
                        Profile(bx0, {{sy0 + 0.02 * l, zb}, {sy1 - 0.04 * l, zb}, {sy1, zb + 0.4 * (mid - zb)},
                                      {sy1 - 0.12 * l, mid}, {sy1 - 0.3 * l, roof}, {sy0 + 0.04 * l, roof}, {sy0, mid}}),
                        {bx1 - bx0, 0, 0}));
        // The armoured car and its scout-car sister share one chassis: each
        // wheel pair's sides and the lights are drawn under entries of their
        // own, from nothing but the shared gear and rectangle.
        const double lights = twin ? zb + 0.8 * (wt - zb) : mid - 0.004;
        for (int side : {1, -1})
            for (const Gear& g : c.gear)
                if (g.side == side) {
                    const int entry = g.name == "front" ? 11 : g.name == "middle" ? 12 : 13;
                    PartQueue* own = twin ? &hullBy[entry] : nullptr;
                    WheelHub(g, own);
                    Mudguard(g, twin ? zb + 0.5 * (wt - zb) : mid, own);
                    if (twin) {
                        ownOnly.insert(entry);
                        restBy[entry] = Span({bx0 + 0.004, g.y0, zb}, {bx1 - 0.004, g.y1, zb + 0.003});
                    }
                }
        PartQueue& front = twin ? hullBy[7] : hull;
        front.Push(DiscPart({0.6 * sx0, sy1 + 0.0003, lights}, kY, 0.004));
        front.Push(DiscPart({0.6 * sx1, sy1 + 0.0003, lights}, kY, 0.004));
        if (twin) {
            hullBy[8].Push(BoxPart("tow hook", {-0.003, sy0 - 0.0005, zb}, {0.003, sy0 + 0.001, zb + 0.004}));
            for (int entry : {7, 8}) {
                ownOnly.insert(entry);
                restBy[entry] = Span({bx0 + 0.006, sy0 + 0.1 * l, zb}, {bx1 - 0.006, sy0 + 0.3 * l, zb + 0.003});
            }
        }
        hull.Push(BoxPart("stowage", {sx0 + 0.006, sy0 + 0.05 * l, roof}, {sx0 + 0.016, sy0 + 0.2 * l, roof + 0.004}));
        hull.Push(BoxPart("stowage", {sx1 - 0.016, sy0 + 0.05 * l, roof}, {sx1 - 0.006, sy0 + 0.2 * l, roof + 0.004}));
        hullRest = Span({sx0 + 0.01, sy0 + 0.25 * l, roof}, {sx0 + 0.02, sy0 + 0.5 * l, roof + 0.003});
        hullRest.a = {0, 0.25 * l, 0};
        hullRest.b = {0.01, 0, 0};
        TurretAndGun(roof);
    }

    // A wheel arch bent from three plates: up from `foot` behind the wheel,
    // flat over its tread, and down ahead of it.
    void Mudguard(const Gear& g, double foot, PartQueue* into = nullptr)
    {
        const double xo = g.side > 0 ? g.x1 + 0.0015 : g.x0 - 0.0015, xi = g.side > 0 ? g.x0 - 0.0015 : g.x1 + 0.0015;
        const double x0 = std::min(xo, xi), x1 = std::max(xo, xi), zt = g.z1 + 0.0012, d = 0.2 * (g.y1 - g.y0);
        const double ys[4] = {g.y0 - 0.8 * d, g.y0 + 0.3 * d, g.y1 - 0.2 * d, g.y1 + 0.7 * d};
        const double zs[4] = {foot, zt, zt, zt - 0.35 * (zt - foot)};
        for (int k = 0; k < 3; ++k) {
            VehiclePart p;
            p.kind = VehiclePart::kQuad;
            p.name = "mudguard";
            p.bottom = {{x0, ys[k], zs[k]}, {x1, ys[k], zs[k]}, {x1, ys[k + 1], zs[k + 1]}, {x0, ys[k + 1], zs[k + 1]}};
            (into ? *into : hull).Push(p);
        }
    }

    // A wing over each front wheel.
    void FrontWings()
    {
        for (int side : {1, -1}) {
            const Gear* f = nullptr;
            for (const Gear& g : c.gear)
                if (g.side == side && (!f || g.y0 > f->y0))
                    f = &g;
            if (f) {
                const double xo = side > 0 ? f->x1 + 0.0015 : f->x0 - 0.0015, xi = side > 0 ? f->x0 - 0.001 : f->x1 + 0.001;
                hull.Push(BoxPart("wing", {std::min(xo, xi), f->y0 - 0.004, f->z1 + 0.0008}, {std::max(xo, xi), f->y1 + 0.006, f->z1 + 0.0022}));
            }
        }
    }

    // --- Open cars: the body tub with its door cut-outs behind the
    // windscreen, the narrower bonnet ahead of it standing a little higher,
    // flat wings over the front wheels, the grille with its lamps, seats and
    // the spare wheel on the back.
    void Car()
    {
        const double l = sy1 - sy0, wt = top;
        const double zb = 0.42 * wt, tub = wt + 0.005, bonnet = std::min(e.hi[2] - 0.018, wt + 0.0085);
        const double screen = sy1 - 0.4 * l;
        // The tub's sides stand over the wheels' inner quarters: the wheels
        // show under their arches.
        double tx0 = sx0 + 0.002, tx1 = sx1 - 0.002;
        for (const Gear& g : c.gear)
            (g.side > 0 ? tx1 : tx0) = g.side > 0 ? std::min(tx1, g.x0 + 0.25 * (g.x1 - g.x0))
                                                  : std::max(tx0, g.x1 - 0.25 * (g.x1 - g.x0));
        const double bw = 0.36 * (tx1 - tx0);  // the bonnet's half width
        hull.Push(Shell("tub", Profile(tx0, {{sy0 + 0.03 * l, zb}, {screen, zb}, {screen, tub}, {sy0 + 0.02 * l, tub},
                                             {sy0, tub - 0.3 * (tub - zb)}}),
                        {tx1 - tx0, 0, 0}));
        hull.Push(Shell("bonnet", Section(screen, {{-bw, zb + 0.004}, {bw, zb + 0.004}, {bw, bonnet - 0.0015}, {0.88 * bw, bonnet},
                                                   {-0.88 * bw, bonnet}, {-bw, bonnet - 0.0015}}),
                        {0, sy1 - 0.003 - screen, 0}));
        hull.Push(BoxPart("grille", {-bw, sy1 - 0.003, zb + 0.002}, {bw, sy1, bonnet - 0.002}));
        for (int side : {1, -1})
            for (const Gear& g : c.gear)
                if (g.side == side && g.y0 > 0)
                    Wing(g, side > 0 ? bw : -bw, zb);
        hull.Push(BoxPart("windscreen", {tx0 + 0.001, screen, tub}, {tx1 - 0.001, screen + 0.0015, e.hi[2]}));
        hull.Push(BoxPart("front seats", {tx0 + 0.003, screen - 0.022, tub - 0.009}, {tx1 - 0.003, screen - 0.012, tub + 0.004}));
        hull.Push(BoxPart("rear seat", {tx0 + 0.003, sy0 + 0.012, tub - 0.009}, {tx1 - 0.003, sy0 + 0.025, tub + 0.004}));
        hull.Push(DiscPart({0, sy0 - 0.0004, 0.5 * (zb + tub)}, kY, 0.45 * wt));
        hull.Push(DiscPart({0.3 * tx0, screen - 0.006, tub + 0.006}, {0, -0.4, 1}, 0.004));
        for (const Gear& g : c.gear)
            WheelHub(g);
        for (const Gear& g : c.gear)
            if (g.y0 < 0)
                Mudguard(g, zb + 0.5 * (tub - zb));
        hull.Push(DiscPart({0.6 * bw, sy1 + 0.0003, bonnet - 0.007}, kY, 0.003));
        hull.Push(DiscPart({-0.6 * bw, sy1 + 0.0003, bonnet - 0.007}, kY, 0.003));
        hullRest = Span({sx0 + 0.004, sy0 + 0.03 * l, tub}, {sx0 + 0.008, screen - 0.03, tub + 0.003});
        hullRest.a = {0, screen - 0.03 - sy0 - 0.03 * l, 0};
        hullRest.b = {0.004, 0, 0};
    }

    // A flat wing over a front wheel, from the bonnet's side out past the
    // tread, running down ahead of the wheel to the bumper and behind it to
    // the running board.
    void Wing(const Gear& g, double bonnetSide, double foot)
    {
        const double xo = g.side > 0 ? g.x1 + 0.0015 : g.x0 - 0.0015;
        const double x0 = std::min(xo, bonnetSide), x1 = std::max(xo, bonnetSide), zt = g.z1 + 0.0012, d = 0.2 * (g.y1 - g.y0);
        const double ys[4] = {g.y0 - 1.2 * d, g.y0 - 0.2 * d, g.y1 + 0.3 * d, g.y1 + 0.9 * d};
        const double zs[4] = {foot + 0.004, zt, zt, zt - 0.45 * (zt - foot)};
        for (int k = 0; k < 3; ++k) {
            VehiclePart p;
            p.kind = VehiclePart::kQuad;
            p.name = "wing";
            p.bottom = {{x0, ys[k], zs[k]}, {x1, ys[k], zs[k]}, {x1, ys[k + 1], zs[k + 1]}, {x0, ys[k + 1], zs[k + 1]}};
            hull.Push(p);
        }
    }

    // --- Trucks: bonnet and closed cab in front, the cargo bed behind under
    // a canvas tilt on its hoops.
    void Truck()
    {
        const double l = sy1 - sy0, wt = top;
        const double frame = wt + 0.002, cabTop = std::min(e.hi[2] - 0.004, frame + 0.034);
        const double bonnetRear = sy1 - 0.17 * l, cabRear = bonnetRear - 0.16 * l;
        const double bw = 0.55 * (sx1 - sx0) / 2;
        hull.Push(BoxPart("cargo bed", {sx0, sy0, frame}, {sx1, cabRear - 0.004, frame + 0.01}));
        hull.Push(Shell("tilt", Section(sy0 + 0.002, {{sx0 + 0.001, frame + 0.01}, {sx1 - 0.001, frame + 0.01}, {sx1 - 0.001, e.hi[2] - 0.01},
                                                         {0.6 * sx1, e.hi[2]}, {0.6 * sx0, e.hi[2]}, {sx0 + 0.001, e.hi[2] - 0.01}}),
                        {0, cabRear - 0.008 - sy0 - 0.002, 0}));
        hull.Push(Shell("cab", Profile(sx0 + 0.004, {{cabRear, frame}, {bonnetRear, frame}, {bonnetRear + 0.003, cabTop - 0.008},
                                                     {bonnetRear - 0.004, cabTop}, {cabRear, cabTop}}),
                        {sx1 - sx0 - 0.008, 0, 0}));
        hull.Push(Shell("bonnet", Section(bonnetRear, {{-bw, frame - 0.004}, {bw, frame - 0.004}, {bw, frame + 0.016}, {0.7 * bw, frame + 0.02},
                                                       {-0.7 * bw, frame + 0.02}, {-bw, frame + 0.016}}),
                        {0, sy1 - 0.006 - bonnetRear, 0}, 0.96));
        hull.Push(BoxPart("bumper", {sx0 + 0.004, sy1 - 0.006, 0.5 * wt}, {sx1 - 0.004, sy1, 0.5 * wt + 0.005}));
        hull.Push(BoxPart("chassis", {-0.5 * bw, sy0 + 0.01, 0.45 * wt}, {0.5 * bw, sy1 - 0.006, frame}));
        for (const Gear& g : c.gear)
            WheelHub(g);
        FrontWings();
        hull.Push(DiscPart({0.7 * bw, sy1 - 0.0057, frame + 0.01}, kY, 0.003));
        hull.Push(DiscPart({-0.7 * bw, sy1 - 0.0057, frame + 0.01}, kY, 0.003));
        hullRest = Span({sx0 + 0.003, sy0 + 0.01, frame - 0.008}, {sx0 + 0.006, cabRear - 0.01, frame});
        hullRest.a = {0, cabRear - 0.02 - sy0, 0};
        hullRest.b = {0.003, 0, 0};
    }

    // --- Boats: open, flat-bottomed, the bow raked up to a blunt stem;
    // thwarts across and the outboard motor on the transom. Plates, seen from
    // inside as well.
    void Boat()
    {
        const double l = sy1 - sy0, h = e.hi[2] - e.lo[2], z0 = e.lo[2];
        const double yb = sy1 - 0.3 * l, zg = z0 + 0.72 * h, zs = z0 + 0.45 * h, zbow = zg + 0.1 * h;
        const double xs0 = 0.4 * sx0, xs1 = 0.4 * sx1;
        auto plate = [&](V3 a, V3 b, V3 c, V3 d) {
            VehiclePart p;
            p.kind = VehiclePart::kQuad;
            p.name = "plate";
            p.bottom = {a, b, c, d};
            hull.Push(p);
        };
        plate({sx0, sy0, z0}, {sx0, yb, z0}, {sx1, yb, z0}, {sx1, sy0, z0});               // bottom
        plate({sx0, yb, z0}, {xs0, sy1, zs}, {xs1, sy1, zs}, {sx1, yb, z0});               // raked bow bottom
        plate({sx1, sy0, z0}, {sx1, yb, z0}, {sx1, yb, zg}, {sx1, sy0, zg});               // sides
        plate({sx0, sy0, z0}, {sx0, sy0, zg}, {sx0, yb, zg}, {sx0, yb, z0});
        plate({sx1, yb, z0}, {xs1, sy1, zs}, {xs1, sy1, zbow}, {sx1, yb, zg});             // bow sides
        plate({sx0, yb, z0}, {sx0, yb, zg}, {xs0, sy1, zbow}, {xs0, sy1, zs});
        plate({xs0, sy1, zs}, {xs0, sy1, zbow}, {xs1, sy1, zbow}, {xs1, sy1, zs});         // stem
        plate({sx0, sy0, z0}, {sx1, sy0, z0}, {sx1, sy0, zg}, {sx0, sy0, zg});             // transom
        for (int k = 0; k < 3; ++k) {
            const double y = sy0 + (0.22 + 0.2 * k) * l;
            plate({sx0, y, 0.5 * (z0 + zg)}, {sx1, y, 0.5 * (z0 + zg)}, {sx1, y + 0.05 * l, 0.5 * (z0 + zg)},
                  {sx0, y + 0.05 * l, 0.5 * (z0 + zg)});
        }
        // The gunwales' outward lips.
        plate({sx1, sy0, zg}, {sx1, yb, zg}, {sx1 - 0.004, yb, zg}, {sx1 - 0.004, sy0, zg});
        plate({sx0, sy0, zg}, {sx0 + 0.004, sy0, zg}, {sx0 + 0.004, yb, zg}, {sx0, yb, zg});
        hull.Push(BoxPart("motor", {-0.0045, sy0 + 0.002, z0 + 0.2 * h}, {0.0045, sy0 + 0.012, e.hi[2]}));
        hullRest = Span({sx0 + 0.004, sy0 + 0.7 * l, z0 + 0.05 * h}, {sx0 + 0.012, sy0 + 0.74 * l, z0 + 0.3 * h});
        hullRest.a = {0.5 * (sx1 - sx0), 0, 0};
        hullRest.b = {0, 0.03 * l, 0};
    }

    // A weapon mount without a gun of its own: a ring, a pedestal and the
    // weapon's tubes inside the mount's extent, or about the origin.
    void Mount()
    {
        if (c.turret != TurretKind::kNoGun)
            return;
        Box m;
        if (c.hasMountExtent) {
            m = c.mountExtent;
        } else {
            m.lo[0] = -0.01, m.hi[0] = 0.01, m.lo[1] = -0.01, m.hi[1] = 0.02, m.lo[2] = e.hi[2] - 0.02, m.hi[2] = e.hi[2];
        }
        const V3 lo{m.lo[0], m.lo[1], m.lo[2]}, hi{m.hi[0], m.hi[1], m.hi[2]};
        const V3 mid = (lo + hi) * 0.5;
        const double h = hi.z - lo.z;
        turret.Push(Shell("ring", Rounded({mid.x, mid.y, lo.z}, kX, kY, 0.45 * (hi.x - lo.x), 0.45 * (hi.y - lo.y), 10),
                          {0, 0, 0.3 * h}, 0.9));
        turret.Push(BoxPart("shield", {lo.x, hi.y - 0.004, lo.z + 0.3 * h}, {hi.x, hi.y, hi.z}));
        turret.Push(TubePart({mid.x - 0.25 * (hi.x - lo.x), lo.y, lo.z + 0.65 * h}, {mid.x - 0.25 * (hi.x - lo.x), hi.y, lo.z + 0.65 * h}, 0.0012, 4));
        turret.Push(TubePart({mid.x + 0.25 * (hi.x - lo.x), lo.y, lo.z + 0.65 * h}, {mid.x + 0.25 * (hi.x - lo.x), hi.y, lo.z + 0.65 * h}, 0.0012, 4));
        turretRest = Span({mid.x - 0.2 * (hi.x - lo.x), lo.y, lo.z + 0.3 * h}, {mid.x + 0.2 * (hi.x - lo.x), mid.y, lo.z + 0.6 * h});
    }
};

// How far the simplified tank's guards stand over its tracks.
constexpr double kGuardGap = 0.0015;

// The simplified tank's track loop in profile (y, z), going round from the
// rear idler under the ground run, up the front, back over the top.
std::vector<std::pair<double, double>> LoopProfile(const Gear& g)
{
    const double l = g.y1 - g.y0, h = g.z1 - g.z0, mid = g.z0 + 0.58 * h;
    return {{g.y0, mid}, {g.y0 + 0.07 * l, g.z0}, {g.y0 + 0.5 * l, g.z0}, {g.y1 - 0.07 * l, g.z0}, {g.y1, mid},
            {g.y1 - 0.04 * l, g.z1}, {g.y0 + 0.5 * l, g.z1}, {g.y0 + 0.04 * l, g.z1}};
}

// Its tracks as single triangles, each side's loop in eight quads: u across
// the track, v the distance round the loop in picture lengths, from -7.29 at
// the rear idler to 1.24 back at it, 0 on the way; the builder adds the
// side's travel to v at every draw.
void LoopTracks(GunShop& shop, const Contract& c)
{
    ModelGroup* out = shop.Faces();
    out->wheels = true;
    for (const Item& it : shop.current->items) {
        const Gear* g = c.FindGear("track", it.side);
        if (it.kind != ItemKind::kTracks || !g)
            continue;
        std::vector<std::pair<double, double>> loop = LoopProfile(*g);
        loop.push_back(loop.front());
        std::vector<double> along{0};
        for (size_t i = 1; i < loop.size(); ++i)
            along.push_back(along.back() + std::hypot(loop[i].first - loop[i - 1].first, loop[i].second - loop[i - 1].second));
        const double inner = it.side > 0 ? g->x0 : g->x1, outer = it.side > 0 ? g->x1 : g->x0;
        auto v = [&](size_t i) { return -7.29 + 8.53 * along[i] / along.back(); };
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            // Outward is away from the loop's middle; the pair wound clockwise seen from there.
            const V3 a{inner, loop[i].first, loop[i].second}, b{outer, loop[i].first, loop[i].second};
            const V3 cc{outer, loop[i + 1].first, loop[i + 1].second}, d{inner, loop[i + 1].first, loop[i + 1].second};
            const double ua = it.side > 0 ? 0 : 1, ub = 1 - ua;
            const V3 q[2][3] = {{a, b, cc}, {a, cc, d}};
            const V2 t[2][3] = {{{ua, v(i)}, {ub, v(i)}, {ub, v(i + 1)}}, {{ua, v(i)}, {ub, v(i + 1)}, {ua, v(i + 1)}}};
            for (int k = 0; k < 2; ++k) {
                Face f;
                f.kind = ItemKind::kTracks;
                f.n = 1;
                f.side = it.side;
                // The -x side mirrors the winding.
                const int order[3] = {0, it.side > 0 ? 1 : 2, it.side > 0 ? 2 : 1};
                for (int j : order) {
                    f.p.push_back(q[k][j]);
                    f.uv.push_back(t[k][j]);
                }
                shop.Put(f);
            }
        }
    }
    shop.Spent();
}

// The black inner walls of its two track loops, and the shadowed undersides
// of the guards over them.
void TrackWalls(GunShop& shop, const Contract& c)
{
    for (int side : {-1, 1}) {
        const Gear* g = c.FindGear("track", side);
        if (!g)
            continue;
        const double x = side > 0 ? g->x0 : g->x1;
        std::vector<V3> wall;
        const std::vector<std::pair<double, double>> loop = LoopProfile(*g);
        for (size_t i : {0, 1, 3, 4, 5, 6, 7}) {
            const auto& [y, z] = loop[i];
            // The top run's corners up to the guard, so that no light shows between.
            wall.push_back({x, y, i >= 5 ? z + kGuardGap : z});
        }
        // Counter-clockwise about the inward side, still fanned from the rear
        // idler so that no triangle lies along the straight top run.
        if (side > 0)
            std::reverse(wall.begin() + 1, wall.end());
        shop.Put(Polygon(wall));
    }
    for (int side : {-1, 1}) {
        const Gear* g = c.FindGear("track", side);
        if (!g)
            continue;
        const double z = g->z1 + kGuardGap, l = g->y1 - g->y0;
        const V3 a{g->x0, g->y0 + 0.04 * l, z}, b{g->x1, g->y0 + 0.04 * l, z};
        const V3 cc{g->x1, g->y1 - 0.04 * l, z}, d{g->x0, g->y1 - 0.04 * l, z};
        shop.Put(Polygon({a, d, cc, b}));  // facing down
    }
}

// Singles after the fans in every group, as the contracts order them.
void SinglesLast(Model* m)
{
    for (ModelGroup& g : m->groups)
        std::stable_partition(g.faces.begin(), g.faces.end(), [](const Face& f) {
            return f.kind != ItemKind::kArrays && f.kind != ItemKind::kInline;
        });
}

enum class Look { kByGear, kCar, kTruck };

// --- The simplified tank: every face placed by hand, since its fans wrap
// round corners (a box from two fans, a pair of turret sides from one) where
// the kit would need one fan per plate.

// `ring` (its first corner the fan's centre) turned so that it winds
// counter-clockwise about the side away from `inside`.
Face Facing(std::vector<V3> ring, V3 inside, ItemKind kind = ItemKind::kFans)
{
    V3 n, mid;
    for (size_t i = 0; i < ring.size(); ++i) {
        const V3 &a = ring[i], &b = ring[(i + 1) % ring.size()];
        n = n + V3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
        mid = mid + a * (1.0 / static_cast<double>(ring.size()));
    }
    if (Dot(n, mid - inside) < 0)
        std::reverse(ring.begin() + 1, ring.end());
    return Polygon(ring, kind);
}

// The three faces of a box meeting at one corner, as one fan of six round
// it: `at` picks the corner, 0 for lo and 1 for hi on each axis.
Face CornerFan(V3 lo, V3 hi, int ax, int ay, int az)
{
    auto corner = [&](int x, int y, int z) { return V3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z}; };
    const int bx = 1 - ax, by = 1 - ay, bz = 1 - az;
    return Facing({corner(ax, ay, az), corner(bx, ay, az), corner(bx, by, az), corner(ax, by, az), corner(ax, by, bz),
                   corner(ax, ay, bz), corner(bx, ay, bz), corner(bx, ay, az)},
                  (lo + hi) * 0.5);
}

bool SimplifiedTank(const Contract& c, Model* model, std::string* error)
{
    GunShop shop(c, model);
    // The hull over the tracks in side view (y, z), a convex outline from the
    // rear of its underside: nose, glacis, deck, the sloping engine deck, the
    // rear plate.
    const double zb = 0.0344 + kGuardGap, deck = 0.0562;
    const double xl = -0.0580, xr = 0.0574, xi = 0.0336;
    const std::pair<double, double> outline[] = {{-0.1119, zb},    {0.1080, zb},    {0.1132, 0.0380},
                                                 {0.1132, 0.0405}, {0.0600, 0.0556}, {0.0520, deck},
                                                 {-0.0800, deck},  {-0.1060, 0.0520}, {-0.1119, 0.0490}};
    constexpr size_t kCorners = std::size(outline);
    const V3 hullIn{0, -0.02, 0.046};
    auto side = [&](double x) {
        std::vector<V3> p;
        for (const auto& [y, z] : outline)
            p.push_back({x, y, z});
        return Facing(p, hullIn);
    };
    auto across = [&](size_t i) {
        const auto& [y0, z0] = outline[i];
        const auto& [y1, z1] = outline[(i + 1) % kCorners];
        return Facing({{xl, y0, z0}, {xr, y0, z0}, {xr, y1, z1}, {xl, y1, z1}}, hullIn);
    };
    // The turret: a six-sided frustum, its sides leaning in to a roof at the
    // model's top; the front side reaches the gun's pivot.
    const double tb = 0.0556, tt = 0.0891, lean = 0.8;
    const double footprint[6][2] = {{0.0200, 0.0440}, {-0.0200, 0.0440}, {-0.0340, 0.0080},
                                    {-0.0290, -0.0400}, {0.0290, -0.0400}, {0.0340, 0.0080}};
    const V3 turretIn{0, 0.002, 0.07};
    V3 B[6], T[6];
    for (int k = 0; k < 6; ++k) {
        B[k] = {footprint[k][0], footprint[k][1], tb};
        T[k] = {turretIn.x + lean * (footprint[k][0] - turretIn.x), turretIn.y + lean * (footprint[k][1] - turretIn.y), tt};
    }
    auto turretSide = [&](int k) { return Facing({T[k], B[k], B[(k + 1) % 6], T[(k + 1) % 6]}, turretIn); };
    // Two neighbouring sides as one fan about their shared top corner.
    auto sidePair = [&](int k) {
        const int a = (k + 5) % 6, b = (k + 1) % 6;
        return Facing({T[k], T[a], B[a], B[k], B[b], T[b]}, turretIn);
    };
    // The mantlet: a shield a little proud of the sloping front plate, its cheeks back to it.
    auto frontY = [&](double z) { return B[0].y - (z - tb) / (tt - tb) * (B[0].y - T[0].y); };
    const double mx = 0.011, mz0 = 0.065, mz1 = 0.080, proud = 0.0012;
    auto cheek = [&](double x) {
        return Facing({{x, frontY(mz0) - 0.0005, mz0}, {x, frontY(mz0) + proud, mz0}, {x, frontY(mz1) + proud, mz1},
                       {x, frontY(mz1) - 0.0005, mz1}},
                      {0, frontY(0.5 * (mz0 + mz1)), 0.5 * (mz0 + mz1)});
    };
    // The barrel: a five-sided tube from the pivot to the muzzle, a corner on top.
    const V3 pivot{c.pivot[0], c.pivot[1], c.pivot[2]};
    const double muzzleY = c.extent.hi[1], bore = 0.0024;
    V3 R[5], M[5];
    for (int k = 0; k < 5; ++k) {
        const double a = M_PI / 2 + 2 * M_PI * k / 5;
        R[k] = {pivot.x + bore * std::cos(a), pivot.y, pivot.z + bore * std::sin(a)};
        M[k] = {R[k].x, muzzleY, R[k].z};
    }
    const V3 barrelIn{pivot.x, 0.5 * (pivot.y + muzzleY), pivot.z};
    auto barrelSide = [&](int k, ItemKind kind) {
        return Facing({R[k], R[(k + 1) % 5], M[(k + 1) % 5], M[k]}, barrelIn, kind);
    };

    // Each group of the contract in its order.
    const std::vector<std::function<void()>> groups = {
        [&] { TrackWalls(shop, c); },
        [&] { LoopTracks(shop, c); },
        [&] {
            // Entry 1: the deck, the lower hull's nose and tail between the
            // tracks, the engine deck's raised grille box, the driver's hatch
            // and a periscope.
            shop.Put(across(5));
            shop.Put(Facing({{-xi, 0.1000, 0.0060}, {xi, 0.1000, 0.0060}, {xi, outline[1].first, zb}, {-xi, outline[1].first, zb}},
                            {0, 0, 0.02}));
            shop.Put(Facing({{-xi, -0.1040, 0.0060}, {xi, -0.1040, 0.0060}, {xi, outline[0].first, zb}, {-xi, outline[0].first, zb}},
                            {0, 0, 0.02}));
            const V3 lo{-0.026, -0.078, deck}, hi{0.026, -0.054, deck + 0.003};
            shop.Put(CornerFan(lo, hi, 1, 0, 1));
            shop.Put(CornerFan(lo, hi, 0, 1, 0));
            shop.Put(Disc({-0.030, 0.044, deck + 0.0002}, kX, kY, 0.0065, 11));
            const V3 b0{0.026, 0.041, deck}, b1{0.034, 0.041, deck}, b2{0.030, 0.049, deck}, apex{0.030, 0.0443, deck + 0.0028};
            const V3 in = (b0 + b1 + b2) * (1.0 / 3) + V3{0, 0, 0.0005};
            for (const auto& [a, b] : {std::pair{b0, b1}, std::pair{b1, b2}, std::pair{b2, b0}})
                shop.Put(Facing({a, b, apex}, in, ItemKind::kInline));
        },
        [&] {
            // Entry 2: the hull's sides and the plates round its outline but the deck.
            shop.Put(side(xr));
            shop.Put(side(xl));
            for (size_t i = 1; i < kCorners; ++i)
                if (i != 5)
                    shop.Put(across(i));
        },
        [&] {
            // Entry 6: a stowage bin on the engine deck, its top and back as one fan.
            const V3 lo{0.036, -0.078, deck}, hi{0.054, -0.060, deck + 0.004};
            shop.Put(Facing({{lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z},
                             {lo.x, lo.y, lo.z}},
                            (lo + hi) * 0.5));
            shop.Put(Facing({{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}, (lo + hi) * 0.5));
            shop.Put(Facing({{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, (lo + hi) * 0.5));
            shop.Put(Facing({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, (lo + hi) * 0.5));
        },
        [&] {
            // Entry 3: the roof, the left sides as one fan, the front and rear plates.
            shop.Put(Facing({T[0], T[1], T[2], T[3], T[4], T[5]}, turretIn));
            shop.Put(sidePair(2));
            shop.Put(turretSide(0));
            shop.Put(turretSide(3));
        },
        [&] {
            // Entry 4: the right sides as one fan and the mantlet.
            shop.Put(sidePair(5));
            std::vector<V3> shield;
            for (const auto& [x, z] : {std::pair{-mx, mz0}, std::pair{mx, mz0}, std::pair{mx, mz1}, std::pair{0.0, mz1 + 0.0035},
                                       std::pair{-mx, mz1}})
                shield.push_back({x, frontY(z) + proud, z});
            shop.Put(Facing(shield, turretIn));
            shop.Put(cheek(-mx));
            shop.Put(cheek(mx));
        },
        [&] {
            // Entry 5: the muzzle's face with the two sides at its top corner as
            // one fan, the breech face, one side in two singles.
            shop.Put(Facing({M[0], M[1], M[2], M[3], M[4], R[4], R[0], R[1], M[1]}, barrelIn));
            shop.Put(Facing({R[0], R[1], R[2], R[3], R[4]}, barrelIn));
            const Face s = barrelSide(1, ItemKind::kInline);
            shop.Put(Facing({s.p[0], s.p[1], s.p[2]}, barrelIn, ItemKind::kInline));
            shop.Put(Facing({s.p[0], s.p[2], s.p[3]}, barrelIn, ItemKind::kInline));
        },
        [&] {
            // Entry 5 bound again: the last two sides.
            shop.Put(barrelSide(2, ItemKind::kFans));
            shop.Put(barrelSide(3, ItemKind::kFans));
        },
    };
    size_t next = 0;
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            if (next == groups.size()) {
                *error = "the simplified tank's recipe makes " + std::to_string(groups.size()) + " groups";
                return false;
            }
            if (!shop.Next(g.entry, error))
                return false;
            groups[next++]();
            shop.Spent();
        }
    if (next != groups.size()) {
        *error = "the simplified tank's recipe makes " + std::to_string(groups.size()) + " groups";
        return false;
    }
    SinglesLast(model);
    std::vector<ModelGroup*> all;
    for (ModelGroup& g : model->groups)
        all.push_back(&g);
    if (!FitToBox({}, all, c.extent, error))
        return false;
    MapToAtlas(model);
    return true;
}

bool Build(const Contract& c, Model* model, std::string* error, Look look)
{
    GunShop shop(c, model);
    Layout lay(c);
    bool tracks = false, wheels = false, trailer = false;
    for (const Gear& g : c.gear) {
        (g.wheel ? wheels : tracks) = true;
        const Gear* t = lay.FirstGear(false, g.side);
        trailer = trailer || (g.wheel && t && g.y1 < t->y0);
    }
    if (look == Look::kCar)
        lay.Car();
    else if (look == Look::kTruck)
        lay.Truck();
    else if (tracks && wheels && !trailer)
        lay.HalfTrack();
    else if (tracks)
        lay.Tank();
    else if (wheels)
        lay.Wheeled();
    else
        lay.Boat();
    lay.Mount();
    std::vector<size_t> fixed, free, mount;
    for (const Block& b : c.blocks) {
        for (const Group& g : b.groups) {
            if (!shop.Next(g.entry, error))
                return false;
            const size_t at = model->groups.size() - 1;
            const bool treads = !g.items.empty() && g.items[0].kind == ItemKind::kStrips;
            if (treads || g.flat || (!g.items.empty() && g.items[0].kind == ItemKind::kTracks)) {
                if (treads)
                    VehicleTreads(shop, c);
                else if (g.flat)
                    TrackWalls(shop, c);
                else
                    LoopTracks(shop, c);
                fixed.push_back(at);
                continue;
            }
            switch (b.kind) {
            case BlockKind::kFixed:
                if (lay.hullBy.count(g.entry))
                    lay.hullBy[g.entry].Buy(shop);
                if (!lay.ownOnly.count(g.entry))
                    lay.hull.Buy(shop);
                SpendLeft(shop, lay.restBy.count(g.entry) ? lay.restBy[g.entry] : lay.hullRest);
                if (lay.ownOnly.count(g.entry)) {
                    model->groups[at].ownExtent = true;
                    fixed.push_back(at);
                } else {
                    free.push_back(at);
                }
                break;
            case BlockKind::kMount:
                lay.turret.Buy(shop);
                SpendLeft(shop, lay.turretRest);
                (c.hasMountExtent ? mount : free).push_back(at);
                break;
            case BlockKind::kElevating:
                lay.gun.Buy(shop);
                SpendLeft(shop, lay.gunRest);
                free.push_back(at);
                break;
            case BlockKind::kRecoiling:
                lay.barrel.Buy(shop);
                SpendLeft(shop, lay.barrelRest);
                fixed.push_back(at);
                break;
            }
        }
    }
    SinglesLast(model);
    auto pick = [&](const std::vector<size_t>& which) {
        std::vector<ModelGroup*> out;
        for (size_t i : which)
            out.push_back(&model->groups[i]);
        return out;
    };
    if (!mount.empty() && c.hasMountExtent && !FitToBox(pick(mount), {}, c.mountExtent, error))
        return false;
    std::vector<size_t> all = fixed;
    all.insert(all.end(), mount.begin(), mount.end());
    if (!FitToBox(pick(free), pick(all), c.extent, error))
        return false;
    MapToAtlas(model);
    return true;
}

}  // namespace

bool VehicleRecipe(const Contract& c, Model* model, std::string* error) { return Build(c, model, error, Look::kByGear); }

// The concrete box of the casemates: eight quads, their corners and picture
// coordinates fixed, clockwise seen from outside; no bottom.
bool CasemateBox(const Contract& c, Model* model, std::string* error)
{
    struct Corner {
        double x, y, z, u, v;
    };
    static const struct {
        int entry;
        Corner corners[4];
    } kFaces[] = {
        {1, {{0.064, 0.088, 0, 0.2, 0}, {0.064, 0.088, 0.05, 0.2, 1}, {-0.064, 0.088, 0.05, 0.8, 1}, {-0.064, 0.088, 0, 0.8, 0}}},
        {1, {{-0.064, 0.088, 0, 0.8, 0}, {-0.064, 0.088, 0.05, 0.8, 1}, {-0.08, 0.064, 0.05, 1, 1}, {-0.08, 0.064, 0, 1, 0}}},
        {1, {{0.08, 0.064, 0, 0, 0}, {0.08, 0.064, 0.05, 0, 1}, {0.064, 0.088, 0.05, 0.2, 1}, {0.064, 0.088, 0, 0.2, 0}}},
        {2, {{-0.08, 0.064, 0.05, 0, 0.83}, {-0.064, 0.088, 0.05, 0.1, 0.9}, {0.064, 0.088, 0.05, 0.9, 0.9}, {0.08, 0.064, 0.05, 1, 0.83}}},
        {2, {{-0.08, -0.08, 0.05, 0, 0.3}, {-0.08, 0.064, 0.05, 0, 0.83}, {0.08, 0.064, 0.05, 1, 0.83}, {0.08, -0.08, 0.05, 1, 0.3}}},
        {2, {{0.08, -0.08, 0, 0, 0}, {0.08, -0.08, 0.05, 0, 1}, {0.08, 0.064, 0.05, 1, 1}, {0.08, 0.064, 0, 1, 0}}},
        {2, {{-0.08, 0.064, 0, 0, 0}, {-0.08, 0.064, 0.05, 0, 1}, {-0.08, -0.08, 0.05, 1, 1}, {-0.08, -0.08, 0, 1, 0}}},
        {3, {{-0.08, -0.08, 0, 0, 0}, {-0.08, -0.08, 0.05, 0, 1}, {0.08, -0.08, 0.05, 1, 1}, {0.08, -0.08, 0, 1, 0}}},
    };
    GunShop shop(c, model);
    int bound = -1;
    for (const auto& face : kFaces) {
        if (face.entry != bound && !shop.Next(face.entry, error))
            return false;
        bound = face.entry;
        Face f;
        f.kind = ItemKind::kQuads;
        f.n = 2;
        for (const Corner& k : face.corners) {
            f.p.push_back({k.x, k.y, k.z});
            f.uv.push_back({k.u, k.v});
        }
        shop.Put(f);
    }
    return true;
}

bool RealVehicleRecipe(const Contract& c, Model* model, std::string* error)
{
    if (c.builder == "BuildVehicleModel94")
        return CasemateBox(c, model, error);
    if (c.builder == "BuildVehicleModel98")
        return SimplifiedTank(c, model, error);
    if (Ak1VehicleRecipe(c, model, error) || !error->empty())
        return error->empty();
    if (Ak2VehicleRecipe(c, model, error) || !error->empty())
        return error->empty();
    for (const char* name : {"BuildVehicleModel29", "BuildVehicleModel30"})
        if (c.builder == name)
            return Build(c, model, error, Look::kCar);
    for (const char* name : {"BuildVehicleModel28", "BuildVehicleModel31"})
        if (c.builder == name)
            return Build(c, model, error, Look::kTruck);
    // Every other builder: its archetype by running gear.
    return VehicleRecipe(c, model, error);
}

}  // namespace modelgen
