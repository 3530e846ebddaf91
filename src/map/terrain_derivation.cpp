// Turning the painted cell codes into area and road patterns, levelled
// corners, map features and barrier pieces.
#include <cstddef>

#include "foundation/random.h"
#include "map/barrier_piece.h"
#include "map/battle_map.h"
#include "map/terrain_tables.h"

namespace {

// Area shape and rotation by which neighbours carry the same code, indexed
// by (left << 3) | (right << 2) | (up << 1) | down, 1 for the same code.
constexpr uint8_t kAreaShapes[16][2] = {
    {5, 0}, {4, 0}, {4, 2}, {3, 1}, {4, 3}, {2, 3}, {2, 2}, {1, 3},
    {4, 1}, {2, 0}, {2, 1}, {1, 1}, {3, 0}, {1, 0}, {1, 2}, {0, 0},
};

// Offsets from the cell's centre. The cell's edge lies 10 units out, so an approach is a
// 9-unit-wide strip from that edge to 18 units into the next cell; its first two corners touch the
// bridge, the last two are the far end.
constexpr MapPoint kApproachLowX[4] = {{-10, 4.5f}, {-10, -4.5f}, {-28, -4.5f}, {-28, 4.5f}};
constexpr MapPoint kApproachHighX[4] = {{10, -4.5f}, {10, 4.5f}, {28, 4.5f}, {28, -4.5f}};
constexpr MapPoint kApproachHighY[4] = {{4.5f, 10}, {-4.5f, 10}, {-4.5f, 28}, {4.5f, 28}};
constexpr MapPoint kApproachLowY[4] = {{-4.5f, -10}, {4.5f, -10}, {4.5f, -28}, {-4.5f, -28}};

// Quarter turns about the cell's centre, clockwise with y up: (10, 4.5) becomes (4.5, -10) for r =
// 1. A value outside 1..3 leaves the corner as it is.
MapPoint RotateFootprintCorner(MapPoint p, int32_t r)
{
    switch (r) {
    case 1:
        return {p.y, -p.x};
    case 2:
        return {-p.x, -p.y};
    case 3:
        return {-p.y, p.x};
    default:
        return p;
    }
}

bool IsBridgeCode(int32_t code)
{
    return code >= 91 && code <= 98;
}

}  // namespace

// The three road types number their pieces alike, so one table serves them after the type's first
// code is taken off: overlay 154 is rails, piece 1. Paved roads reach furthest, to piece 55.
void BattleMap::DeriveRoads()
{
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            MapCell& cell = cells_.At(x, y);
            const int32_t c = overlays_.At(x, y);
            cell.overlayCode = static_cast<uint8_t>(c);
            int32_t piece = -1;
            if (c >= 45 && c < 95) {
                cell.roadType = kTerrainDirtRoad;
                piece = c - 45;
            } else if (c >= 96 && c < 152) {
                cell.roadType = kTerrainPavedRoad;
                piece = c - 96;
            } else if (c >= 153 && c < 203) {
                cell.roadType = kTerrainRails;
                piece = c - 153;
            }
            // Overlays outside the three ranges, such as 95 or 152, leave the road fields as they
            // were.
            if (piece >= 0) {
                const RoadPiece& p = kRoadPieces[piece];
                cell.roadShape = p.shape;
                cell.roadRotation = p.rotation;
                cell.roadMirror = p.mirror;
            }
        }
    }
}

// Levelling runs over the whole map before anything is made from the codes, because LevelCell can
// wipe a building's code. The second pass then meets 0 there and makes no feature.
void BattleMap::DeriveTerrain()
{
    if (levelCells_) {
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                const int32_t c = codes_.At(x, y);
                // The painted code goes before the overlay, so a cell is levelled for one reason
                // at most. The overlays tested are pieces 0 and 1 of each road type.
                const int32_t o = overlays_.At(x, y);
                if (c >= 59 && c <= 90)
                    LevelCell(x, y, true, 0);
                else if (c == 12 || c == 25 || c == 27 || c == 45 || c == 46)
                    LevelCell(x, y, false, 0);
                else if (o == 45 || o == 96 || o == 153)
                    LevelCell(x, y, false, 1);
                else if (o == 46 || o == 97 || o == 154)
                    LevelCell(x, y, false, 2);
            }
        }
    }
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const int32_t c = codes_.At(x, y);
            cells_.At(x, y).cellCode = paintedCodes_.At(x, y);
            // These cells keep their cell code, written just above, but get no area terrain and no
            // feature.
            if (c == 0 || c == 99)
                continue;
            if (c <= 58) {
                SetAreaTerrain(x, y, c);
            } else if (c >= 91 && c <= 96) {
                SetAreaTerrain(x, y, snow_ ? kTerrainIce : kTerrainWater);
                MakeFeatureFromCode(x, y, c);
            } else if (c == 97 || c == 98) {
                // Type 0 takes the plain branch of SetAreaTerrain: shape 0 and a random rotation.
                SetAreaTerrain(x, y, 0);
                MakeFeatureFromCode(x, y, c);
            } else if (c >= 59 && c <= 90) {
                MakeFeatureFromCode(x, y, c);
            } else if (c >= 100) {
                MakeBarrierPieces(x, y, c);
            }
        }
    }
}

