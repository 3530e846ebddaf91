/*
 * Turns a painted map into the playing map and answers questions about its ground. LoadPaint
 * accepts one valid paint per map, copies it into the cell grids, derives heights and terrain from
 * them, and then adds the objects that need finished ground. Later queries read the fine grid,
 * whose entries hold a terrain type in the upper six bits and a height index in the lower ten.
 * FillFineHeights ties that index to the elevation scale, so it has to run before heights are
 * encoded or read. Trees come near the end because their placing looks at terrain and ground
 * objects.
 */
#include "map/battle_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/random.h"
#include "foundation/truncate.h"
#include "map/barrier_piece.h"
#include "map/ground_object.h"
#include "map/map_label.h"
#include "map/map_services.h"
#include "map/map_view_hooks.h"
#include "map/map_tree.h"
#include "map/smoke_source.h"

// The paint owns its objects through unique_ptr, and destroying those needs the complete types,
// which are included here.
MapPaint::MapPaint() = default;
MapPaint::~MapPaint() = default;
MapPaint::MapPaint(MapPaint&&) noexcept = default;
MapPaint& MapPaint::operator=(MapPaint&&) noexcept = default;

void MapPaint::MakeBlank(int32_t w, int32_t h)
{
    width = w;
    height = h;
    // A width or height of zero or less gives empty grids, and the loops below then do nothing.
    // IsValid refuses such a paint later.
    const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    fire.assign(n, 0);
    elevations.assign(n, 15.0f);
    cellCodes.assign(n, 0);
    overlayCodes.assign(n, 0);
    setupZones.assign(n, 0);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            setupZones[Index(x, y)] = x <= w / 4 ? 1 : (x <= 3 * w / 4 ? 0 : 4);
}

// The size limits are tested first, so the product below is taken only from positive, bounded
// numbers. LoadPaint relies on the equal grid sizes, as it reads all five grids with one index.
bool MapPaint::IsValid() const
{
    if (width < 1 || height < 1 || width > kMaxCells || height > kMaxCells)
        return false;
    // Written as a negated comparison so that a scale that is not a number fails too. The scale is
    // a divisor in EncodeFineHeight and CellElevationLevel, so zero cannot be let through.
    if (!(elevationScale > 0.0f) || !std::isfinite(elevationScale))
        return false;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (fire.size() != n || elevations.size() != n || cellCodes.size() != n || overlayCodes.size() != n ||
        setupZones.size() != n)
        return false;
    for (float e : elevations)
        if (!std::isfinite(e))
            return false;
    for (uint8_t f : fire)
        if (f > 3)
            return false;
    return true;
}

// One level is three units times the scale: level 2 at scale 1 is stored as 6.0.
// CellElevationLevel turns it back. The cell must lie inside the paint, as the index is not
// tested.
void MapPaint::SetLevel(int32_t x, int32_t y, int32_t level)
{
    const float step = elevationScale * 3.0f;
    elevations[Index(x, y)] = static_cast<float>(level) * step;
}

BattleMap::BattleMap()
{
    for (OrderedHandleList& list : trees_)
        list.InitDerived();
    labels_.InitDerived();
    // Fills the table with the initial scale; LoadPaint fills it again once the paint's own scale
    // is known.
    FillFineHeights();
    GetMapViewHooks().ResetCameraStep();
}

BattleMap::~BattleMap()
{
    DeleteLists();
    DeleteAndNull(featuresSnapshot_);
    DeleteAndNull(terrainObjectsSnapshot_);
    DeleteAndNull(marksSnapshot_);
    DeleteAndNull(smokeSnapshot_);
}

void BattleMap::DeleteLists()
{
    DeleteAndNull(terrainObjects_);
    DeleteAndNull(marks_);
    DeleteAndNull(features_);
    DeleteAndNull(barriers_);
    DeleteAndNull(smoke_);
}

// Deletes the former lists first, so calling it again leaks nothing. Pointers to their earlier
// objects must not be kept across the call.
void BattleMap::NewLists()
{
    DeleteLists();
    features_ = new HandleList;
    features_->Init();
    barriers_ = new HandleList;
    barriers_->Init();
    terrainObjects_ = new GroundObjectList;
    terrainObjects_->Init();
    marks_ = new GroundObjectList;
    marks_->Init();
    smoke_ = new HandleList;
    smoke_->Init();
}

