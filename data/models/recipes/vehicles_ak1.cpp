// The recipes of the Allied and German tanks, carriers and guns on tracks
// whose models are laid out part by part after the real vehicle: hull
// profile, running gear, turret, mantlet and gun. Each model is one Look:
// where its parts stand, in model units, inside the contract's extents; the
// contract's groups buy the parts in drawing order and spend what is left on
// small fittings.
#include <algorithm>
#include <cmath>
#include <map>

#include "recipes.h"
#include "vehicle_kit.h"

namespace modelgen {

namespace {

const V3 kUp{0, 0, 1}, kFore{0, 1, 0}, kSide{1, 0, 0};
constexpr double kPi = 3.14159265358979323846;

VehiclePart BoxAt(V3 lo, V3 hi) { return BoxPart("block", lo, hi); }

// A box standing on something: its bottom face is left out when the group
// is short of quads.
VehiclePart Seated(V3 lo, V3 hi)
{
    VehiclePart p = BoxAt(lo, hi);
    p.kind = VehiclePart::kSlab;
    return p;
}

// Where a road wheel stands along the track, as a fraction of its length
// from the rear, and its radius as a fraction of the track's height.
struct RoadWheel {
    double at, radius;
    double inset = 0;  // toward the hull: interleaved rows
};

// Everything that sets one tank apart. Lengths are fractions of the hull
// rectangle (along y from its rear, across x) or model units where named.
struct Look {
    const char* builder;
    // Side profile of the upper hull, rear to front along its foot and back
    // over the deck: (fraction along, height in model units).
    std::vector<std::pair<double, double>> profile;
    double hullInset = 0;  // the upper hull's sides inside the rectangle
    std::vector<RoadWheel> wheels;
    bool bogies = false;      // wheels in pairs on volute bogies
    bool sprocketFront = true;
    int returnRollers = 0;
    bool trackGuards = false;  // plates over the tracks at the deck's edge
    bool panniers = false;     // hull sides up over the tracks (the track runs inside)
    // Turret: its plan's centre, half length and half width (model units),
    // squareness (2 round, larger toward a box), the base and roof heights.
    double turretY = 0, turretHalfL = 0, turretHalfW = 0, squareness = 2.5, turretBase = 0, turretRoof = 0;
    double turretTaper = 0.88;
    bool openTop = false;
    double bustle = 0;  // length of a box on the turret's rear
    double cupolaX = 0.5, cupolaR = 0.0045;
    double mantletW = 0.012, mantletH = 0.012, mantletD = 0.006;
    double barrelR = 0.0022;
    double brake = 0;  // muzzle brake length; 0 for none
    bool exhaustsRear = true;
    int planCorners = 10;  // 4 for a box-shaped turret
    bool slabTurret = false;  // flat side walls, a sloped and a flat roof plate, front and rear plates
    bool carrier = false;     // an open tracked carrier: floor, walls, the engine between the crew
    // A gun carried forward of the hull on the carrier's left front: its
    // entries and its reach (x, y from, y to, z from, z to).
    double forwardGun[5] = {0, 0, 0, 0, 0};
    int forwardGunEntries[3] = {0, 0, 0};
    // An open turret whose walls stand on the hull: only its mantlet turns,
    // within the contract's mount extent.
    bool turretInHull = false;
    // A casemate instead of a turret: from the deck between these fractions
    // of the hull's length, its front plate leaning back.
    bool casemate = false;
    double casemateRear = 0.35, casemateFront = 0.97;
    double mantletAt = 0;  // the mantlet's front ahead of the pivot; 0 on it
    double breech = 0;     // a breech block behind the pivot, recoiling with the barrel
    // A two-wheeled trailer towed on the contract's "trailer" gear: the
    // entries of its body, its coupling, its mudguards and its wheels.
    int trailerEntries[4] = {0, 0, 0, 0};
    double hullFrom = 0;  // with a trailer: where the hull itself ends behind
    bool sprockets = true;  // false where each short loop is one large road wheel
    // Road wheels between a side's front and rear loops, under one guard
    // with them, where the track runs round them all.
    int wheelsBetween = 0;
    // The turret taken off: an open ring where it stood, as a fraction of
    // the hull's length, and its radius.
    double openRingAt = 0, openRingR = 0;
    bool aerial = false;  // a radio aerial on the rear deck, the model's highest point
    // The mantlet as four plates (front, roof, sides) where the gun's groups
    // pay only for plates.
    bool plateMantlet = false;
};

// The corners turned counter-clockwise about `outward`, whichever way they came.
std::vector<V3> Facing(std::vector<V3> p, V3 outward)
{
    V3 n{};
    for (size_t i = 0; i < p.size(); ++i)
        n = n + Cross(p[i], p[(i + 1) % p.size()]);
    if (Dot(n, outward) < 0)
        std::reverse(p.begin() + 1, p.end());
    return p;
}

// A face made to measure for one group, paid from its budget.
struct OwnFace {
    BlockKind block;
    int entry;  // kAnyEntry: the first group of its block that can pay
    std::vector<V3> corners;  // counter-clockwise about the outward side
};

constexpr int kAnyEntry = -1;

bool PayFor(GunShop& shop, int n)
{
    Budget& b = shop.Left();
    if (n == 2) {
        if (b.quads <= 0)
            return false;
        --b.quads;
        return true;
    }
    const auto it = std::find(b.large.begin(), b.large.end(), n);
    if (it == b.large.end())
        return false;
    b.large.erase(it);
    return true;
}

struct Layout {
    const Contract& c;
    const Look& look;
    Box e;
    double sx0, sy0, sx1, sy1, len, top = 0;
    PartQueue hull, turret, gun, barrel;
    Region hullRest, turretRest, gunRest, barrelRest;
    std::vector<OwnFace> own;
    std::map<int, PartQueue> byEntry;  // parts only the hull group of that entry buys, first

    Layout(const Contract& contract, const Look& l) : c(contract), look(l), e(contract.extent)
    {
        sx0 = c.shadow[0], sy0 = c.shadow[1], sx1 = c.shadow[2], sy1 = c.shadow[3];
        if (look.trailerEntries[0])
            sy0 = look.hullFrom;
        len = sy1 - sy0;
        for (const Gear& g : c.gear)
            top = std::max(top, g.z1);
    }

    double Y(double f) const { return sy0 + f * len; }

    const Gear* Track(int side) const
    {
        for (const Gear& g : c.gear)
            if (!g.wheel && g.side == side)
                return &g;
        return nullptr;
    }