// Moves the cell's four corners to its own elevation, all or none. Corners are shared with the
// neighbours, so a move that would tilt a neighbour coded 59..99 is refused; with clearBuilding
// the cell's own building is then removed instead. Other neighbours are not protected, and a later
// cell in the pass may move the same corner again.
void BattleMap::LevelCell(int32_t x, int32_t y, bool clearBuilding, int32_t roadDirection)
{
    const float u = elevation_.At(x, y);
    const int32_t cornerX[4] = {x, x, x + 1, x + 1};
    const int32_t cornerY[4] = {y, y + 1, y + 1, y};
    bool allLevel = true;
    for (int k = 0; k < 4; ++k)
        allLevel = allLevel && corners_.At(cornerX[k], cornerY[k]) == u;
    if (allLevel)
        return;
    // Direction 1 compares the neighbours along y, direction 2 those along x. A road that changes
    // height there keeps its slope. On the map's border the test is skipped, since one neighbour
    // does not exist.
    if (roadDirection == 1 && y > 0 && y < height_ - 1 &&
        (elevation_.At(x, y - 1) != u || elevation_.At(x, y + 1) != u))
        return;
    if (roadDirection == 2 && x > 0 && x < width_ - 1 &&
        (elevation_.At(x - 1, y) != u || elevation_.At(x + 1, y) != u))
        return;

    // The cells sharing each corner, corner by corner.
    const int32_t neighbours[4][3][2] = {
        {{x - 1, y}, {x - 1, y - 1}, {x, y - 1}},
        {{x - 1, y}, {x - 1, y + 1}, {x, y + 1}},
        {{x + 1, y}, {x + 1, y + 1}, {x, y + 1}},
        {{x + 1, y}, {x + 1, y - 1}, {x, y - 1}},
    };
    bool fails = false;
    for (int k = 0; k < 4 && !fails; ++k) {
        if (corners_.At(cornerX[k], cornerY[k]) == u)
            continue;
        // Only corners that would move get this far. A neighbour at the same elevation does not
        // object, as the corner would come to its height too.
        for (const auto& n : neighbours[k]) {
            if (!codes_.Contains(n[0], n[1]))
                continue;  // off the map: open ground
            const int32_t code = codes_.At(n[0], n[1]);
            if (code >= 59 && code <= 99 && elevation_.At(n[0], n[1]) != u) {
                fails = true;
                break;
            }
        }
    }
    if (!fails) {
        for (int k = 0; k < 4; ++k)
            corners_.At(cornerX[k], cornerY[k]) = u;
    } else if (clearBuilding) {
        // Both code grids are cleared: codes_ so that no feature is made, paintedCodes_ because
        // the cell code is copied from it afterwards.
        codes_.At(x, y) = 0;
        paintedCodes_.At(x, y) = 0;
        fire_.At(x, y) = 0;
        FireChanged();
    }
}

// Lets water or ice run on under bridges 91..96 and through fords 45 and 46 when area shapes are
// matched. The caller compares with 12..17, 25 or 27, so the 9 given for bridges 97 and 98 matches
// none of them.
int32_t BattleMap::NormaliseNeighbourCode(int32_t code) const
{
    if (code == 97 || code == 98)
        return 9;
    if ((code >= 91 && code <= 96) || code == 45 || code == 46)
        return snow_ ? kTerrainIce : kTerrainWater;
    return code;
}

void BattleMap::SetAreaTerrain(int32_t x, int32_t y, int32_t c)
{
    MapCell& cell = cells_.At(x, y);
    cell.areaType = c;
    cell.areaMirror = 0;
    auto set = [&cell](int32_t type, int32_t shape, int32_t rotation) {
        cell.areaType = type;
        cell.areaShape = static_cast<int16_t>(shape);
        cell.areaRotation = static_cast<uint8_t>(rotation);
    };
    if (c == 45 || c == 46) {
        set(kTerrainFord, 0, c == 45 ? 1 : 0);
    } else if (c >= kFirstPavedCode && c <= kLastPavedCode) {
        const AreaPattern& pattern = kPavedAreaPatterns[c - kFirstPavedCode];
        set(kTerrainPaved, pattern.shape, pattern.rotation);
    } else if ((c >= 12 && c <= 17) || c == 25 || c == 27) {
        auto same = [this, c](int32_t nx, int32_t ny) {
            // Off the map counts as the same terrain, so an area at the border looks as if it
            // continued.
            return !codes_.Contains(nx, ny) || NormaliseNeighbourCode(codes_.At(nx, ny)) == c;
        };
        // Up is y + 1. With only left and up the same, the index is 8 + 2 = 10, which gives shape
        // 2, rotation 1.
        const int index = (same(x - 1, y) ? 8 : 0) | (same(x + 1, y) ? 4 : 0) | (same(x, y + 1) ? 2 : 0) | (same(x, y - 1) ? 1 : 0);
        cell.areaShape = kAreaShapes[index][0];
        cell.areaRotation = kAreaShapes[index][1];
    } else {
        cell.areaShape = 0;
        // One random draw for each plain cell, in the row order of DeriveTerrain; an added or
        // dropped draw shifts the later ones.
        cell.areaRotation = static_cast<uint8_t>(RandomInt(4));
    }
}

