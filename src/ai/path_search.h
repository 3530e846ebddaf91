#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ai/path_search_queue.h"
#include "map/map_grid.h"

enum PathSearchResult : int32_t {
    kPathNoPath = 0,  // the goal is not passable, or no route exists
    kPathOutOfNodes = 1,  // the node pool ran out; the search was abandoned
    kPathFound = 2,
};

constexpr int32_t kMaxPathPoints = 50;

// A route in world units, without its start point: point count - 1 is the
// end of the route.
struct PathPoints {
    int32_t count = 0;
    float x[kMaxPathPoints] = {};
    float y[kMaxPathPoints] = {};
};

// A fine cell of a route.
struct PathCell {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PathCell&) const = default;
};

// One search's question, in world units; the map's size is in world units
// too. Points off the map are clamped onto it.
struct PathRequest {
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    float goalX = 0.0f;
    float goalY = 0.0f;
    // The last point leaves the map where the goal lay beyond an edge.
    bool leaveMap = false;
};

// Turns a route's cells, from the goal (first) back to the start (last),
// into at most 50 points: straight runs and uniform stretches are merged,
// the points nearest the start are kept, coordinates are kept 2 units inside
// the map. Returns the point count.
int32_t CompressPath(std::span<const PathCell> chain, const MapGrid<uint8_t>& costMap, float sizeX, float sizeY,
                     PathPoints& out);

// Where no route leads from a cell to the root.
constexpr int32_t kNoDistance = -1;

// What measuring distances to a cell keeps from one measure to the next:
// the cells reached in buckets of distances, the far ones in a heap, and
// which 10 x 10 blocks of the map are collapsed.
class DistanceBuckets {
public:
    // A bucket holds 2^kWidthShift distances; a ring of kRing buckets holds
    // those just above the current one, which every move but one onto an
    // avoided cell reaches.
    static constexpr int32_t kWidthShift = 7;
    static constexpr size_t kRing = 1024;
    DistanceBuckets() : ring_(kRing), counts_(kRing) {}
    size_t MemoryBytes() const;

private:
    friend class DistanceMeasure;
    // A bucket's entries are the first of its storage, as many as counted.
    std::vector<std::vector<uint64_t>> ring_;
    std::vector<size_t> counts_;
    std::vector<uint64_t> far_;
    std::vector<uint32_t> blocks_;  // each block's first node and the kinds round it
    std::vector<uint32_t> nodes_;   // distances by node, where the caller has no room
    std::vector<uint8_t> costs_;    // the nodes' costs
};

// The least cost of a route from every cell to the root, a slot per cell
// laid out as the map, over every move a search makes while no block of
// the map is opened; kNoDistance where no route leads, or only routes at
// the unreachable price or more.
void DistancesToCell(const MapGrid<uint8_t>& costMap, PathCell root, std::vector<int32_t>& out, DistanceBuckets& buckets);

// The A* search over one cost map. Long-lived: its grids follow the fine
// size and are reused without a clearing pass; its node pool is a model of
// a fixed number of nodes that decides when a search gives up.
class PathSearcher {
public:
    static constexpr int32_t kPoolBlocks = 40;
    static constexpr int32_t kNodesPerBlock = 18724;
    static constexpr int32_t kPoolCapacity = kPoolBlocks * kNodesPerBlock;
    static constexpr int32_t kFreedNodeStackSize = 2000;

    explicit PathSearcher(int32_t poolCapacity = kPoolCapacity);

    // The cost map's collapsed blocks around the start and the goal are
    // opened for the search and restored byte for byte before it returns.
    // On kPathFound the points are written; otherwise they are left alone.
    // The cost map's key tells kept root distances of its bytes from others'
    // (CostMapKey); where a slot is given, a key of 0 there is worked out
    // once and written back, for the searches after over the same bytes.
    PathSearchResult Search(MapGrid<uint8_t>& costMap, const PathRequest& request, PathPoints& out,
                            uint64_t* costKey = nullptr);

