// The crew-weapon recipes: each model is a family archetype (split-trail field
// gun, cross-mounted heavy gun, light flak on a platform, machine-gun tripod,
// small wheeled mount) with its own proportions, and each contract group is
// given a role (shield, trails, barrel, cradle...). A role spends the whole
// budget of its group on pieces of that part of the real weapon: quads become
// boxes, beams and tube bands, larger fans shaped plates (shield wings,
// spades, muzzle-brake sides, hub discs), single triangles gussets and vanes.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "gun_kit.h"
#include "recipes.h"

namespace modelgen {

namespace {

// Model axes as the roles use them: x runs across the gun with the right side positive, y along
// the barrel toward the muzzle, z up. Where a plate is given two of these, their cross product is
// the way it faces, so kY, kZ faces right and kZ, kX faces the muzzle.
const V3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};


// In-plane axes whose cross product is `out`.
void PlaneOf(V3 out, V3* u, V3* v)
{
    // The helper must not be parallel to `out`, or the cross product vanishes, so a nearly
    // vertical `out` takes kX instead. Both the 0.9 test and the length of v rely on `out` being a
    // unit vector. For kX the result is u = kY and v = kZ.
    const V3 helper = std::fabs(out.z) < 0.9 ? kZ : kX;
    *u = Cross(helper, out);
    *u = *u * (1.0 / Length(*u));
    *v = Cross(out, *u);
}

// An axis-aligned region grown from its low corner: edge a runs along x, b along y, c along z. The
// edges are plain differences, so a lo value above its hi value gives an edge pointing backward;
// Saddle and Hubs order their values before calling for that reason.
Region Between(V3 lo, V3 hi) { return {lo, {hi.x - lo.x, 0, 0}, {0, hi.y - lo.y, 0}, {0, 0, hi.z - lo.z}}; }

// A beam of width w and height h from a to b (its top stays level across).
Region Beam(V3 a, V3 b, double w, double h)
{
    // The region starts half a width and half a height off a, so the line from a to b is the
    // centre line. The height is measured straight up and not square to the slope.
    V3 along = b - a;
    // The cross product with kZ is horizontal and points to the right of the run from a to b. The
    // two ends must therefore differ in x or y: for a vertical beam its length is zero and the
    // next line divides by it.
    V3 side = Cross(along, kZ);
    side = side * (w / Length(side));
    return {a - side * 0.5 - V3{0, 0, h * 0.5}, along, side, {0, 0, h}};
}

// How a model looks, beyond what its contract fixes.
struct Look {
    // Becomes Frame::rb, the unit from which the breech, cradle, sight, saddle and shield opening
    // are scaled, so a change here resizes those too. With 0.0022 and a jacket of 1.5 the breech
    // end has a radius of 0.0033.
    double barrelRadius = 0.0022;  // at the muzzle
    double jacket = 1.5;           // breech end radius over muzzle radius
    bool brake = false;            // a muzzle brake with side plates
    // Taken off the muzzle end: the tube stops where the brake begins, so the total gun length
    // does not change with it.
    double brakeLength = 0.07;     // of the barrel length
    int barrels = 1;               // side by side (2) or two over two (4)
    // Offset of a barrel from the gun axis, not the distance between two barrels: at 0.0045
    // neighbouring centres lie 0.009 apart. Magazines uses it as well to stay clear of the outer
    // barrels.
    double barrelGap = 0.006;
    // At 0 ShieldHalf() falls back to 1.05 times the outer track, so a shield role still draws a
    // shield. Whether a model has one is settled by the roles in its plan.
    double shieldHalfWidth = 0;    // 0: none
    double shieldFrontOfAxle = 0.5;  // of the wheel radius
    // The large default is a marker: ShieldY() accepts the value only below 1e8 and otherwise
    // places the shield by the axle. Zero is thus a valid position.
    double shieldAt = 1e9;         // its y where it is not set by the wheels
    double shieldLean = 0.12;      // backward over its height
    double shieldHeight = 0;       // 0: up to the model's top
    // Where the contract has no wheels, the axle height is a substitute of 0.4 times the pivot
    // height, so a value of 1.0 then starts the shield at 40 percent of the height of the gun
    // axis.
    double shieldBottom = 0.55;    // of the axle height
    bool splitTrails = true;
    double trailWidth = 0.006;
    // Used as a factor on the cylinder offset in Recup, so it carries the sign and would also
    // scale the distance if it were not 1 in size.
    double recuperator = 1;        // +1 above the barrel, -1 below
};

// The measures of the contract that the roles share, worked out once in the constructor. gun0 is
// the rear end of the gun and length runs from there to the muzzle; trackIn and trackOut are
// distances from the centre line to the inner and outer wheel faces; rb is the muzzle radius.
struct Frame {
    V3 pivot;
    double gun0 = 0, muzzle = 0, length = 0;
    Box e;
    bool wheeled = false;
    double axleY = 0, axleZ = 0, radius = 0, trackIn = 0, trackOut = 0;
    double rb = 0;
};

// Turns the groups of one contract into geometry. The caller makes one Recipe per model and calls
// Group once per plan entry, in plan order; Group selects the budget, runs the role's method and
// lets Rest use up what that method left. The methods share the frame f and the look, and draw
// through s, which keeps the budget of the current group.
class Recipe {
public:
    // Inside the body `look` is the parameter, which hides the member of the same name; both hold
    // the same values here.
    Recipe(const Contract& c, Model* m, const Look& look) : s(c, m), look(look)
    {
        f.pivot = {c.pivot[0], c.pivot[1], c.pivot[2]};
        // Without a gun extent the rear end of the gun is taken to be the pivot itself, so the
        // parts placed from gun0 start there.
        f.gun0 = c.hasGunExtentY ? c.gunY[0] : f.pivot.y;
        // A muzzle given by the contract wins over the front of the gun extent.
        f.muzzle = c.hasMuzzle ? c.muzzle : c.gunY[1];
        f.length = f.muzzle - f.gun0;
        f.e = c.extent;
        f.wheeled = !c.wheels.empty();
        if (f.wheeled) {
            const Wheel& w = c.wheels[0];
            // The wheel's length in y is its diameter, and the axle is found by going down one
            // radius from the top. The stated bottom is not used, so a wheel cut off at the ground
            // still gets its true centre.
            f.radius = (w.y1 - w.y0) / 2;
            f.axleY = (w.y0 + w.y1) / 2;
            f.axleZ = w.top - f.radius;
            // Assumes that the first wheel is on the left and the second on the right. With wheels
            // from -0.030 to -0.024 and from 0.024 to 0.030 this gives trackIn 0.024 and trackOut
            // 0.030. The modulo makes a single wheel stand in for the second one instead of
            // reading past the list.
            f.trackIn = std::min(-w.x1, c.wheels[1 % c.wheels.size()].x0);
            f.trackOut = std::max(-w.x0, c.wheels[1 % c.wheels.size()].x1);
        } else {
            // A mount without wheels still gets an axle, radius and track, in proportion to the
            // pivot height and the model's width, because roles such as Shield, Gussets and Saddle
            // are placed by them. The track comes to a fifth of the full width.
            f.axleY = f.pivot.y;
            f.axleZ = f.pivot.z * 0.4;
            f.radius = f.pivot.z * 0.3;
            f.trackIn = f.trackOut = 0.5 * (f.e.hi[0] - f.e.lo[0]) * 0.4;
        }
        f.rb = look.barrelRadius;
        wheels = c.wheels;
        // The tread copies get the bottom of a full circle, one diameter below the top, but no
        // lower than the model's extent. The contract's own wheels stay as they were, and Hubs
        // reads those.
        for (Wheel& w : wheels)
            w.bottom = std::max(w.top - (w.y1 - w.y0), c.extent.lo[2]);
    }

    // Draws one contract group in the given role. Next has to come first, since it makes the group
    // current, and the roles read that group's budget through s.Left(). Returns false with a
    // message if the group cannot be selected or the role has no method.
    bool Group(int entry, const std::string& role, std::string* error)
    {
        if (!s.Next(entry, error))
            return false;
        // Treads are built from the wheel list straight into the group's faces and not piece by
        // piece, so they bypass the role table and s is told afterwards that the budget has been
        // used.
        if (role == "treads") {
            Treads(*s.current, wheels, s.Faces());
            s.Spent();
            return true;
        }
        const auto it = Roles().find(role);
        if (it == Roles().end()) {
            *error = "no role " + role;
            // The group has been selected by now but nothing has been drawn in it.
            return false;
        }
        (this->*(it->second))();
        // Roles may return early with some budget unused, as Breech and Sight do for a lone plate,
        // so the leftovers are collected here for whichever role ran.
        Rest();
        return true;
    }

    // Left() hands out a reference to the live budget. The counts go down as pieces are drawn,
    // which is what ends the loops of the form `while something is left` and why the roles test b
    // again after a piece.
    GunShop s;
    Look look;
    Frame f;
    std::vector<Wheel> wheels;  // with their bottoms: round where the ground allows
    // Kept across calls of Group, because a plan can give the face and the top of the same breech
    // to two separate groups.
    int breechPlates = 0;       // lone breech plates so far: face, then top

private:
    using Role = void (Recipe::*)();
    // Maps role names in the plans to member functions. A new role needs an entry here as well as
    // its method, or Group reports it as missing; "treads" is absent because Group deals with it
    // before looking here.
    static const std::map<std::string, Role>& Roles()
    {
        static const std::map<std::string, Role> roles = {
            {"barrel", &Recipe::Barrel},       {"breech", &Recipe::Breech},       {"cradle", &Recipe::Cradle},
            {"recuperator", &Recipe::Recup},   {"sight", &Recipe::Sight},         {"arc", &Recipe::Arc},
            {"shield", &Recipe::Shield},       {"shield_top", &Recipe::ShieldTop}, {"apron", &Recipe::Apron},
            {"trails", &Recipe::Trails},       {"spades", &Recipe::Spades},       {"axle", &Recipe::Axle},
            {"hubs", &Recipe::Hubs},           {"saddle", &Recipe::Saddle},       {"springs", &Recipe::Springs},
            {"gussets", &Recipe::Gussets},     {"toolbox", &Recipe::Toolbox},     {"cross", &Recipe::Cross},
            {"pads", &Recipe::Pads},           {"pedestal", &Recipe::Pedestal},   {"platform", &Recipe::Platform},
            {"upper", &Recipe::Upper},         {"seats", &Recipe::Seats},         {"handwheels", &Recipe::Handwheels},
            {"legs", &Recipe::Legs},           {"receiver", &Recipe::Receiver},   {"magazines", &Recipe::Magazines},
            {"tube", &Recipe::Tube},
        };
        return roles;
    }

    // Gun axis helpers.
    V3 OnAxis(double y, double dz = 0, double dx = 0) const { return {f.pivot.x + dx, y, f.pivot.z + dz}; }
    // A point along the gun as a fraction: 0 is the rear end, 1 the muzzle.
    double Y(double t) const { return f.gun0 + t * f.length; }

