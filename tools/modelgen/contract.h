#pragma once
// A shape contract: what a model builder must draw, as plain data read from
// data/models/<name>.shape.
#include <string>
#include <vector>

namespace modelgen {

// kQuads: quadrilaterals whose 20 values (x, y, z, u, v per corner) go to the
// renderer as arguments. kTracks: a side's track as single triangles from 15
// values, each v the side's travel plus the vertex's constant.
enum class ItemKind { kStrips, kFans, kArrays, kInline, kQuads, kTracks };

struct Item {
    ItemKind kind = ItemKind::kFans;
    std::vector<int> strips;          // kStrips: triangles of each strip, in drawing order
    int count = 0;                    // kFans: fans; kArrays, kInline: triangles; kQuads: quads
    int smallest = 0, largest = 0;    // kFans: triangles of the smallest and largest fan
    int total = 0;                    // kFans: triangles in all
    // A vehicle's scrolled strip (one per item): the running gear it dresses,
    // its side (+1 for +x), run ("low" along the ground, "top" over it) and
    // the sign its side's travel is applied with.
    std::string gear, run;
    int side = 0, sign = 0;
    bool reversed = false;  // V falls toward the front along this run
};

enum class BlockKind { kMount, kFixed, kElevating, kRecoiling };

struct Group {
    int entry = 0;
    std::vector<Item> items;
    int line = 0;
    bool variant = false;  // bound and drawn only while the builder's variant flag is set
    bool continued = false;  // no bind of its own: goes on with the entry bound last
    bool flat = false;       // flat-coloured fans after SetColour instead of a bind; entry -1
    double colour[3] = {0, 0, 0};
};

struct Block {
    BlockKind kind = BlockKind::kFixed;
    std::vector<Group> groups;
};

struct Box {
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    // The printed values, for the tolerance of half a unit of the last digit.
    std::string loText[3], hiText[3];
};

struct Wheel {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, top = 0;
    double bottom = -1e30;  // a recipe may raise it off the ground: the tread is then an oval
};

// Running gear a vehicle's strips go round, on one side: a track loop or an
// octagonal wheel, its tread from x0 to x1, its contour within y0..y1, z0..z1.
struct Gear {
    std::string name;
    int side = 0;
    bool wheel = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
};

// How a vehicle's turning part is drawn (blocks mount/elevating/recoiling
// are its turret, gun and barrel frames):
// - kTurret: bearing (and tilt) about the origin, the gun elevated about its pivot;
// - kPivotMount: bearing and elevation both about the pivot, no turret frame, no tilt;
// - kOffset: bearing (and tilt) about the turn point q, the gun about its pivot;
// - kNoGun: bearing (and tilt where it rolls) about the origin or q, nothing elevates;
// - kBearingOnly: only the muzzle blast turns with the bearing, no faces.
enum class TurretKind { kNone, kTurret, kNoGun, kPivotMount, kOffset, kBearingOnly };

// The renderer call that moves to a point; the components it leaves out are 0.
enum class Move { kXyz, kXy, kY, kYz };

struct Contract {
    std::string file;
    std::string builder;
    std::string features;  // four letters, '-' where absent: B E R M
    double pivot[3] = {0, 0, 0};
    std::string pivotText[3];
    bool hasMuzzle = false;
    double muzzle = 0;
    std::string muzzleText;
    std::string blastText, recoilText;
    int vertices = 0, triangles = 0, inlineTriangles = 0;
    Box extent;
    bool hasMountExtent = false, hasCarriageExtent = false;
    Box mountExtent, carriageExtent;
    bool hasGunExtentY = false;  // recoiling groups, or elevating ones where nothing recoils
    double gunY[2] = {0, 0};
    std::string gunYText[2];
    std::vector<Wheel> wheels;
    std::vector<Block> blocks;

    // Vehicles: features TBAERMS, the shadow rectangle, the turret block and
    // the running gear.
    bool vehicle = false;
    bool hasShadow = false;
    double shadow[4] = {0, 0, 0, 0};
    TurretKind turret = TurretKind::kNone;
    bool turretRolls = true;          // kNoGun: the tilt is applied
    bool hasTurretPoint = false;      // kNoGun, kOffset: turns about q instead of the origin
    double turretPoint[3] = {0, 0, 0};
    Move turnMove = Move::kXyz;       // how q is reached
    Move pivotMove = Move::kXyz;      // how the gun pivot is reached
    bool tiltAfterShift = false;      // kOffset: the tilt comes after the move back from q
    bool hasMuzzlePoint = false;      // the blast's x and z are not the pivot's
    double muzzlePoint[3] = {0, 0, 0};
    bool blasts = true;               // "blast none": the recoil without a muzzle blast
    bool keepsBackFace = false;       // leaves the back-face test as the caller set it
    bool gunPushed = false;           // the gun block under a push of its own inside the turret's
    bool interleaved = false;         // each face's positions followed by its UVs, in one table
    std::vector<Gear> gear;

    // A builder with variant groups takes the variant flag as its second argument.
    bool HasVariant() const
    {
        for (const Block& b : blocks)
            for (const Group& g : b.groups)
                if (g.variant)
                    return true;
        return false;
    }
    bool Mount() const { return features.size() == 4 && features[0] == 'B'; }
    // The kinds whose gun elevates, blasts and recoils.
    bool HasGun() const
    {
        return turret == TurretKind::kTurret || turret == TurretKind::kPivotMount || turret == TurretKind::kOffset;
    }
    // The kinds whose turret frame takes the tilt.
    bool Tilts() const
    {
        return turret == TurretKind::kTurret || turret == TurretKind::kOffset ||
               (turret == TurretKind::kNoGun && turretRolls);
    }
    // The muzzle blast's point: the pivot's x and z unless the contract gives all three.
    double MuzzleAxis(int axis) const
    {
        return hasMuzzlePoint ? muzzlePoint[axis] : axis == 1 ? muzzle : pivot[axis];
    }
    bool Recoils() const
    {
        return (features.size() == 4 && features[2] == 'R') || (features.size() == 7 && features[4] == 'R');
    }
    const Gear* FindGear(const std::string& name, int side) const
    {
        for (const Gear& g : gear)
            if (g.name == name && g.side == side)
                return &g;
        return nullptr;
    }
};

// Reads one contract; on a malformed line returns false with "file:line: why".
bool ReadContract(const std::string& path, Contract* out, std::string* error);

// Fan sizes (triangles) meeting count, smallest, largest and total; false when
// none exist.
bool FanSizes(const Item& fans, std::vector<int>* sizes);

// Half a unit of the last printed digit of a number as written.
double PrintedTolerance(const std::string& text);

}  // namespace modelgen
