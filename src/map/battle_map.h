#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"
#include "foundation/pstring.h"
#include "map/line_of_sight.h"
#include "map/cost_maps.h"
#include "map/fine_terrain_grid.h"
#include "map/map_cell.h"
#include "map/map_feature.h"
#include "map/map_geometry.h"
#include "map/map_graphics.h"
#include "map/map_grid.h"
#include "map/map_size.h"
#include "map/sight_cache.h"
#include "map/terrain_type.h"

class GroundObject;
class GroundObjectList;
class MapLabel;
class MapServices;
class SmokeSource;
class TriangleCoverMemo;
struct MapEvent;

// One side's camera of the battle view.
struct MapCamera {
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;  // radians
    int32_t heightStep = 99;  // 0..7; 99 not set
};

// Everything a map stream holds, read and checked before anything of the map
// is built from it. Grids are x-major (x x height + y).
struct MapPaint {
    // Reads a map stream. False when it is damaged: sizes, counts and codes
    // are checked before anything is made of them.
    bool Read(FileStream& stream);

    static constexpr int32_t kMaxCells = 250;  // along either axis

    int32_t width = 0;
    int32_t height = 0;
    MapCamera cameras[2];  // by side
    float elevationScale = 0.8333333f;
    std::vector<uint8_t> fire;
    std::vector<float> elevations;
    std::vector<uint8_t> cellCodes;  // as painted
    std::vector<uint8_t> overlayCodes;
    std::vector<uint8_t> setupZones;
    std::vector<FeatureState> featureStates;
    std::vector<std::unique_ptr<GroundObject>> terrainObjects;
    std::vector<std::unique_ptr<GroundObject>> marks;
    std::vector<std::unique_ptr<SmokeSource>> smokeSources;
    bool labelsPresent = false;
    std::vector<std::unique_ptr<MapLabel>> labels;

    MapPaint();
    ~MapPaint();
    MapPaint(MapPaint&&) noexcept;
    MapPaint& operator=(MapPaint&&) noexcept;

    // An open map at level 6 (elevation 15.0), no fire, set-up zones by
    // quarters of the width.
    void MakeBlank(int32_t w, int32_t h);
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y); }
    // Sizes in range and every grid of the size they claim.
    bool IsValid() const;
    void SetLevel(int32_t x, int32_t y, int32_t level);
};

// The battlefield of one battle: the painted cells and everything derived
// from them when the map is loaded.
class BattleMap : public BaseObject {
public:
    static constexpr int16_t kNoFlatHeight = -999;
    static constexpr int kFlameRecords = 464;

    BattleMap();
    ~BattleMap() override;
    BattleMap(const BattleMap&) = delete;
    BattleMap& operator=(const BattleMap&) = delete;

    // Builds the map from painted data: a fresh map only. False when the
    // data is not a map; the map must then be deleted unused.
    bool LoadPaint(MapPaint paint);
    // A blank map of the current size.
    bool LoadBlank();
    // Reads the map from a stream and builds it; without a stream, a blank
    // map. False when the stream does not hold a whole, sound map.
    bool Load(FileStream* stream);
    void Write(FileStream& stream) override;
    // Makes the next write store the state of the start of the turn.
    void WriteSnapshotNext() { writeSnapshotNext_ = true; }
    // Copies what a turn can change, so that the replay can go back to it.
    void TakeSnapshot();

    // Heights and terrain at a point.
    float GroundHeightAt(float x, float y) const;
    // Changes whenever GroundHeightAt may answer differently for a point,
    // but for a change of the map's size.
    uint64_t HeightsStamp() const { return fine_.Stamp(); }
    float SurfaceHeightAt(float x, float y) const;
    float CoarseHeightAt(float x, float y) const;
    int32_t CellElevationLevel(int32_t x, int32_t y) const;
    int32_t TerrainTypeAt(float x, float y) const;
    // The ground height a fine-grid value stands for.
    float DecodeFineHeight(uint16_t value) const { return fineHeights_[value & 0x3ff]; }
    // The fine-grid elevation index of a height: 0..1023.
    int32_t EncodeFineHeight(float height) const;

    // Painting terrain into the fine grid: features, barriers and
    // fortifications. Every cell is written by SetFineCellType's rules.
    void RasteriseTriangle(const MapTriangle& triangle, int32_t type, float height);
    void FillFineCell(int32_t x, int32_t y, int32_t type, float height);
    void SetFineCellType(int32_t i, int32_t j, int32_t type, int32_t typeWord, int32_t bridgeIndex);

    void PlaceTreesInCell(int32_t x, int32_t y, int32_t areaType);