// Uses the width, height and scale the map has at the moment, so these must be set beforehand. It
// fails for the same reasons as LoadPaint.
bool BattleMap::LoadBlank()
{
    MapPaint paint;
    paint.MakeBlank(width_, height_);
    paint.elevationScale = elevationScale_;
    return LoadPaint(std::move(paint));
}

bool BattleMap::LoadPaint(MapPaint paint)
{
    // Both refusals come before anything is changed, so a refused paint leaves the map as it was.
    // Past this point the load cannot fail.
    if (loaded_ || !paint.IsValid())
        return false;
    loaded_ = true;
    MapServices& services = GetMapServices();
    // An operation map skips the corner heights, the height pyramid, the fine grid, and the
    // stamping of features and barriers.
    const bool derive = !services.IsOperationMap(*this);
    snow_ = IsSnowWeather(services.WeatherCode());

    width_ = paint.width;
    height_ = paint.height;
    sizeX_ = static_cast<float>(width_) * 20.0f;
    sizeY_ = static_cast<float>(height_) * 20.0f;

    labels_.Clear(true);
    fireSnapshot_.Allocate(width_, height_);
    // Corners lie between cells, so their grids need one more row and column: 10 by 8 cells have
    // 11 by 9 corners.
    corners_.Allocate(width_ + 1, height_ + 1);
    lowCentres_.Allocate(width_, height_);
    lowCorners_.Allocate(width_ + 1, height_ + 1);
    elevation_.Allocate(width_, height_);
    cells_.Allocate(width_, height_);
    NewLists();
    codes_.Allocate(width_, height_);
    paintedCodes_.Allocate(width_, height_);
    overlays_.Allocate(width_, height_);

    cameras_[0] = paint.cameras[0];
    cameras_[1] = paint.cameras[1];
    elevationScale_ = paint.elevationScale;
    // The scale has just changed, and every height encoded or decoded from here on goes through
    // this table.
    FillFineHeights();
    fire_.Allocate(width_, height_);
    FireChanged();
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            const size_t k = paint.Index(x, y);
            fire_.At(x, y) = paint.fire[k];
            elevation_.At(x, y) = paint.elevations[k];
            uint8_t code = paint.cellCodes[k];
            paintedCodes_.At(x, y) = code;
            // Snow changes what the ground is, never what was painted.
            if (snow_) {
                // In snow a cell painted 16 gets 0 in codes_, while paintedCodes_ and the cell's
                // own cellCode keep 16.
                if (code == 12 || code == 25 || code == 45 || code == 46)
                    code = 27;
                else if (code == 16)
                    code = 0;
            }
            codes_.At(x, y) = code;
            overlays_.At(x, y) = paint.overlayCodes[k];
            MapCell& cell = cells_.At(x, y);
            cell.setupZone = paint.setupZones[k];
            cell.cellCode = paint.cellCodes[k];
            cell.overlayCode = paint.overlayCodes[k];
        }
    }

    if (derive)
        BuildCornerHeights();
    // Without corner heights there is nothing to level.
    levelCells_ = derive;
    DeriveRoads();
    DeriveTerrain();
    const int32_t screenWidth = GetMapViewHooks().ScreenWidth();
    // Widths below 700 give class 0, 700 to 899 class 1, and 900 or more class 2. The width is
    // read once, during the load.
    screenSizeClass_ = screenWidth < 700 ? 0 : (screenWidth < 900 ? 1 : 2);
    if (derive) {
        BuildHeightPyramid();
        BuildFineGrid();
        MarkSlopes();
        StampFeaturesAndBarriers();
    }
    StampRoadCorners();
    // These three grids serve the derivation only. A step that reads them has to stand above this
    // point.
    codes_.Free();
    paintedCodes_.Free();
    overlays_.Free();

    // The features must already be in their list, since the saved states are matched to it by
    // position.
    RestoreFeatureStates(paint.featureStates, derive);
    // Each object is fitted while the paint still owns it; release then hands it to the list, so
    // it has one owner at any time. The fitting needs the heights derived above.
    for (std::unique_ptr<GroundObject>& object : paint.terrainObjects) {
        object->FitToGround(*this);
        terrainObjects_->Append(object.release());
    }
    for (std::unique_ptr<GroundObject>& object : paint.marks) {
        object->FitToGround(*this);
        marks_->Append(object.release());
    }
    for (std::unique_ptr<SmokeSource>& source : paint.smokeSources)
        smoke_->Append(source.release());
    if (paint.labelsPresent)
        for (std::unique_ptr<MapLabel>& label : paint.labels)
            labels_.Append(label.release());

    // Comes after the terrain objects are in their list, because TerrainTypeAt reports holes from
    // it and trees must keep off them.
    PlaceTrees();
    FillEffectTables();
    FindEdgeLows();
    return true;
}