    // Road wheels, sprocket, idler and return rollers on the outer side of a
    // track; bogie brackets between paired wheels.
    void RunningGear(const Gear& g)
    {
        const double h = g.z1 - g.z0, s = g.side;
        const double outer = s > 0 ? g.x1 + 0.0004 : g.x0 - 0.0004;
        const V3 n{s, 0, 0};
        const double gy = g.y1 - g.y0;
        for (const RoadWheel& w : look.wheels) {
            const double r = w.radius * h;
            hull.Push(DiscPart({outer - s * w.inset, g.y0 + w.at * gy, g.z0 + r + 0.0006}, n, r));
        }
        const double front = g.y1 - 0.2 * h, rear = g.y0 + 0.2 * h;
        if (look.sprockets) {
            hull.Push(DiscPart({outer, look.sprocketFront ? front : rear, g.z0 + 0.62 * h}, n, 0.22 * h));
            hull.Push(DiscPart({outer, look.sprocketFront ? rear : front, g.z0 + 0.55 * h}, n, 0.2 * h));
        }
        for (int k = 0; k < look.returnRollers; ++k)
            hull.Push(DiscPart({outer - s * 0.002, g.y0 + gy * (0.25 + 0.5 * k / std::max(1, look.returnRollers - 1)), g.z1 - 0.09 * h},
                            n, 0.07 * h));
        if (look.bogies)
            for (size_t k = 0; k + 1 < look.wheels.size(); k += 2) {
                const double a = g.y0 + look.wheels[k].at * gy, b = g.y0 + look.wheels[k + 1].at * gy;
                const double r = look.wheels[k].radius * h;
                hull.Push(BoxAt({std::min(outer, outer - s * 0.004), a + 0.3 * r, g.z0 + 1.2 * r},
                                {std::max(outer, outer - s * 0.004) + 0.0002 * s, b - 0.3 * r, g.z0 + 2.6 * r}));
            }
    }

    // An open carrier: floor, side, front and rear walls seen from both
    // sides, the sloped armour of the driver's and gunner's compartments,
    // the engine housing between them, track guards with their lockers.
    void Carrier()
    {
        double inner = 0.6 * sx1;
        for (const Gear& g : c.gear)
            if (g.side > 0)
                inner = std::min(inner, g.x0 - 0.0008);
        const double floor = 0.3 * top, wall = 0.5 * (top + e.hi[2]) + 0.003, roof = e.hi[2] - 0.0005, t = 0.0016;
        const double front = Y(0.78);
        hull.Push(BoxAt({-inner, Y(0.02), floor - 0.003}, {inner, Y(0.97), floor}));
        for (double s : {1.0, -1.0}) {
            const double xa = s > 0 ? inner - t : -inner, xb = s > 0 ? inner : -inner + t;
            hull.Push(BoxAt({xa, Y(0.02), floor}, {xb, front, wall}));
        }
        hull.Push(BoxAt({-inner + t, Y(0.02), floor}, {inner - t, Y(0.02) + t, wall - 0.002}));
        // The front compartments under their sloped plates, open above the crew.
        hull.Push(Shell("front armour",
                        {{-inner, front, floor}, {-inner, sy1, floor + 0.004}, {-inner, sy1, floor + 0.012},
                         {-inner, Y(0.88), roof}, {-inner, front, roof}},
                        {2 * inner, 0, 0}));
        hull.Push(BoxAt({-0.35 * inner, Y(0.3), floor}, {0.35 * inner, Y(0.72), wall - 0.002}));
        // Each side's running gear, one track or several short units, under one guard.
        for (int side : {1, -1}) {
            double a = 1, b = -1, y0 = 1, y1 = -1;
            for (const Gear& g : c.gear)
                if (g.side == side) {
                    RunningGear(g);
                    a = std::min(a, g.x0 - 0.0008), b = std::max(b, g.x1 + 0.0008);
                    y0 = std::min(y0, g.y0), y1 = std::max(y1, g.y1);
                }
            if (a < b) {
                hull.Push(BoxAt({a, y0 - 0.002, top + 0.0008}, {b, y1 + 0.002, top + 0.002}));
                hull.Push(Seated({a + 0.001, Y(0.1), top + 0.002}, {b - 0.001, Y(0.42), top + 0.0085}));
            }
        }
        hull.Push(DiscPart({0.5 * sx0, sy1 + 0.0004, floor + 0.008}, kFore, 0.0028));
        hull.Push(DiscPart({0.5 * sx1, sy1 + 0.0004, floor + 0.008}, kFore, 0.0028));
        hullRest = Span({-0.3 * inner, Y(0.32), wall - 0.002}, {0.3 * inner, Y(0.36), wall});
        hullRest.a = {0, 0.3 * len, 0};
        hullRest.b = {0.6 * inner, 0, 0};
        if (look.forwardGunEntries[0]) {
            const double* f = look.forwardGun;
            const V3 rear{f[0], f[1], f[3] + 0.55 * (f[4] - f[3])}, muzzle{f[0], f[2], rear.z};
            PartQueue& jacket = byEntry[look.forwardGunEntries[0]];
            jacket.Push(TubePart(rear, muzzle + V3{0, -0.006, 0}, 0.0019, 6));
            VehiclePart barrel = TubePart(rear, muzzle, 0.0007, 0);
            barrel.kind = VehiclePart::kCross;
            jacket.Push(barrel);
            PartQueue& shield = byEntry[look.forwardGunEntries[1]];
            shield.Push(BoxAt({f[0] - 0.0055, f[1] + 0.006, f[3]}, {f[0] + 0.0055, f[1] + 0.0075, f[4]}));
            shield.Push(TubePart({f[0], f[1] + 0.002, f[3]}, {f[0], f[1] + 0.002, rear.z - 0.002}, 0.0012, 4));
            byEntry[look.forwardGunEntries[2]].Push(BoxAt({f[0] - 0.0012, f[1], rear.z - 0.0025}, {f[0] + 0.0012, f[1] + 0.006, rear.z + 0.0025}));
        }
    }