    // Whether the goal lies in a pocket of passable cells, at most
    // kPocketCells large, that the start does not touch: no search can then
    // reach it, and one would otherwise expand all the country around the
    // start to find that out. False when the pocket is larger.
    static constexpr int32_t kPocketCells = 4096;
    bool GoalWalledOff(const MapGrid<uint8_t>& costMap, const PathRequest& request);

    // Of the last search: pool nodes handed out fresh, cells expanded.
    int32_t NodesUsed() const { return freshUsed_; }
    int64_t Expansions() const { return expansions_; }
    // The cost of the route found; -1 when none was.
    int32_t GoalCost() const { return goalCost_; }
    // What the searcher holds now.
    size_t MemoryBytes() const;
    // Every expanded cell is appended, in order, while a list is set.
    void SetExpansionTrace(std::vector<PathCell>* trace) { trace_ = trace; }

    // A search on a map of at least kTreeMinCells cells, between cells at
    // least kTreeMinReach apart along an axis, whose straight line crosses
    // cells of a median cost of kTreeMinMedianCost or more (the plain
    // estimate prices every cell at 10), estimates from the distances
    // to a root cell: the middle of a square of a lattice kTreeSpacing
    // cells wide, so that one root serves every goal round an objective
    // reached from one side. Along each axis on which the search crosses
    // at least half its reach, the root lies at most kTreeRootShortfall
    // cells short of the goal as seen from the start: the goal's own
    // square, else the next one on. A root short of the goal makes the
    // estimate fall short by twice the cost between them, over the whole
    // way. The distances are measured once for a cost map and kept, the
    // latest used last, while they fit in kTreeBudget bytes (the cost map
    // is told by its key, not its bytes): a search's estimate, and so its
    // route, is the same whether they were kept or measured anew.
    static constexpr int32_t kTreeMinCells = 250000;
    static constexpr int32_t kTreeMinReach = 100;
    static constexpr int32_t kTreeMinMedianCost = 25;
    static constexpr int32_t kTreeSpacing = 250;
    static constexpr int32_t kTreeRootShortfall = 30;
    static constexpr size_t kTreeBudget = size_t{32} << 20;
    // Where two trees a search are allowed, it estimates from the larger
    // of their distances: the root above, and the one a lattice square
    // further on the way the search goes along the axis on which that
    // root lies nearest the goal. Routes to a root off to the side of the
    // way bend off before the goal; one further on more often lies behind
    // it. The searches of a plan on a large map then expand up to half as
    // many cells, but the plan measures two to four times the trees: a
    // gain only where they are kept from an earlier plan, so one tree a
    // search is the rule.
    static constexpr int32_t kTreesPerSearch = 2;
    void SetTreesPerSearch(int32_t count) { treesPerSearch_ = std::clamp(count, 1, kTreesPerSearch); }
    void SetTreeThresholds(int32_t minCells, int32_t minReach, int32_t minMedianCost)
    {
        treeMinCells_ = minCells;
        treeMinReach_ = minReach;
        treeMinMedianCost_ = minMedianCost;
    }
    // The kept distances' bytes are held under this (at most kTreeBudget);
    // the least recently used go until they are.
    void SetTreeBudget(size_t bytes);
    // Of the last search: whether it estimated from root distances.
    bool UsedTree() const { return aimCount_ > 0; }
    // Of the last search: how many trees it estimated from.
    int32_t TreesUsed() const { return aimCount_; }
    // Root distances measured since the searcher was made.
    int64_t TreesMeasured() const { return treesMeasured_; }
    // The bytes of the root distances kept now.
    size_t TreeBytes() const;
    // Drops the kept root distances: the next searches measure afresh.
    void ForgetTrees() { trees_.clear(); }

private:
    // A cell's node, kept in the cell's own slot so that a cell and its
    // neighbours share cache lines, as one word: the search's stamp
    // inverted above g. A slot of an older search holds a larger stamp field
    // than any node of this one, so "better than what the slot holds" is one
    // comparison. The step back to the parent and whether the cell is open
    // share a byte of their own, read only when a node changes or leaves the
    // open set: the word stays four bytes.
    using CellWord = uint32_t;
    static constexpr int32_t kGShift = 0;
    static constexpr int32_t kGBits = 28;
    static constexpr int32_t kStampShift = kGShift + kGBits;
    static constexpr CellWord kLowBits = 0;
    static constexpr CellWord kGMask = (CellWord{1} << kGBits) - 1;
    static constexpr uint32_t kLastStamp = (uint32_t{1} << (32 - kStampShift)) - 1;
    static constexpr CellWord kNeverSeen = ~CellWord{0};
    static constexpr uint8_t kOpenLink = 0x80;
    static constexpr uint8_t kNoParent = 0x7F;
    static int32_t WordG(CellWord w) { return static_cast<int32_t>(w >> kGShift & kGMask); }
    CellWord Word(int32_t g) const { return stampField_ | static_cast<CellWord>(static_cast<uint32_t>(g)) << kGShift; }
    // Sets a node's word and link, the node given by its word.
    void SetNode(CellWord& node, int32_t g, uint8_t parent, bool open)
    {
        node = Word(g);
        links_[static_cast<size_t>(&node - cells_.data())] = static_cast<uint8_t>(parent | (open ? kOpenLink : 0));
    }
    bool IsOpen(const CellWord& node) const { return (links_[static_cast<size_t>(&node - cells_.data())] & kOpenLink) != 0; }
    struct SavedBlock {
        bool saved = false;
        int32_t x = 0;
        int32_t y = 0;
        uint8_t bytes[100] = {};
        uint16_t distances[kTreesPerSearch][25] = {};  // the trees' groups, while they are hidden
    };
    // Distances kept for groups of 2 x 2 cells, in 16 bits, in steps of a
    // quantum: a cell's distance in steps is 0 where it has none, v for one
    // of (v - 1) q to v q - 1, kSaturated for one of (kSaturated - 1) q or
    // more; a group keeps its cells' least, 0 where none has one, and by how
    // much their largest exceeds it, kUnknownSpread where that is more, is
    // saturated, or one of its cells a route may stand on has none. The
    // quantum follows the largest distance. Blocks of the cost map are whole
    // groups.
    static constexpr uint16_t kNoSteps = 0;
    static constexpr uint16_t kSaturated = UINT16_MAX;
    static constexpr uint8_t kUnknownSpread = UINT8_MAX;
    static constexpr int32_t kMaxQuantum = 256;
    struct GoalTree {
        PathCell root;
        int32_t sizeX = 0;
        int32_t sizeY = 0;
        uint64_t costKey = 0;  // of the cost map the distances are of
        int32_t quantum = 1;
        std::vector<uint16_t> distances;
        std::vector<uint8_t> spreads;
    };

