#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
    PathSearchResult Search(MapGrid<uint8_t>& costMap, const PathRequest& request, PathPoints& out);

    // Of the last search: pool nodes handed out fresh, cells expanded.
    int32_t NodesUsed() const { return freshUsed_; }
    int64_t Expansions() const { return expansions_; }
    // The cost of the route found; -1 when none was.
    int32_t GoalCost() const { return goalCost_; }
    // What the searcher holds now.
    size_t MemoryBytes() const;
    // Every expanded cell is appended, in order, while a list is set.
    void SetExpansionTrace(std::vector<PathCell>* trace) { trace_ = trace; }

private:
    enum CellState : uint8_t { kCellUnseen = 0, kCellOpen = 1, kCellClosed = 2 };

    struct Node {
        int16_t x;
        int16_t y;
        int32_t g;
        int32_t parent;  // -1 for the start
        CellState state;
    };
    struct OpenEntry {
        uint64_t order;  // key, x and y
        int32_t node;
    };
    struct Move {
        int32_t x;
        int32_t y;
        int32_t weight;
    };
    struct SavedBlock {
        bool saved = false;
        int32_t x = 0;
        int32_t y = 0;
        uint8_t bytes[100] = {};
    };

    // A cell's slot: the search's stamp above the node index.
    static constexpr int32_t kIndexBits = 20;
    static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kLastStamp = (1u << (32 - kIndexBits)) - 1;
    static_assert(kPoolCapacity <= (1 << kIndexBits));

    void Prepare(int32_t fineW, int32_t fineH);
    size_t Slot(int32_t x, int32_t y) const { return static_cast<size_t>(x) * static_cast<size_t>(fineH_) + static_cast<size_t>(y); }
    // -1 when the cell has no node this search.
    int32_t NodeAt(int32_t x, int32_t y) const;
    int32_t NewNode(int32_t x, int32_t y, int32_t g, int32_t parent, CellState state);
    int32_t Estimate(int32_t x, int32_t y) const;
    // The pool model: false when it has no node left.
    bool TakePoolNode();
    void OpenInsert(int32_t node, bool& outOfNodes);
    void OpenRemoved();
    int32_t OpenPopSmallest();
    void ExpandBlock(MapGrid<uint8_t>& costMap, int32_t x, int32_t y, SavedBlock& save);
    void RestoreBlocks(MapGrid<uint8_t>& costMap);
    void OrdinaryMoves(const MapGrid<uint8_t>& costMap, int32_t x, int32_t y);
    void BlockMoves(const MapGrid<uint8_t>& costMap, int32_t x, int32_t y);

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
    std::vector<uint32_t> slots_;  // per cell; cleared only when the stamps wrap
    std::vector<Node> nodes_;
    // A heap on (key, x, y); an entry whose node has moved on since is
    // skipped.
    std::vector<OpenEntry> open_;
    std::vector<Move> moves_;
    std::vector<PathCell> chain_;
    SavedBlock saved_[2];
    std::vector<PathCell>* trace_ = nullptr;
};

// The program's one searcher: searches never nest.
PathSearcher& SharedPathSearcher();