    // Whatever a role leaves: boxes along a region, plates on its sides,
    // gussets below it.
    void SpendIn(const Region& r)
    {
        // This is the common sink for leftover budget, so its loops run until quads, large fans
        // and singles are used up. With nothing left it draws nothing, which lets roles call it
        // without a test.
        Budget& b = s.Left();
        // Rounds up to boxes of six quads. Eight quads make two boxes, at 0.04 to 0.46 and 0.54 to
        // 0.96 of edge a; the 8 percent margin at both ends of a slot keeps neighbours apart. The
        // division by boxes is reached only when there is at least one quad.
        const int boxes = (b.quads + 5) / 6;
        for (int i = 0; b.quads > 0; ++i) {
            Region t = r;
            t.o = r.At((i + 0.08) / boxes, 0, 0);
            t.a = r.a * (0.84 / boxes);
            s.Box(t);
        }
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // The plates go by turns to the two ends of edge b, 2 percent outside the region so
            // that they do not lie in the plane of the boxes' sides. Each further pair moves a
            // tenth of edge a along.
            const V3 c = r.At(0.5, side > 0 ? 1.02 : -0.02, 0.5);
            V3 n = r.b * side;
            n = n * (1.0 / Length(n));
            V3 u, v;
            PlaneOf(n, &u, &v);
            const double rad = 0.35 * std::min(Length(r.a), Length(r.c));
            s.Plate([&](int k) { return Rounded(c + r.a * (0.1 * (i / 2)), u, v, rad, rad, k, 2.5); });
        }
        for (int i = 0; b.singles > 0; ++i) {
            // As singles falls by one per triangle while i rises by one, the sum stays at the
            // starting number and the spacing stays even. Four triangles land at 0.125, 0.375,
            // 0.625 and 0.875, hanging below the region by 0.4 of its height.
            const double t = (i + 0.5) / (b.singles + i);
            s.Tri(r.At(t, 0.5, 0), r.At(t + 0.1, 0.5, 0), r.At(t, 0.5, -0.4));
        }
    }

    // The place for leftovers is a shallow region under the rear fifth of the gun, one muzzle
    // radius to either side. It starts 1.2 radii below the axis, out of the way of the thinner
    // part of the barrel.
    void Rest() { SpendIn(Between(OnAxis(f.gun0, -2.2 * f.rb, -f.rb), OnAxis(f.gun0 + 0.2 * f.length, -1.2 * f.rb, f.rb))); }

    // The barrel from the breech ring to the muzzle, or several of them.
    void Barrel()
    {
        // The order here is deliberate: the brake is drawn before the tube so that the tube can
        // end behind it, and the tube before the loops at the end, which take whatever remains.
        // Receiver and Tube also finish by calling this method with what they have left.
        Budget& b = s.Left();
        const int n = look.barrels;
        std::vector<double> dx(static_cast<size_t>(n), 0.0), dz(static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            // Even barrels go left and odd ones right, and with four barrels the first two are
            // above the axis and the last two below. A single barrel stays on the axis whatever
            // the gap is.
            dx[static_cast<size_t>(i)] = n == 1 ? 0 : ((i % 2) ? 1 : -1) * look.barrelGap;
            dz[static_cast<size_t>(i)] = n == 4 ? ((i / 2) ? -1 : 1) * look.barrelGap : 0;
        }
        const double r = f.rb, brakeLen = look.brake ? look.brakeLength * f.length : 0;
        // Too few quads for a tube: two long plates crossed along the axis.
        if (b.quads < 3 && b.large.size() >= 2 && n == 1) {
            // One plate stands upright and one lies flat, both the full length of the gun, so the
            // barrel shows from the side as well as from above although no tube can be made from
            // fewer than three quads.
            const double y0 = f.gun0, y1 = f.muzzle;
            const V3 c = OnAxis((y0 + y1) / 2);
            s.Plate([&](int k) { return Rounded(c, kY, kZ, (y1 - y0) / 2, r, k, 8); });
            s.Plate([&](int k) { return Rounded(c, kX, kY, r, (y1 - y0) / 2, k, 8); });
        }
        // Quads kept for the tube before the brake takes any.
        const int keep = b.quads >= 3 ? b.quads - (b.quads >= 5 ? 2 : 0) : 0;
        // The muzzle brake: side plates and baffles.
        if (look.brake && n == 1) {
            // Half width and half height of the brake box, both wider than the bore tube. The fans
            // are used in order of importance: the two sides, then the front plate at the muzzle,
            // then the rear plate facing the breech.
            const double bw = 1.9 * r, bh = 1.5 * r, y0 = f.muzzle - brakeLen;
            for (double side : {-1.0, 1.0}) {
                if (b.large.empty())
                    break;
                const V3 c = OnAxis(y0 + brakeLen / 2, 0, side * bw);
                s.Plate([&](int k) {
                    // Swapping the two axes, together with their radii, turns the plate round, so
                    // the left and right sides both face outward.
                    return side > 0 ? Rounded(c, kY, kZ, brakeLen / 2, bh, k, 5) : Rounded(c, kZ, kY, bh, brakeLen / 2, k, 5);
                });
            }
            if (!b.large.empty())
                s.Plate([&](int k) { return Rounded(OnAxis(f.muzzle), kZ, kX, bh, bw, k, 5); });
            if (!b.large.empty())
                s.Plate([&](int k) { return Rounded(OnAxis(y0), kX, kZ, bw, bh, k, 5); });
            // With 12 quads keep is 10, so the top and the bottom of the brake can both be drawn
            // and the tube still gets 10. With 3 or 4 quads keep equals the whole number and the
            // brake gets none; with 1 or 2 keep is 0, since no tube could use them.
            if (b.quads > keep)
                s.Quad(OnAxis(y0, bh, -bw), OnAxis(y0, bh, bw), OnAxis(f.muzzle, bh, bw), OnAxis(f.muzzle, bh, -bw));
            if (b.quads > keep)
                s.Quad(OnAxis(y0, -bh, bw), OnAxis(y0, -bh, -bw), OnAxis(f.muzzle, -bh, -bw), OnAxis(f.muzzle, -bh, bw));
        }
        // Bands: one tapered tube the whole length when the budget is small,
        // else the jacket and the chase, then a muzzle swell and a breech ring.
        const double end = f.muzzle - brakeLen;
        // Counted after the brake has taken its quads, so the tube is planned with what is really
        // left for each barrel.
        const int perBarrel = b.quads / n;
        const bool two = perBarrel >= 12;
        // With two main bands the quads are halved between them: 12 per barrel give two bands of 6
        // sides, 16 give two of 8. Below 12 a single tapered band gets up to 8 sides.
        const int sides = std::min(8, two ? perBarrel / 2 : perBarrel);
        struct Step {
            double t0, t1, r0, r1;
        };
        std::vector<Step> steps;
        if (two) {
            // Fractions of the tube and factors of the muzzle radius. The order is the priority:
            // the jacket and the chase come first, while the muzzle swell and the breech ring are
            // drawn just when quads remain after them.
            steps = {{0.0, 0.4, look.jacket, look.jacket * 0.9}, {0.4, 1.0, 1.15, 1.0}, {0.9, 1.0, 1.25, 1.25},
                     {0.0, 0.08, look.jacket * 1.1, look.jacket * 1.1}};
        } else {
            steps = {{0.0, 1.0, look.jacket, 1.0}, {0.0, 0.1, look.jacket * 1.1, look.jacket * 1.1}};
        }
        // The barrels are the inner loop so that all of them receive one step before the next step
        // starts; with the loops the other way round the first barrel could use up the quads of
        // the others.
        for (const Step& st : steps)
            for (int i = 0; i < n && b.quads >= 3; ++i) {
                const size_t k = static_cast<size_t>(i);
                const double y0 = f.gun0 + st.t0 * (end - f.gun0), y1 = f.gun0 + st.t1 * (end - f.gun0);
                s.Band(OnAxis(y0, dz[k], dx[k]), OnAxis(y1, dz[k], dx[k]), r * st.r0, r * st.r1, sides, 0.0);
            }
        // End plates: the muzzle face and the breech face of each barrel.
        for (int i = 0; !b.large.empty(); ++i) {
            // The fans go round the barrels, first to the muzzle faces, then to the breech faces.
            // For four barrels plates 0 to 3 are muzzles and 4 to 7 breeches. The front plate sits
            // at `end`, which is the rear of the brake where there is one.
            const size_t k = static_cast<size_t>(i % n);
            const bool front = (i / n) % 2 == 0;
            const double rr = front ? r : r * look.jacket;
            const V3 c = OnAxis(front ? end : f.gun0, dz[k], dx[k]);
            s.Plate([&](int m) { return front ? Rounded(c, kZ, kX, rr, rr, m) : Rounded(c, kX, kZ, rr, rr, m); });
        }
        // Foresight and lugs.
        for (int i = 0; b.singles > 0; ++i) {
            // Even triangles move forward from 0.55 of the length and odd ones are set back by
            // 0.4, so the first four stand at 0.55, 0.23, 0.71 and 0.39.
            const double y = Y(0.55 + 0.08 * i) - (i % 2 ? 0.4 : 0) * f.length;
            const double top = r * 1.05;
            s.Tri(OnAxis(y, top), OnAxis(y + 0.05 * f.length, top), OnAxis(y + 0.02 * f.length, top + 1.5 * r));
        }
        // Quads too few for another band become flat strips above the tube, each starting 0.02 of
        // the length further forward, so that no quads are handed back to the caller.
        for (int i = 0; b.quads > 0; ++i) {
            const double y = f.gun0 + 0.02 * f.length * i;
            s.Quad(OnAxis(y, 1.5 * r, -r), OnAxis(y, 1.5 * r, r), OnAxis(y + 0.1 * f.length, 1.5 * r, r),
                   OnAxis(y + 0.1 * f.length, 1.5 * r, -r));
        }
    }