    MapFeature* FindFeatureAtCell(int32_t col, int32_t row) const;
    MapFeature* FindFeatureAt(float x, float y) const;
    // The view's mark of the building at the point: cleared without the flag,
    // else an intact building (1) becomes an occupied one (2).
    void SetFeatureMark(float x, float y, bool flag);

    void GetMapLabel(int32_t col, int32_t row, PString& out) const;
    void SetMapLabel(int32_t col, int32_t row, const PString& text);
    int32_t SetupZoneAt(float x, float y) const;
    void FillSetupZoneRect(uint8_t value, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

    // Sizes and grids.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    float SizeX() const { return sizeX_; }
    float SizeY() const { return sizeY_; }
    float ElevationScale() const { return elevationScale_; }
    // Metres per level / 3; the cells keep their elevations (ScaleElevations).
    void SetElevationScale(float scale) { elevationScale_ = scale; }
    bool IsSnow() const { return snow_; }
    MapCell& Cell(int32_t x, int32_t y) { return cells_.At(x, y); }
    const MapCell& Cell(int32_t x, int32_t y) const { return cells_.At(x, y); }
    float CellElevation(int32_t x, int32_t y) const { return elevation_.At(x, y); }
    void SetCellElevation(int32_t x, int32_t y, float elevation) { elevation_.At(x, y) = elevation; }
    float CornerHeight(int32_t x, int32_t y) const { return corners_.At(x, y); }
    const MapGrid<float>& Corners() const { return corners_; }
    const MapGrid<float>& LowDetailCorners() const { return lowCorners_; }
    const MapGrid<float>& LowDetailCentres() const { return lowCentres_; }
    const MapGrid<int16_t>& Pyramid(int level) const { return pyramid_[level]; }
    const MapGrid<float>& BlockMinHeights() const { return blockMin_; }
    const MapGrid<float>& BlockMaxHeights() const { return blockMax_; }
    const MapGrid<uint8_t>& BlockViewGrid() const { return blockView_; }
    MapGrid<uint8_t>& BlockVisible() { return blockVisible_; }
    const uint8_t (&RandomTable() const)[8][8] { return randomTable_; }
    const MapGrid<uint16_t>& FineGrid() const { return fine_.Cells(); }
    int32_t FineWidth() const { return fine_.SizeX(); }
    int32_t FineHeight() const { return fine_.SizeY(); }
    // The counts of burning cells are taken again before the next trace:
    // write through the grid given here before tracing, never after.
    MapGrid<uint8_t>& FireGrid()
    {
        FireChanged();
        return fire_;
    }
    const MapGrid<uint8_t>& FireGrid() const { return fire_; }
    const MapCamera& Camera(int side) const { return cameras_[side]; }
    MapCamera& Camera(int side) { return cameras_[side]; }
    float EdgeLowElevation(int edge) const { return edgeLow_[edge]; }
    int32_t ScreenSizeClass() const { return screenSizeClass_; }
    bool FoxholeFlag() const { return foxholeFlag_ != 0; }
    void SetFoxholeFlag(bool on) const { foxholeFlag_ = on ? 1 : 0; }
    // The path search's cost maps, built and released by the ai library.
    CostMaps& PathCostMaps() { return costMaps_; }
    const CostMaps& PathCostMaps() const { return costMaps_; }

    // Object lists.
    HandleList& Features() { return *features_; }
    const HandleList& Features() const { return *features_; }
    HandleList& Barriers() { return *barriers_; }
    const HandleList& Barriers() const { return *barriers_; }
    GroundObjectList& TerrainObjects() { return *terrainObjects_; }
    GroundObjectList& Marks() { return *marks_; }
    HandleList& SmokeSources() { return *smoke_; }
    OrderedHandleList& Trees(int list) { return trees_[list]; }
    const OrderedHandleList& Trees(int list) const { return trees_[list]; }
    OrderedHandleList& Labels() { return labels_; }
    const OrderedHandleList& Labels() const { return labels_; }

    // The smoke and flame tables the view draws from.
    int32_t SmokePhase(int group) const { return smokePhase_[group]; }
    const float (&FlameRecord(int k) const)[6] { return flames_[k]; }
    uint8_t FlameWall(int k) const { return flameWalls_[k]; }

    // --- Map size, set-up zones, height bands and graphics
    // Reallocates the cells, their elevations and the fire grid for a size
    // in world units and fills them from the buffer, else as a blank map;
    // nothing else changes. False (and nothing changed) when the size in
    // cells is not 1..250.
    bool Resize(float w, float h, const MapBuildBuffer* buffer);
    // Claims a cell for a side (0 or 1); contested, a cell the other side
    // held becomes shared.
    void AddSetupZoneCell(int32_t x, int32_t y, int32_t side, bool contested);
    // x0 <= x < x1, y0 <= y < y1.
    void PromoteSetupZoneRect(int32_t side, int32_t x0, int32_t x1, int32_t y1, int32_t y0);
    void ScaleElevations(float factor);
    void ComputeHeightBands();
    static constexpr int kHeightBands = 20;
    // Ground shade 0..19 of each band (elevation level + 1).
    const int32_t (&HeightBands() const)[kHeightBands] { return heightBands_; }

    MapTextureSlots& Textures() { return textures_; }
    const MapTextureSlots& Textures() const { return textures_; }
    Unit* TemplateInfantry(int32_t force) const { return templateInfantry_.Get(force); }
    void ReleaseGraphics();
    void LoadNationalityTextures(int32_t nationality);
    // The figure texture when this call loaded it; null when it was loaded
    // already.
    MapTexture LoadFigureTexture(int32_t n);
    // Craters and foxholes (terrain) or marks, terrain entries 104 and 103.
    MapTexture GroundObjectTexture(bool terrain) const;
    void EnsureTemplateInfantry(int32_t force);
    void ReloadTemplateInfantryTextures();
    // Any view block under the square of half size r around (x, y) is
    // visible this frame.
    bool IsBoxInView(float x, float y, float r) const;
    void ShowKeyHelp();
    Pane* KeyHelp() const { return keyHelpOverlay_; }
    void KeyHelpClosed() { keyHelpOverlay_ = nullptr; }

    // --- Line of sight, the sight cache and map edges
    // What is left of a view from p1 to p2 (1 open, 0 blocked). False, with
    // nothing left, for points 5,000 units or more apart. With stopEarly the
    // walk ends once most of the view is lost and the stop outputs (when
    // given) receive where, on or above the ground.
    bool TraceLineOfSight(bool lowerTarget, bool stopEarly, bool ignoreAtmosphere, float x1, float y1, float z1,
                          float x2, float y2, float z2, float* visibility, float* distance, float* stopX = nullptr,
                          float* stopY = nullptr, float* stopZ = nullptr) const;
    // The wall, hedge or bocage that the line from p2 toward p1 meets within
    // 14 units of p2; -1 when none.
    int32_t FirstHedgeOrWallOnLine(float x1, float y1, float z1, float x2, float y2, float z2) const;
    // Follows a lobbed shot from p0 over p1 (arc factor n); p1 receives where
    // it stops. The result is the fraction of the distance to p1 travelled.
    float TraceArcingShot(float n, float x0, float y0, float z0, float& x1, float& y1, float& z1) const;
    // True off the map.
    bool IsConcealingAt(float x, float y, bool ignoreFieldAndBrush) const;
    // Smoke, burning vehicles (3 each) and fire at a point of a trace.
    int32_t CountBlockersAt(float x, float y, const std::vector<MapCircle>& burningVehicles,
                            const std::vector<const SmokeSource*>& smokeSources, bool firePresent) const;

    // A visibility below 0 keeps the one stored before.
    void StoreLos(const Unit* a, const Unit* b, bool clear, float visibility, bool flagsValid, bool flagA, bool flagB);
    // As above, at the place a look-up of the same pair found, when it found one.
    void StoreLos(const LosPlace& place, const Unit* a, const Unit* b, bool clear, float visibility, bool flagsValid,
                  bool flagA, bool flagB);
    // False when the pair has no entry or either unit moved since it was
    // stored. The flag is the one stored for b. place receives where the
    // pair sits, for a store that follows.
    bool LookupLos(const Unit* a, const Unit* b, bool& clear, float* visibility = nullptr, bool* flagsValid = nullptr,
                   bool* flag = nullptr, LosPlace* place = nullptr) const;
    // Forgets the pairs whose connecting segment passes within the radius.
    void InvalidateLosNear(float x, float y, float radius);
    void FreeLosCache() { losCache_.reset(); }
    // The computer opponent turns the cache off while it plans.
    bool LosCacheEnabled() const { return losCacheEnabled_; }
    void SetLosCacheEnabled(bool on) { losCacheEnabled_ = on; }
    const LosCache* GetLosCache() const { return losCache_.get(); }

    // Edges: 0 x = 0, 1 y = sizeY, 2 x = sizeX, 3 y = 0. Headings in degrees
    // counter-clockwise from +x.
    int32_t MapEdgeAlongHeading(float x, float y, float heading) const;
    // The headings toward the edge's two ends, increasing, and the distance
    // to it.
    void EdgeHeadingRange(float x, float y, int32_t edge, float& headingFrom, float& headingTo, float& distance) const;

    // --- Changes during a battle and fires
    // Back to the state of the last snapshot; the features that the events
    // destroy paint their terrain again. Nothing without a snapshot.
    void RestoreSnapshot(std::span<const MapEvent> events);
    void MakeCrater(float x, float y, float blast, bool forced, bool hardGround);
    // Also the replay of the ground-object events.
    void AddGroundObject(const MapEvent& event);
    void RemoveMarkAt(const MapEvent& event);
    void RevealGroundObjectAt(float x, float y);
    // 2 a crater or foxhole covers the point, 1 a mark, 0 nothing.
    int32_t GroundObjectKindAt(float x, float y) const;
    void TryIgnite(float chance, float x, float y);
    // Also the replay of a fire event (record false).
    void StartFire(float x, float y, bool record);
    // The replay of a feature-destroyed event: collapse with a dust cloud.
    void DestroyFeatureAt(float x, float y, int32_t cloudStart);
    void ApplyFeatureDamageEvent(const MapEvent& event);
    void BlastFeatures(float strength, float x, float y);
    // Whether the cell under the point burns; its level goes to level.
    bool FireLevelAt(float x, float y, uint8_t* level) const;
    MapEvent RecordFireSound(int32_t col, int32_t row);
    // Every burning cell is heard again from the start of each playback.
    void RespawnFireEffects();
    // The action phase's hook every 80 ticks; fires need nothing there.
    void PeriodicTick() {}

    // --- Random maps (built by the map generator)
    // Replaces the whole map: width and height in metres, map type 0..3,
    // tree density 0..3, relief 0..4. Derives nothing from the cells.
    void GenerateRandomMap(float width, float height, int32_t mapType, int32_t treeDensity, int32_t relief);

private:
    // The steps of loading.
    // Terrain derivation from the cell codes.
    void DeriveRoads();
    void DeriveTerrain();
    void LevelCell(int32_t x, int32_t y, bool clearBuilding, int32_t roadDirection);
    void SetAreaTerrain(int32_t x, int32_t y, int32_t code);
    void MakeFeatureFromCode(int32_t x, int32_t y, int32_t code);
    void MakeBarrierPieces(int32_t x, int32_t y, int32_t code);
    int32_t NormaliseNeighbourCode(int32_t code) const;

    // Corner heights, the low-detail surface and the flat-height pyramid.
    void BuildCornerHeights();
    void BuildHeightPyramid();

    // The fine terrain grid, built in this order.
    void BuildFineGrid();
    // CoarseHeightAt at the fine points (20 x + 1 + 2 dx, 20 y + 1 + 2 dy);
    // true when they are all one height.
    bool CoarseHeightsOfCell(int32_t x, int32_t y, float heights[10][10]) const;
    void StampRoads(int32_t roadType);
    void MarkSlopes();
    void StampFeaturesAndBarriers();
    void StampRoadCorners();
    // The walk of RasteriseTriangle from its first row and column: (di, dj)
    // for every covered cell, on the grid or not.
    void CoverOfTriangle(const MapTriangle& triangle, double x0, double y0, double minX, double maxX, double minY,
                         double maxY, std::vector<std::pair<int32_t, int32_t>>& cover) const;
    void SetRoadCornerFlags(int32_t y, int32_t x, MapCell& cell, int32_t kind);

    void DeleteLists();
    void NewLists();
    void RestoreFeatureStates(const std::vector<FeatureState>& states, bool derive);
    void PlaceTrees();
    void FillEffectTables();
    void FindEdgeLows();

    void FillFineHeights();

    MapCamera cameras_[2];
    float elevationScale_ = 0.8333333f;
    // Every fine-grid height index decoded at this scale: traces decode one
    // at every step.
    float fineHeights_[1024] = {};
    mutable uint8_t foxholeFlag_ = 0;
    GroundObjectList* terrainObjects_ = nullptr;
    GroundObjectList* terrainObjectsSnapshot_ = nullptr;
    GroundObjectList* marks_ = nullptr;
    GroundObjectList* marksSnapshot_ = nullptr;
    HandleList* smoke_ = nullptr;
    HandleList* smokeSnapshot_ = nullptr;
    float sizeX_ = 800.0f;
    float sizeY_ = 800.0f;
    int32_t width_ = 40;
    int32_t height_ = 40;
    MapGrid<float> elevation_;
    MapGrid<float> corners_;
    MapGrid<float> lowCentres_;
    MapGrid<float> lowCorners_;
    MapGrid<uint8_t> blockView_;
    MapGrid<MapCell> cells_;
    MapGrid<int16_t> pyramid_[3];
    MapGrid<float> blockMin_;
    MapGrid<float> blockMax_;
    MapGrid<uint8_t> blockVisible_;
    HandleList* features_ = nullptr;
    HandleList* featuresSnapshot_ = nullptr;
    HandleList* barriers_ = nullptr;
    OrderedHandleList trees_[3];
    int32_t screenSizeClass_ = 0;
    OrderedHandleList labels_;
    MapGrid<uint8_t> fire_;
    bool writeSnapshotNext_ = false;
    uint8_t randomTable_[8][8] = {};
    MapGrid<uint8_t> fireSnapshot_;
    // Burning cells per column of the fire grid and in all: most traces
    // cross no fire, and most columns have none. Taken again after the
    // grid changes.
    void FireChanged() { fireCountsStale_ = true; }
    void CountFireCells() const;
    mutable std::vector<int32_t> fireColumnCells_;
    mutable int32_t fireCells_ = 0;
    mutable bool fireCountsStale_ = true;
    FineTerrainGrid fine_;
    int32_t smokePhase_[13] = {};
    float flames_[kFlameRecords][6] = {};
    uint8_t flameWalls_[kFlameRecords] = {};
    float edgeLow_[4] = {};
    CostMaps costMaps_;

    // Only while loading: the codes derivation works on (snow applied) and
    // the painted codes, which stay what the map stores.
    MapGrid<uint8_t> codes_;
    MapGrid<uint8_t> paintedCodes_;
    MapGrid<uint8_t> overlays_;
    // While the load stamps many alike triangles: their covers, worked out once.
    TriangleCoverMemo* coverMemo_ = nullptr;
    bool levelCells_ = true;
    bool snow_ = false;
    bool loaded_ = false;

    // --- Map size, set-up zones, height bands and graphics
    int32_t heightBands_[kHeightBands] = {};
    MapTextureSlots textures_;
    MapTemplateInfantry templateInfantry_;
    Pane* keyHelpOverlay_ = nullptr;  // owned by the view

    // --- Line of sight, the sight cache and map edges
    bool TraceSightPass(bool reverse, bool lowerTarget, bool stopEarly, bool ignoreAtmosphere, float x1, float y1,
                        float z1, float x2, float y2, float z2, float& visibility, float& distance, float* stopX,
                        float* stopY, float* stopZ) const;
    bool FireInCellRect(float x1, float y1, float x2, float y2) const;
    // Every step of a trace between the points, at eye height above them,
    // clears every block it passes over.
    bool SegmentClearsTerrain(float x1, float y1, float z1, float x2, float y2, float z2, float d) const;
    // Whether a cache entry holds a result still valid for the pair.
    bool IsLosEntryLive(uint32_t entry, const Unit* a, const Unit* b) const;

    std::unique_ptr<LosCache> losCache_;
    bool losCacheEnabled_ = true;
    // A trace's blockers near its line; kept to spare an allocation per trace.
    mutable std::vector<MapCircle> traceBurning_;
    mutable std::vector<const SmokeSource*> traceSmoke_;
    // The last answers of traces that meet no smoke, burning vehicle or fire
    // (those that ignore the atmosphere and want no stop point are not even
    // asked for them). Such a trace reads nothing but its ends, its flags,
    // the weather's step factor, the terrain grid and its heights (their
    // stamp), the map's size and the season: an answer found with all of
    // them equal is the trace's own. The entries hold the ends, flags and
    // step factor; the rest is the table's, and a change of it empties the
    // table by moving to a new generation.
    struct KeptTrace {
        uint32_t ends[6] = {};  // the ends' bits
        uint32_t stepFactor = 0;  // its bits
        uint32_t generation = 0;  // 0: empty
        uint8_t flags = 0;
        bool stopped = false;  // the stop point below was given
        float visibility = 0.0f, distance = 0.0f;
        float stopX = 0.0f, stopY = 0.0f, stopZ = 0.0f;
    };
    struct KeptTraces {
        uint64_t stamp = 0;
        const MapServices* services = nullptr;
        int32_t season = 0;
        float sizeX = 0.0f, sizeY = 0.0f;
        uint32_t generation = 0;
        std::vector<KeptTrace> entries;
    };
    // Where the trace with these ends, flags and step factor is kept, and
    // whether it is there; null when a trace with these inputs is not kept.
    KeptTrace* FindKeptTrace(const KeptTrace& key, bool& found) const;
    static constexpr size_t kKeptTraces = 16384;  // a power of two
    mutable KeptTraces keptTraces_;
};