    void Tank()
    {
        const Gear* right = Track(1);
        const Gear* left = Track(-1);
        const double inner = right ? right->x0 : 0.6 * sx1;
        const double zb = top + 0.001;
        // The upper hull, swept across its width from its side profile; with
        // panniers only between the tracks, the tracks running over the
        // pannier boxes outside them.
        const double x0 = look.panniers ? -inner + 0.0005 : sx0 + look.hullInset;
        const double x1 = look.panniers ? inner - 0.0005 : sx1 - look.hullInset;
        std::vector<V3> side;
        for (const auto& [f, z] : look.profile)
            side.push_back({x0, Y(f), z});
        hull.Push(Shell("upper hull", side, {x1 - x0, 0, 0}));
        // Walls standing on the hull come before its fittings.
        if (look.turretInHull)
            TurretAndGun();
        if (look.panniers) {
            for (const Gear* g : {right, left})
                if (g) {
                    const double h = g->z1 - g->z0, a = g->side > 0 ? g->x1 + 0.0006 : sx0;
                    const double b = g->side > 0 ? sx1 : g->x0 - 0.0006;
                    hull.Push(BoxAt({a, g->y0 + 0.16 * (g->y1 - g->y0), g->z0 + 0.3 * h},
                                    {b, g->y1 - 0.22 * (g->y1 - g->y0), g->z0 + 0.8 * h}));
                }
        } else {
            // The belly between the tracks.
            hull.Push(BoxAt({-inner + 0.001, Y(0.06), 0.35 * top}, {inner - 0.001, Y(0.92), zb}));
        }
        for (const Gear* g : {right, left})
            if (g)
                RunningGear(*g);
        // Short loops instead of tracks: each dressed as a track of its own.
        if (!right && !left) {
            for (const Gear& g : c.gear)
                RunningGear(g);
            if (look.wheelsBetween > 0)
                WheelsBetween();
        }
        double deck = 0;
        for (const auto& pt : look.profile)
            deck = std::max(deck, pt.second);
        if (look.openRingR > 0) {
            VehiclePart ring = Shell("turret ring", Rounded({0, Y(look.openRingAt), deck}, kSide, kFore, look.openRingR, look.openRingR, 10),
                                     {0, 0, 0.0025});
            ring.openTop = true;
            ring.onDeck = true;
            hull.Push(ring);
        }
        if (look.aerial)
            hull.Push(TubePart({0.7 * sx0, Y(0.12), deck}, {0.7 * sx0, Y(0.12), e.hi[2]}, 0.0005, 3));
        if (look.trackGuards)
            for (const Gear* g : {right, left})
                if (g) {
                    const double a = std::min(g->x0, g->x1) - 0.001, b = std::max(g->x0, g->x1) + 0.001;
                    hull.Push(BoxAt({a, g->y0, top + 0.0008}, {b, std::min(g->y1 + 0.004, sy1), top + 0.0022}));
                }
        // Engine deck grilles, the driver's hatch, exhausts and stowage.
        hull.Push(BoxAt({-0.5 * inner, Y(0.06), deck}, {0.5 * inner, Y(0.26), deck + 0.0025}));
        hull.Push(DiscPart({0.45 * sx0, Y(0.86), deck + 0.0003}, kUp, 0.0055));
        hull.Push(DiscPart({0.45 * sx1, Y(0.86), deck + 0.0003}, kUp, 0.0055));
        if (look.exhaustsRear) {
            hull.Push(TubePart({0.5 * sx0, sy0 - 0.0005, 0.55 * deck}, {0.2 * sx0, sy0 - 0.0005, 0.55 * deck}, 0.0025, 6));
            hull.Push(TubePart({0.5 * sx1, sy0 - 0.0005, 0.55 * deck}, {0.2 * sx1, sy0 - 0.0005, 0.55 * deck}, 0.0025, 6));
        }
        hull.Push(DiscPart({0.7 * sx0, sy1 + 0.0004, top + 0.004}, kFore, 0.003));
        hull.Push(DiscPart({0.7 * sx1, sy1 + 0.0004, top + 0.004}, kFore, 0.003));
        hull.Push(BoxAt({sx1 - 0.014, Y(0.1), deck}, {sx1 - 0.003, Y(0.3), deck + 0.004}));
        hull.Push(BoxAt({sx0 + 0.003, Y(0.1), deck}, {sx0 + 0.014, Y(0.3), deck + 0.004}));
        hullRest = Span({-0.4 * inner, Y(0.04), deck}, {0.4 * inner, Y(0.06), deck + 0.003});
        hullRest.a = {0.8 * inner, 0, 0};
        hullRest.b = {0, 0.02 * len, 0};
        if (look.trailerEntries[0])
            Trailer();
        if (c.turret == TurretKind::kTurret && !look.turretInHull)
            TurretAndGun();
        if (c.turret == TurretKind::kNoGun && c.hasMountExtent)
            MachineGunTurret();
    }

    // The middle road wheels of each side between its rear and front loops,
    // as large as theirs, and the guard over them all.
    void WheelsBetween()
    {
        for (int side : {1, -1}) {
            const Gear* rear = nullptr;
            const Gear* front = nullptr;
            for (const Gear& g : c.gear)
                if (g.side == side) {
                    if (!rear || g.y0 < rear->y0)
                        rear = &g;
                    if (!front || g.y1 > front->y1)
                        front = &g;
                }
            if (!rear || rear == front)
                continue;
            const double h = rear->z1 - rear->z0, r = look.wheels[0].radius * h, s = side;
            const double outer = s > 0 ? rear->x1 + 0.0004 : rear->x0 - 0.0004;
            const double a = 0.5 * (rear->y0 + rear->y1), b = 0.5 * (front->y0 + front->y1);
            for (int k = 1; k <= look.wheelsBetween; ++k)
                hull.Push(DiscPart({outer, a + (b - a) * k / (look.wheelsBetween + 1), rear->z0 + r + 0.0006}, {s, 0, 0}, r));
            const double x0 = std::min(rear->x0, rear->x1) - 0.001, x1 = std::max(rear->x0, rear->x1) + 0.001;
            hull.Push(BoxAt({x0, rear->y0 - 0.002, rear->z1 + 0.0004}, {x1, std::min(front->y1 + 0.002, sy1), rear->z1 + 0.0018}));
        }
    }