    // The breech ring: a block at the rear end of the barrel.
    void Breech()
    {
        // A quarter larger than the jacket, so the block encloses the rear end of the barrel,
        // including the breech ring at 1.1 times the jacket.
        const double r = f.rb * look.jacket * 1.25;
        const V3 lo = OnAxis(f.gun0, -r, -r), hi = OnAxis(f.gun0 + 0.09 * f.length, r, r);
        Budget& b = s.Left();
        // Two groups of one quad each make up the breech together: the first call draws the rear
        // face, the second the top, and the counter then starts over. A full block would need more
        // quads than such a group has.
        if (b.quads == 1 && b.large.empty() && b.singles == 0) {
            // A lone plate: the breech face.
            if (breechPlates++ % 2 == 0)
                s.Quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z});
            else
                s.Quad({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});
            return;
        }
        // The block comes first; whatever it leaves is then spent inside the same bounds, so the
        // breech does not grow with its budget.
        s.Box(Between(lo, hi));
        SpendIn(Between(lo, hi));
    }

    // The cradle: the trough the barrel slides in, from behind the pivot forward.
    void Cradle()
    {
        const double r = f.rb * look.jacket;
        // The rear end is held at gun0, so for a pivot close to the breech the cradle does not
        // stick out behind the gun.
        const double y0 = std::max(f.gun0, f.pivot.y - 0.1 * f.length), y1 = f.pivot.y + 0.35 * f.length;
        Budget& b = s.Left();
        // Trunnion plates on both sides.
        for (double side : {-1.0, 1.0}) {
            // Stops after one plate if there was just one fan, leaving a trunnion plate on the
            // left side.
            if (b.large.empty())
                break;
            const V3 c = OnAxis(f.pivot.y, -0.4 * r, side * 1.8 * r);
            s.Plate([&](int k) { return side > 0 ? Rounded(c, kY, kZ, 2.2 * r, 1.6 * r, k, 3) : Rounded(c, kZ, kY, 1.6 * r, 2.2 * r, k, 3); });
        }
        // The top of the trough lies at 1.05 jacket radii below the axis, just clear of the
        // barrel's underside. The remaining budget goes to the recuperator cylinders, so a
        // generous cradle group gets those too.
        s.Box(Between(OnAxis(y0, -2.1 * r, -1.4 * r), OnAxis(y1, -1.05 * r, 1.4 * r)), 6, {1, 0, 4, 5, 3, 2});
        Recup();
    }

    // Recuperator and buffer cylinders along the barrel.
    void Recup()
    {
        const double r = f.rb * 0.9;
        // The offset leaves 0.2 rb between the jacket and the cylinder, which has a radius of 0.9
        // rb. With a jacket of 1.5 the centre is at 2.6 rb and the cylinder reaches from 1.7 to
        // 3.5 rb.
        const double dz = look.recuperator * f.rb * (look.jacket + 1.1);
        const double y0 = std::max(f.gun0, f.pivot.y - 0.05 * f.length), y1 = f.pivot.y + 0.3 * f.length;
        Budget& b = s.Left();
        for (int i = 0; b.quads >= 3 && i < 3; ++i) {
            // The first cylinder is centred, the second goes to the left and the third to the
            // right, both a little further from the barrel. Each later one is 0.03 of the gun
            // length shorter at the front.
            const double dx = i == 0 ? 0 : (i == 1 ? -1 : 1) * 1.1 * r;
            s.Band(OnAxis(y0, dz * (i ? 1.15 : 1), dx), OnAxis(y1 - 0.03 * i * f.length, dz * (i ? 1.15 : 1), dx), r, r, 6, 0.26);
        }
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) { return Rounded(OnAxis(i % 2 ? y0 : y1, dz), i % 2 ? kX : kZ, i % 2 ? kZ : kX, r * 1.2, r * 1.2, k); });
        SpendIn(Between(OnAxis(y0, dz - r, -r), OnAxis(y1, dz + r, r)));
    }

    // The sight and its bracket on the left of the breech.
    void Sight()
    {
        // Measured from the jacket radius, so the sight moves outward with a thicker breech. The
        // negative sign puts it on the left; Arc uses the right side.
        const double x = -2.6 * f.rb * look.jacket;
        const V3 lo = OnAxis(f.pivot.y - 0.02 * f.length, 0.5 * f.rb, x - 0.6 * f.rb),
                 hi = OnAxis(f.pivot.y + 0.07 * f.length, 2.2 * f.rb, x + 0.6 * f.rb);
        // A lone quad shows the outer side of the sight, as that is the view from beside the gun.
        if (s.Left().quads == 1) {
            s.Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});
            return;
        }
        s.Box(Between(lo, hi));
        SpendIn(Between(lo, hi));
    }

    // The elevating arc: a toothed sector beside the cradle, and its handwheel.
    void Arc()
    {
        Budget& b = s.Left();
        const double x = 1.9 * f.rb * look.jacket;
        const V3 c = OnAxis(f.pivot.y, -1.5 * f.rb, x);
        // The sector is drawn before the test below, so a group with one fan and one quad gets
        // both the shaped plate and the flat one.
        if (!b.large.empty())
            s.Plate([&](int k) { return Rounded(c, kY, kZ, 0.1 * f.length, 2.0 * f.rb, k, 2); });
        if (b.quads == 1 && b.large.empty()) {
            s.Quad(c + V3{0, -0.05 * f.length, -f.rb}, c + V3{0, 0.05 * f.length, -f.rb}, c + V3{0, 0.05 * f.length, f.rb},
                   c + V3{0, -0.05 * f.length, f.rb});
            return;
        }
        // Starts at the sector and reaches outward to the right, so the leftover pieces do not cut
        // into the cradle.
        SpendIn(Between(c + V3{0, -0.06 * f.length, -1.2 * f.rb}, c + V3{1.4 * f.rb, 0.06 * f.length, 0.5 * f.rb}));
    }

    // Shield: the main plate in panels across the gun, leaning back, with
    // angled wings; larger fans are the shaped wing and top plates.
    double ShieldY() const { return look.shieldAt < 1e8 ? look.shieldAt : f.axleY + look.shieldFrontOfAxle * f.radius; }
    // The fallback covers the wheels with 5 percent to spare: a trackOut of 0.030 gives a shield
    // reaching 0.0315 to each side.
    double ShieldHalf() const { return look.shieldHalfWidth > 0 ? look.shieldHalfWidth : f.trackOut * 1.05; }
    void Shield()
    {
        Budget& b = s.Left();
        const double y = ShieldY(), half = ShieldHalf();
        // The top is either a fixed height above the lower edge or the top of the whole model. It
        // has to lie above z0, since the lean is spread over the difference and `at` divides by
        // it.
        const double z0 = f.axleZ * look.shieldBottom, z1 = look.shieldHeight > 0 ? z0 + look.shieldHeight : f.e.hi[2];
        const double lean = look.shieldLean * (z1 - z0);
        const double gap = 1.4 * f.rb * look.jacket;  // the barrel's opening
        // Puts a point on the leaning plate: at z0 it is at y, at z1 it has moved back by the full
        // lean. The panels and the corner triangles use it so that they share one plane.
        auto at = [&](double x, double z) { return V3{x, y - lean * (z - z0) / (z1 - z0), z}; };
        // Plates beside the barrel opening, then below it.
        int panels = std::max(1, b.quads - 2);
        // Two quads are set aside for the cells under and over the barrel, the others are split
        // between the sides. Eight quads give three panels per side and both middle cells; four
        // give one per side and both middle cells.
        panels = std::min(panels, 6);
        const double zGap0 = f.pivot.z - gap, zGap1 = f.pivot.z + gap;
        std::vector<std::array<double, 4>> cells;  // x0 x1 z0 z1
        const int across = std::max(1, panels / 2);
        for (int i = 0; i < across; ++i) {
            const double x0 = -half + (half - gap) * i / across, x1 = -half + (half - gap) * (i + 1) / across;
            // The right panel mirrors the left with its ends exchanged, so x still rises from the
            // first to the second value and both are wound the same way.
            cells.push_back({x0, x1, z0, z1});
            cells.push_back({-x1, -x0, z0, z1});
        }
        cells.push_back({-gap, gap, z0, zGap0});
        cells.push_back({-gap, gap, zGap1, z1});
        // The order of the cells is the order of importance. With three quads the two sides and
        // the cell below the barrel are drawn and the cell above it is left out.
        for (const auto& c : cells) {
            if (b.quads <= 0)
                break;
            s.Quad(at(c[0], c[2]), at(c[1], c[2]), at(c[1], c[3]), at(c[0], c[3]));
        }
        // Wings bent back at the sides, shaped at their tops.
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // A further pair of wings starts 5 percent of the shield's height above the one
            // before, while the upper edge stays 18 percent below the top.
            const double wz0 = z0 + 0.05 * (z1 - z0) * (i / 2), wz1 = z1 - 0.18 * (z1 - z0);
            // A vertical plate from the shield's edge back along the side.
            const double ya = at(side * half, wz1).y;
            const V3 a{side * half, ya, wz0}, top{side * half, ya, wz1};
            // The rear edge flares out to 1.12 times the half width. The lower bound of 0.008
            // keeps a wing visible on models with small wheels.
            const V3 back{side * half * 1.12, ya - std::max(0.7 * f.radius, 0.008), 0};
            s.Plate([&](int k) {
                std::vector<V3> p = {a, {back.x, back.y, wz0}, {back.x, back.y, wz1 - 0.1 * (z1 - z0)}, top};
                // Mirroring an outline in x reverses its winding, so the left wing's points are
                // turned round to make the pair face in mirrored directions.
                if (side < 0)
                    std::reverse(p.begin(), p.end());
                return Outline(p, k);
            });
        }
        for (int i = 0; b.singles > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            const double zz = z1 - 0.25 * (z1 - z0) * (i / 2);
            // Triangles in the upper corners, a quarter of the height lower with each pair. They
            // are moved back by 0.002 so that they do not lie in the same plane as the panels, and
            // the left one has two corners swapped to keep its winding in step.
            std::vector<V3> t = {at(side * half, zz), at(side * half * 0.75, zz), at(side * half, zz - 0.2 * (z1 - z0))};
            if (side < 0)
                std::swap(t[1], t[2]);
            const V3 off{0, -0.002, 0};
            s.Tri(t[0] + off, t[1] + off, t[2] + off);
        }
        // Leftovers go into a low strip behind the middle half of the shield, where they read as
        // part of its support.
        SpendIn(Between(at(-half * 0.5, z0) + V3{0, -0.01, 0}, at(half * 0.5, z0 + 0.2 * (z1 - z0))));
    }

    // The folding upper plate above the main shield, and its hinges.
    void ShieldTop()
    {
        const double y = ShieldY(), half = ShieldHalf();
        // The plate takes the upper quarter of the height between the axle and the top of the
        // model, so it follows the model and not the shield's own height setting.
        const double z1 = f.e.hi[2], z0 = z1 - 0.25 * (z1 - f.axleZ);
        const double lean = look.shieldLean * 0.6 * (z1 - z0);
        Budget& b = s.Left();
        for (int i = 0; b.quads > 0 && i < 4; ++i) {
            // The quads left plus i stay equal to the number at the start, so the divisor is the
            // same in each pass. Three quads make three panels of a third of the width; more than
            // four still make four, and the rest goes to the hinge strip.
            const double x0 = -half + 2 * half * i / std::min(4, b.quads + i), x1 = -half + 2 * half * (i + 1) / std::min(4, b.quads + i);
            s.Quad({x0, y - lean * 2 - 0.0005, z0}, {x1, y - lean * 2 - 0.0005, z0}, {x1, y - lean * 3 - 0.0005, z1},
                   {x0, y - lean * 3 - 0.0005, z1});
        }
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            s.Plate([&](int k) {
                return Rounded({side * half * 0.6, y - lean * 2 - 0.001, (z0 + z1) / 2}, kZ, kX, (z1 - z0) * 0.4, half * 0.25, k, 3);
            });
        }
        SpendIn(Between({-half, y - 0.004, z0 - 0.004}, {half, y - 0.002, z0}));
    }

    // The apron below the axle, between the wheels.
    void Apron()
    {
        const double y = ShieldY() + 0.001, half = f.trackIn * 0.95;
        const double z0 = std::max(f.e.lo[2], 0.0) + 0.15 * f.axleZ, z1 = f.axleZ * look.shieldBottom + 0.002;
        Budget& b = s.Left();
        for (int i = 0; b.quads > 0 && i < 2; ++i) {
            const double x0 = i ? 0 : -half, x1 = i ? half : 0;
            s.Quad({x0, y, z0}, {x1, y, z0}, {x1, y - 0.001, z1}, {x0, y - 0.001, z1});
        }
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) { return Outline({{-half * 0.9, y + 0.0005, z0 - 0.001 * i}, {half * 0.9, y + 0.0005, z0 - 0.001 * i},
                                                 {half * 0.5, y + 0.0005, z0 - 0.003 - 0.001 * i}, {-half * 0.5, y + 0.0005, z0 - 0.003 - 0.001 * i}},
                                                k); });
        SpendIn(Between({-half, y - 0.003, z0}, {half, y - 0.001, z1}));
    }

    // The trails: two legs (or one box trail) from the axle back to the spades.
    struct Leg {
        // The centre line of one trail, from the hinge at the axle to the spade end.
        V3 hinge, end;
    };
    // Computes the trail lines afresh from the frame. Trails, Spades and Toolbox all take them
    // from here, so the spades and boxes stay on the trails when the geometry is changed.
    std::vector<Leg> Legs2() const
    {
        // Half the height of a split trail's beam, which is 1.2 widths, above the lower bound: the
        // underside of the beam rests on the ground at its rear end. Extents that go below zero
        // are cut off at zero, as that depth belongs to the spades.
        const double zEnd = std::max(f.e.lo[2], 0.0) + 0.6 * look.trailWidth;
        const double zHinge = f.axleZ * 0.95;
        if (!look.splitTrails)
            return {{{0, f.axleY, zHinge}, {0, f.e.lo[1] + 0.5 * look.trailWidth, zEnd}}};
        // The hinges sit close together near the axle and the ends go to the rear corners of the
        // extent, one trail width in from the sides, which gives the open V.
        const double hx = f.trackIn * 0.45;
        return {{{-hx, f.axleY, zHinge}, {f.e.lo[0] + look.trailWidth, f.e.lo[1] + 0.5 * look.trailWidth, zEnd}},
                {{hx, f.axleY, zHinge}, {f.e.hi[0] - look.trailWidth, f.e.lo[1] + 0.5 * look.trailWidth, zEnd}}};
    }
    void Trails()
    {
        Budget& b = s.Left();
        const auto legs = Legs2();
        // A single box trail is made 1.6 times as wide, as it takes the place of two legs.
        const double w = look.splitTrails ? look.trailWidth : 1.6 * look.trailWidth;
        const int per = b.quads / static_cast<int>(legs.size());
        for (const Leg& l : legs) {
            const int sides = std::min(per, 6);
            // Two lengths when the budget allows: the heavy front half and the tapered rear.
            if (per >= 8) {
                const V3 mid = (l.hinge + l.end) * 0.5;
                s.Box(Beam(l.hinge, mid, w * 1.15, w * 1.3), 4, {1, 5, 4, 0});
                s.Box(Beam(mid, l.end, w, w), per - 4, {1, 5, 4, 0, 2, 3});
            } else {
                s.Box(Beam(l.hinge, l.end, w, w * 1.2), sides, {1, 5, 4, 0, 2, 3});
            }
        }
        for (int i = 0; !b.large.empty(); ++i) {
            const Leg& l = legs[static_cast<size_t>(i) % legs.size()];
            // Plates lie just above the beam, 0.61 against a half height of 0.6 widths, starting a
            // quarter of the way up from the spade end. On split trails the two legs take turns
            // and each pair moves a tenth further forward.
            const V3 c = l.end + (l.hinge - l.end) * (0.25 + 0.1 * (i / 2)) + V3{0, 0, w * 0.61};
            s.Plate([&](int k) { return Rounded(c, kX, kY, w * 0.5, Length(l.hinge - l.end) * 0.08, k, 3); });
        }
        for (int i = 0; b.singles > 0; ++i) {
            const Leg& l = legs[static_cast<size_t>(i) % legs.size()];
            const V3 a = l.hinge + (l.end - l.hinge) * 0.1;
            s.Tri(a + V3{0, 0, w * 0.6}, a + (l.end - l.hinge) * 0.12 + V3{0, 0, w * 0.6}, a + V3{0, 0, w * 1.6});
        }
        // Quads that did not divide evenly between the legs, or went beyond the boxes, are placed
        // within the first leg, slightly slimmer than the beam so that they do not widen it.
        if (b.quads > 0)
            SpendIn(Beam(legs[0].hinge, legs[0].end, w * 0.8, w * 0.8));
    }

    // Spades at the trail ends, digging into the ground.
    void Spades()
    {
        Budget& b = s.Left();
        const auto legs = Legs2();
        const double w = look.trailWidth;
        // The real lower bound, without the cut at zero used for the trail ends, so a blade can
        // reach below ground level where the extent does.
        const double zLow = f.e.lo[2];
        for (int i = 0; !b.large.empty(); ++i) {
            const Leg& l = legs[static_cast<size_t>(i) % legs.size()];
            // Centre and half height are chosen so that the blade reaches from one width above the
            // trail end down to zLow, with the point exactly at zLow.
            const V3 c{l.end.x, l.end.y + 0.5 * w, (zLow + l.end.z + w) * 0.5};
            const double half = 2.2 * w, h = 0.5 * (l.end.z + w - zLow);
            s.Plate([&](int k) {
                // A blade pointed at the bottom.
                std::vector<V3> p = {{c.x - half, c.y, c.z + h}, {c.x - half, c.y, c.z - 0.2 * h}, {c.x, c.y, c.z - h},
                                     {c.x + half, c.y, c.z - 0.2 * h}, {c.x + half, c.y, c.z + h}};
                // As listed the points would make the blade face backward; reversed it faces
                // forward, toward the gun.
                std::reverse(p.begin(), p.end());
                return Outline(p, k, 0.06);
            });
        }
        for (int i = 0; b.singles > 0; ++i) {
            const Leg& l = legs[static_cast<size_t>(i) % legs.size()];
            // The leg changes with each triangle and the side with every second one. On split
            // trails four triangles thus cover the left side of both legs and then the right side
            // of both.
            const double side = (i / 2) % 2 ? 1.0 : -1.0;
            const V3 a{l.end.x + side * 1.5 * w, l.end.y + 0.5 * w, l.end.z};
            s.Tri(a, a + V3{0, -2.5 * w, 0.2 * w}, a + V3{0, 0, 1.2 * w});
        }
        for (size_t i = 0; b.quads > 0; ++i) {
            const Leg& l = legs[i % legs.size()];
            const double y = l.end.y + 0.5 * w;
            s.Quad({l.end.x - 2 * w, y - 0.3 * w, l.end.z + w}, {l.end.x + 2 * w, y - 0.3 * w, l.end.z + w},
                   {l.end.x + 2 * w, y - 2.0 * w, l.end.z + 1.3 * w}, {l.end.x - 2 * w, y - 2.0 * w, l.end.z + 1.3 * w});
            // Ends the loop after ten plates; a larger budget is spent as boxes along the first
            // trail below.
            if (i > 8)
                break;
        }
        SpendIn(Beam(legs[0].end, legs[0].hinge, w, w));
    }

    // The axle between the wheels.
    void Axle()
    {
        // Tied to the wheel radius: wheels of radius 0.02 get an axle of radius 0.0044.
        const double r = 0.22 * f.radius;
        Budget& b = s.Left();
        if (b.quads >= 3)
            s.Band({-f.trackIn, f.axleY, f.axleZ}, {f.trackIn, f.axleY, f.axleZ}, r, r, std::min(b.quads, 6), 0.4);
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Flanges at the ends of the axle, just inside the inner wheel faces and 1.3 times as
            // thick, each facing its own wheel.
            const V3 c{side * f.trackIn * 0.98, f.axleY, f.axleZ};
            s.Plate([&](int k) { return side > 0 ? Rounded(c, kY, kZ, r * 1.3, r * 1.3, k) : Rounded(c, kZ, kY, r * 1.3, r * 1.3, k); });
        }
        SpendIn(Between({-f.trackIn * 0.6, f.axleY - r, f.axleZ + r}, {f.trackIn * 0.6, f.axleY + r, f.axleZ + 2 * r}));
    }

    // Hub discs on the outer faces of the wheels, with their caps.
    void Hubs()
    {
        Budget& b = s.Left();
        // Hides the member of the same name and reads the contract's wheels. The role needs a
        // model with wheels, because the loops below index this list.
        const auto& wheels = s.contract.wheels;
        for (int i = 0; !b.large.empty(); ++i) {
            const Wheel& w = wheels[static_cast<size_t>(i) % std::max<size_t>(1, wheels.size())];
            const bool right = w.x0 > 0;
            // The first two fans are large discs, later ones smaller caps. For a wheel of radius
            // 0.02 that is 0.0124, then 0.006. Each pair is set 0.0003 further out, so a cap lies
            // in front of its disc and not in the same plane.
            const double r = (w.y1 - w.y0) / 2 * (i < 2 ? 0.62 : 0.3);
            const V3 c{(right ? w.x1 : w.x0) + (right ? 1 : -1) * 0.0003 * (1 + i / 2), (w.y0 + w.y1) / 2, w.top - (w.y1 - w.y0) / 2};
            s.Plate([&](int k) { return right ? Rounded(c, kY, kZ, r, r, k) : Rounded(c, kZ, kY, r, r, k); });
        }
        const int perWheel = std::max(1, b.quads / std::max(1, static_cast<int>(wheels.size())));
        for (int i = 0; b.quads > 0; ++i) {
            const Wheel& w = wheels[static_cast<size_t>(i) % std::max<size_t>(1, wheels.size())];
            const bool right = w.x0 > 0;
            // The first box on a wheel is the narrow hub cap, and later ones are wider plates of
            // 0.45 of the radius.
            const double r = (w.y1 - w.y0) / 2 * (i < static_cast<int>(wheels.size()) ? 0.2 : 0.45);
            const double x = right ? w.x1 : w.x0, cy = (w.y0 + w.y1) / 2, cz = w.top - (w.y1 - w.y0) / 2;
            const double out = (right ? 1 : -1) * 0.0015;
            // On a left wheel the outward step is negative, so min and max put the x values in
            // rising order for Between. The limit of five leaves one side of the box undrawn, and
            // the two face lists exchange 4 and 5 to suit the side of the gun.
            s.Box(Between({std::min(x, x + out), cy - r, cz - r}, {std::max(x, x + out), cy + r, cz + r}), std::min(perWheel, 5),
                  right ? std::vector<int>{5, 1, 0, 3, 2, 4} : std::vector<int>{4, 1, 0, 3, 2, 5});
        }
        for (int i = 0; b.singles > 0; ++i) {
            const Wheel& w = wheels[static_cast<size_t>(i) % std::max<size_t>(1, wheels.size())];
            const bool right = w.x0 > 0;
            const double x = (right ? w.x1 : w.x0) + (right ? 1 : -1) * 0.0002, cy = (w.y0 + w.y1) / 2, cz = w.top - (w.y1 - w.y0) / 2;
            const double r = (w.y1 - w.y0) / 2 * 0.55;
            // Spokes at steps of a fifth of a turn, 72 degrees, and 0.5 radian wide. With two
            // wheels each angle is used once per wheel, so ten triangles fill both.
            const double a = 2.0 * M_PI * (i / 2) / 5.0;
            const V3 p0{x, cy + r * std::cos(a), cz + r * std::sin(a)}, p1{x, cy + r * std::cos(a + 0.5), cz + r * std::sin(a + 0.5)};
            const V3 c{x, cy, cz};
            // Seen from outside, the left wheel runs the other way round, so its last two corners
            // are exchanged to make the spoke face outward.
            if (right)
                s.Tri(c, p0, p1);
            else
                s.Tri(c, p1, p0);
        }
    }

    // The saddle (top carriage) on the axle, carrying the trunnions.
    void Saddle()
    {
        const double w = 2.4 * f.rb * look.jacket;
        const double z0 = f.axleZ - 0.2 * f.radius, z1 = f.pivot.z - 1.2 * f.rb * look.jacket;
        const double y0 = f.axleY - 0.5 * f.radius, y1 = f.pivot.y + 0.3 * f.radius;
        // The min and max hold the block at 0.004 or more in y and z even if the barrel lies very
        // low or the pivot is behind the axle, so the region does not collapse or turn inside out.
        const Region r = Between({f.pivot.x - w, std::min(y0, y1 - 0.004), z0}, {f.pivot.x + w, std::max(y1, y0 + 0.004), std::max(z1, z0 + 0.004)});
        Budget& b = s.Left();
        for (double side : {-1.0, 1.0}) {
            if (b.large.empty())
                break;
            // Side plates stand 0.0003 outside the block, in its upper part near the trunnions.
            const V3 c = r.At(side > 0 ? 1.0 : 0.0, 0.5, 0.7) + V3{side * 0.0003, 0, 0};
            s.Plate([&](int k) {
                return side > 0 ? Rounded(c, kY, kZ, 0.6 * Length(r.b), 0.5 * Length(r.c), k, 3)
                                : Rounded(c, kZ, kY, 0.5 * Length(r.c), 0.6 * Length(r.b), k, 3);
            });
        }
        s.Box(r);
        SpendIn(r);
    }

    // Leaf springs or brackets between the axle and the trail hinges.
    void Springs()
    {
        Budget& b = s.Left();
        for (int i = 0; b.quads > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Strips change sides, and each new pair sits 0.002 closer to the middle, so several
            // springs lie side by side as separate leaves.
            const double x = side * (f.trackIn * 0.8 - 0.002 * (i / 2));
            s.Quad({x - 0.0015, f.axleY - 0.6 * f.radius, f.axleZ + 0.15 * f.radius},
                   {x + 0.0015, f.axleY - 0.6 * f.radius, f.axleZ + 0.15 * f.radius},
                   {x + 0.0015, f.axleY + 0.6 * f.radius, f.axleZ + 0.25 * f.radius},
                   {x - 0.0015, f.axleY + 0.6 * f.radius, f.axleZ + 0.25 * f.radius});
        }
        SpendIn(Between({-f.trackIn, f.axleY - 0.3 * f.radius, f.axleZ}, {f.trackIn, f.axleY + 0.3 * f.radius, f.axleZ + 0.1 * f.radius}));
    }

    // Braces behind the shield.
    void Gussets()
    {
        Budget& b = s.Left();
        const double y = ShieldY() - 0.002;
        for (int i = 0; b.singles > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            const double x = side * (f.trackIn * 0.7 - 0.003 * (i / 2));
            // An upright triangle in the y-z plane: its vertical edge stands behind the shield and
            // its foot runs back along the axle height by 0.7 of the wheel radius.
            s.Tri({x, y, f.axleZ}, {x, y, f.axleZ + 0.6 * f.radius}, {x, y - 0.7 * f.radius, f.axleZ});
        }
        SpendIn(Between({-f.trackIn * 0.5, y - 0.003, f.axleZ}, {f.trackIn * 0.5, y, f.axleZ + 0.003}));
    }

    // Boxes on a trail: tools, ammunition, the trail seat.
    void Toolbox()
    {
        const auto legs = Legs2();
        const Leg& l = legs[0];
        // Slightly forward of the middle of the first trail. The box starts 0.6 widths above the
        // centre line, which is the top of a split trail's beam, so it stands on the trail.
        const V3 c = l.hinge + (l.end - l.hinge) * 0.45;
        const double w = look.trailWidth;
        const Region r = Between(c + V3{-w * 0.8, -3 * w, w * 0.6}, c + V3{w * 0.8, 3 * w, w * 1.8});
        // A single quad shows the lid, the side that is visible from above.
        if (s.Left().quads == 1 && s.Left().large.empty()) {
            s.Quad(r.At(0, 0, 1), r.At(1, 0, 1), r.At(1, 1, 1), r.At(0, 1, 1));
            return;
        }
        s.Box(r);
        SpendIn(r);
    }

    // Cross mount: four arms out to the levelling pads.
    const Box& MountBox() const { return s.contract.hasMountExtent ? s.contract.mountExtent : f.e; }
    void Cross()
    {
        const Box& m = MountBox();
        Budget& b = s.Left();
        const double h = std::min(0.006, 0.4 * (m.hi[2] - m.lo[2])), w = 0.008;
        const double z = m.lo[2] + 0.004;
        // The arms run from the origin to the middle of each side of the mount box, so the mount
        // is taken to be centred on x = 0 and y = 0.
        const V3 ends[4] = {{m.lo[0], 0, z}, {m.hi[0], 0, z}, {0, m.lo[1], z}, {0, m.hi[1], z}};
        // An even share per arm, between one and five quads, before any extra one is added. With
        // 16 quads each arm gets four.
        const int per = std::max(1, std::min(5, b.quads / 4));
        for (int i = 0; i < 4 && b.quads > 0; ++i)
            s.Box(Beam({0, 0, z + 0.002}, ends[i], w, h), std::min(per + (i < b.quads % 4 ? 1 : 0), 6), {1, 3, 2, 4, 5, 0});
        for (int i = 0; !b.large.empty(); ++i) {
            const V3 c = ends[i % 4] * 0.8 + V3{0, 0, z + h};
            s.Plate([&](int k) { return Rounded(c, kX, kY, 0.008, 0.008, k); });
        }
        SpendIn(Between({-0.012, -0.012, z}, {0.012, 0.012, m.hi[2]}));
    }

    // Levelling jacks and pads at the arm ends.
    void Pads()
    {
        const Box& m = MountBox();
        Budget& b = s.Left();
        const double z = m.lo[2];
        // The same four directions as in Cross, drawn in by 0.006 so that the pads lie under the
        // arm ends.
        const V3 ends[4] = {{m.lo[0] + 0.006, 0, z}, {m.hi[0] - 0.006, 0, z}, {0, m.lo[1] + 0.006, z}, {0, m.hi[1] - 0.006, z}};
        for (int i = 0; !b.large.empty(); ++i) {
            // After four pads the next round is placed 0.0008 higher, so the layers do not share a
            // plane.
            const V3 c = ends[i % 4] + V3{0, 0, 0.0005 + 0.0008 * (i / 4)};
            s.Plate([&](int k) { return Rounded(c, kX, kY, 0.007, 0.007, k); });
        }
        for (int i = 0; b.quads > 0; ++i) {
            const V3 c = ends[i % 4];
            // The first box at each arm end uses up to four quads, enough for a small column, so
            // that the budget reaches the other arms; later rounds may use six.
            s.Box(Between(c + V3{-0.002, -0.002, 0.001}, c + V3{0.002, 0.002, 0.012}), std::min(b.quads, i < 4 ? 4 : 6), {2, 3, 4, 5, 1, 0});
        }
        SpendIn(Between({-0.01, -0.01, z}, {0.01, 0.01, z + 0.004}));
    }

    // The pedestal: a column from the mount up to the upper carriage.
    void Pedestal()
    {
        const Box& m = MountBox();
        Budget& b = s.Left();
        // At most a quarter of the mount's width, so the column stays slim on a small mount.
        const double r = std::min(0.012, 0.25 * (m.hi[0] - m.lo[0]));
        const double top = m.hi[2];
        if (b.quads >= 3)
            s.Band({0, 0, m.lo[2] + 0.002}, {0, 0, top}, r * 1.2, r, std::min(8, b.quads), 0.2);
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) { return Rounded({0, 0, top - 0.0005 * i}, kX, kY, r * (1.3 - 0.2 * i), r * (1.3 - 0.2 * i), k); });
        SpendIn(Between({-r, -r, m.lo[2] + 0.002}, {r, r, m.lo[2] + 0.006}));
    }

    // A flat platform plate on the ground (triangular or square).
    void Platform()
    {
        const Box& m = MountBox();
        Budget& b = s.Left();
        const double z = m.hi[2];
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) {
                return Outline({{m.lo[0], m.lo[1], z}, {m.hi[0], m.lo[1], z}, {(m.lo[0] + m.hi[0]) / 2, m.hi[1], z}}, k);
            });
        // Three legs of the triangle with their edges.
        const V3 corners[3] = {{m.lo[0], m.lo[1], 0}, {m.hi[0], m.lo[1], 0}, {(m.lo[0] + m.hi[0]) / 2, m.hi[1], 0}};
        for (int i = 0; b.quads > 0; ++i) {
            const V3 a = corners[i % 3], c = corners[(i + 1) % 3];
            // The first three strips edge the top of the plate, and later rounds lie at half its
            // thickness.
            const double zz = m.lo[2] + (m.hi[2] - m.lo[2]) * (i < 3 ? 1.0 : 0.5);
            // Runs from the middle of the edge toward the inside of the triangle; the strip covers
            // 12 percent of that way in the first round and 10 percent more in each later one.
            const V3 in = (V3{0, (m.lo[1] + m.hi[1]) / 3, 0} - (a + c) * 0.5) * (0.12 + 0.1 * (i / 3));
            s.Quad(V3{a.x, a.y, zz}, V3{c.x, c.y, zz}, V3{c.x, c.y, zz} + in, V3{a.x, a.y, zz} + in);
        }
        SpendIn(Between({m.lo[0] * 0.3, m.lo[1] * 0.3, m.lo[2]}, {m.hi[0] * 0.3, m.hi[1] * 0.3, m.hi[2]}));
    }

    // The upper carriage of a mounted gun: a turntable, and side frames
    // rising to the trunnions.
    void Upper()
    {
        Budget& b = s.Left();
        const Box& m = MountBox();
        const double base = m.hi[2];
        // The frames stand three jacket radii from the axis, or a tenth of the model's width if
        // that is more, so the cradle fits between them.
        const double half = std::max(3.0 * f.rb * look.jacket, 0.4 * (f.e.hi[0] - f.e.lo[0]) * 0.25);
        for (double side : {-1.0, 1.0}) {
            if (b.large.empty())
                break;
            const double x = f.pivot.x + side * half;
            const V3 c{x, f.pivot.y - 0.01, (base + f.pivot.z) / 2};
            // With the top at c.z + a the plate ends at 95 percent of the way to the trunnions
            // plus 0.003: for a rise of 0.04 that is 0.041 above the base.
            const double a = 0.45 * (f.pivot.z - base) + 0.003, w = 0.025;
            s.Plate([&](int k) {
                std::vector<V3> p = {{x, c.y - w, base}, {x, c.y + w, base}, {x, c.y + 0.4 * w, c.z + a}, {x, c.y - 0.6 * w, c.z + a}};
                if (side < 0)
                    std::reverse(p.begin(), p.end());
                return Outline(p, k);
            });
        }
        // Without shaped plates the side frames are plain ones.
        for (double side : {-1.0, 1.0}) {
            // The face list is empty only until the first frame has been drawn, so this loop makes
            // the left one and stops. The test for one face below then adds the right one, which
            // also completes the pair when a single shaped plate was drawn above.
            if (b.quads < 4 || !s.Faces()->faces.empty())
                break;
            const double x = f.pivot.x + side * half, y0 = f.pivot.y - 0.025, y1 = f.pivot.y + 0.01;
            const double top = f.pivot.z - 0.3 * f.rb * look.jacket;
            std::vector<V3> p = {{x, y0, base}, {x, y1, base}, {x, y1, top}, {x, y0, top}};
            if (side < 0)
                std::reverse(p.begin(), p.end());
            s.Quad(p[0], p[1], p[2], p[3]);
        }
        if (b.quads >= 3 && s.Faces()->faces.size() == 1) {
            const double x = f.pivot.x + half, y0 = f.pivot.y - 0.025, y1 = f.pivot.y + 0.01;
            const double top = f.pivot.z - 0.3 * f.rb * look.jacket;
            s.Quad({x, y0, base}, {x, y1, base}, {x, y1, top}, {x, y0, top});
        }
        // The turntable fills the lowest quarter between the base and the gun axis. Of eight quads
        // two are used for the plain frames, which leaves six for this box.
        const Region r = Between({f.pivot.x - half, f.pivot.y - 0.03, base}, {f.pivot.x + half, f.pivot.y + 0.01, base + 0.25 * (f.pivot.z - base)});
        s.Box(r);
        // Leftovers are stacked on the turntable, up to 0.4 of its height, and stay between the
        // side frames.
        SpendIn(Between(r.At(0, 0, 1), r.At(1, 1, 1.4)));
    }

    // Seats for the layers on the upper carriage.
    void Seats()
    {
        Budget& b = s.Left();
        // Just outside the side frames of Upper, which stand at three jacket radii on a narrow
        // model.
        const double half = 3.5 * f.rb * look.jacket + 0.004;
        for (int i = 0; b.quads > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Seats change sides, and a further pair goes 0.004 back, lower than the gun axis at
            // 0.62 of its height.
            const V3 c{f.pivot.x + side * half, f.pivot.y - 0.018 - 0.004 * (i / 2), f.pivot.z * 0.62};
            s.Box(Between(c + V3{-0.003, -0.003, 0}, c + V3{0.003, 0.003, 0.0015}), std::min(b.quads, 5), {1, 2, 3, 4, 5, 0});
        }
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // The cushion lies 0.0002 above the top of the seat box and each further one 0.0003
            // higher, so they do not lie in one plane.
            s.Plate([&](int k) { return Rounded({f.pivot.x + side * half, f.pivot.y - 0.018, f.pivot.z * 0.62 + 0.0017 + 0.0003 * i}, kX, kY, 0.004, 0.004, k); });
        }
        SpendIn(Between({f.pivot.x - half, f.pivot.y - 0.03, f.pivot.z * 0.4}, {f.pivot.x + half, f.pivot.y - 0.025, f.pivot.z * 0.6}));
    }

    // Traverse and elevation handwheels beside the cradle.
    void Handwheels()
    {
        Budget& b = s.Left();
        const double half = 3.0 * f.rb * look.jacket;
        for (int i = 0; !b.large.empty(); ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // The wheels face outward on both sides, and a further pair is set 0.001 outside the
            // one before.
            const V3 c{f.pivot.x + side * (half + 0.001 * (i / 2)), f.pivot.y - 0.01, f.pivot.z - 0.4 * half};
            s.Plate([&](int k) { return side > 0 ? Rounded(c, kY, kZ, 0.004, 0.004, k) : Rounded(c, kZ, kY, 0.004, 0.004, k); });
        }
        for (int i = 0; b.quads > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Gear boxes sit a little inside the wheels, and each further pair is placed 0.006
            // ahead.
            const V3 c{f.pivot.x + side * half * 0.8, f.pivot.y - 0.01 + 0.006 * (i / 2), f.pivot.z - 0.4 * half};
            s.Box(Between(c + V3{-0.0015, -0.0015, -0.0015}, c + V3{0.0015, 0.0015, 0.0015}), std::min(b.quads, 6));
        }
        SpendIn(Between({f.pivot.x - half, f.pivot.y - 0.02, f.pivot.z - half}, {f.pivot.x + half, f.pivot.y - 0.015, f.pivot.z - 0.5 * half}));
    }

    // Tripod legs from the head out to the feet.
    void Legs()
    {
        Budget& b = s.Left();
        const Box& e = f.e;
        const V3 head{0, 0, f.pivot.z * 0.85};
        // Two feet go to the rear corners and one to the front. The front foot stops at 0.55 of
        // the extent, since that box holds the whole model and not just the tripod.
        const V3 feet[3] = {{e.lo[0] + 0.001, e.lo[1] + 0.002, e.lo[2]}, {e.hi[0] - 0.001, e.lo[1] + 0.002, e.lo[2]}, {0, e.hi[1] * 0.55, e.lo[2]}};
        const double w = 0.0012;
        const int per = std::max(1, b.quads / 3);
        for (int i = 0; i < 3 && b.quads > 0; ++i)
            s.Box(Beam(head, feet[i] + V3{0, 0, w * 0.5}, w, w), std::min(per + (i < b.quads - 3 * per ? 1 : 0), 6), {1, 2, 3, 0, 4, 5});
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) { return Rounded(feet[i % 3] + V3{0, 0, 0.0003 * (1 + i / 3)}, kX, kY, 0.0022, 0.0022, k); });
        SpendIn(Between(head + V3{-0.002, -0.002, -0.002}, head + V3{0.002, 0.002, 0.0005}));
    }

    // A machine gun's receiver and butt; the barrel jacket goes to Barrel.
    void Receiver()
    {
        Budget& b = s.Left();
        const double r = f.rb * 1.3;
        const double yBack = f.gun0, yFront = f.gun0 + 0.4 * f.length;
        // Side views of the whole gun, butt to muzzle: what reads at a distance.
        const double z = f.pivot.z;
        // The outlines are drawn as a pair or not at all: with one fan the loop stops at once, and
        // that fan becomes a side plate near the front of the receiver further down.
        for (double side : {-1.0, 1.0}) {
            if (b.large.size() < 2 && side < 0)
                break;
            if (b.large.empty())
                break;
            const double x = f.pivot.x + side * r * 0.7;
            std::vector<V3> p = {{x, yBack, z - 2.2 * r}, {x, yFront, z - 1.6 * r}, {x, f.muzzle, z - 0.5 * r},
                                 {x, f.muzzle, z + 0.5 * r}, {x, yFront, z + 1.1 * r}, {x, yBack, z + 0.8 * r}};
            if (side < 0)
                std::reverse(p.begin(), p.end());
            s.Plate([&](int k) { return Outline(p, k, 0.03); });
        }
        // Closes the top between the two side outlines along their upper edge, first over the
        // receiver and then, with the next quad, tapering to the muzzle.
        if (b.quads > 0)
            s.Quad({f.pivot.x - 0.7 * r, yBack, z + 0.8 * r}, {f.pivot.x + 0.7 * r, yBack, z + 0.8 * r},
                   {f.pivot.x + 0.7 * r, yFront, z + 1.1 * r}, {f.pivot.x - 0.7 * r, yFront, z + 1.1 * r});
        if (b.quads > 0)
            s.Quad({f.pivot.x - 0.7 * r, yFront, z + 1.1 * r}, {f.pivot.x + 0.7 * r, yFront, z + 1.1 * r},
                   {f.pivot.x + 0.7 * r, f.muzzle, z + 0.5 * r}, {f.pivot.x - 0.7 * r, f.muzzle, z + 0.5 * r});
        for (int i = 0; b.singles > 0; ++i) {
            // Rear and front sight by turns, at 0.3 and 0.8 of the gun length.
            const double y = yFront - 0.1 * f.length + 0.5 * f.length * (i % 2);
            s.Tri({f.pivot.x, y, z + 1.1 * r}, {f.pivot.x, y + 0.06 * f.length, z + 1.1 * r}, {f.pivot.x, y + 0.02 * f.length, z + 2.2 * r});
        }
        // The body reaches from 0.15 to 0.4 of the length, and the box after it is the butt behind
        // that, set lower than the axis.
        s.Box(Between(OnAxis(yBack + 0.15 * f.length, -r, -r * 0.8), OnAxis(yFront, r, r * 0.8)));
        s.Box(Between(OnAxis(yBack, -1.4 * r, -r * 0.6), OnAxis(yBack + 0.15 * f.length, 0.4 * r, r * 0.6)), 6);
        for (int i = 0; !b.large.empty(); ++i) {
            const V3 c = OnAxis(yFront - 0.1 * f.length, -1.6 * r, (i % 2 ? 1 : -1) * (r * 0.8 + 0.0002 * (1 + i / 2)));
            s.Plate([&](int k) { return i % 2 ? Rounded(c, kY, kZ, 0.05 * f.length, 0.8 * r, k, 3) : Rounded(c, kZ, kY, 0.8 * r, 0.05 * f.length, k, 3); });
        }
        // Fans and singles are used up by now, so Barrel receives just the remaining quads. A plan
        // with this role therefore needs no barrel group of its own.
        Barrel();
    }

    // Magazines or ammunition boxes beside the guns.
    void Magazines()
    {
        Budget& b = s.Left();
        for (int i = 0; b.quads > 0; ++i) {
            const double side = i % 2 ? 1.0 : -1.0;
            // Outside the outer barrels: with a gap of 0.0045 the centre is at 0.0102 and the
            // inner side at 0.0084. With four barrels, pairs go by turns to the upper and the
            // lower level; otherwise they stay at the height of the axis.
            const double x = side * (look.barrelGap * 1.6 + 0.003);
            const double z = f.pivot.z + ((i / 2) % 2 ? -1 : 1) * look.barrelGap * (look.barrels == 4 ? 1 : 0);
            s.Box(Between({x - 0.0018, f.pivot.y + 0.004, z - 0.004}, {x + 0.0018, f.pivot.y + 0.012, z}), std::min(b.quads, 6));
        }
        for (int i = 0; !b.large.empty(); ++i)
            s.Plate([&](int k) { return Rounded(OnAxis(f.pivot.y + 0.02, 0.004, (i % 2 ? 1 : -1) * 0.004), kX, kY, 0.003, 0.003, k); });
        SpendIn(Between(OnAxis(f.pivot.y, -0.003, -0.004), OnAxis(f.pivot.y + 0.01, -0.001, 0.004)));
    }

    // A launcher tube (rocket weapons): one band the whole length, the frame round it.
    void Tube()
    {
        Budget& b = s.Left();
        // Twice the barrel radius. The quads left over go to Barrel, whose tube then lies inside
        // this one.
        const double r = f.rb * 2.0;
        if (b.quads >= 3)
            s.Band(OnAxis(f.gun0), OnAxis(f.muzzle), r, r, std::min(8, b.quads), 0.2);
        for (int i = 0; !b.large.empty(); ++i) {
            const bool front = i % 2 == 0;
            // The fans close the front and the rear end by turns, slightly wider than the tube so
            // that they show as rims.
            s.Plate([&](int k) { return front ? Rounded(OnAxis(f.muzzle), kZ, kX, r * 1.1, r * 1.1, k) : Rounded(OnAxis(f.gun0), kX, kZ, r * 1.1, r * 1.1, k); });
        }
        Barrel();
    }
};