// Puts saved damage back on features. A record without damage and without the destroyed bit (4) is
// passed over, and so is one for which no feature is found. Flags of 6, for example, mean
// destroyed with bit 2 also handed on.
void BattleMap::RestoreFeatureStates(const std::vector<FeatureState>& states, bool derive)
{
    for (size_t i = 0; i < states.size(); ++i) {
        const FeatureState& state = states[i];
        const bool destroyed = (state.flags & 4) != 0;
        if (!(state.damage > 0.0f) && !destroyed)
            continue;
        // The records follow the feature list; a cell may hold a deck and an
        // approach, or an approach and a building, so the list position
        // decides before the cell does.
        MapFeature* feature = nullptr;
        if (i < static_cast<size_t>(features_->Count())) {
            auto* candidate = features_->GetAs<MapFeature>(static_cast<int32_t>(i));
            if (candidate->col == state.col && candidate->row == state.row)
                feature = candidate;
        }
        // When the position does not fit, the first feature in the same cell is taken instead.
        if (feature == nullptr)
            feature = FindFeatureAtCell(state.col, state.row);
        if (feature == nullptr)
            continue;
        // A feature can have a cell outside the map; it still gets its state, but with the second
        // argument false.
        const bool onMap = state.col >= 0 && state.col < width_ && state.row >= 0 && state.row < height_;
        feature->RestoreState(*this, derive && onMap, destroyed, state.damage, (state.flags & 2) != 0, (state.flags & 1) != 0);
    }
}

// Needs a loaded map, as the lists are used without a null test. Each earlier clone is deleted
// before its replacement is stored, so it can be called repeatedly. Barriers, trees and labels are
// not part of the snapshot.
void BattleMap::TakeSnapshot()
{
    fireSnapshot_ = fire_;
    DeleteAndNull(featuresSnapshot_);
    featuresSnapshot_ = static_cast<HandleList*>(features_->Clone());
    DeleteAndNull(terrainObjectsSnapshot_);
    terrainObjectsSnapshot_ = static_cast<GroundObjectList*>(terrainObjects_->Clone());
    DeleteAndNull(marksSnapshot_);
    marksSnapshot_ = static_cast<GroundObjectList*>(marks_->Clone());
    DeleteAndNull(smokeSnapshot_);
    smokeSnapshot_ = static_cast<HandleList*>(smoke_->Clone());
}

// Spreads 1024 indices evenly from one level below zero to level 18: at scale 1, index 0 is -3 and
// index 1023 is 54. The clear heights in fine_ are invalidated along with it, so a new scale must
// not bypass this method.
void BattleMap::FillFineHeights()
{
    for (int32_t k = 0; k < 1024; ++k) {
        const double index = static_cast<double>(k);
        fineHeights_[k] = static_cast<float>((index * 19.0 / 1023.0 - 1.0) * 3.0 * elevationScale_);
    }
    fine_.InvalidateClearHeights();
}

// The reverse of the table, rounding down. At scale 1, height 0 gives 3 / 57 * 1024 = 53.9, so
// index 53, which decodes to about -0.05. Results stay within 0 to 1023, as a larger one would
// also reach the type bits.
int32_t BattleMap::EncodeFineHeight(float height) const
{
    const double e = (static_cast<double>(height) / elevationScale_ + 3.0) / 57.0;
    if (e >= 1.0)
        return 1023;
    // Below the lowest level (or not a number) the index would spill into
    // the type bits.
    if (!(e > 0.0))
        return 0;
    return TruncateToInt32(1024.0 * e);
}