void BattleMap::MakeFeatureFromCode(int32_t x, int32_t y, int32_t c)
{
    int32_t rotation = 0;
    const Footprint* footprint = FeatureFootprint(c, rotation);
    if (footprint == nullptr)
        return;
    // Codes 59..66 give kind 31, 67..74 kind 33, 75..82 kind 32 and 83..86 kind 34. Bridge codes
    // go in pairs: 91 and 92 give 36, up to 97 and 98 for 39.
    int32_t kind = 0;
    if (c <= 82)
        kind = c < 67 ? 31 : (c < 75 ? 33 : 32);
    else if (c <= 90)
        kind = c <= 86 ? 34 : kFeatureBigBuilding;
    else
        kind = 36 + (c - 91) / 2;

    const float centreX = (static_cast<float>(x) + 0.5f) * 20.0f;
    const float centreY = (static_cast<float>(y) + 0.5f) * 20.0f;
    auto place = [centreX, centreY](const MapPoint local[4], int32_t r, MapPoint out[4]) {
        for (int k = 0; k < 4; ++k) {
            const MapPoint p = RotateFootprintCorner(local[k], r);
            out[k] = {p.x + centreX, p.y + centreY};
        }
    };

    const MapPoint* approaches[2] = {};
    int approachCount = 0;
    // An approach is added only where the deck ends, so a bridge several cells long gets none
    // between its cells. The map's border counts as an end.
    if (IsBridgeCode(c)) {
        auto bridgeAt = [this](int32_t nx, int32_t ny) { return codes_.Contains(nx, ny) && IsBridgeCode(codes_.At(nx, ny)); };
        // Compared by address: FeatureFootprint must return this very object, not a copy, for a
        // deck along x.
        if (footprint == &kFootprintDeckAlongX) {
            if (x == 0 || !bridgeAt(x - 1, y))
                approaches[approachCount++] = kApproachLowX;
            if (x == width_ - 1 || !bridgeAt(x + 1, y))
                approaches[approachCount++] = kApproachHighX;
        } else {
            if (y == height_ - 1 || !bridgeAt(x, y + 1))
                approaches[approachCount++] = kApproachHighY;
            if (y == 0 || !bridgeAt(x, y - 1))
                approaches[approachCount++] = kApproachLowY;
        }
    }

    const float elevation = elevation_.At(x, y);
    MapPoint corners[4];
    place(footprint->corners, rotation, corners);
    auto* feature = new MapFeature;
    feature->Init(kind, elevation, footprint->creationByte, corners);
    feature->LoadTextures(true);
    features_->Append(feature);

    // Kinds 38 and 39 share approach kind 42.
    const int32_t approachKind = kind == 36 ? 40 : (kind == 37 ? 41 : 42);
    for (int a = 0; a < approachCount; ++a) {
        // No rotation here: the approach tables already stand in map directions, unlike the
        // footprint.
        place(approaches[a], 0, corners);
        auto* approach = new MapFeature;
        approach->Init(approachKind, elevation, footprint->creationByte, corners);
        approach->LoadTextures(true);
        features_->Append(approach);
    }
}

// Three runs of 30 codes share one piece table: 135 is a hedge, piece 4. Codes between or beyond
// the runs, such as 130 or 192, make nothing.
void BattleMap::MakeBarrierPieces(int32_t x, int32_t y, int32_t c)
{
    int32_t type = 0;
    int32_t k = 0;
    if (c >= 100 && c <= 129) {
        type = kTerrainWall;
        k = c - 100;
    } else if (c >= 131 && c <= 160) {
        type = kTerrainHedge;
        k = c - 131;
    } else if (c >= 162 && c <= 191) {
        type = kTerrainBocage;
        k = c - 162;
    } else {
        return;
    }
    const BarrierShape& shape = kBarrierShapes[kBarrierPieces[k].shape];
    const int32_t rotation = kBarrierPieces[k].rotation;
    // One cell may need several pieces; the first null ends the shape's list.
    for (const BarrierQuad* quad : shape.quads) {
        if (quad == nullptr)
            break;
        auto* piece = new BarrierPiece;
        piece->Init(type, quad->thick, quad->longTexture, quad->corners);
        if (rotation != 0)
            piece->Rotate(rotation);
        piece->Translate(x, y);
        barriers_->Append(piece);
    }
}