    // A small round machine-gun turret within the mount extent: eight
    // walls, the roof with its hatch, the ball mount and the gun; its faces
    // go to whichever group of the turret can still pay for them.
    void MachineGunTurret()
    {
        const Box& m = c.mountExtent;
        const V3 lo{m.lo[0], m.lo[1], m.lo[2]}, hi{m.hi[0], m.hi[1], m.hi[2]};
        const double body = lo.y + 0.72 * (hi.y - lo.y);  // the gun reaches the rest
        const V3 mid{0.5 * (lo.x + hi.x), 0.5 * (lo.y + body), 0};
        const double rx = 0.5 * (hi.x - lo.x), ry = 0.5 * (body - lo.y), zr = lo.z + 0.8 * (hi.z - lo.z);
        std::vector<V3> base, roof;
        for (int k = 0; k < 8; ++k) {
            const double t = (k + 0.5) * kPi / 4;
            base.push_back({mid.x + rx * std::cos(t), mid.y + ry * std::sin(t), lo.z});
            roof.push_back({mid.x + 0.85 * rx * std::cos(t), mid.y + 0.85 * ry * std::sin(t), zr});
        }
        auto add = [&](std::vector<V3> corners, V3 outward) { own.push_back({BlockKind::kMount, kAnyEntry, Facing(std::move(corners), outward)}); };
        // The front walls first: the groups that pay only for plates show them.
        for (int k : {1, 2, 0, 3, 7, 4, 6, 5}) {
            const int j = (k + 1) % 8;
            add({base[k], base[j], roof[j], roof[k]}, (base[k] + base[j]) * 0.5 - V3{mid.x, mid.y, lo.z});
        }
        add(roof, kUp);
        std::vector<V3> hatch, ball, muzzle;
        const double gz = lo.z + 0.45 * (zr - lo.z), gr = 0.12 * rx;
        for (int k = 0; k < 8; ++k) {
            const double t = (k + 0.5) * kPi / 4, c0 = std::cos(t), s0 = std::sin(t);
            hatch.push_back({mid.x - 0.2 * rx + 0.45 * rx * c0, mid.y - 0.1 * ry + 0.45 * ry * s0, hi.z});
            ball.push_back({mid.x + 0.28 * rx * c0, mid.y + ry + 0.0004, gz + 0.28 * rx * s0});
            muzzle.push_back({mid.x + gr * c0, hi.y, gz + gr * s0});
        }
        add(hatch, kUp);
        add(ball, kFore);
        // The gun: two plates crossed along its barrel.
        add({{mid.x - gr, mid.y + ry, gz}, {mid.x + gr, mid.y + ry, gz}, {mid.x + gr, hi.y, gz}, {mid.x - gr, hi.y, gz}}, kUp);
        add({{mid.x, mid.y + ry, gz - gr}, {mid.x, mid.y + ry, gz + gr}, {mid.x, hi.y, gz + gr}, {mid.x, hi.y, gz - gr}}, kSide);
        add(muzzle, kFore);
        // Vision blocks on the front quarters and the ring's collar at the back.
        for (double s : {1.0, -1.0}) {
            std::vector<V3> port;
            const double t = s > 0 ? kPi / 4 : 3 * kPi / 4;
            const V3 at{mid.x + 0.92 * rx * std::cos(t), mid.y + 0.92 * ry * std::sin(t), lo.z + 0.7 * (zr - lo.z)};
            const V3 out{std::cos(t), std::sin(t), 0}, u{-std::sin(t), std::cos(t), 0};
            for (int k = 0; k < 8; ++k) {
                const double a = (k + 0.5) * kPi / 4;
                port.push_back(at + out * 0.0003 + u * (0.1 * rx * std::cos(a)) + kUp * (0.06 * rx * std::sin(a)));
            }
            add(port, out);
        }
        add({base[5], base[6], base[6] + V3{0, -0.002, 0}, base[5] + V3{0, -0.002, 0}}, kUp);
        add({base[4], base[5], base[5] + V3{0, -0.002, 0}, base[4] + V3{0, -0.002, 0}}, kUp);
    }

    // The armoured fuel trailer behind the hull: its body on the two short
    // loops, the coupling to the tank's tail, mudguards and wheels.
    void Trailer()
    {
        const Gear* r = c.FindGear("trailer", 1);
        const Gear* l = c.FindGear("trailer", -1);
        if (!r || !l)
            return;
        const double y0 = e.lo[1] + 0.0005, y1 = sy0 - 0.012, xo = r->x0 - 0.0006, h = r->z1 - r->z0;
        const double floor = r->z0 + 0.55 * h, roof = floor + 0.028;
        const int* n = look.trailerEntries;
        byEntry[n[0]].Push(Shell("trailer body", Profile(-xo, {{y0, floor}, {y1 - 0.012, floor}, {y1, floor + 0.008}, {y1 - 0.01, roof},
                                                                {y0 + 0.006, roof}, {y0, roof - 0.006}}),
                                 {2 * xo, 0, 0}));
        byEntry[n[0]].Push(BoxAt({-0.5 * xo, y0 + 0.03, roof}, {0.5 * xo, y1 - 0.03, roof + 0.002}));
        byEntry[n[0]].Push(DiscPart({0.4 * xo, y0 + 0.02, roof + 0.0003}, kUp, 0.004));
        const double z = floor + 0.006;
        byEntry[n[1]].Push(BoxAt({-0.004, y1 - 0.004, z - 0.003}, {0.004, sy0 + 0.004, z + 0.003}));
        for (const Gear* g : {r, l}) {
            const double s = g->side, out = s > 0 ? g->x1 + 0.0004 : g->x0 - 0.0004;
            const double a = std::min(g->x0, g->x1) - 0.001, b = std::max(g->x0, g->x1) + 0.001;
            byEntry[n[2]].Push(Seated({a, g->y0 - 0.003, g->z1 + 0.0006}, {b, g->y1 + 0.003, g->z1 + 0.0022}));
            const double cy = 0.5 * (g->y0 + g->y1), cz = g->z0 + 0.5 * h;
            byEntry[n[3]].Push(DiscPart({out, cy, cz}, {s, 0, 0}, 0.42 * h));
            byEntry[n[3]].Push(DiscPart({out + 0.0004 * s, cy, cz}, {s, 0, 0}, 0.15 * h));
        }
    }

    // The Cromwell's turret: six plates about the mount's extent, the side
    // walls with the front roof's slope cut off.
    void SlabTurret()
    {
        const Box& m = c.mountExtent;
        const double x = m.hi[0], y0 = m.lo[1], y1 = m.hi[1], z0 = m.lo[2], z1 = m.hi[2];
        const double zf = z0 + 0.72 * (z1 - z0), yr = y1 - 0.3 * (y1 - y0) * (z1 - zf) / (z1 - z0) - 0.004;
        const double zr = z0 + 0.5 * (z1 - z0);
        for (double s : {1.0, -1.0})
            own.push_back({BlockKind::kMount, 3,
                           Facing({{s * x, y1, z0}, {s * x, y1, zf}, {s * x, yr, z1}, {s * x, y0, z1}, {s * x, y0, zr}, {s * x, y0, z0}},
                                  {s, 0, 0})});
        own.push_back({BlockKind::kMount, 4, Facing({{-x, y1, zf}, {x, y1, zf}, {x, yr, z1}, {-x, yr, z1}}, {0, 0.5, 1})});
        own.push_back({BlockKind::kMount, 4, Facing({{-x, yr, z1}, {x, yr, z1}, {x, y0, z1}, {-x, y0, z1}}, kUp)});
        own.push_back({BlockKind::kMount, 12, Facing({{-x, y1, z0}, {x, y1, z0}, {x, y1, zf}, {-x, y1, zf}}, kFore)});
        own.push_back({BlockKind::kMount, 14, Facing({{-x, y0, z0}, {x, y0, z0}, {x, y0, z1}, {-x, y0, z1}}, {0, -1, 0})});
    }