namespace {

// The height of fine point (i, j) given its weight, from its corners
// (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j); those off the grid count
// for nothing. The cell's own type decides: a hole in the ground (a ground
// object) only ever stands in open types, never in a building.
[[gnu::noinline]] float WeighCorners(const BattleMap& map, const MapGrid<uint16_t>& cells, int32_t i, int32_t j,
                   const double (&weights)[4])
{
    const int32_t ci[4] = {i, i, i + 1, i + 1};
    const int32_t cj[4] = {j, j + 1, j + 1, j};
    uint16_t values[4] = {};
    bool present[4] = {};
    for (int k = 0; k < 4; ++k) {
        present[k] = cells.Contains(ci[k], cj[k]);
        if (present[k])
            values[k] = cells.At(ci[k], cj[k]);
    }
    // Types from 31 up count as building. If corner 0 is off the grid, the point is treated as
    // open ground.
    const bool building = present[0] && (values[0] >> 10) >= 31;
    double weightSum = 0.0;
    double heightSum = 0.0;
    for (int k = 0; k < 4; ++k) {
        // Dropping corners of the other kind keeps floor heights from blending into the ground
        // outside. Dividing by the remaining weights makes up for them: with two of four quarter
        // weights left, the result is the plain mean of those two.
        if (!present[k] || ((values[k] >> 10) >= 31) != building)
            continue;
        weightSum += weights[k];
        heightSum += weights[k] * map.DecodeFineHeight(values[k]);
    }
    return weightSum > 0.0 ? static_cast<float>(heightSum / weightSum) : 0.0f;
}

}  // namespace

float BattleMap::GroundHeightAt(float x, float y) const
{
    // Points on or beyond the edge are pulled just inside, so callers get the height of the
    // nearest edge and not zero.
    if (x <= 0.0f)
        x = 0.01f;
    else if (x >= sizeX_)
        x = sizeX_ - 0.01f;
    if (y <= 0.0f)
        y = 0.01f;
    else if (y >= sizeY_)
        y = sizeY_ - 0.01f;
    const double fx = static_cast<double>(x) * 0.5;
    const double fy = static_cast<double>(y) * 0.5;
    const int32_t i = TruncateToInt32(fx);
    const int32_t j = TruncateToInt32(fy);
    // Fine points are 2 units apart. For x = 3, y = 4.5 the position is (1.5, 2.25), so i = 1, j =
    // 2 and the weights are 0.375, 0.125, 0.125 and 0.375. Their order must match the corner order
    // in WeighCorners.
    const double weights[4] = {
        (i + 1 - fx) * (j + 1 - fy),
        (i + 1 - fx) * (fy - j),
        (fx - i) * (fy - j),
        (fx - i) * (j + 1 - fy),
    };
    const MapGrid<uint16_t>& cells = fine_.Cells();
    // Nearly always all four corners are on the grid and of one kind, and
    // all count: the same sums in the same order, without a test per corner.
    if (i >= 0 && j >= 0 && i + 1 < cells.SizeX() && j + 1 < cells.SizeY()) {
        // Neighbours in j lie next to each other in memory, so near[1] is (i, j + 1) and far[1] is
        // (i + 1, j + 1).
        const uint16_t* near = &cells.At(i, j);
        const uint16_t* far = &cells.At(i + 1, j);
        const uint16_t v0 = near[0];
        const uint16_t v1 = near[1];
        const uint16_t v2 = far[1];
        const uint16_t v3 = far[0];
        // A mixed square, such as one at a building's wall, falls through to WeighCorners.
        const bool building = (v0 >> 10) >= 31;
        if (((v1 >> 10) >= 31) == building && ((v2 >> 10) >= 31) == building && ((v3 >> 10) >= 31) == building) {
            // Four corners of one height: the weighted mean is that height
            // within a few units of the double's last place, which the float
            // it is rounded to cannot see. A zero comes out positive, as
            // from the sums.
            const uint16_t level = v0 & 0x3ff;
            if ((v1 & 0x3ff) == level && (v2 & 0x3ff) == level && (v3 & 0x3ff) == level) {
                const float h = DecodeFineHeight(v0);
                if (std::isfinite(h))
                    return h + 0.0f;
            }
            const double weightSum = 0.0 + weights[0] + weights[1] + weights[2] + weights[3];
            const double heightSum = 0.0 + weights[0] * DecodeFineHeight(v0) + weights[1] * DecodeFineHeight(v1) +
                                     weights[2] * DecodeFineHeight(v2) + weights[3] * DecodeFineHeight(v3);
            return weightSum > 0.0 ? static_cast<float>(heightSum / weightSum) : 0.0f;
        }
    }
    return WeighCorners(*this, cells, i, j, weights);
}

