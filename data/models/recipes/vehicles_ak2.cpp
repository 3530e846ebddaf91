// Recipes of the German heavy and middle tanks, the eight-wheeled armoured
// cars, the light and medium half-tracks, the prime movers and the carrier.
// Each vehicle is laid out from its contract's running gear and extents with
// the few traits that make it read as itself: the hull's side profile, the
// turret's plan and slope, interleaved road wheels, skirts, the mantlet and
// the muzzle brake; open fighting compartments are tubs open at the top.
#include <algorithm>
#include <cmath>
#include <deque>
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
    // A fixed casemate or open fighting compartment on the deck, for guns on
    // a pivot mount: its foot from caseRear to caseFront (y) and caseHalf
    // either side, its roof at caseRoof with the outline scaled by caseLean
    // and the front plate's top set back by caseSetback.
    double caseFront = 0, caseRear = 0, caseHalf = 0, caseRoof = 0, caseLean = 0.9, caseSetback = 0;
    bool caseOpen = false;
    double mantletHalf = 0;  // the gun's mantlet on a pivot mount, half its width; 0 for a shield
    // The machine-gun pulpit on the open compartment's front corner: its
    // centre (x, y) and radius; the gun on its ring is the model's top.
    double pulpit[3] = {0, 0, 0};
    double mantletAt = 0;      // the mantlet this far ahead of the pivot, where the gun leaves the armour
    bool coneMantlet = false;  // a cast mantlet tapering forward round the barrel
    // The turning block of an offset mount as a raised plate in the casemate's
    // roof with the remote machine gun and its shield on it.
    bool roofMount = false;
    // A gun in a sponson on the hull's front right: its mount's centre
    // (x, y, z) and radius; the barrel reaches the model's front.
    double sponson[4] = {0, 0, 0, 0};
    bool aerial = false;  // a radio aerial on the rear deck, the model's highest point
    bool smallTurret = false;  // an offset turret too poor in faces for a shell: laid plate by plate
    bool hubCaps = true;       // false where the wheels' discs are wanted elsewhere
    // An open mount filling its turning block's extent as the real one does:
    // its walls or shield plates standing on the extent's faces.
    bool fillsMount = false;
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
        ht.body = Body::kHalfTrack, ht.open = true, ht.deck = 0.0606, ht.wheels = 6, ht.interleaved = true, ht.brake = false;
        m["BuildVehicleModel87"] = ht;
        ht.centrePiece = true;
        m["BuildVehicleModel86"] = ht;
        ht.frame = true;
        m["BuildVehicleModel89"] = ht;
        ht.frame = false, ht.centrePiece = false, ht.turret = Turret::kShield, ht.brake = true, ht.turretHalf = 0.02;
        m["BuildVehicleModel88"] = ht;
        Look light = ht;
        light.turret = Turret::kNone, light.brake = false, light.deck = 0.0575, light.wheels = 4, light.centrePiece = true;
        m["BuildVehicleModel82"] = light;
        light.centrePiece = false;
        m["BuildVehicleModel83"] = light;
        light.turret = Turret::kOpenMount, light.turretHalf = 0.025, light.fillsMount = true;
        m["BuildVehicleModel84"] = light;
        light.fillsMount = false;
        Look prime;
        prime.body = Body::kPrimeMover, prime.open = true, prime.deck = 0.05, prime.wheels = 6, prime.interleaved = true;
        prime.brake = false;
        m["BuildVehicleModel91"] = prime;
        prime.turret = Turret::kFlak, prime.turretHalf = 0.042, prime.fillsMount = true;
        m["BuildVehicleModel92"] = prime;
        prime.turretHalf = 0.026;
        m["BuildVehicleModel93"] = prime;
        // Guns on a pivot mount in a casemate: the StuG III and StuH, the
        // StuG IV, the Brummbaer, the Jagdpanther and the Jagdtiger.
        Look stug;
        stug.deck = 0.043, stug.glacis = 0.1, stug.nose = 0.6, stug.wheels = 6, stug.brake = false, stug.lean = 0.8;
        stug.caseFront = 0.066, stug.caseRear = -0.03, stug.caseHalf = 0.036, stug.caseRoof = 0.0567, stug.caseLean = 0.9;
        stug.caseSetback = 0.014, stug.mantletHalf = 0.011;
        m["BuildVehicleModel66"] = stug;
        stug.brake = true;
        m["BuildVehicleModel67"] = stug;
        Look stug4 = stug;
        stug4.deck = 0.05, stug4.wheels = 8, stug4.caseFront = 0.055, stug4.caseRear = -0.035, stug4.caseHalf = 0.038;
        stug4.caseRoof = 0.072, stug4.caseSetback = 0.024, stug4.mantletHalf = 0.012;
        m["BuildVehicleModel68"] = stug4;
        Look brumm = stug4;
        brumm.deck = 0.042, brumm.brake = false, brumm.caseFront = 0.05, brumm.caseRear = -0.03, brumm.caseHalf = 0.04;
        brumm.caseRoof = 0.0772, brumm.caseSetback = 0.03, brumm.caseLean = 0.92, brumm.mantletHalf = 0.006;
        m["BuildVehicleModel70"] = brumm;
        Look jpanther = panther;
        jpanther.turret = Turret::kNone, jpanther.deck = 0.062, jpanther.skirts = false, jpanther.brake = true;
        jpanther.caseFront = 0.05, jpanther.caseRear = -0.06, jpanther.caseHalf = 0.045, jpanther.caseRoof = 0.0897;
        jpanther.caseSetback = 0.03, jpanther.caseLean = 0.85, jpanther.mantletHalf = 0.009;
        m["BuildVehicleModel77"] = jpanther;
        Look jtiger = king;
        jtiger.turret = Turret::kNone, jtiger.deck = 0.066, jtiger.brake = false;
        jtiger.caseFront = 0.065, jtiger.caseRear = -0.1, jtiger.caseHalf = 0.05, jtiger.caseRoof = 0.0991;
        jtiger.caseSetback = 0.015, jtiger.caseLean = 0.9, jtiger.mantletHalf = 0.016;
        m["BuildVehicleModel73"] = jtiger;
        // Open guns on a pivot mount: walls round the fighting compartment.
        Look priest;
        priest.deck = 0.055, priest.glacis = 0.12, priest.nose = 0.45, priest.wheels = 6, priest.brake = false;
        priest.caseFront = 0.08, priest.caseRear = -0.038, priest.caseHalf = 0.0495, priest.caseRoof = 0.079, priest.caseLean = 1.0;
        priest.caseSetback = 0.014, priest.caseOpen = true, priest.mantletHalf = 0.008;
        priest.pulpit[0] = 0.034, priest.pulpit[1] = 0.062, priest.pulpit[2] = 0.0115, priest.hubCaps = false;
        m["BuildVehicleModel16"] = priest;
        Look marder2;
        marder2.deck = 0.045, marder2.glacis = 0.12, marder2.nose = 0.5, marder2.wheels = 5, marder2.brake = true;
        marder2.caseFront = 0.04, marder2.caseRear = -0.06, marder2.caseHalf = 0.032, marder2.caseRoof = 0.07, marder2.caseLean = 0.9;
        marder2.caseSetback = 0.01, marder2.caseOpen = true;
        m["BuildVehicleModel58"] = marder2;
        Look lorraine = marder2;
        lorraine.wheels = 6, lorraine.caseFront = 0.055, lorraine.caseRear = -0.09, lorraine.caseHalf = 0.038;
        lorraine.caseRoof = 0.0732, lorraine.deck = 0.04;
        m["BuildVehicleModel78"] = lorraine;
        // Guns in an offset turret or an open mount on a light chassis.
        Look hetzer;
        hetzer.deck = 0.036, hetzer.glacis = 0.05, hetzer.nose = 0.6, hetzer.wheels = 4, hetzer.brake = false, hetzer.lean = 0.7;
        hetzer.caseFront = 0.0735, hetzer.caseRear = -0.0935, hetzer.caseHalf = 0.0395, hetzer.caseRoof = 0.0715, hetzer.caseLean = 0.62;
        hetzer.caseSetback = 0.0735, hetzer.mantletHalf = 0.0075, hetzer.mantletAt = 0.043, hetzer.coneMantlet = true;
        hetzer.roofMount = true;
        m["BuildVehicleModel59"] = hetzer;
        Look marder3 = hetzer;
        marder3.deck = 0.045, marder3.glacis = 0.12, marder3.nose = 0.5, marder3.turret = Turret::kShield, marder3.turretHalf = 0.02;
        marder3.brake = true, marder3.lean = 0.85, marder3.caseFront = -0.02, marder3.caseRear = -0.084, marder3.caseHalf = 0.034;
        marder3.caseRoof = 0.07, marder3.caseLean = 0.95, marder3.caseSetback = 0.004, marder3.caseOpen = true;
        marder3.fillsMount = true;
        m["BuildVehicleModel57"] = marder3;
        Look lee;
        lee.deck = 0.058, lee.glacis = 0.2, lee.nose = 0.5, lee.wheels = 6, lee.brake = false, lee.turret = Turret::kCast;
        lee.lean = 0.85, lee.mantletHalf = 0.004;
        lee.sponson[0] = 0.026, lee.sponson[1] = 0.07, lee.sponson[2] = 0.052, lee.sponson[3] = 0.0105, lee.aerial = true;
        lee.smallTurret = true;
        m["BuildVehicleModel48"] = lee;
        Look sdkfz250 = light;
        sdkfz250.turret = Turret::kShield, sdkfz250.turretHalf = 0.025, sdkfz250.brake = false, sdkfz250.mantletHalf = 0.004;
        sdkfz250.fillsMount = true;
        m["BuildVehicleModel85"] = sdkfz250;
        return m;
    }();
    return looks;
}

