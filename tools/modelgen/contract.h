#pragma once
// A shape contract: what a model builder must draw, as plain data read from
// data/models/<name>.shape.
#include <string>
#include <vector>

namespace modelgen {

enum class ItemKind { kStrips, kFans, kArrays, kInline };

struct Item {
    ItemKind kind = ItemKind::kFans;
    std::vector<int> strips;          // kStrips: triangles of each strip, in drawing order
    int count = 0;                    // kFans: fans; kArrays, kInline: triangles
    int smallest = 0, largest = 0;    // kFans: triangles of the smallest and largest fan
    int total = 0;                    // kFans: triangles in all
};

enum class BlockKind { kMount, kFixed, kElevating, kRecoiling };

struct Group {
    int entry = 0;
    std::vector<Item> items;
    int line = 0;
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

    bool Mount() const { return features.size() == 4 && features[0] == 'B'; }
    bool Recoils() const { return features.size() == 4 && features[2] == 'R'; }
};

// Reads one contract; on a malformed line returns false with "file:line: why".
bool ReadContract(const std::string& path, Contract* out, std::string* error);

// Fan sizes (triangles) meeting count, smallest, largest and total; false when
// none exist.
bool FanSizes(const Item& fans, std::vector<int>* sizes);

// Half a unit of the last printed digit of a number as written.
double PrintedTolerance(const std::string& text);

}  // namespace modelgen