// Types 33 to 35 have their surface 6 units above the ground, so this differs from GroundHeightAt
// only there.
float BattleMap::SurfaceHeightAt(float x, float y) const
{
    const int32_t type = TerrainTypeAt(x, y);
    const float ground = GroundHeightAt(x, y);
    return type >= 33 && type <= 35 ? ground + 6.0f : ground;
}

// Unlike GroundHeightAt, this does not pull points in: off the grid the type is 0. The stored type
// is not changed by a hole; the hole is found anew at each call, so adding or removing a ground
// object takes effect at once.
int32_t BattleMap::TerrainTypeAt(float x, float y) const
{
    const int32_t i = TruncateToInt32(static_cast<double>(x) * 0.5);
    const int32_t j = TruncateToInt32(static_cast<double>(y) * 0.5);
    if (!fine_.Contains(i, j))
        return 0;
    const int32_t type = fine_.At(i, j) >> 10;
    // Testing the type first saves the search through the ground objects wherever a hole could not
    // change the answer.
    const bool canHoldHole = type == 0 || (type >= 5 && type <= 11) || (type >= 13 && type <= 18) || (type >= 20 && type <= 23);
    if (!canHoldHole || terrainObjects_ == nullptr)
        return type;
    if (FindGroundObjectAt(*this, terrainObjects_, x, y) == nullptr)
        return type;
    // A hole's type depends on what it lies in: 3 in types 14, 15, 22 and 23, 2 in 13 and 21, and
    // 1 in the rest. PlaceTreesInCell avoids all three.
    if (type == 14 || type == 15 || type == 22 || type == 23)
        return 3;
    if (type == 13 || type == 21)
        return 2;
    return 1;
}

int32_t BattleMap::CellElevationLevel(int32_t x, int32_t y) const
{
    if (!elevation_.Contains(x, y))
        return 0;
    const float v = static_cast<float>(static_cast<double>(elevation_.At(x, y)) * (1.0 / 3.0));
    const double q = static_cast<double>(v) / elevationScale_;
    // The 0.1 absorbs rounding before the fraction is cut off: a level 3 that comes out as 2.9999
    // still gives 3. It is subtracted for negative values so that they also move away from zero.
    return TruncateToInt32(v > 0.0f ? q + 0.1 : q - 0.1);
}

// Height from the cell grids alone. Each cell is four triangles that meet at its centre, and the
// point's height lies on the plane of the triangle it falls in. Off the low sides of the map, or
// without corner heights, the result is 0.
float BattleMap::CoarseHeightAt(float x, float y) const
{
    const double xp = static_cast<double>(x) - 1.0;
    const double yp = static_cast<double>(y) - 1.0;
    int32_t cx = TruncateToInt32(xp * 0.05);
    int32_t cy = TruncateToInt32(yp * 0.05);
    if (cx > width_ - 1)
        cx = width_ - 1;
    if (cy > height_ - 1)
        cy = height_ - 1;
    if (!elevation_.Contains(cx, cy) || corners_.Empty())
        return 0.0f;
    const double dx = xp - 20.0 * cx;
    const double dy = yp - 20.0 * cy;
    // The two diagonals choose the triangle. At dx = 15, dy = 10 the sum exceeds 20, so a is the
    // corner (cx + 1, cy + 1); dy is not above dx, so b is (cx + 1, cy).
    const int32_t ax = dx + dy > 20.0 ? cx + 1 : cx;
    const int32_t ay = dx + dy > 20.0 ? cy + 1 : cy;
    const int32_t bx = dy > dx ? cx : cx + 1;
    const int32_t by = dy > dx ? cy + 1 : cy;
    const double centreX = (cx + 0.5) * 20.0;
    const double centreY = (cy + 0.5) * 20.0;
    const double centreZ = elevation_.At(cx, cy);
    const double ux = ax * 20.0 - centreX, uy = ay * 20.0 - centreY, uz = corners_.At(ax, ay) - centreZ;
    const double vx = bx * 20.0 - centreX, vy = by * 20.0 - centreY, vz = corners_.At(bx, by) - centreZ;
    // The cross product of the two edges from the centre is the plane's normal; the height follows
    // by solving the plane for z.
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    if (nz == 0.0)
        return 0.0f;
    const double z = centreZ - (nx * (xp - centreX) + ny * (yp - centreY)) / nz;
    return static_cast<float>(z + 0.1);
}