// A plate's corners counter-clockwise about the side it faces.
std::vector<V3> Facing(std::vector<V3> p, V3 out)
{
    V3 n{};
    for (size_t i = 0; i < p.size(); ++i)
        n = n + Cross(p[i], p[(i + 1) % p.size()]);
    if (Dot(n, out) < 0)
        std::reverse(p.begin(), p.end());
    return p;
}

// d moved across (along x) into the plane through a, b and c, so that a
// plate through all four stays flat.
V3 OnPlane(V3 a, V3 b, V3 c, V3 d)
{
    const V3 n = Cross(b - a, c - a);
    if (std::fabs(n.x) < 1e-12)
        return d;
    d.x = a.x - (n.y * (d.y - a.y) + n.z * (d.z - a.z)) / n.x;
    return d;
}

// Plates laid out by hand, bought in order: a triangle as a single, four
// corners as a quadrilateral, more on the smallest fan that has the corners
// (the larger fans are left for the wheels).
struct Plates {
    std::deque<std::vector<V3>> list;

    void Add(std::vector<V3> p, V3 out) { list.push_back(Facing(std::move(p), out)); }

    void Buy(GunShop& shop)
    {
        for (auto it = list.begin(); it != list.end() && !shop.Done();) {
            const std::vector<V3>& p = *it;
            bool placed = false;
            if (p.size() == 3)
                placed = shop.Tri(p[0], p[1], p[2]);
            else if (p.size() == 4)
                placed = shop.Quad(p[0], p[1], p[2], p[3]);
            if (p.size() > 4) {
                int fan = 0;
                for (int n : shop.Left().large)
                    if (n + 2 >= static_cast<int>(p.size()))
                        fan = n;
                placed = fan > 0 && shop.PlateOf(fan, [&](int corners) { return Outline(p, corners); });
            }
            it = placed ? list.erase(it) : it + 1;
        }
    }
};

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
    Plates plates, turretPlates;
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

    // A road wheel, sprocket or idler, kept round: it waits for a group with
    // a larger fan, unless the contract has none to wait for.
    static VehiclePart WheelPart(V3 centre, V3 normal, double radius, bool round = true)
    {
        VehiclePart p = DiscPart(centre, normal, radius);
        p.round = round;
        return p;
    }

    // Road wheels along a track's ground run, a raised sprocket in front and
    // the idler behind; an inner row between the outer wheels where they
    // interleave.
    void RoadWheels(const Gear& g, int count, bool interleaved, bool round = true)
    {
        const double h = g.z1 - g.z0, x = g.side > 0 ? g.x1 + 0.0004 : g.x0 - 0.0004;
        const double from = g.y0 + 0.3 * h, to = g.y1 - 0.42 * h;
        const double pitch = (to - from) / std::max(1, count - 1);
        const double r = std::min(0.36 * h, 0.58 * pitch * (interleaved ? 1.45 : 1.0));
        for (int i = 0; i < count; ++i)
            hull.Push(WheelPart({x, from + pitch * i, g.z0 + r + 0.0008}, Out(g.side), r, round));
        hull.Push(WheelPart({x, g.y1 - 0.2 * h, g.z0 + 0.62 * h}, Out(g.side), 0.24 * h, round));
        hull.Push(WheelPart({x, g.y0 + 0.16 * h, g.z0 + 0.52 * h}, Out(g.side), 0.22 * h, round));
        if (interleaved)
            for (int i = 0; i + 1 < count; ++i)
                hull.Push(WheelPart({x - 0.0009 * g.side, from + pitch * (i + 0.5), g.z0 + r + 0.0008}, Out(g.side), r, round));
        // Hub caps, then return rollers under the upper run where the wheels leave room.
        for (int i = 0; i < count && k.hubCaps; ++i)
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
        if (k.caseRoof > 0)
            Casemate();
        if (k.sponson[3] > 0) {
            // The rotor shield's casting, the recoil sleeve and the barrel.
            const double x = k.sponson[0], y = k.sponson[1], z = k.sponson[2], r = k.sponson[3];
            hull.Push(Shell("sponson", Rounded({x, y - 0.008, z}, {1, 0, 0}, {0, 0, 1}, r, r, 8), {0, 0.012, 0}, 0.75));
            hull.Push(TubePart({x, y + 0.003, z}, {x, y + 0.014, z}, 0.0032, 6));
            hull.Push(TubePart({x, y + 0.004, z}, {x, sy1, z}, 0.0021, 6, 0.0018));
            hull.Push(DiscPart({x, sy1, z}, kFore, 0.0018));
        }
        if (k.smallTurret && c.hasMountExtent) {
            // The turret's ring on the deck, as wide as the turret should be:
            // what turns stands on it.
            const Box& m = c.mountExtent;
            const double cx = 0.5 * (m.lo[0] + m.hi[0]), cy = 0.5 * (m.lo[1] + m.hi[1]) - 0.006;
            hull.Push(Shell("turret ring", Rounded({cx, cy, deck}, {1, 0, 0}, kFore, 0.021, 0.021, 10), {0, 0, m.lo[2] - deck}, 0.9));
        }
        if (k.aerial)
            hull.Push(TubePart({0.7 * sx0, sy0 + 0.12 * l, deck}, {0.7 * sx0, sy0 + 0.12 * l, e.hi[2]}, 0.0005, 3));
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

    // The casemate or open compartment on the deck of a pivot-mount vehicle:
    // sloped plates whose edges run parallel, so that every plate is flat.
    void Casemate()
    {
        const double mid = 0.5 * (sx0 + sx1), zb = k.deck, zt = k.caseRoof;
        const double h = k.caseHalf, ht = k.caseHalf * k.caseLean;
        const double f = k.caseFront, r = k.caseRear, ft = k.caseFront - k.caseSetback, rt = k.caseRear + 0.25 * k.caseSetback;
        const std::vector<V3> foot{{mid - h, r, zb}, {mid + h, r, zb}, {mid + h, f, zb}, {mid - h, f, zb}};
        const std::vector<V3> roof{{mid - ht, rt, zt}, {mid + ht, rt, zt}, {mid + ht, ft, zt}, {mid - ht, ft, zt}};
        if (!k.caseOpen) {
            VehiclePart box;
            box.kind = VehiclePart::kLoft;
            box.name = "casemate";
            box.bottom = foot;
            box.top = roof;
            hullShell.Push(box);
            // The commander's cupola and the hatches on the roof.
            hull.Push(Shell("cupola", Footprint(zt, {{mid - 0.55 * ht, rt + 0.25 * (ft - rt)}, {mid - 0.25 * ht, rt + 0.25 * (ft - rt)},
                                                       {mid - 0.25 * ht, rt + 0.45 * (ft - rt)}, {mid - 0.55 * ht, rt + 0.45 * (ft - rt)}}),
                            {0, 0, 0.004}, 0.85));
            hull.Push(DiscPart({mid + 0.4 * ht, rt + 0.3 * (ft - rt), zt + 0.0003}, kUp, 0.2 * ht));
            return;
        }
        // Open: the four walls alone, seen from inside as well.
        for (size_t i = 0; i < 4; ++i) {
            const size_t j = (i + 1) % 4;
            plates.Add({foot[i], foot[j], roof[j], roof[i]}, (foot[i] + foot[j]) * 0.5 - V3{mid, 0.5 * (f + r), zb});
        }
        // Ammunition racks along the side walls, the crew's seats behind the gun.
        for (double s : {1.0, -1.0}) {
            const double xo = mid + s * (h - 0.0015), xi = mid + s * (h - 0.008);
            hull.Push(BoxPart("racks", {std::min(xo, xi), r + 0.006, zb}, {std::max(xo, xi), r + 0.45 * (f - r), zb + 0.55 * (zt - zb)}));
        }
        hull.Push(BoxPart("seats", {mid - 0.5 * h, r + 0.004, zb}, {mid + 0.2 * h, r + 0.014, zb + 0.3 * (zt - zb)}));
        if (k.pulpit[2] > 0) {
            // The pulpit: a round tub over the front corner, open above, the
            // heavy machine gun on its ring.
            const double px = k.pulpit[0], py = k.pulpit[1], pr = k.pulpit[2], z0 = zt - 0.012, z1 = zt + 0.01;
            VehiclePart tub = Shell("pulpit", Rounded({px, py, z0}, {1, 0, 0}, kFore, pr, pr, 10), {0, 0, z1 - z0});
            tub.openTop = true;
            hull.Push(tub);
            const double top = e.hi[2];
            hull.Push(BoxPart("ring", {px - pr, py - 0.0015, z1}, {px + pr, py + 0.0015, z1 + 0.0015}));
            hull.Push(TubePart({px, py + 0.6 * pr, z1}, {px, py + 0.6 * pr, top - 0.003}, 0.0008, 3));
            hull.Push(BoxPart("machine gun", {px - 0.0016, py + 0.2 * pr, top - 0.004}, {px + 0.0016, py + 1.1 * pr, top}));
            hull.Push(TubePart({px, py + 1.1 * pr, top - 0.002}, {px, py + 1.1 * pr + 0.02, top - 0.002}, 0.0007, 3));
        }
    }

    // Road wheels in two rows that overlap, outer and inner in turn, the
    // sprocket ahead and the idler behind; hub caps on the outer row.
    void Interleaved(const Gear& g, int count, double radius)
    {
        const double h = g.z1 - g.z0, s = g.side, x = s > 0 ? g.x1 + 0.0004 : g.x0 - 0.0004;
        const double r = radius * h, from = g.y0 + 0.35 * h + r, to = g.y1 - 0.5 * h - r;
        const double pitch = (to - from) / std::max(1, count - 1);
        hull.Push(WheelPart({x, g.y1 - 0.2 * h, g.z0 + 0.62 * h}, Out(g.side), 0.24 * h));
        hull.Push(WheelPart({x, g.y0 + 0.17 * h, g.z0 + 0.52 * h}, Out(g.side), 0.22 * h));
        for (int i = 0; i < count; ++i)
            hull.Push(WheelPart({x - (i % 2 ? 0.0014 * s : 0.0), from + pitch * i, g.z0 + r + 0.0008}, Out(g.side), r));
        for (int i = 0; i < count; i += 2)
            hull.Push(DiscPart({x + 0.0004 * s, from + pitch * i, g.z0 + r + 0.0008}, Out(g.side), 0.3 * r));
    }

    // A front wheel under its mudguard: a sloped plate behind, the flat top,
    // a sloped plate ahead, from the body's side out over the tyre.
    void FrontWheel(const Gear& g, double xIn, double yFront)
    {
        const double s = g.side, h = g.z1 - g.z0, xo = s > 0 ? g.x1 + 0.0018 : g.x0 - 0.0018, x0 = s * xIn;
        const double top = g.z1 + 0.0022, yc = 0.5 * (g.y0 + g.y1);
        hull.Push(DiscPart({s > 0 ? g.x1 + 0.0003 : g.x0 - 0.0003, yc, g.z0 + 0.5 * h}, Out(g.side), 0.44 * h));
        hull.Push(DiscPart({s > 0 ? g.x1 + 0.0006 : g.x0 - 0.0006, yc, g.z0 + 0.5 * h}, Out(g.side), 0.2 * h));
        const double yr = g.y0 - 0.006, yt0 = g.y0 + 0.002, yt1 = std::min(g.y1 - 0.002, yFront - 0.004);
        plates.Add({{x0, yr, g.z0 + 0.6 * h}, {xo, yr, g.z0 + 0.6 * h}, {xo, yt0, top}, {x0, yt0, top}}, {0, -1, 1});
        plates.Add({{x0, yt0, top}, {xo, yt0, top}, {xo, yt1, top}, {x0, yt1, top}}, kUp);
        plates.Add({{x0, yt1, top}, {xo, yt1, top}, {xo, yFront, g.z0 + 0.7 * h}, {x0, yFront, g.z0 + 0.7 * h}}, {0, 1, 1});
    }

    // --- The armoured half-tracks: the body of bent plates, its lower sides
    // leaning out to the waist over the tracks and its upper sides leaning
    // in to the open top; the bonnet narrowing to the nose, the driver's
    // plate between; the front wheels under their mudguards, the road
    // wheels interleaved.
    void ArmouredBody()
    {
        const Gear* track = Find(false, 1);
        const Gear* wheel = Find(true, 1);
        if (!track || !wheel)
            return;
        const double mid = 0.5 * (sx0 + sx1), xw = 0.5 * (sx1 - sx0) - 0.0003;
        const double xb = 0.58 * xw, xr = 0.87 * xw;
        const double zb = track->z0 + 0.42 * (track->z1 - track->z0), zw = track->z1 + 0.0085, zr = k.deck;
        const double yRear = sy0, yNose = e.hi[1];
        const double yD = track->y1 - 0.022, yW = track->y1 - 0.012, yB = yD + 0.014;
        const double zbt = zr - 0.0085, zbn = zr - 0.0165;
        auto X = [&](double x, int s) { return mid + s * x; };
        auto rearY = [&](double z) { return yRear + 0.008 * (zr - z) / (zr - zb); };
        // Corners by side: bottom, waist and top at the rear (0), at the
        // driver (1), at the bonnet's rear (2) and at the nose (n).
        auto B0 = [&](int s) { return V3{X(xb, s), rearY(zb), zb}; };
        auto W0 = [&](int s) { return V3{X(xw, s), rearY(zw), zw}; };
        auto T0 = [&](int s) { return V3{X(xr, s), yRear, zr}; };
        auto B1 = [&](int s) { return V3{X(xb, s), yW, zb}; };
        auto W1 = [&](int s) { return V3{X(xw, s), yW, zw}; };
        auto T1 = [&](int s) { return V3{X(xr, s), yD, zr}; };
        auto T2 = [&](int s) { return V3{X(0.72 * xw, s), yB, zbt}; };
        auto Wn = [&](int s) { return V3{X(0.62 * xw, s), yNose, zw - 0.004}; };
        auto Tn = [&](int s) { return OnPlane(W1(s), Wn(s), T2(s), {X(0.4 * xw, s), yNose - 0.012, zbn}); };
        auto Bn = [&](int s) { return OnPlane(B1(s), W1(s), Wn(s), {X(0.5 * xw, s), yNose - 0.013, zb + 0.003}); };
        const V3 aft{0, -1, 0}, ahead{0, 1, 0};
        plates.Add({B0(-1), B0(1), W0(1), W0(-1)}, aft);
        plates.Add({W0(-1), W0(1), T0(1), T0(-1)}, aft);
        for (int s : {1, -1}) {
            const V3 out{static_cast<double>(s), 0, 0};
            plates.Add({B0(s), B1(s), W1(s), W0(s)}, out + V3{0, 0, -1});
            plates.Add({W0(s), W1(s), T1(s), T0(s)}, out + kUp * 0.3);
            plates.Add({W1(s), T2(s), T1(s)}, out + ahead);
            plates.Add({W1(s), Wn(s), Tn(s), T2(s)}, out + kUp * 0.3);
            plates.Add({B1(s), Bn(s), Wn(s), W1(s)}, out + V3{0, 0, -1});
        }
        plates.Add({T1(-1), T1(1), T2(1), T2(-1)}, kUp + ahead);
        plates.Add({T2(-1), T2(1), Tn(1), Tn(-1)}, kUp);
        plates.Add({Wn(-1), Wn(1), Tn(1), Tn(-1)}, ahead + kUp);
        plates.Add({Bn(-1), Bn(1), Wn(1), Wn(-1)}, ahead + V3{0, 0, -1});
        // Inside: the floor, the bulkhead under the driver's plate, benches along the sides.
        const double zf = zb + 0.005, xf = xb + (xw - xb) * (zf - zb) / (zw - zb);
        plates.Add({{X(xf, -1), rearY(zf), zf}, {X(xf, 1), rearY(zf), zf}, {X(xf, 1), yB, zf}, {X(xf, -1), yB, zf}}, kUp);
        plates.Add({{X(xf, 1), yB, zf}, {X(xf, -1), yB, zf}, {X(xw, -1), yB, zw}, T2(-1), T2(1), {X(xw, 1), yB, zw}}, aft);
        for (int s : {1, -1})
            hull.Push(BoxPart("bench", {std::min(X(0.55 * xw, s), X(0.85 * xw, s)), yRear + 0.012, zf},
                              {std::max(X(0.55 * xw, s), X(0.85 * xw, s)), yD - 0.01, zf + 0.009}));
        // Rear doors, a little proud of the upper plate.
        plates.Add({{X(0.45 * xw, -1), rearY(zw) - 0.0006, zw}, {X(0.45 * xw, 1), rearY(zw) - 0.0006, zw},
                    {X(0.45 * xw, 1), yRear - 0.0006, zr - 0.004}, {X(0.45 * xw, -1), yRear - 0.0006, zr - 0.004}},
                   aft);
        for (int s : {1, -1}) {
            const Gear* g = Find(true, s);
            if (g)
                FrontWheel(*g, 0.62 * xw - 0.001, yNose);
            if (const Gear* t = Find(false, s))
                Interleaved(*t, k.wheels, 0.48);
            // Headlights on the mudguards.
            if (g)
                hull.Push(DiscPart({X(0.62 * xw + 0.004, s), yNose - 0.004, g->z1 + 0.006}, ahead, 0.0022));
        }
        // The machine gun's shield over the driver's plate, or the Pioneers' bridge sections on the sides.
        if (k.centrePiece && e.hi[2] > zr + 0.004) {
            const double y = yD - 0.001;
            plates.Add({{X(0.3 * xw, -1), y, zr - 0.004}, {X(0.3 * xw, 1), y, zr - 0.004}, {X(0.3 * xw, 1), y, e.hi[2] - 0.004},
                        {X(0.18 * xw, 1), y, e.hi[2]}, {X(0.18 * xw, -1), y, e.hi[2]}, {X(0.3 * xw, -1), y, e.hi[2] - 0.004}},
                       ahead);
            hull.Push(TubePart({mid, y - 0.004, zr + 0.004}, {mid, y + 0.012, zr + 0.004}, 0.0009, 4));
        }
        if (k.frame)
            for (int s : {1, -1})
                hull.Push(BoxPart("bridge", {std::min(X(0.74 * xw, s), X(1.02 * xw, s)), yRear + 0.006, zr - 0.003},
                                  {std::max(X(0.74 * xw, s), X(1.02 * xw, s)), yD - 0.004, zr + 0.0015}));
        hullRest = Span({X(0.4 * xw, -1), yRear + 0.02, zf}, {X(0.4 * xw, 1), yRear + 0.04, zf + 0.004});
        hullRest.b = {0, 0.04, 0};
    }

    // --- The prime movers: a soft-skinned tractor. The bonnet with its
    // radiator ahead of the windscreen, the mudguards sweeping over the
    // front wheels and back along the tracks, the open crew benches, and
    // behind them the load body, or the gun platform with its sides let
    // down.
    void Tractor()
    {
        const Gear* track = Find(false, 1);
        const Gear* wheel = Find(true, 1);
        if (!track || !wheel)
            return;
        const double mid = 0.5 * (track->x0 + track->x1 + Find(false, -1)->x0 + Find(false, -1)->x1) / 2;
        const double xo = track->x1 + 0.0015 - mid, xt = track->x1 - mid;
        const double zf = track->z1 + 0.002, zs = zf + 0.02, top = e.hi[2];
        const double yS = track->y1 + 0.002, yFront = e.hi[1], yCrew = yS - 0.072;
        const bool platform = k.turret == Turret::kFlak;
        auto X = [&](double x, int s) { return mid + s * x; };
        const V3 aft{0, -1, 0}, ahead{0, 1, 0};
        // The bonnet: a prism of six sides, closed by the radiator in front.
        const double xbon = 0.42 * xo, zbon = zs + 0.006;
        const double zc = track->z0 + 0.55 * (track->z1 - track->z0);
        auto Sec = [&](double y) {
            return std::vector<V3>{{X(xbon, -1), y, zc}, {X(xbon, 1), y, zc}, {X(xbon * 1.04, 1), y, zbon - 0.006},
                                   {X(xbon * 0.72, 1), y, zbon}, {X(xbon * 0.72, -1), y, zbon}, {X(xbon * 1.04, -1), y, zbon - 0.006}};
        };
        const std::vector<V3> back = Sec(yS), front = Sec(yFront - 0.003);
        for (size_t i = 1; i < back.size(); ++i) {
            const size_t j = (i + 1) % back.size();
            plates.Add({back[i], back[j], front[j], front[i]}, (back[i] + back[j]) * 0.5 - V3{mid, yS, zc});
        }
        plates.Add(front, ahead);
        // Radiator guard and bumper.
        hull.Push(BoxPart("bumper", {X(xo - 0.004, -1), yFront - 0.003, zc - 0.004}, {X(xo - 0.004, 1), yFront, zc}));
        for (int s : {1, -1}) {
            const Gear* g = Find(true, s);
            const double xi = s * xbon;
            // The front wheel, the mudguard over it and the running board along the track.
            const double h = g->z1 - g->z0, yc = 0.5 * (g->y0 + g->y1), xw = s > 0 ? g->x1 + 0.002 - mid : mid - g->x0 + 0.002;
            hull.Push(DiscPart({s > 0 ? g->x1 + 0.0003 : g->x0 - 0.0003, yc, g->z0 + 0.5 * h}, Out(s), 0.46 * h));
            hull.Push(DiscPart({s > 0 ? g->x1 + 0.0006 : g->x0 - 0.0006, yc, g->z0 + 0.5 * h}, Out(s), 0.24 * h));
            const double wt = g->z1 + 0.003, xa = mid + xi, xb = X(xw, s);
            plates.Add({{xa, yFront - 0.004, g->z0 + 0.62 * h}, {xb, yFront - 0.004, g->z0 + 0.62 * h}, {xb, g->y1 - 0.004, wt}, {xa, g->y1 - 0.004, wt}},
                       ahead + kUp);
            plates.Add({{xa, g->y1 - 0.004, wt}, {xb, g->y1 - 0.004, wt}, {xb, g->y0 - 0.002, wt}, {xa, g->y0 - 0.002, wt}}, kUp);
            plates.Add({{xa, g->y0 - 0.002, wt}, {xb, g->y0 - 0.002, wt}, {X(xo, s), yS, zf}, {X(xt * 0.62, s), yS, zf}}, kUp + aft * 0.3);
            plates.Add({{X(xt * 0.62, s), yS, zf}, {X(xo, s), yS, zf}, {X(xo, s), track->y0 - 0.002, zf}, {X(xt * 0.62, s), track->y0 - 0.002, zf}}, kUp);
            plates.Add({{X(xo, s), yS, zf}, {X(xo, s), track->y0 - 0.002, zf}, {X(xo, s), track->y0 - 0.002, zf - 0.003}, {X(xo, s), yS, zf - 0.003}},
                       Out(s));
            hull.Push(DiscPart({mid + xi * 1.1, yFront - 0.006, zbon - 0.002}, ahead, 0.0028));
            Interleaved(*Find(false, s), 6, 0.47);
        }
        // The windscreen in its frame, folded hood bows above.
        const double xc = 0.92 * xo;
        plates.Add({{X(xc, -1), yS, zs}, {X(xc, 1), yS, zs}, {X(xc, 1), yS, top - 0.004}, {X(xc, -1), yS, top - 0.004}}, ahead);
        hull.Push(BoxPart("screen frame", {X(xc, -1), yS - 0.0015, top - 0.004}, {X(xc, 1), yS + 0.0005, top}));
        // The crew's open body: low sides with their door cut-outs, benches in three rows.
        for (int s : {1, -1}) {
            plates.Add({{X(xo, s), yCrew, zf}, {X(xo, s), yS, zf}, {X(xo, s), yS, zs}, {X(xo, s), yCrew, zs}}, Out(s));
            hull.Push(BoxPart("dashboard", {X(xc, -1), yS - 0.004, zf}, {X(xc, 1), yS, zs - 0.002}));
        }
        plates.Add({{X(xo, -1), yCrew, zf - 0.002}, {X(xo, 1), yCrew, zf - 0.002}, {X(xo, 1), yS, zf - 0.002}, {X(xo, -1), yS, zf - 0.002}}, kUp);
        for (int row = 0; row < 3; ++row) {
            const double y = yS - 0.012 - 0.022 * row;
            hull.Push(BoxPart("bench", {X(0.85 * xo, -1), y - 0.01, zf}, {X(0.85 * xo, 1), y, zf + 0.007}));
            hull.Push(BoxPart("backrest", {X(0.85 * xo, -1), y - 0.013, zf}, {X(0.85 * xo, 1), y - 0.01, zf + 0.016}));
        }
        if (platform) {
            // The gun platform, its sides let down flat beside it.
            const double zp = c.hasMountExtent ? std::max(zs, c.mountExtent.lo[2] - 0.001) : zs;
            plates.Add({{X(xo, -1), sy0, zp}, {X(xo, 1), sy0, zp}, {X(xo, 1), yCrew, zp}, {X(xo, -1), yCrew, zp}}, kUp);
            for (int s : {1, -1}) {
                plates.Add({{X(xo, s), sy0, zp}, {X(xo, s), yCrew, zp}, {X(xo, s), yCrew, zf - 0.003}, {X(xo, s), sy0, zf - 0.003}}, Out(s));
                const double xx = s > 0 ? e.hi[0] - mid : mid - e.lo[0];
                plates.Add({{X(xo, s), sy0 + 0.004, zp - 0.001}, {X(xx, s), sy0 + 0.004, zp - 0.002},
                            {X(xx, s), yCrew - 0.004, zp - 0.002}, {X(xo, s), yCrew - 0.004, zp - 0.001}}, kUp);
            }
            plates.Add({{X(xo, -1), sy0, zf - 0.003}, {X(xo, 1), sy0, zf - 0.003}, {X(xo, 1), sy0, zp}, {X(xo, -1), sy0, zp}}, aft);
        } else {
            // The load body: an open box with its tailboard; the folded hood behind the last bench.
            const double zl = zs + 0.004;
            plates.Add({{X(xo, -1), sy0, zf}, {X(xo, 1), sy0, zf}, {X(xo, 1), yCrew, zf}, {X(xo, -1), yCrew, zf}}, kUp);
            for (int s : {1, -1})
                plates.Add({{X(xo, s), sy0, zf}, {X(xo, s), yCrew, zf}, {X(xo, s), yCrew, zl}, {X(xo, s), sy0, zl}}, Out(s));
            plates.Add({{X(xo, -1), sy0, zf}, {X(xo, 1), sy0, zf}, {X(xo, 1), sy0, zl}, {X(xo, -1), sy0, zl}}, aft);
            plates.Add({{X(xo, -1), yCrew, zf}, {X(xo, 1), yCrew, zf}, {X(xo, 1), yCrew, zl}, {X(xo, -1), yCrew, zl}}, ahead);
            hull.Push(TubePart({X(xo - 0.002, -1), yCrew - 0.006, zl + 0.006}, {X(xo - 0.002, 1), yCrew - 0.006, zl + 0.006}, 0.0055, 6));
            hull.Push(BoxPart("ammunition lockers", {X(0.7 * xo, -1), sy0 + 0.006, zf}, {X(0.7 * xo, 1), sy0 + 0.03, zs}));
        }
        hullRest = Span({X(0.5 * xo, -1), yCrew + 0.004, zf}, {X(0.5 * xo, 1), yCrew + 0.01, zf + 0.004});
    }

    void SoftBody()
    {
        if (k.body == Body::kHalfTrack) {
            ArmouredBody();
            return;
        }
        if (k.body == Body::kPrimeMover) {
            Tractor();
            return;
        }
        const double l = sy1 - sy0;
        const double floor = top + 0.002, rim = k.deck;
        const double halfW = 0.5 * (sx1 - sx0) - 0.001, mid = 0.5 * (sx0 + sx1);
        // The carrier's low armoured tub, the bogies showing below it, its
        // engine cover between the crew.
        hullShell.Push(Shell("tub", Footprint(rim, {{sx0 + 0.001, sy0 + 0.002}, {sx1 - 0.001, sy0 + 0.002}, {sx1 - 0.001, sy1 - 0.014},
                                            {mid + 0.6 * halfW, sy1 - 0.001}, {mid - 0.6 * halfW, sy1 - 0.001}, {sx0 + 0.001, sy1 - 0.014}}),
                        {0, 0, 0.65 * top - rim}, 0.96, true));
        hull.Push(BoxPart("engine cover", {mid - 0.007, sy0 + 0.03, 0.65 * top}, {mid + 0.007, sy1 - 0.04, rim - 0.002}));
        hull.Push(BoxPart("front plate", {mid - 0.6 * halfW, sy1 - 0.012, rim - 0.004}, {mid + 0.6 * halfW, sy1 - 0.004, e.hi[2]}));
        for (int side : {1, -1})
            if (const Gear* g = Find(false, side))
                RoadWheels(*g, k.wheels, k.interleaved, false);
        const Gear* track = Find(false, 1);
        const double cabRear = track ? track->y1 - 0.008 : sy0 + 0.55 * l;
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
            // The 8 cm mortar on its turntable: the tube (1.14 m, 0.1 m thick)
            // standing steeply up from its base plate at the rear, its bipod
            // reaching forward to the turntable's front edge.
            const Box& m = c.mountExtent;
            const V3 lo{m.lo[0], m.lo[1], m.lo[2]}, hi{m.hi[0], m.hi[1], m.hi[2]};
            const double cx = 0.5 * (lo.x + hi.x), r = 0.5 * (hi.x - lo.x), tube = 0.0395;
            const double rise = hi.z - lo.z - r, run = std::sqrt(std::max(0.0, tube * tube - rise * rise));
            const V3 base{cx, lo.y + r, lo.z + r}, muzzle{cx, lo.y + r + run, hi.z - r};
            VehiclePart plate;
            plate.kind = VehiclePart::kQuad;
            plate.name = "base plate";
            plate.bottom = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y + 4 * r, lo.z}, {lo.x, lo.y + 4 * r, lo.z}};
            turret.Push(plate);
            turret.Push(TubePart(base, muzzle, r, 4));
            const V3 collar = base + (muzzle - base) * 0.62, top = base + (muzzle - base) * 0.7;
            VehiclePart bipod;
            bipod.kind = VehiclePart::kQuad;
            bipod.name = "bipod";
            bipod.bottom = Facing({collar, {cx, hi.y - 3 * r, lo.z}, {cx, hi.y, lo.z}, top}, {1, 0, 0});
            turret.Push(bipod);
            turretRest = Span({lo.x, lo.y, lo.z}, {hi.x, lo.y + 4 * r, lo.z + 0.002});
            return;
        }
        if (c.turret != TurretKind::kTurret)
            return;
        if (k.fillsMount && c.hasMountExtent) {
            MountInExtent();
            const double mw = k.mantletHalf > 0 ? k.mantletHalf : 0.006;
            Gun(mw, 2.0 * mw, false, mw);
            return;
        }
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
        Gun(mw, mh, k.turret == Turret::kPanther || k.turret == Turret::kPuma, half);
    }

    // An open mount as large as its turning block: the 2 cm turret's six
    // open walls, or a gun's housing of four plates, the front one full
    // height and the others stepping down to the rear, on a turntable.
    void MountInExtent()
    {
        const Box& m = c.mountExtent;
        const double x0 = m.lo[0], x1 = m.hi[0], y0 = m.lo[1], y1 = m.hi[1], z0 = m.lo[2], z1 = m.hi[2];
        const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), hx = 0.5 * (x1 - x0), hy = 0.5 * (y1 - y0);
        auto plate = [&](std::vector<V3> corners, V3 out) {
            VehiclePart p;
            p.kind = VehiclePart::kQuad;
            p.name = "wall";
            p.bottom = Facing(std::move(corners), out);
            turret.Push(p);
        };
        if (k.turret == Turret::kOpenMount) {
            // Six walls round a hexagon whose points face the sides.
            const V3 h[6] = {{x0 + 0.5 * hx, y1, 0}, {x1 - 0.5 * hx, y1, 0}, {x1, cy, 0},
                             {x1 - 0.5 * hx, y0, 0}, {x0 + 0.5 * hx, y0, 0}, {x0, cy, 0}};
            for (int i = 0; i < 6; ++i) {
                const V3 a = h[i], b = h[(i + 1) % 6];
                plate({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}},
                      {0.5 * (a.x + b.x) - cx, 0.5 * (a.y + b.y) - cy, 0});
            }
        } else if (k.turret == Turret::kFlak) {
            // The gun's platform, and its shield across the front with the
            // wings bent back, the guns' breeches showing over it.
            const double zs = z0 + 0.3 * (z1 - z0), xs = 0.7 * hx;
            plate({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, 1});
            plate({{cx - xs, y1, zs}, {cx + xs, y1, zs}, {cx + xs, y1, z1}, {cx - xs, y1, z1}}, {0, 1, 0});
            plate({{cx - xs, y1, zs}, {cx - xs, y1, z1}, {x0, y1 - 0.4 * hy, z1 - 0.1 * (z1 - z0)}, {x0, y1 - 0.4 * hy, zs}}, {-1, 1, 0});
            plate({{cx + xs, y1, zs}, {x1, y1 - 0.4 * hy, zs}, {x1, y1 - 0.4 * hy, z1 - 0.1 * (z1 - z0)}, {cx + xs, y1, z1}}, {1, 1, 0});
        } else {
            const double low = z1 - 0.35 * (z1 - z0);
            plate({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0});
            plate({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, low}}, {-1, 0, 0});
            plate({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, low}}, {1, 0, 0});
            plate({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, low}, {x0, y0, low}}, {0, -1, 0});
        }
        turret.Push(DiscPart({cx, cy, z0 + 0.0003}, kUp, 0.45 * std::min(hx, hy)));
        turretRest = Span({cx - 0.3 * hx, y0 + 0.1 * hy, z0}, {cx + 0.3 * hx, y0 + 0.3 * hy, z0 + 0.002});
    }

    // A gun that turns without a turret of its own (a pivot mount), or in
    // an offset turret whose faces stand within the mount's extent: a small
    // cast turret, an open shield, or a low roof plate with the mount.
    void PivotGun()
    {
        const double mw = k.mantletHalf > 0 ? k.mantletHalf : 0.006;
        if (c.hasMountExtent) {
            const Box& m = c.mountExtent;
            const double x0 = m.lo[0], x1 = m.hi[0], y0 = m.lo[1], y1 = m.hi[1], z0 = m.lo[2], z1 = m.hi[2];
            const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), hx = 0.5 * (x1 - x0), hy = 0.5 * (y1 - y0);
            if (k.fillsMount) {
                MountInExtent();
            } else if (k.roofMount) {
                RoofMount(x0, x1, y0, y1, z0, z1);
            } else if (k.smallTurret) {
                SmallTurret(x0, x1, y0, y1, z0, z1);
            } else if (k.turret == Turret::kShield) {
                // The gun's shield standing across the front, the ring under it.
                turret.Push(Shell("ring", Footprint(z0, {{x0, y0}, {x1, y0}, {x1, cy}, {x0, cy}}), {0, 0, 0.003}, 0.95));
                turret.Push(BoxPart("shield", {x0 + 0.1 * hx, y1 - 0.003, z0}, {x1 - 0.1 * hx, y1, z1}));
                turret.Push(BoxPart("shield wing", {x0, y1 - 0.012, z0}, {x0 + 0.002, y1 - 0.002, z1 - 0.004}));
                turret.Push(BoxPart("shield wing", {x1 - 0.002, y1 - 0.012, z0}, {x1, y1 - 0.002, z1 - 0.004}));
            } else {
                const double roof = k.turret == Turret::kCast ? z1 - 0.2 * (z1 - z0) : z1;
                turretShell.Push(Shell("turret", Footprint(z0, {{cx - 0.6 * hx, y1}, {cx + 0.6 * hx, y1}, {x1, cy + 0.3 * hy}, {x1, cy - 0.4 * hy},
                                                               {cx + 0.6 * hx, y0}, {cx - 0.6 * hx, y0}, {x0, cy - 0.4 * hy}, {x0, cy + 0.3 * hy}}),
                                   {0, 0, roof - z0}, k.lean));
                if (k.turret == Turret::kCast)
                    turret.Push(Shell("cupola", Footprint(roof, {{cx - 0.3 * hx, cy - 0.5 * hy}, {cx + 0.3 * hx, cy - 0.5 * hy},
                                                                  {cx + 0.3 * hx, cy + 0.1 * hy}, {cx - 0.3 * hx, cy + 0.1 * hy}}),
                                      {0, 0, z1 - roof}, 0.8));
            }
            turretRest = Span({cx - 0.3 * hx, y0 + 0.1 * hy, z0}, {cx + 0.3 * hx, y0 + 0.3 * hy, z0 + 0.002});
        }
        Gun(mw, 2.0 * mw, k.turret != Turret::kShield, mw);
    }

    // The roof plate over the gun's breech, raised a little from the roof
    // and sunk into the casemate below it, the machine gun's shield, the gun
    // and the periscopes on it.
    void RoofMount(double x0, double x1, double y0, double y1, double z0, double z1)
    {
        const double cx = 0.5 * (x0 + x1), roof = k.caseRoof + 0.002, hx = 0.5 * (x1 - x0);
        turretShell.Push(Shell("roof plate", Footprint(z0, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), {0, 0, roof - z0}, 0.88));
        VehiclePart shield = BoxPart("shield", {cx - 0.4 * hx, y1 - 0.012, roof}, {cx + 0.1 * hx, y1 - 0.01, z1});
        shield.kind = VehiclePart::kSlab;
        turret.Push(shield);
        turret.Push(TubePart({cx - 0.15 * hx, y1 - 0.014, z1 - 0.003}, {cx - 0.15 * hx, y1, z1 - 0.003}, 0.0007, 3));
        turret.Push(DiscPart({cx + 0.5 * hx, y0 + 0.3 * (y1 - y0), roof + 0.0003}, kUp, 0.2 * hx));
        turret.Push(DiscPart({cx - 0.55 * hx, y0 + 0.35 * (y1 - y0), roof + 0.0003}, kUp, 0.12 * hx));
        turretRest = Span({cx + 0.2 * hx, y1 - 0.008, roof}, {cx + 0.7 * hx, y1 - 0.004, roof + 0.003});
    }

    // A small cast turret of six leaning sides and its roof, the cupola on
    // top with its front and rear plates and its lid, a pistol port.
    void SmallTurret(double x0, double x1, double y0, double y1, double z0, double z1)
    {
        const double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1), hx = 0.5 * (x1 - x0), hy = 0.5 * (y1 - y0);
        const double roof = z1 - 0.0035, lean = 0.88;
        const std::vector<std::pair<double, double>> plan = {{-0.55, 1}, {0.55, 1}, {1, 0.1}, {0.6, -1}, {-0.6, -1}, {-1, 0.1}};
        std::vector<V3> foot, top;
        for (const auto& [u, v] : plan) {
            foot.push_back({cx + u * hx, cy + v * hy, z0});
            top.push_back({cx + lean * u * hx, cy + lean * v * hy, roof});
        }
        for (size_t i = 0; i < foot.size(); ++i) {
            const size_t j = (i + 1) % foot.size();
            turretPlates.Add({foot[i], foot[j], top[j], top[i]}, (foot[i] + foot[j]) * 0.5 - V3{cx, cy, z0});
        }
        // The roof on eight corners: the six, with the long sides' middles
        // swelling out a hair, as the casting does, so that no three line up.
        std::vector<V3> lid;
        for (size_t i = 0; i < top.size(); ++i) {
            lid.push_back(top[i]);
            if (i == 1 || i == 4) {
                const V3 m = (top[i] + top[i + 1]) * 0.5;
                lid.push_back(m + (m - V3{cx, cy, roof}) * 0.04);
            }
        }
        turretPlates.Add(lid, kUp);
        const double r = 0.35 * hy, ccy = cy - 0.2 * hy;
        std::vector<V3> cupola, port;
        for (int i = 0; i < 8; ++i) {
            const double a = (i + 0.5) * M_PI / 4;
            cupola.push_back({cx + r * std::cos(a), ccy + r * std::sin(a), z1});
            port.push_back({cx - 0.97 * lean * hx - 0.0003, cy + 0.4 * hy + 0.12 * hy * std::cos(a), z0 + 0.5 * (roof - z0) + 0.12 * hy * std::sin(a)});
        }
        turretPlates.Add({{cx - r, ccy + r, roof}, {cx + r, ccy + r, roof}, {cx + r, ccy + r, z1}, {cx - r, ccy + r, z1}}, kFore);
        turretPlates.Add({{cx - r, ccy - r, roof}, {cx + r, ccy - r, roof}, {cx + r, ccy - r, z1}, {cx - r, ccy - r, z1}}, {0, -1, 0});
        turretPlates.Add(cupola, kUp);
        turretPlates.Add(port, {-1, 0, 0});
        turretRest = Span({cx - 0.5 * hx, cy - 0.9 * hy, roof}, {cx + 0.5 * hx, cy - 0.5 * hy, roof + 0.004});
    }

    // The gun on its pivot: the mantlet (rounded, or a plain block), the
    // barrel with its thicker breech end, the muzzle brake and the bore.
    void Gun(double mw, double mh, bool rounded, double half)
    {
        const V3 p{c.pivot[0], c.pivot[1], c.pivot[2]};
        const double my = p.y + k.mantletAt;
        if (k.coneMantlet)
            gun.Push(TubePart({p.x, my - 0.004, p.z}, {p.x, my + 0.012, p.z}, mw, 6, 0.45 * mw));
        else if (rounded)
            gun.Push(TubePart({p.x - mw, my + 0.002, p.z}, {p.x + mw, my + 0.002, p.z}, 0.45 * mh, 8));
        else
            gun.Push(BoxPart("mantlet", {p.x - mw, my - 0.004, p.z - mh / 2}, {p.x + mw, my + 0.006, p.z + mh / 2}));
        gun.Push(TubePart({p.x, my + 0.004, p.z}, {p.x, my + 0.016, p.z}, k.coneMantlet ? 0.0025 : 0.004, k.coneMantlet ? 3 : 6));
        gunRest = Span({p.x - 0.5 * mw, my - 0.006, p.z + mh / 2}, {p.x + 0.5 * mw, my, p.z + mh / 2 + 0.002});
        const double y0 = c.hasGunExtentY ? c.gunY[0] : p.y;
        const double length = c.muzzle - y0;
        const double rb = std::clamp(0.02 * length, 0.0014, 0.0028);
        if (k.turret == Turret::kFlak && half > 0.03) {
            // Four barrels, two above two.
            for (double dx : {-0.005, 0.005})
                for (double dz : {-0.003, 0.003})
                    barrel.Push(TubePart({p.x + dx, p.y, p.z + dz}, {p.x + dx, c.muzzle, p.z + dz}, 0.0011, 4));
        }
        barrel.Push(TubePart({p.x, y0, p.z}, {p.x, c.muzzle, p.z}, rb * 1.1, 6, rb));
        if (k.brake)
            barrel.Push(TubePart({p.x, c.muzzle - 0.06 * length, p.z}, {p.x, c.muzzle, p.z}, rb * 1.9, 6));
        barrel.Push(TubePart({p.x, y0, p.z}, {p.x, y0 + 0.25 * length, p.z}, rb * 1.5, 6));
        barrel.Push(DiscPart({p.x, c.muzzle, p.z}, kFore, rb * (k.brake ? 1.9 : 1.1)));
        barrelRest = Span({p.x - rb, y0 + 0.01, p.z + rb}, {p.x + rb, y0 + 0.3 * length, p.z + 1.6 * rb});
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

// Side plates hung outside the tracks (skirts), each a flat fan of its own
// size inside its stated ranges, the top edge outboard of the foot as the
// plates hang from their rail; corners are cut off, front ones first, until
// the plate has its corners.
struct Panel {
    int triangles;
    double xFoot, xTop, y0, y1, z0, z1;
};

void SidePanels(GunShop& shop, const std::vector<Panel>& panels)
{
    for (const Panel& q : panels) {
        std::vector<std::pair<double, double>> yz{{q.y0, q.z0}, {q.y1, q.z0}, {q.y1, q.z1}, {q.y0, q.z1}};
        const double cut = std::min(0.004, 0.2 * std::min(q.y1 - q.y0, q.z1 - q.z0));
        for (const auto& corner :
             {std::pair{q.y1, q.z1}, std::pair{q.y1, q.z0}, std::pair{q.y0, q.z1}, std::pair{q.y0, q.z0}}) {
            if (static_cast<int>(yz.size()) >= q.triangles + 2)
                break;
            for (size_t i = 0; i < yz.size(); ++i) {
                if (yz[i] != corner)
                    continue;
                const auto& prev = yz[(i + yz.size() - 1) % yz.size()];
                const auto& next = yz[(i + 1) % yz.size()];
                auto toward = [&](const std::pair<double, double>& o) {
                    const double dy = o.first - corner.first, dz = o.second - corner.second, d = std::hypot(dy, dz);
                    return std::pair{corner.first + cut * dy / d, corner.second + cut * dz / d};
                };
                const auto a = toward(prev), b = toward(next);
                yz[i] = a;
                yz.insert(yz.begin() + static_cast<long>(i) + 1, b);
                break;
            }
        }
        const double side = q.xTop > 0 ? 1 : -1;
        std::vector<V3> pts;
        for (const auto& [y, z] : yz)
            pts.push_back({q.xFoot + (q.xTop - q.xFoot) * (z - q.z0) / (q.z1 - q.z0), y, z});
        pts = Facing(pts, {side, 0, 0});
        if (q.triangles == 2)
            shop.Quad(pts[0], pts[1], pts[2], pts[3]);
        else
            shop.PlateOf(q.triangles, [&](int) { return pts; });
    }
}

// The side plates of the casemate guns, by builder, in drawing order.
const std::vector<Panel>* PanelsOf(const std::string& builder)
{
    static const std::map<std::string, std::vector<Panel>> panels = {
        {"BuildVehicleModel66",
         {{3, 0.0469843, 0.0469843, -0.0789218, 0.080711, 0.00943831, 0.0381312},
          {3, -0.0468814, -0.0468814, -0.0789218, 0.080711, 0.00943831, 0.0381312}}},
        {"BuildVehicleModel67",
         {{3, 0.0475561, 0.0475561, -0.0796749, 0.0816393, 0.00967283, 0.038668},
          {3, -0.0472983, -0.0472983, -0.0796749, 0.0816393, 0.00967283, 0.038668}}},
        {"BuildVehicleModel68",
         {{5, -0.0556, -0.0615, -0.0015, 0.0673, 0.0176, 0.0617},
          {5, 0.0474, 0.0533, -0.0015, 0.0673, 0.0176, 0.0617},
          {4, -0.0556, -0.0615, -0.0698, -0.0015, 0.0176, 0.0617},
          {2, 0.0474, 0.0533, -0.03, -0.0015, 0.0176, 0.0617},
          {2, 0.0474, 0.0533, -0.0698, -0.03, 0.0176, 0.0617}}},
        {"BuildVehicleModel70",
         {{5, -0.0563571, -0.062361, -0.00424766, 0.0682436, 0.0178491, 0.0625218},
          {5, 0.04806, 0.0540639, -0.00424766, 0.0682436, 0.0178491, 0.0625218},
          {4, -0.0563571, -0.062361, -0.0707906, -0.00424766, 0.0178491, 0.0625218},
          {2, 0.04806, 0.0540639, -0.0325, -0.00424766, 0.0178491, 0.0625218},
          {2, 0.04806, 0.0540204, -0.0707906, -0.0325, 0.0178491, 0.0625218}}},
    };
    const auto found = panels.find(builder);
    return found == panels.end() ? nullptr : &found->second;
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
    if (c.turret == TurretKind::kPivotMount || c.turret == TurretKind::kOffset)
        plan.PivotGun();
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
            // The side plates: a variant, or model 67's that it always draws.
            const std::vector<Panel>* panels = PanelsOf(c.builder);
            if (g.variant || (c.builder == "BuildVehicleModel67" && g.entry == 12)) {
                if (panels)
                    SidePanels(shop, *panels);
                else
                    SkirtPlates(shop);
                fixedAt.push_back(at);
                continue;
            }
            switch (b.kind) {
            case BlockKind::kFixed:
                if (&g == largest[0])
                    plan.hullShell.Buy(shop);
                plan.plates.Buy(shop);
                plan.hull.Buy(shop);
                SpendLeft(shop, plan.hullRest);
                freeAt.push_back(at);
                break;
            case BlockKind::kMount:
                if (&g == largest[1])
                    plan.turretShell.Buy(shop);
                plan.turretPlates.Buy(shop);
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
    if (!plan.plates.list.empty()) {
        *error = c.builder + ": " + std::to_string(plan.plates.list.size()) + " hull plates left unbought";
        return false;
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
