#pragma once
// The vehicle kit: running-gear strips round track loops and octagonal
// wheels, and a queue of real parts (shells, boxes, discs, tubes) that the
// contract's groups buy in order with their fan budgets.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "contract.h"
#include "geometry.h"
#include "gun_kit.h"

namespace modelgen {

// The strips of a running-gear group, in contract order, each round its
// gear with V growing along the run toward +y; singles become hub gussets.
void VehicleTreads(GunShop& shop, const Contract& c);

// A part a group may buy.
struct VehiclePart {
    // kCross: two long plates crossed along from..to; kQuad: one plate, its
    // four corners in `bottom` counter-clockwise about its outward side.
    // kLoft: a closed shell between two outlines of as many corners,
    // `bottom` and `top`, each side a plane (a hull with sloped sides and
    // glacis).
    enum Kind { kBox, kFrustum, kDisc, kTube, kSlab, kCross, kQuad, kLoft } kind = kBox;
    std::string name;
    Region box;                 // kBox; kSlab: a one-sided plate on its -c face when fewer quads are left
    std::vector<V3> bottom;     // kFrustum: outline counter-clockwise about `up`
    V3 up;                      // kFrustum: from the bottom outline to the top one
    double topScale = 1.0;      // kFrustum: the top outline scaled about its centre
    bool openBottom = false;    // kFrustum: no bottom face (sits on a deck)
    bool onDeck = false;        // kFrustum: its bottom may be left open where the budget is short
    bool openTop = false;       // kFrustum: walls only above, seen from inside too (an open turret)
    // kFrustum: outlines between bottom and top, as (scale, share of `up`),
    // for a rounded cast shape; dropped where the group cannot pay their bands.
    std::vector<std::pair<double, double>> rings;
    std::vector<V3> top;        // kLoft: outline over `bottom`, corner for corner
    // Cheaper shapes of the same part, tried in turn where a group cannot pay for this one.
    std::vector<VehiclePart> otherwise;
    V3 centre, normal;          // kDisc
    bool round = false;         // kDisc: never a single quad; waits for a group with a larger fan
    double radius = 0;          // kDisc, kTube
    V3 from, to;                // kTube
    int sides = 6;              // kTube
    double radiusTo = -1;       // kTube: the far end's radius, -1 the same
};

class PartQueue {
public:
    void Push(VehiclePart p) { parts_.push_back(std::move(p)); }
    // Places every queued part the current group can still buy, in order,
    // leaving the rest for the next group.
    void Buy(GunShop& shop);
    bool Empty() const { return parts_.empty(); }

private:
    std::deque<VehiclePart> parts_;
};

// Whatever a group has left, as small fittings in the region: boxes along
// its first axis, discs on its +b side, gussets on its -c face.
void SpendLeft(GunShop& shop, const Region& where);

// Gives every face but the running gear its place in the shared picture
// layout: by the way it faces, at its position within its frame's extent.
void MapToAtlas(Model* model);

// Part makers shared by the vehicle recipes.
Region Span(V3 lo, V3 hi);
VehiclePart BoxPart(const std::string& name, V3 lo, V3 hi);
// A shell from an outline swept along `up`, its far end scaled.
VehiclePart Shell(const std::string& name, std::vector<V3> outline, V3 up, double topScale = 1.0,
                  bool openBottom = false);
VehiclePart DiscPart(V3 centre, V3 normal, double radius);
VehiclePart TubePart(V3 from, V3 to, double radius, int sides, double radiusTo = -1);
// Outlines from coordinate pairs: a side profile (y, z) at x, a
// cross-section (x, z) at y, a plan (x, y) at z.
std::vector<V3> Profile(double x, const std::vector<std::pair<double, double>>& yz);
std::vector<V3> Section(double y, const std::vector<std::pair<double, double>>& xz);
std::vector<V3> Footprint(double z, const std::vector<std::pair<double, double>>& xy);

}  // namespace modelgen