// Fills all 100 heights whatever it returns. True means that they are all equal, not that the call
// succeeded; false covers sloping cells and those worked out point by point.
bool BattleMap::CoarseHeightsOfCell(int32_t x, int32_t y, float heights[10][10]) const
{
    // The same sums as CoarseHeightAt, with the normals of the cell's four
    // triangles worked out once instead of at every point.
    struct Plane {
        double nx, ny, nz;
    } planes[4] = {};  // [2 far + upper]
    const double centreX = (x + 0.5) * 20.0;
    const double centreY = (y + 0.5) * 20.0;
    const bool inside = elevation_.Contains(x, y) && !corners_.Empty();
    const double centreZ = inside ? elevation_.At(x, y) : 0.0;
    bool regular = inside;
    bool level = inside;
    for (int k = 0; k < 4 && inside; ++k) {
        const bool far = k >= 2, upper = (k & 1) != 0;
        const int32_t ax = far ? x + 1 : x;
        const int32_t ay = far ? y + 1 : y;
        const int32_t bx = upper ? x : x + 1;
        const int32_t by = upper ? y + 1 : y;
        const double ux = ax * 20.0 - centreX, uy = ay * 20.0 - centreY, uz = corners_.At(ax, ay) - centreZ;
        const double vx = bx * 20.0 - centreX, vy = by * 20.0 - centreY, vz = corners_.At(bx, by) - centreZ;
        planes[k] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        regular = regular && planes[k].nz != 0.0;
        // A normal without x and y parts is vertical. With all four like that, the corners are as
        // high as the centre.
        level = level && planes[k].nx == 0.0 && planes[k].ny == 0.0;
    }
    // The points as CoarseHeightAt places them: in this cell, 2 d from its
    // low corner, so 2 d - 10 from its centre, all exact.
    for (int32_t d = 0; d < 10 && regular; ++d) {
        const double p = static_cast<double>(static_cast<float>(20 * x + 1 + 2 * d)) - 1.0;
        const double q = static_cast<double>(static_cast<float>(20 * y + 1 + 2 * d)) - 1.0;
        // The shortcut holds only if CoarseHeightAt would pick this same cell and these exact
        // offsets; otherwise each point is asked of it below. A cell past the far edge goes that
        // way too and is read from the last cell's planes.
        regular = std::min(TruncateToInt32(p * 0.05), width_ - 1) == x && std::min(TruncateToInt32(q * 0.05), height_ - 1) == y &&
                  p - 20.0 * x == 2.0 * d && q - 20.0 * y == 2.0 * d;
    }
    if (!regular) {
        for (int32_t dx = 0; dx < 10; ++dx)
            for (int32_t dy = 0; dy < 10; ++dy)
                heights[dx][dy] = CoarseHeightAt(static_cast<float>(20 * x + 1 + 2 * dx), static_cast<float>(20 * y + 1 + 2 * dy));
        return false;
    }
    // A level cell: every sum below is its centre (up to the sign of a zero,
    // which adding 0.1 drops).
    if (level) {
        const float h = static_cast<float>(centreZ + 0.1);
        for (int32_t dx = 0; dx < 10; ++dx)
            for (int32_t dy = 0; dy < 10; ++dy)
                heights[dx][dy] = h;
        return true;
    }
    for (int32_t dx = 0; dx < 10; ++dx) {
        for (int32_t dy = 0; dy < 10; ++dy) {
            // Beyond the diagonal dx + dy = 10 the far corner, above dy = dx
            // the upper one.
            const Plane& n = planes[(dx + dy > 10 ? 2 : 0) + (dy > dx ? 1 : 0)];
            const double z = centreZ - (n.nx * (2.0 * dx - 10.0) + n.ny * (2.0 * dy - 10.0)) / n.nz;
            heights[dx][dy] = static_cast<float>(z + 0.1);
        }
    }
    return false;
}