    void Prepare(int32_t fineW, int32_t fineH);
    // The request's start and goal cells and how the goal was clamped.
    struct Ends {
        PathCell start;
        PathCell goal;
        int32_t clampX;
        int32_t clampY;
    };
    static Ends EndsOf(const PathRequest& request, int32_t fineW, int32_t fineH);
    size_t Slot(int32_t x, int32_t y) const { return static_cast<size_t>(x) * static_cast<size_t>(fineH_) + static_cast<size_t>(y); }
    // The running search's tree's group of a cell.
    size_t Group(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(x >> 1) * treeGroupsY_ + static_cast<size_t>(y >> 1);
    }
    int32_t Estimate(int32_t x, int32_t y) const;
    static int32_t MedianCostOnLine(const MapGrid<uint8_t>& costMap, PathCell from, PathCell to);
    // The roots of a search's trees, at most `most`, the first as TreeRoot
    // gives; their count.
    static int32_t TreeRoots(const MapGrid<uint8_t>& costMap, PathCell start, PathCell goal, int32_t most,
                             PathCell (&roots)[kTreesPerSearch]);
    static PathCell TreeRoot(const MapGrid<uint8_t>& costMap, PathCell start, PathCell goal);
    // The cell a root stands on: a collapsed one's kept cell, or the
    // passable cell nearest an impassable one.
    static PathCell RootCell(const MapGrid<uint8_t>& costMap, PathCell root);
    // Null when one tree's distances alone would not fit the budget.
    GoalTree* TreeFor(const MapGrid<uint8_t>& costMap, uint64_t costKey, PathCell root);
    // The kept tree of a root, or null.
    GoalTree* KeptTree(const MapGrid<uint8_t>& costMap, uint64_t costKey, PathCell root) const;
    // A tree's distances as the running search reads them.
    struct Aim {
        uint16_t* distances = nullptr;
        int32_t quantum = 1;
        int32_t offset = 0;
    };
    // The estimate's tree and offset; false where the blocks the search
    // opens leave the tree nothing to tell.
    bool AimTree(GoalTree& tree, const MapGrid<uint8_t>& costMap, const Ends& ends, Aim& aim);
    void HideOpenedBlocks();
    // The pool model: false when it has no node left.
    bool TakePoolNode();
    // False when the pool ran out.
    [[gnu::always_inline]] bool OpenInsert(int32_t x, int32_t y, int32_t g);
    // The entry of a cell whose pool nodes are taken.
    [[gnu::always_inline]] void PushOpen(int32_t x, int32_t y, int32_t g);
    void OpenRemoved();
    // The open cell of the smallest key, x and y, with its slot and g.
    struct Popped {
        int32_t x;
        int32_t y;
        size_t slot;
        int32_t g;
    };
    Popped OpenPopSmallest();
    void ExpandBlock(MapGrid<uint8_t>& costMap, int32_t x, int32_t y, SavedBlock& save);
    void RestoreBlocks(MapGrid<uint8_t>& costMap);
    // The moves out of an expanded cell; each is false when the pool ran out.
    bool Reach(CellWord& node, int32_t cx, int32_t cy, int32_t newG, uint8_t back);
    [[gnu::noinline]] bool Improve(CellWord& node, int32_t cx, int32_t cy, int32_t newG, uint8_t back);
    bool Relax(int32_t x, int32_t y, int32_t g, int32_t cx, int32_t cy, int32_t weight);
    bool OrdinaryMoves(int32_t x, int32_t y, size_t slot, int32_t g);
    bool BlockMoves(int32_t x, int32_t y, size_t slot, int32_t g);