    // A casemate on the deck: its sides and front plate lean in to the roof.
    void Casemate()
    {
        const double base = look.turretBase, roof = look.turretRoof, rear = Y(look.casemateRear), front = Y(look.casemateFront);
        const double x0 = sx0 + 0.001, x1 = sx1 - 0.001, nose = 0.12 * (front - rear);
        turret.Push(Shell("casemate", Footprint(base, {{x0, rear}, {x1, rear}, {x1, front - nose}, {0.8 * x1, front}, {0.8 * x0, front},
                                                       {x0, front - nose}}),
                          {0, -0.35 * (front - rear), roof - base}, 0.72));
        // The commander's periscope and the loader's hatch on the roof.
        const double cx = 0.45 * x0, cy = rear + 0.25 * (front - rear);
        turret.Push(Shell("cupola", Rounded({cx, cy, roof}, kSide, kFore, look.cupolaR, look.cupolaR, 8), {0, 0, 0.003}, 0.85));
        turret.Push(DiscPart({-cx, cy, roof + 0.0003}, kUp, 0.004));
        turret.Push(BoxAt({0.3 * x0, rear + 0.02, roof}, {0.3 * x1, rear + 0.028, roof + 0.002}));
    }

    void TurretAndGun()
    {
        const V3 p{c.pivot[0], c.pivot[1], c.pivot[2]};
        const double base = look.turretBase, roof = look.turretRoof;
        const double a = look.turretHalfW, b = look.turretHalfL, ty = look.turretY;
        PartQueue& walls = look.turretInHull ? hull : turret;
        if (look.slabTurret) {
            SlabTurret();
        } else if (look.casemate) {
            Casemate();
        } else {
            VehiclePart shell = Shell("turret", Rounded({0, ty, base}, kSide, kFore, a, b, look.planCorners, look.squareness),
                                      {0, 0, roof - base}, look.turretTaper);
            // Cast turrets swell a little before they round over into the roof.
            if (look.squareness < 3.0)
                shell.rings = {{1.03, 0.5}};
            shell.onDeck = true;
            shell.openTop = look.openTop;
            walls.Push(shell);
        }
        if (look.casemate) {
            turretRest = Span({-0.01, Y(look.casemateRear) + 0.01, roof}, {0.01, Y(look.casemateRear) + 0.02, roof + 0.002});
        } else {
            if (look.bustle > 0)
                walls.Push(Seated({-0.6 * a, ty - b - look.bustle, base + 0.003}, {0.6 * a, ty - 0.85 * b, roof - 0.004}));
            // The commander's cupola and the loader's hatch.
            const double cx = look.cupolaX * a * look.turretTaper, cy = ty - 0.25 * b;
            if (!look.openTop) {
                turret.Push(Shell("cupola", Rounded({cx, cy, roof}, kSide, kFore, look.cupolaR, look.cupolaR, 8), {0, 0, e.hi[2] - roof}, 0.85));
                turret.Push(DiscPart({-cx, cy + 0.1 * b, roof + 0.0003}, kUp, 0.0042));
            } else {
                // The crew's seats and the ammunition racks inside the open turret.
                walls.Push(Seated({-0.5 * a, ty - 0.6 * b, base}, {-0.1 * a, ty - 0.2 * b, base + 0.008}));
                walls.Push(Seated({0.1 * a, ty - 0.6 * b, base}, {0.5 * a, ty - 0.2 * b, base + 0.008}));
            }
            if (look.turretInHull) {
                // What turns: the gun shield and the mantlet behind it.
                const Box& m = c.mountExtent;
                const V3 lo{m.lo[0], m.lo[1], m.lo[2]}, hi{m.hi[0], m.hi[1], m.hi[2]};
                turret.Push(Seated({lo.x, hi.y - 0.3 * (hi.y - lo.y), lo.z}, hi));
                turret.Push(Seated(lo, {hi.x, hi.y - 0.3 * (hi.y - lo.y), lo.z + 0.5 * (hi.z - lo.z)}));
                turretRest = Span(lo, {hi.x, lo.y + 0.3 * (hi.y - lo.y), lo.z + 0.3 * (hi.z - lo.z)});
            } else {
                turret.Push(BoxAt({-0.35 * a, ty + 0.3 * b, roof}, {-0.2 * a, ty + 0.4 * b, roof + 0.002}));
                turretRest = Span({-0.5 * a, ty - 0.5 * b, roof}, {0.5 * a, ty - 0.3 * b, roof + 0.002});
            }
        }
        // The mantlet on the pivot, or ahead of it, the gun's root through it.
        const double mw = look.mantletW, mh = look.mantletH, my = p.y + look.mantletAt;
        VehiclePart mantlet = BoxAt({p.x - mw / 2, my - look.mantletD, p.z - mh / 2}, {p.x + mw / 2, my + 0.002, p.z + mh / 2});
        // A rounded casting where the gun's group has large fans instead of quads.
        mantlet.otherwise.push_back(
            Shell("mantlet", Rounded({p.x, my - look.mantletD, p.z}, kSide, kUp, mw / 2, mh / 2, 8, 3.0), {0, look.mantletD + 0.002, 0}, 0.85));
        if (look.plateMantlet) {
            const V3 lo{p.x - mw / 2, my - look.mantletD, p.z - mh / 2}, hi{p.x + mw / 2, my + 0.002, p.z + mh / 2};
            auto plate = [&](std::vector<V3> corners, V3 outward) { own.push_back({BlockKind::kElevating, kAnyEntry, Facing(std::move(corners), outward)}); };
            plate({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, kFore);
            plate({{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, kUp);
            for (double x : {lo.x, hi.x})
                plate({{x, lo.y, lo.z}, {x, hi.y, lo.z}, {x, hi.y, hi.z}, {x, lo.y, hi.z}}, {x - p.x, 0, 0});
        } else {
            gun.Push(mantlet);
        }
        gun.Push(TubePart({p.x, my + 0.002, p.z}, {p.x, my + 0.008, p.z}, 1.8 * look.barrelR, 6));
        gun.Push(DiscPart({p.x + 0.35 * mw, my + 0.0025, p.z + 0.2 * mh}, kFore, 0.0012));
        gunRest = Span({p.x - 0.3 * mw, my - 0.004, p.z + mh / 2}, {p.x + 0.3 * mw, my, p.z + mh / 2 + 0.002});
        const double rb = look.barrelR;
        if (look.breech > 0)
            barrel.Push(Seated({p.x - 2.5 * rb, p.y, p.z - 2.2 * rb}, {p.x + 2.5 * rb, p.y + look.breech, p.z + 1.6 * rb}));
        barrel.Push(TubePart({p.x, p.y, p.z}, {p.x, c.muzzle, p.z}, rb * 1.1, 6, rb));
        VehiclePart thin = TubePart({p.x, p.y, p.z}, {p.x, c.muzzle, p.z}, rb, 0);
        thin.kind = VehiclePart::kCross;
        barrel.Push(thin);
        if (look.brake > 0)
            barrel.Push(TubePart({p.x, c.muzzle - look.brake, p.z}, {p.x, c.muzzle, p.z}, rb * 1.7, 6));
        barrel.Push(TubePart({p.x, p.y + 0.002, p.z}, {p.x, p.y + 0.25 * (c.muzzle - p.y), p.z}, rb * 1.45, 6));
        barrel.Push(DiscPart({p.x, c.muzzle - 0.0005, p.z}, kFore, rb * (look.brake > 0 ? 1.7 : 1.2)));
        barrelRest = Span({p.x - rb, p.y + 0.01, p.z + rb}, {p.x + rb, p.y + 0.3 * (c.muzzle - p.y), p.z + 1.5 * rb});
    }
};

// Singles after the fans in every group, as the contracts order them.
void FansFirst(Model* m)
{
    for (ModelGroup& g : m->groups)
        std::stable_partition(g.faces.begin(), g.faces.end(),
                              [](const Face& f) { return f.kind == ItemKind::kFans || f.kind == ItemKind::kStrips; });
}

bool Make(const Contract& c, const Look& look, Model* model, std::string* error)
{
    GunShop shop(c, model);
    Layout lay(c, look);
    if (look.carrier)
        lay.Carrier();
    else
        lay.Tank();
    std::vector<ModelGroup*> fixed, free;
    for (const Block& b : c.blocks)
        for (const Group& g : b.groups) {
            if (!shop.Next(g.entry, error))
                return false;
            if (!g.items.empty() && g.items[0].kind == ItemKind::kStrips) {
                VehicleTreads(shop, c);
                fixed.push_back(shop.Faces());
                continue;
            }
            PartQueue& q = b.kind == BlockKind::kFixed ? lay.hull : b.kind == BlockKind::kMount ? lay.turret
                           : b.kind == BlockKind::kElevating                     ? lay.gun
                                                                                 : lay.barrel;
            const Region& rest = b.kind == BlockKind::kFixed ? lay.hullRest : b.kind == BlockKind::kMount ? lay.turretRest
                                 : b.kind == BlockKind::kElevating                        ? lay.gunRest
                                                                                          : lay.barrelRest;
            if (b.kind == BlockKind::kFixed && lay.byEntry.count(g.entry))
                lay.byEntry[g.entry].Buy(shop);
            for (auto it = lay.own.begin(); it != lay.own.end();) {
                const bool mine = it->block == b.kind && (it->entry == g.entry || it->entry == kAnyEntry);
                if (mine && PayFor(shop, static_cast<int>(it->corners.size()) - 2)) {
                    shop.Put(Polygon(it->corners));
                    it = lay.own.erase(it);
                } else {
                    ++it;
                }
            }
            q.Buy(shop);
            SpendLeft(shop, rest);
        }
    // Pointers taken while the groups grew may have moved: gather them now.
    fixed.clear();
    std::vector<ModelGroup*> turret;
    for (ModelGroup& g : model->groups) {
        const bool fitsMount = g.block == BlockKind::kMount && c.hasMountExtent;
        (fitsMount ? turret : g.wheels || g.block == BlockKind::kRecoiling ? fixed : free).push_back(&g);
    }
    // Where the turret's own extent is given it is met first and then stays.
    if (!turret.empty() && !FitToBox(turret, {}, c.mountExtent, error))
        return false;
    fixed.insert(fixed.end(), turret.begin(), turret.end());
    FansFirst(model);
    if (!FitToBox(free, fixed, c.extent, error))
        return false;
    MapToAtlas(model);
    return true;
}

// The M4 hull: the rounded transmission nose, the glacis and the sponsons
// over the tracks, the engine deck falling to the rear plate.
std::vector<std::pair<double, double>> ShermanHull(double deck)
{
    return {{0.02, 0.0405}, {0.96, 0.0405}, {1.0, 0.048}, {0.8, deck}, {0.06, deck}, {0.0, deck - 0.006}};
}

// The Cromwell's hull: flat deck, the nose plate nearly upright.
std::vector<std::pair<double, double>> CromwellHull()
{
    return {{0.0, 0.0395}, {0.985, 0.0395}, {1.0, 0.051}, {0.95, 0.05485}, {0.03, 0.05485}, {0.0, 0.051}};
}

// The Churchill's hull between its tracks: the nose low between the track
// horns, the long flat deck.
std::vector<std::pair<double, double>> ChurchillHull()
{
    return {{0.02, 0.008}, {0.96, 0.008}, {1.0, 0.03}, {0.97, 0.048}, {0.9, 0.052}, {0.03, 0.052}, {0.0, 0.046}};
}

std::vector<RoadWheel> ChurchillWheels()
{
    std::vector<RoadWheel> w;
    for (int k = 0; k < 8; ++k)
        w.push_back({0.14 + 0.1 * k, 0.17});
    return w;
}

const Look kLooks[] = {
    // Sherman VC Firefly: the long 17-pdr with its muzzle brake, the radio
    // box on the turret's rear.
    {"BuildVehicleModel38", ShermanHull(0.0646), 0.002,
     {{0.14, 0.235}, {0.26, 0.235}, {0.44, 0.235}, {0.56, 0.235}, {0.74, 0.235}, {0.86, 0.235}}, true, true, 0, false, false,
     -0.011, 0.034, 0.033, 2.4, 0.0646, 0.088, 0.86, false, 0.012, 0.45, 0.0052, 0.02, 0.016, 0.006, 0.0022, 0.01},
    // Sherman IC Firefly: the M4's welded hull.
    {"BuildVehicleModel39", ShermanHull(0.067), 0.002,
     {{0.14, 0.235}, {0.26, 0.235}, {0.44, 0.235}, {0.56, 0.235}, {0.74, 0.235}, {0.86, 0.235}}, true, true, 0, false, false,
     -0.011, 0.034, 0.033, 2.4, 0.067, 0.09, 0.86, false, 0.012, 0.45, 0.0052, 0.02, 0.016, 0.006, 0.0022, 0.01},
    // Sherman V: the 75 mm turret, short gun, no bustle.
    {"BuildVehicleModel37", ShermanHull(0.0655), 0.002,
     {{0.14, 0.235}, {0.26, 0.235}, {0.44, 0.235}, {0.56, 0.235}, {0.74, 0.235}, {0.86, 0.235}}, true, true, 0, false, false,
     -0.004, 0.03, 0.032, 2.2, 0.0655, 0.093, 0.84, false, 0.0, 0.45, 0.0052, 0.022, 0.016, 0.006, 0.0019, 0.0},
    // M5A1 Stuart: sloped welded hull, two bogies a side and the trailing
    // idler on the ground, the turret with its overhanging bustle.
    {"BuildVehicleModel14", {{0.0, 0.03}, {0.93, 0.03}, {1.0, 0.037}, {0.8, 0.0545}, {0.06, 0.0545}, {0.0, 0.046}}, 0.0,
     {{0.14, 0.31}, {0.36, 0.31}, {0.58, 0.31}, {0.8, 0.31}}, true, true, 0, false, false,
     0.018, 0.026, 0.025, 8.0, 0.0545, 0.0775, 0.8, false, 0.008, 0.4, 0.004, 0.016, 0.012, 0.004, 0.0016, 0.0, true, 4},
    // Comet: five large road wheels and return rollers, the welded turret
    // with its overhang, the 77 mm gun.
    {"BuildVehicleModel47", {{0.0, 0.034}, {0.93, 0.034}, {1.0, 0.046}, {0.9, 0.0576}, {0.05, 0.0576}, {0.0, 0.05}}, 0.0,
     {{0.12, 0.37}, {0.31, 0.37}, {0.5, 0.37}, {0.69, 0.37}, {0.88, 0.37}}, false, false, 4, true, false,
     -0.0095, 0.047, 0.037, 4.5, 0.0576, 0.0855, 0.9, false, 0.0, 0.45, 0.0048, 0.024, 0.014, 0.006, 0.0021, 0.0},
    // Cromwell: the boxy hull with its upright nose plate, five large
    // Christie wheels, the sprocket at the rear, the slab-sided turret.
    {"BuildVehicleModel40", CromwellHull(), 0.0,
     {{0.1, 0.37}, {0.3, 0.37}, {0.5, 0.37}, {0.7, 0.37}, {0.9, 0.37}}, false, false, 0, true, false,
     0.0, 0.034, 0.0315, 6.0, 0.05485, 0.0821, 1.0, false, 0.0, 0.45, 0.004, 0.016, 0.012, 0.005, 0.0021, 0.0, true, 10, true},
    // Cromwell VI and Centaur IV: the same with the short 95 mm howitzer.
    {"BuildVehicleModel41", CromwellHull(), 0.0,
     {{0.1, 0.37}, {0.3, 0.37}, {0.5, 0.37}, {0.7, 0.37}, {0.9, 0.37}}, false, false, 0, true, false,
     0.0, 0.034, 0.0315, 6.0, 0.05485, 0.0821, 1.0, false, 0.0, 0.45, 0.004, 0.016, 0.012, 0.005, 0.0027, 0.0, true, 10, true},
    // Churchill VI and VII: the hull between the tracks, which run over the
    // panniers, the small wheels behind the pannier plates, the cast turret.
    {.builder = "BuildVehicleModel43", .profile = ChurchillHull(), .wheels = ChurchillWheels(), .sprocketFront = false,
     .panniers = true, .turretY = -0.006, .turretHalfL = 0.03, .turretHalfW = 0.028, .squareness = 3.5, .turretBase = 0.052,
     .turretRoof = 0.0775, .mantletW = 0.014, .mantletH = 0.011, .barrelR = 0.0021},
    // Churchill III, IV and VIII: the welded turret, the 6-pdr, 75 mm or 95 mm gun.
    {.builder = "BuildVehicleModel44", .profile = ChurchillHull(), .wheels = ChurchillWheels(), .sprocketFront = false,
     .panniers = true, .turretY = -0.004, .turretHalfL = 0.029, .turretHalfW = 0.028, .squareness = 6.0, .turretBase = 0.052,
     .turretRoof = 0.0775, .turretTaper = 0.92, .mantletW = 0.012, .mantletH = 0.01, .barrelR = 0.002},
    // Achilles: the M10's hull and running gear, the open-topped turret with
    // its rear counterweight, the 17-pdr with its muzzle brake.
    {.builder = "BuildVehicleModel36", .profile = {{0.0, 0.0375}, {0.97, 0.0375}, {1.0, 0.041}, {0.78, 0.054}, {0.06, 0.054}, {0.0, 0.048}},
     .wheels = {{0.14, 0.235}, {0.26, 0.235}, {0.44, 0.235}, {0.56, 0.235}, {0.74, 0.235}, {0.86, 0.235}}, .bogies = true,
     .turretY = -0.012, .turretHalfL = 0.031, .turretHalfW = 0.033, .squareness = 2.2, .turretBase = 0.054, .turretRoof = 0.083,
     .turretTaper = 0.86, .openTop = true, .bustle = 0.012, .mantletW = 0.02, .mantletH = 0.014, .barrelR = 0.0021, .brake = 0.01},
    // Pz.Kpfw. 38(t) G and Luchs: four large road wheels, the front sprocket,
    // the box superstructure and the small turret with its cupola.
    {.builder = "BuildVehicleModel56", .profile = {{0.0, 0.0345}, {0.93, 0.0345}, {1.0, 0.04}, {0.9, 0.05}, {0.04, 0.05}, {0.0, 0.046}},
     .wheels = {{0.14, 0.4}, {0.38, 0.4}, {0.62, 0.4}, {0.86, 0.4}}, .returnRollers = 2, .trackGuards = true,
     .turretY = 0.013, .turretHalfL = 0.023, .turretHalfW = 0.023, .squareness = 5.0, .turretBase = 0.05, .turretRoof = 0.0685,
     .cupolaR = 0.0042, .mantletW = 0.012, .mantletH = 0.01, .barrelR = 0.0014},
    // Universal Carriers: three wheels a side on Horstmann springs, the
    // sprocket at the rear; the Vickers or the mortar carrier's gun forward.
    {.builder = "BuildVehicleModel53", .profile = {}, .wheels = {{0.22, 0.36}, {0.47, 0.36}, {0.76, 0.36}}, .sprocketFront = false,
     .carrier = true},
    {.builder = "BuildVehicleModel54", .profile = {}, .wheels = {{0.22, 0.36}, {0.47, 0.36}, {0.76, 0.36}}, .sprocketFront = false,
     .carrier = true, .forwardGun = {-0.0109, 0.0274, 0.0673, 0.0314, 0.0485}, .forwardGunEntries = {14, 12, 13}},
    {.builder = "BuildVehicleModel52", .profile = {}, .wheels = {{0.22, 0.36}, {0.47, 0.36}, {0.76, 0.36}}, .sprocketFront = false,
     .carrier = true, .forwardGun = {-0.0115, 0.0275, 0.0666, 0.0364, 0.0514}, .forwardGunEntries = {14, 12, 13}},
    // Churchill Crocodile: the Churchill's hull and welded turret, the flame
    // fuel trailer behind.
    {.builder = "BuildVehicleModel46", .profile = ChurchillHull(), .wheels = ChurchillWheels(), .sprocketFront = false,
     .panniers = true, .turretY = -0.004, .turretHalfL = 0.029, .turretHalfW = 0.028, .squareness = 6.0, .turretBase = 0.052,
     .turretRoof = 0.0775, .turretTaper = 0.92, .mantletW = 0.012, .mantletH = 0.01, .barrelR = 0.002, .trailerEntries = {9, 10, 12, 13},
     .hullFrom = -0.134},
    // Challenger: the Cromwell's running gear stretched to six wheels, the
    // tall box turret and the long 17-pdr.
    {.builder = "BuildVehicleModel42", .profile = {{0.0, 0.0395}, {0.985, 0.0395}, {1.0, 0.05}, {0.95, 0.0545}, {0.03, 0.0545}, {0.0, 0.051}},
     .wheels = {{0.08, 0.37}, {0.245, 0.37}, {0.41, 0.37}, {0.575, 0.37}, {0.74, 0.37}, {0.905, 0.37}}, .sprocketFront = false,
     .trackGuards = true, .turretY = -0.006, .turretHalfL = 0.043, .turretHalfW = 0.036, .squareness = 8.0, .turretBase = 0.0545,
     .turretRoof = 0.0825, .turretTaper = 0.95, .bustle = 0.008, .barrelR = 0.0021, .brake = 0.008, .planCorners = 4},
    // Churchill AVRE: the Churchill with the short, fat spigot mortar.
    {.builder = "BuildVehicleModel45", .profile = ChurchillHull(), .wheels = ChurchillWheels(), .sprocketFront = false,
     .panniers = true, .turretY = -0.004, .turretHalfL = 0.029, .turretHalfW = 0.028, .squareness = 6.0, .turretBase = 0.052,
     .turretRoof = 0.0775, .turretTaper = 0.92, .mantletW = 0.014, .mantletH = 0.012, .barrelR = 0.0042, .plateMantlet = true},
    // Ram Kangaroo: the Ram's hull on its volute bogies, the turret gone, the
    // machine-gun turret left at the front.
    {.builder = "BuildVehicleModel50", .profile = {{0.02, 0.0355}, {0.96, 0.0355}, {1.0, 0.043}, {0.8, 0.0511}, {0.06, 0.0511}, {0.0, 0.046}},
     .hullInset = 0.002, .wheels = {{0.14, 0.235}, {0.26, 0.235}, {0.44, 0.235}, {0.56, 0.235}, {0.74, 0.235}, {0.86, 0.235}}, .bogies = true,
     .openRingAt = 0.5, .openRingR = 0.024, .aerial = true},
    // Tetrarch and Locust: the small hull on four large wheels a side, the
    // two-man turret and the 2-pdr.
    {.builder = "BuildVehicleModel55", .profile = {{0.0, 0.03}, {0.92, 0.03}, {1.0, 0.036}, {0.85, 0.046}, {0.05, 0.046}, {0.0, 0.042}},
     .wheels = {{0.5, 0.46}}, .turretY = 0.0, .turretHalfL = 0.024, .turretHalfW = 0.026, .squareness = 3.0, .turretBase = 0.046,
     .turretRoof = 0.0667, .turretTaper = 0.85, .cupolaR = 0.0036, .barrelR = 0.0013, .planCorners = 8, .sprockets = false,
     .wheelsBetween = 2},
    // Universal Carrier Mk II: the same carrier, its wheels on a front and a
    // rear unit a side.
    {.builder = "BuildVehicleModel90", .profile = {}, .wheels = {{0.27, 0.42}, {0.73, 0.42}}, .bogies = true, .sprocketFront = false,
     .carrier = true},
    // T16: the larger carrier on two bogie units a side.
    {.builder = "BuildVehicleModel49", .profile = {}, .wheels = {{0.3, 0.3}, {0.7, 0.3}}, .bogies = true, .carrier = true},
    // Loyd Carrier: four wheels a side in two bogies, the drive at the front.
    {.builder = "BuildVehicleModel51", .profile = {}, .wheels = {{0.2, 0.3}, {0.38, 0.3}, {0.62, 0.3}, {0.8, 0.3}}, .bogies = true,
     .carrier = true},
    // M18: the low hull with its long shallow glacis, five large road wheels
    // and return rollers, the open turret standing on the hull with only its
    // gun shield turning, the long 76 mm gun with its muzzle brake.
    {.builder = "BuildVehicleModel35", .profile = {{0.0, 0.03}, {0.9, 0.03}, {1.0, 0.04}, {0.72, 0.052}, {0.05, 0.052}, {0.0, 0.046}},
     .wheels = {{0.14, 0.34}, {0.32, 0.34}, {0.5, 0.34}, {0.68, 0.34}, {0.86, 0.34}}, .returnRollers = 4, .trackGuards = true,
     .turretY = -0.026, .turretHalfL = 0.027, .turretHalfW = 0.036, .squareness = 4.0, .turretBase = 0.052, .turretRoof = 0.0764,
     .turretTaper = 0.84, .openTop = true, .bustle = 0.01, .mantletW = 0.014, .mantletH = 0.012, .barrelR = 0.0018, .brake = 0.008,
     .planCorners = 8, .turretInHull = true, .mantletAt = 0.018},
    // Panzer IV/70: the Panzer IV's running gear under a low sloped casemate,
    // the long 75 mm gun in its pot mantlet far forward of the pivot.
    {.builder = "BuildVehicleModel62", .profile = {{0.0, 0.028}, {0.93, 0.028}, {1.0, 0.034}, {0.97, 0.046}, {0.03, 0.046}, {0.0, 0.042}},
     .wheels = {{0.2, 0.26}, {0.28, 0.26}, {0.37, 0.26}, {0.45, 0.26}, {0.54, 0.26}, {0.62, 0.26}, {0.71, 0.26}, {0.79, 0.26}},
     .bogies = true, .returnRollers = 4, .trackGuards = true, .turretBase = 0.046, .turretRoof = 0.078, .mantletW = 0.012,
     .mantletH = 0.012, .barrelR = 0.0017, .casemate = true, .casemateRear = 0.38, .casemateFront = 0.99, .mantletAt = 0.0836,
     .breech = 0.017},
};

}  // namespace

bool Ak1VehicleRecipe(const Contract& c, Model* model, std::string* error)
{
    for (const Look& look : kLooks)
        if (c.builder == look.builder)
            return Make(c, look, model, error);
    return false;
}

}  // namespace modelgen