// With several features in one cell, the first in list order is returned; null if there is none or
// no list yet.
MapFeature* BattleMap::FindFeatureAtCell(int32_t col, int32_t row) const
{
    if (features_ == nullptr)
        return nullptr;
    for (int32_t i = 0; i < features_->Count(); ++i) {
        auto* feature = features_->GetAs<MapFeature>(i);
        if (feature->col == col && feature->row == row)
            return feature;
    }
    return nullptr;
}

// Two full passes, so a match with the flag true on a late feature wins over a match with it false
// on an earlier one. Merging the loops would change which feature is found.
MapFeature* BattleMap::FindFeatureAt(float x, float y) const
{
    if (features_ == nullptr)
        return nullptr;
    for (int32_t i = 0; i < features_->Count(); ++i)
        if (features_->GetAs<MapFeature>(i)->Contains(*this, x, y, true))
            return features_->GetAs<MapFeature>(i);
    for (int32_t i = 0; i < features_->Count(); ++i)
        if (features_->GetAs<MapFeature>(i)->Contains(*this, x, y, false))
            return features_->GetAs<MapFeature>(i);
    return nullptr;
}

// Marking only moves state 1 to 2, so a feature in state 0 stays there. Clearing sets 0 from any
// state.
void BattleMap::SetFeatureMark(float x, float y, bool flag)
{
    MapFeature* feature = FindFeatureAt(x, y);
    if (feature == nullptr)
        return;
    if (!flag)
        feature->viewState = 0;
    else if (feature->viewState == 1)
        feature->viewState = 2;
}

namespace {
MapLabel* FindLabel(const OrderedHandleList& labels, int32_t col, int32_t row)
{
    for (int32_t i = 0; i < labels.Count(); ++i) {
        auto* label = labels.GetAs<MapLabel>(i);
        if (label->col == col && label->row == row)
            return label;
    }
    return nullptr;
}
}  // namespace

// The output is overwritten in both cases, so no old text is left when the cell has no label.
void BattleMap::GetMapLabel(int32_t col, int32_t row, PString& out) const
{
    if (const MapLabel* label = FindLabel(labels_, col, row))
        out.Assign(label->text);
    else
        out.AssignCString("");
}

// Empty text removes the label. Otherwise an existing label is reused, so this method never adds a
// second one to a cell.
void BattleMap::SetMapLabel(int32_t col, int32_t row, const PString& text)
{
    MapLabel* label = FindLabel(labels_, col, row);
    if (text.Length() > 0) {
        if (label == nullptr) {
            label = new MapLabel;
            label->col = col;
            label->row = row;
            labels_.Append(label);
        }
        label->text.Assign(text);
    } else if (label != nullptr) {
        labels_.Remove(label, true);
    }
}

// Cells are 20 units wide, so x = 45 is column 2. Off the map the answer is 0, which a cell can
// hold as well.
int32_t BattleMap::SetupZoneAt(float x, float y) const
{
    const int32_t col = TruncateToInt32(static_cast<double>(x) * 0.05);
    const int32_t row = TruncateToInt32(static_cast<double>(y) * 0.05);
    return cells_.Contains(col, row) ? cells_.At(col, row).setupZone : 0;
}

// The upper bounds are left out: x0 = 2, x1 = 4 fills columns 2 and 3. Parts off the map are
// skipped, and reversed bounds fill nothing.
void BattleMap::FillSetupZoneRect(uint8_t value, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    for (int32_t col = x0; col < x1; ++col)
        for (int32_t row = y0; row < y1; ++row)
            if (cells_.Contains(col, row))
                cells_.At(col, row).setupZone = value;
}

// Clears the old trees first, so a second call replaces them. Random numbers are drawn cell by
// cell from the far corner down; another order of cells would give other trees from the same
// draws.
void BattleMap::PlaceTrees()
{
    for (OrderedHandleList& list : trees_)
        list.Clear(true);
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const int32_t t = cells_.At(x, y).areaType;
            if (t == 13 || t == 14 || t == 15 || t == 21 || t == 22 || t == 23)
                PlaceTreesInCell(x, y, t);
            else if (t == 12 && RandomInt(3) == 0)
                PlaceTreesInCell(x, y, t);
        }
    }
}