// The recipe for one model. The groups are pairs of contract entry and role, and their order is
// the order of building. Entry numbers may repeat within a plan, as 3 does in the first one for
// the gussets and later the cradle.
struct ModelPlan {
    Look look;
    std::vector<std::pair<int, std::string>> groups;
};

// The plans: per model, its look and the role of each contract group in order.
const std::map<std::string, ModelPlan>& GunPlans()
{
    // Built once, on first use, and constant after that. The keys must match Contract::builder, as
    // RealGunRecipe looks them up by it.
    static const std::map<std::string, ModelPlan> plans = [] {
        std::map<std::string, ModelPlan> p;
        // Looks are plain values and later ones begin as copies, so a change here also reaches the
        // looks derived from it, except for the fields they set themselves. The copy is taken
        // where it is written; a change made further down would not reach it.
        Look small;  // light anti-tank guns: thin barrel, low shield, split trails
        small.barrelRadius = 0.0016;
        small.jacket = 1.6;
        small.trailWidth = 0.0048;
        // 3.7 cm PaK 36 and its kin.
        p["BuildWeaponModel0"] = {small,
                                  {{0, "treads"}, {1, "shield"}, {2, "saddle"}, {8, "axle"}, {16, "springs"}, {10, "trails"},
                                   {11, "spades"}, {3, "gussets"}, {4, "toolbox"}, {6, "hubs"},
                                   {3, "cradle"}, {4, "sight"},
                                   {5, "barrel"}, {15, "breech"}, {14, "breech"}}};
        // 8.8 cm Flak 36: cross mount, pedestal, shielded upper carriage, long plain barrel.
        Look flak88;
        flak88.barrelRadius = 0.0028;
        flak88.jacket = 1.45;
        flak88.shieldHalfWidth = 0.036;
        // Fixed position for the shield, which belongs to the upper carriage here and should not
        // follow an axle.
        flak88.shieldAt = 0.012;
        flak88.shieldBottom = 1.0;
        p["BuildWeaponModel1"] = {flak88,
                                  {{1, "pads"}, {6, "cross"}, {2, "pedestal"},
                                   {3, "upper"}, {14, "seats"}, {11, "shield"}, {10, "handwheels"}, {7, "gussets"}, {4, "seats"},
                                   {15, "cradle"}, {14, "recuperator"}, {16, "sight"},
                                   {5, "barrel"}, {13, "breech"}, {12, "breech"}}};
        // 5 cm PaK 38: curved double shield, muzzle brake.
        Look pak38 = small;
        pak38.barrelRadius = 0.0017;
        pak38.brake = true;
        pak38.brakeLength = 0.06;
        p["BuildWeaponModel2"] = {pak38,
                                  {{0, "treads"}, {11, "trails"}, {2, "axle"}, {1, "saddle"}, {16, "springs"}, {8, "toolbox"},
                                   {6, "arc"}, {3, "gussets"}, {8, "toolbox"}, {12, "shield"}, {13, "shield_top"},
                                   {3, "cradle"}, {4, "sight"}, {8, "sight"},
                                   {5, "barrel"}, {15, "breech"}, {14, "breech"}}};
        // 7.5 cm PaK 97/38: the French barrel with its perforated brake on the PaK 38 carriage.
        Look pak97 = pak38;
        pak97.barrelRadius = 0.0019;
        pak97.brakeLength = 0.08;
        p["BuildWeaponModel3"] = {pak97,
                                  {{0, "treads"}, {2, "axle"}, {1, "saddle"}, {16, "springs"}, {8, "toolbox"}, {6, "toolbox"},
                                   {11, "trails"}, {3, "gussets"}, {4, "toolbox"}, {13, "shield"}, {12, "spades"},
                                   {3, "cradle"}, {4, "sight"}, {8, "sight"},
                                   {5, "barrel"}, {15, "breech"}, {14, "breech"}}};
        // 8.8 cm PaK 43 on its cross mount: very long barrel, brake, low sloped shield.
        Look pak43;
        pak43.barrelRadius = 0.0024;
        pak43.jacket = 1.5;
        pak43.brake = true;
        pak43.brakeLength = 0.045;
        pak43.shieldHalfWidth = 0.04;
        // Zero is a set position and not the default, so the foot of the shield stands exactly at
        // y = 0.
        pak43.shieldAt = 0.0;
        pak43.shieldBottom = 0.9;
        p["BuildWeaponModel4"] = {pak43,
                                  {{1, "cross"}, {6, "pads"}, {2, "pedestal"},
                                   {10, "shield"}, {3, "upper"}, {4, "seats"}, {11, "handwheels"},
                                   {15, "cradle"}, {14, "recuperator"}, {16, "sight"}, {4, "sight"},
                                   {5, "barrel"}, {13, "breech"}, {12, "breech"}}};
        // 3-inch M5 and 17-pdr: long barrel, brake, big wheels, wide shield.
        Look longAt;
        longAt.barrelRadius = 0.0022;
        longAt.jacket = 1.5;
        longAt.brake = true;
        longAt.brakeLength = 0.04;
        longAt.trailWidth = 0.0062;
        p["BuildWeaponModel5"] = {longAt,
                                  {{0, "treads"}, {8, "toolbox"}, {2, "trails"}, {7, "hubs"}, {1, "shield"}, {6, "springs"},
                                   {10, "spades"}, {3, "saddle"}, {4, "axle"}, {11, "shield_top"},
                                   {15, "cradle"}, {14, "arc"}, {16, "sight"}, {4, "sight"},
                                   {5, "barrel"}, {13, "breech"}, {9, "breech"}}};
        // 6-pdr: low shield, long thin barrel.
        Look sixPdr = small;
        sixPdr.barrelRadius = 0.0017;
        sixPdr.shieldLean = 0.2;
        p["BuildWeaponModel6"] = {sixPdr,
                                  {{0, "treads"}, {2, "axle"}, {1, "trails"}, {16, "springs"}, {8, "toolbox"}, {11, "shield"},
                                   {3, "gussets"}, {4, "toolbox"}, {13, "hubs"}, {12, "spades"},
                                   {3, "cradle"}, {4, "sight"}, {8, "sight"},
                                   {5, "barrel"}, {15, "breech"}, {14, "breech"}}};
        // Machine-gun tripods.
        Look mg;
        mg.barrelRadius = 0.0006;
        mg.jacket = 2.2;
        // The receiver role ends in Barrel and so covers the barrel too; the plan needs no
        // separate entry for it.
        p["BuildWeaponModel7"] = {mg, {{6, "legs"}, {7, "legs"}, {3, "receiver"}}};
        Look mgLow = mg;
        mgLow.barrelRadius = 0.0005;
        p["BuildWeaponModel8"] = {mgLow, {{6, "legs"}, {7, "legs"}, {3, "receiver"}}};
        // A small wheeled mount: a heavy machine gun on a two-wheeled carriage.
        Look wheeledMg;
        wheeledMg.barrelRadius = 0.0008;
        wheeledMg.jacket = 2.0;
        // Gives one central trail, 1.6 times trailWidth wide, in place of two legs.
        wheeledMg.splitTrails = false;
        wheeledMg.trailWidth = 0.002;
        wheeledMg.shieldHalfWidth = 0.008;
        p["BuildWeaponModel9"] = {wheeledMg,
                                  {{0, "treads"}, {11, "trails"}, {2, "axle"}, {1, "saddle"}, {16, "hubs"}, {8, "toolbox"},
                                   {6, "sight"}, {7, "toolbox"}, {3, "gussets"}, {8, "toolbox"}, {4, "sight"},
                                   {3, "cradle"}, {4, "sight"}, {8, "sight"}, {12, "receiver"}}};
        // 2 cm Flak 38 on its triangular platform.
        Look flak20;
        flak20.barrelRadius = 0.0009;
        flak20.jacket = 1.8;
        flak20.shieldHalfWidth = 0.016;
        flak20.shieldAt = 0.012;
        // Together with the fixed height below, this makes a shield that does not reach to the top
        // of the model: it runs from 1.3 axle heights to 0.022 above that.
        flak20.shieldBottom = 1.3;
        flak20.shieldHeight = 0.022;
        p["BuildWeaponModel10"] = {flak20,
                                   {{1, "platform"}, {6, "platform"}, {2, "platform"},
                                    {3, "upper"}, {8, "seats"}, {4, "handwheels"}, {16, "sight"}, {15, "shield"}, {11, "magazines"},
                                    {7, "sight"},
                                    {3, "cradle"}, {4, "sight"}, {9, "magazines"},
                                    {5, "barrel"}}};
        // 2 cm Flakvierling 38: four barrels two over two on a wide cradle, three-legged platform.
        Look vierling = flak20;
        // Sets the two over two layout in Barrel and the two levels in Magazines. The quads of the
        // barrel group are then shared by four tubes, so each has fewer sides to work with.
        vierling.barrels = 4;
        vierling.barrelGap = 0.0045;
        vierling.barrelRadius = 0.0008;
        vierling.shieldHalfWidth = 0.03;
        vierling.shieldAt = 0.01;
        vierling.shieldBottom = 1.0;
        vierling.shieldHeight = 0.03;
        p["BuildWeaponModel11"] = {vierling,
                                   {{1, "cross"}, {6, "platform"}, {2, "pads"},
                                    {4, "upper"}, {10, "seats"}, {3, "shield"}, {8, "handwheels"}, {11, "seats"},
                                    {12, "cradle"}, {13, "magazines"}, {4, "sight"},
                                    {5, "barrel"}}};
        // 3.7 cm Flak 43 on its pedestal.
        Look flak37 = flak20;
        flak37.barrelRadius = 0.0012;
        flak37.jacket = 1.7;
        flak37.shieldHalfWidth = 0.02;
        flak37.shieldAt = 0.014;
        flak37.shieldBottom = 1.1;
        flak37.shieldHeight = 0.02;
        p["BuildWeaponModel12"] = {flak37,
                                   {{6, "pedestal"}, {1, "platform"}, {2, "pads"},
                                    {4, "seats"}, {10, "shield"}, {3, "upper"}, {8, "handwheels"}, {11, "magazines"},
                                    {3, "cradle"}, {4, "sight"}, {12, "sight"},
                                    {5, "barrel"}}};
        // 40 mm Bofors on its four-wheeled cross carriage.
        Look bofors;
        bofors.barrelRadius = 0.0013;
        bofors.jacket = 1.8;
        bofors.recuperator = 1;
        p["BuildWeaponModel13"] = {bofors,
                                   {{0, "treads"}, {6, "cross"}, {2, "pads"}, {1, "springs"}, {11, "axle"}, {12, "pedestal"},
                                    {3, "upper"}, {4, "seats"}, {16, "handwheels"}, {8, "sight"},
                                    {3, "cradle"}, {14, "arc"}, {15, "recuperator"}, {4, "sight"},
                                    {5, "barrel"}}};
        // 8.8 cm PaK 43/41: the long barrel on a wide split-trail carriage with big wheels.
        Look pak4341 = longAt;
        pak4341.barrelRadius = 0.0024;
        pak4341.brakeLength = 0.035;
        pak4341.trailWidth = 0.007;
        p["BuildWeaponModel14"] = {pak4341,
                                   {{0, "treads"}, {1, "trails"}, {2, "shield"}, {16, "springs"}, {8, "toolbox"}, {11, "spades"},
                                    {6, "toolbox"}, {3, "gussets"}, {4, "toolbox"}, {13, "hubs"}, {12, "shield_top"},
                                    {3, "cradle"}, {4, "sight"}, {8, "sight"},
                                    {5, "barrel"}, {15, "breech"}, {14, "breech"}}};
        // 7.5 cm PaK 40 and the 57 mm M1: spaced double shield, brake on the PaK 40.
        Look pak40;
        pak40.barrelRadius = 0.0021;
        pak40.jacket = 1.5;
        pak40.brake = true;
        pak40.brakeLength = 0.05;
        pak40.shieldLean = 0.2;
        pak40.trailWidth = 0.0058;
        p["BuildWeaponModel15"] = {pak40,
                                   {{0, "treads"}, {1, "shield"}, {8, "axle"}, {2, "trails"}, {16, "springs"}, {11, "spades"},
                                    {3, "gussets"}, {10, "toolbox"}, {4, "toolbox"}, {9, "sight"}, {16, "springs"},
                                    {3, "cradle"}, {4, "sight"}, {13, "recuperator"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        Look m1 = pak40;
        m1.brake = false;
        m1.barrelRadius = 0.0018;
        p["BuildWeaponModel16"] = {m1,
                                   {{0, "treads"}, {1, "shield"}, {8, "axle"}, {2, "trails"}, {16, "springs"}, {11, "spades"},
                                    {3, "gussets"}, {10, "toolbox"}, {4, "toolbox"}, {9, "hubs"},
                                    {3, "cradle"}, {4, "arc"}, {13, "recuperator"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // 7.5 cm leIG 18: short barrel in a box cradle, box trail, spoked wheels.
        Look leig;
        leig.barrelRadius = 0.0022;
        leig.jacket = 1.4;
        leig.splitTrails = false;
        leig.trailWidth = 0.0065;
        leig.shieldHalfWidth = 0.016;
        p["BuildWeaponModel17"] = {leig,
                                   {{0, "treads"}, {1, "trails"}, {2, "shield"}, {12, "hubs"}, {16, "springs"}, {8, "toolbox"},
                                    {7, "saddle"}, {10, "axle"},
                                    {3, "cradle"}, {4, "arc"}, {13, "sight"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // 15 cm sIG 33: a heavy short howitzer, box trail, big wheels.
        Look sig;
        sig.barrelRadius = 0.0036;
        sig.jacket = 1.25;
        sig.trailWidth = 0.0075;
        sig.shieldHalfWidth = 0.03;
        p["BuildWeaponModel18"] = {sig,
                                   {{0, "treads"}, {8, "toolbox"}, {2, "trails"}, {7, "hubs"}, {1, "shield"}, {9, "spades"},
                                    {10, "axle"}, {11, "saddle"}, {16, "springs"},
                                    {4, "sight"}, {3, "cradle"}, {13, "sight"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // Field howitzers: 10.5 cm leFH 18/40, 105 mm M2A1.
        Look howitzer = sig;
        howitzer.barrelRadius = 0.0026;
        howitzer.jacket = 1.35;
        howitzer.brake = true;
        howitzer.brakeLength = 0.045;
        howitzer.shieldHalfWidth = 0.032;
        p["BuildWeaponModel19"] = {howitzer,
                                   {{0, "treads"}, {8, "toolbox"}, {2, "trails"}, {7, "hubs"}, {1, "shield"}, {9, "spades"},
                                    {10, "axle"}, {11, "saddle"}, {16, "springs"},
                                    {4, "sight"}, {3, "cradle"}, {13, "sight"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // 75 mm pack howitzer: small wheels, box trail, no shield.
        Look pack;
        pack.barrelRadius = 0.0018;
        pack.jacket = 1.4;
        pack.splitTrails = false;
        pack.trailWidth = 0.006;
        pack.shieldHalfWidth = 0.014;
        pack.shieldBottom = 1.0;
        p["BuildWeaponModel20"] = {pack,
                                   {{0, "treads"}, {1, "trails"}, {2, "saddle"}, {16, "springs"}, {8, "toolbox"}, {7, "hubs"},
                                    {9, "spades"}, {10, "axle"},
                                    {4, "sight"}, {3, "cradle"}, {13, "recuperator"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // 105 mm M3 and the 25-pdr: a light howitzer, narrow trail.
        Look light = pack;
        light.barrelRadius = 0.0024;
        light.shieldHalfWidth = 0.024;
        light.shieldBottom = 0.6;
        p["BuildWeaponModel21"] = {light,
                                   {{0, "treads"}, {1, "hubs"}, {2, "shield"}, {12, "shield_top"}, {16, "springs"}, {8, "toolbox"},
                                    {7, "saddle"}, {9, "spades"}, {10, "axle"}, {11, "trails"},
                                    {4, "sight"}, {3, "sight"}, {13, "arc"},
                                    {5, "barrel"}, {14, "breech"}, {15, "breech"}}};
        // Raketenwerfer 43: a rocket launcher tube on a small two-wheeled carriage with a shield.
        Look rocket;
        rocket.barrelRadius = 0.0017;
        // A straight tube: the rear end has the same radius as the front, which also keeps the
        // inner barrel within the launcher tube.
        rocket.jacket = 1.0;
        rocket.splitTrails = true;
        rocket.trailWidth = 0.0035;
        rocket.shieldHalfWidth = 0.017;
        rocket.shieldBottom = 0.8;
        p["BuildWeaponModel22"] = {rocket,
                                   {{0, "treads"}, {2, "axle"}, {1, "trails"}, {16, "saddle"}, {8, "toolbox"}, {6, "toolbox"},
                                    {7, "toolbox"}, {11, "shield"}, {3, "gussets"}, {8, "toolbox"},
                                    {3, "cradle"}, {4, "sight"}, {8, "sight"}, {5, "tube"}, {15, "breech"}, {14, "breech"}}};
        return p;
    }();
    return plans;
}

// Treads, the gun and (once fitted to their own box) the mount stay as made;
// the rest is stretched to meet the extents they leave.
bool FitExtents(const Contract& c, Model* m, std::string* error)
{
    std::vector<ModelGroup*> mountTreads, treads, mount, fixed, gun;
    for (ModelGroup& g : m->groups) {
        // Wheels are kept apart from the other groups of their block because stretching them would
        // make them oval; they take part just as fixed neighbours.
        if (g.wheels)
            (g.block == BlockKind::kMount ? mountTreads : treads).push_back(&g);
        else if (g.block == BlockKind::kMount)
            mount.push_back(&g);
        else if (g.block == BlockKind::kFixed)
            fixed.push_back(&g);
        else
            gun.push_back(&g);
    }
    // The mount goes first, since from here on it counts as finished and the later steps are
    // measured against it.
    if (c.hasMountExtent && !FitToBox(mount, mountTreads, c.mountExtent, error))
        return false;
    std::vector<ModelGroup*> still = treads;
    still.insert(still.end(), mountTreads.begin(), mountTreads.end());
    still.insert(still.end(), mount.begin(), mount.end());
    still.insert(still.end(), gun.begin(), gun.end());
    // A carriage with its own extent is fitted to that alone. It then joins the groups that stay,
    // and the list is emptied so that the next call does not stretch it a second time.
    if (c.hasCarriageExtent) {
        if (!FitToBox(fixed, {}, c.carriageExtent, error))
            return false;
        still.insert(still.end(), fixed.begin(), fixed.end());
        fixed.clear();
    }
    // The fixed groups, if not yet fitted, are stretched to fill what the treads, mount and gun
    // leave of the whole extent.
    if (!FitToBox(fixed, still, c.extent, error))
        return false;
    if (!c.Recoils())
        return true;
    // What the rest leaves of the extent, the gun's fittings (loader, sights) meet.
    std::vector<ModelGroup*> fittings, others;
    // This has to come last: the carriage and mount now have their final size, so the elevating
    // fittings can be fitted against everything else in the model.
    for (ModelGroup& g : m->groups)
        (g.block == BlockKind::kElevating ? fittings : others).push_back(&g);
    return FitToBox(fittings, others, c.extent, error);
}

}  // namespace

// Builds the model named by the contract from its plan, group by group, and then fits the finished
// parts to the contract's extents. A builder without a plan returns false and leaves the error
// text untouched, which sets that case apart from a group that failed.
bool RealGunRecipe(const Contract& c, Model* model, std::string* error)
{
    const auto& plans = GunPlans();
    const auto it = plans.find(c.builder);
    if (it == plans.end())
        return false;
    Recipe r(c, model, it->second.look);
    // Stops at the first group that fails and puts the builder's name before the message, as in
    // "BuildWeaponModel3: no role x".
    for (const auto& [entry, role] : it->second.groups)
        if (!r.Group(entry, role, error)) {
            *error = c.builder + ": " + *error;
            return false;
        }
    // Fitting needs the complete set of groups, because each step measures some of them against
    // the others.
    return FitExtents(c, model, error);
}

}  // namespace modelgen