    int32_t poolCapacity_;
    int32_t freshUsed_ = 0;
    int32_t freedStack_ = 0;
    int32_t openCount_ = 0;
    int64_t expansions_ = 0;
    int32_t goalCost_ = -1;
    int32_t fineW_ = 0;
    int32_t fineH_ = 0;
    int32_t goalX_ = 0;
    int32_t goalY_ = 0;
    uint32_t stamp_ = 0;
    CellWord stampField_ = 0;  // this search's stamp, inverted, in place
    std::vector<CellWord> cells_;  // cleared only when the stamps wrap
    std::vector<uint8_t> links_;   // a node's step back and open flag; never cleared
    const uint8_t* cost_ = nullptr;  // the searched cost map, laid out as cells_
    // (key, x, y) orders; an entry whose cell has moved on since is skipped.
    PathSearchQueue open_;
    DistanceBuckets distanceBuckets_;
    std::vector<PathCell> chain_;
    std::vector<PathCell> pocket_;  // the goal's pocket cells still to look round
    SavedBlock saved_[2];
    std::vector<PathCell>* trace_ = nullptr;
    int32_t treeMinCells_ = kTreeMinCells;
    int32_t treeMinReach_ = kTreeMinReach;
    int32_t treeMinMedianCost_ = kTreeMinMedianCost;
    size_t treeBudget_ = kTreeBudget;
    std::vector<std::unique_ptr<GoalTree>> trees_;  // the latest used last
    int32_t treesPerSearch_ = 1;
    Aim aims_[kTreesPerSearch];  // the running search's trees, aimCount_ of them
    int32_t aimCount_ = 0;
    size_t treeGroupsY_ = 0;
    int64_t treesMeasured_ = 0;
};

// The program's one searcher: searches never nest.
PathSearcher& SharedPathSearcher();