void BattleMap::PlaceTreesInCell(int32_t x, int32_t y, int32_t t)
{
    // The limits spread a cell's trees over the three lists. With 3 trees each list gets one; with
    // 4 the first list gets two and the others one each; a single tree goes into the first.
    int32_t count = 1, firstLimit = 1, secondLimit = 1;
    if (t == 15 || t == 23) {
        count = 3;
        firstLimit = 1;
        secondLimit = 2;
    } else if (t == 14 || t == 22) {
        count = 4;
        firstLimit = 2;
        secondLimit = 3;
    }
    const double ox = 20.0 * x;
    const double oy = 20.0 * y;
    for (int32_t n = 0; n < count; ++n) {
        // Up to 16 spots are tried for each tree. If all are on unsuitable ground, that tree is
        // left out, so a cell may end up with fewer than count.
        for (int32_t attempt = 0; attempt < 16; ++attempt) {
            float tx, ty;
            // The second tree stays in the middle half of the cell, 5 to 15 units from its low
            // corner; the others range from 2 to 18.
            if (n == 1) {
                tx = static_cast<float>(ox + (RandomFloat(0.5f) + 0.25) * 20.0);
                ty = static_cast<float>(oy + (RandomFloat(0.5f) + 0.25) * 20.0);
            } else {
                tx = static_cast<float>(ox + (RandomFloat(0.8f) + 0.1) * 20.0);
                ty = static_cast<float>(oy + (RandomFloat(0.8f) + 0.1) * 20.0);
            }
            const int32_t under = TerrainTypeAt(tx, ty);
            if ((under >= 1 && under <= 3) || (under >= 8 && under <= 10) || IsBridgeType(under))
                continue;
            auto* tree = new MapTree;
            tree->x = tx;
            tree->y = ty;
            // Set slightly into the ground, so the foot does not float on a slope.
            tree->z = GroundHeightAt(tx, ty) - 0.2f;
            tree->dense = (t == 15 || t == 23) ? 1 : 0;
            tree->variant = RandomInt(2) == 0 ? 1 : 0;
            tree->heading = RandomFloat(360.0f);
            tree->size = static_cast<float>((RandomFloat(0.5f) + 0.8) * 6.0);
            // The model ranges do not overlap: 11 and 12 for type 12, 0 to 2 for types 15 and 23,
            // and 3 to 10 for the rest.
            if (t == 12)
                tree->model = static_cast<uint8_t>(11 + RandomInt(2));
            else if (t == 15 || t == 23)
                tree->model = static_cast<uint8_t>(RandomInt(3));
            else
                tree->model = static_cast<uint8_t>(3 + RandomInt(8));
            trees_[n < firstLimit ? 0 : (n < secondLimit ? 1 : 2)].Append(tree);
            break;
        }
    }
}

void BattleMap::FillEffectTables()
{
    for (int g = 0; g < 13; ++g)
        smokePhase_[g] = g * 1000 / 13;
    for (int a = 28; a >= 0; --a) {
        for (int b = 15; b >= 0; --b) {
            float* record = flames_[a * 16 + b];
            // The first four values lie within 10 units either side of zero, the fifth between 0.5
            // and 4, and the sixth between 0 and 3.
            for (int k = 3; k >= 0; --k)
                record[k] = RandomFloat(20.0f) - 10.0f;
            record[4] = RandomFloat(3.5f) + 0.5f;
            record[5] = RandomFloat(3.0f);
            flameWalls_[a * 16 + b] = static_cast<uint8_t>(RandomInt(4));
        }
    }
}

// Finds the lowest cell elevation along each side: 0 is the first column, 1 the last row, 2 the
// last column and 3 the first row. A corner cell counts for both of its sides.
void BattleMap::FindEdgeLows()
{
    for (float& low : edgeLow_)
        low = 9.0e20f;
    for (int32_t y = 0; y < height_; ++y) {
        edgeLow_[0] = std::min(edgeLow_[0], elevation_.At(0, y));
        edgeLow_[2] = std::min(edgeLow_[2], elevation_.At(width_ - 1, y));
    }
    for (int32_t x = 0; x < width_; ++x) {
        edgeLow_[3] = std::min(edgeLow_[3], elevation_.At(x, 0));
        edgeLow_[1] = std::min(edgeLow_[1], elevation_.At(x, height_ - 1));
    }
}
