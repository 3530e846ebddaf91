#include "ai/path_search.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "ai/cost_map.h"
#include "foundation/truncate.h"
#include "map/cost_maps.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kStraightWeight = 20;
constexpr int32_t kDiagonalWeight = 28;
constexpr int32_t kJumpWeight = 100;  // five cells straight
constexpr int32_t kDiagonalJumpWeight = 141;
constexpr int32_t kCheapestCost = 10;  // the estimate's weight
// What a diagonal cell adds to the estimate beyond a straight one: a fan's
// or a snap's step three across and one aside weighs 63, three more than
// three straight cells.
constexpr int32_t kDiagonalExtra = 3;
constexpr int32_t kUnreachable = 100000000;
constexpr int32_t kAvoidFactor = 100000;

// 20 x the distance to a cell (dx, dy) away, to the nearest whole number.
constexpr int32_t kSnapWeights[4][4] = {
    {0, 20, 40, 60},  // dx 0
    {20, 28, 45, 63},  // dx 1
    {40, 45, 57, 72},  // dx 2
    {60, 63, 72, 85},  // dx 3
};

int32_t SnapWeight(int32_t dx, int32_t dy)
{
    return kSnapWeights[std::min(std::abs(dx), 3)][std::min(std::abs(dy), 3)];
}

// The kept cell of a collapsed block nearest to an index (never negative).
int32_t SnapToKept(int32_t index)
{
    const auto r = static_cast<int32_t>(static_cast<uint32_t>(index) % kCostBlock);
    return index - r + (r < 5 ? 2 : 7);
}

// The open set's order, key then x then y, as one number: keys and cell
// indexes are never negative.
uint64_t OpenOrder(int32_t key, int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(key)) << 32 | static_cast<uint64_t>(static_cast<uint32_t>(x)) << 16 |
           static_cast<uint32_t>(y);
}

// A step back to the parent cell, at most five cells each way, in a byte.
constexpr int32_t kMaxStep = 5;
constexpr int32_t kStepSpan = 2 * kMaxStep + 1;

constexpr uint8_t ParentStep(int32_t dx, int32_t dy)
{
    return static_cast<uint8_t>((dx + kMaxStep) * kStepSpan + dy + kMaxStep);
}

bool IsUnitStep(int32_t dx, int32_t dy)
{
    return std::abs(dx) <= 1 && std::abs(dy) <= 1;
}

float PointCoordinate(int32_t cell, float size)
{
    const int32_t limit = TruncateToInt32(static_cast<double>(size) - 2.0);
    int32_t v = 2 * cell;
    if (v < 2)
        v = 2;
    else if (v > limit)
        v = limit;
    return static_cast<float>(v);
}

// p1 lies between its neighbours on a stretch of one cost.
bool IsUniformStretch(const MapGrid<uint8_t>& costMap, PathCell cur, PathCell p1, PathCell p2)
{
    const int32_t x0 = std::min(cur.x, p2.x);
    const int32_t x1 = std::max(cur.x, p2.x);
    const int32_t y0 = std::min(cur.y, p2.y);
    const int32_t y1 = std::max(cur.y, p2.y);
    if (p1.x < x0 || p1.x > x1 || p1.y < y0 || p1.y > y1)
        return false;
    const uint8_t cost = costMap.At(cur.x, cur.y);
    if (costMap.At(p1.x, p1.y) != cost || costMap.At(p2.x, p2.y) != cost)
        return false;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            const uint8_t k = costMap.At(x, y);
            if (k != cost && k != kCostCollapsed)
                return false;
        }
    return true;
}

}  // namespace

int32_t CompressPath(std::span<const PathCell> chain, const MapGrid<uint8_t>& costMap, float sizeX, float sizeY,
                     PathPoints& out)
{
    if (chain.size() < 2) {
        out.count = 0;
        return 0;
    }
    // Straight runs: a node stepping the way the node before it stepped goes.
    // A single-cell step compares equal to a five-cell jump the same way.
    std::vector<PathCell> kept;
    kept.push_back(chain[0]);
    int32_t prevDx = 0;
    int32_t prevDy = 0;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        int32_t dx = chain[i + 1].x - chain[i].x;
        int32_t dy = chain[i + 1].y - chain[i].y;
        if (IsUnitStep(dx, dy)) {
            dx *= 5;
            dy *= 5;
        }
        if (i > 0 && (dx != prevDx || dy != prevDy))
            kept.push_back(chain[i]);
        prevDx = dx;
        prevDy = dy;
    }
    kept.push_back(chain.back());

    // Uniform stretches: the middle of three nodes goes while the three and
    // the rectangle they span share one cost.
    std::vector<PathCell> merged;
    merged.push_back(kept[0]);
    for (size_t i = 1; i < kept.size(); ++i) {
        if (i + 1 < kept.size() && IsUniformStretch(costMap, merged.back(), kept[i], kept[i + 1]))
            continue;
        merged.push_back(kept[i]);
    }

    // The points nearest the start stay.
    int32_t count = static_cast<int32_t>(merged.size()) - 1;
    const size_t first = count > kMaxPathPoints ? static_cast<size_t>(count - kMaxPathPoints) : 0;
    count = std::min(count, kMaxPathPoints);
    for (int32_t i = count - 1; i >= 0; --i) {
        const PathCell& cell = merged[first + static_cast<size_t>(count - 1 - i)];
        out.x[i] = PointCoordinate(cell.x, sizeX);
        out.y[i] = PointCoordinate(cell.y, sizeY);
    }
    out.count = count;
    return count;
}

PathSearcher::PathSearcher(int32_t poolCapacity) : poolCapacity_(std::clamp(poolCapacity, 0, kPoolCapacity))
{
}

PathSearcher& SharedPathSearcher()
{
    static PathSearcher searcher;
    return searcher;
}

size_t PathSearcher::TreeBytes() const
{
    size_t bytes = 0;
    for (const std::unique_ptr<GoalTree>& tree : trees_)
        bytes += tree->distances.capacity() * sizeof(uint16_t) + tree->spreads.capacity() + sizeof(GoalTree);
    return bytes;
}

void PathSearcher::SetTreeBudget(size_t bytes)
{
    treeBudget_ = std::min(bytes, kTreeBudget);
    while (!trees_.empty() && TreeBytes() > treeBudget_)
        trees_.erase(trees_.begin());
}

size_t PathSearcher::MemoryBytes() const
{
    return cells_.capacity() * sizeof(CellWord) + links_.capacity() + open_.MemoryBytes() + distanceBuckets_.MemoryBytes() +
           (chain_.capacity() + pocket_.capacity()) * sizeof(PathCell) + TreeBytes() + sizeof(*this);
}

void PathSearcher::Prepare(int32_t fineW, int32_t fineH)
{
    // A slot counts only under the search's own stamp, so the grid is
    // cleared only when the map's size changes or the stamps run out.
    if (fineW != fineW_ || fineH != fineH_ || stamp_ == kLastStamp) {
        fineW_ = fineW;
        fineH_ = fineH;
        // A larger grid is written whole at once: its pages are mapped in
        // one call rather than faulted in one at a time (a tenth of a
        // second for the largest maps in a virtual machine).
        const size_t count = static_cast<size_t>(fineW) * static_cast<size_t>(fineH);
        if (cells_.capacity() < count) {
            std::vector<CellWord>().swap(cells_);
            cells_.reserve(count);
            platform::MapPagesForWriting(cells_.data(), count * sizeof(CellWord));
        }
        cells_.assign(count, kNeverSeen);
        // Read only where this search wrote them first.
        if (links_.size() != count) {
            std::vector<uint8_t>().swap(links_);
            links_.resize(count);
        }
        stamp_ = 0;
    }
    ++stamp_;
    stampField_ = static_cast<CellWord>(kLastStamp - stamp_) << kStampShift;
    open_.Clear();
    freshUsed_ = 0;
    freedStack_ = 0;
    openCount_ = 0;
    expansions_ = 0;
    goalCost_ = -1;
    saved_[0].saved = false;
    saved_[1].saved = false;
}

inline int32_t PathSearcher::Estimate(int32_t x, int32_t y) const
{
    const int32_t dx = std::abs(goalX_ - x);
    const int32_t dy = std::abs(goalY_ - y);
    // The larger is the sum less the smaller: one comparison, no branch.
    const int32_t lo = dy < dx ? dy : dx;
    const int32_t near = kCheapestCost * (kStraightWeight * (dx + dy - lo) + kDiagonalExtra * lo);
    if (aimCount_ == 0)
        return near;
    // The lower end of the cell's distance less the goal's upper end.
    const size_t group = Group(x, y);
    const Aim& first = aims_[0];
    int32_t far = static_cast<int32_t>(first.distances[group]) * first.quantum - first.offset;
    if (aimCount_ > 1) {
        const Aim& second = aims_[1];
        const int32_t other = static_cast<int32_t>(second.distances[group]) * second.quantum - second.offset;
        far = other > far ? other : far;
    }
    return far > near ? far : near;
}

// The pool hands out freed nodes first, then fresh ones; the very last
// fresh node is never handed out.
inline bool PathSearcher::TakePoolNode()
{
    if (freedStack_ > 0) {
        --freedStack_;
        return true;
    }
    if (freshUsed_ >= poolCapacity_ - 1)
        return false;
    ++freshUsed_;
    return true;
}

// The ordered tree the pool was sized for spends one inner node per entry
// beyond the first (OpenInsert), and gets one back with every removal from
// two or more.
inline void PathSearcher::OpenRemoved()
{
    if (openCount_ >= 2 && freedStack_ < kFreedNodeStackSize)
        ++freedStack_;
    --openCount_;
}

inline PathSearcher::Popped PathSearcher::OpenPopSmallest()
{
    const CellWord* const cells = cells_.data();
    for (;;) {
        const uint64_t top = open_.Pop();
        const auto x = static_cast<int32_t>(top >> 16 & 0xFFFF);
        const auto y = static_cast<int32_t>(top & 0xFFFF);
        const size_t slot = Slot(x, y);
        // An improved cell leaves its older entries behind, of larger keys
        // as g only falls: the first entry of an open cell to come out is
        // its latest, and the others find it closed.
        if ((links_[slot] & kOpenLink) != 0)
            return {x, y, slot, WordG(cells[slot])};
    }
}

// Fetches the line of p[offset], which may lie past the grid's edge: the
// address is worked out as a number, not as a pointer outside the grid.
template <class T>
void PrefetchAt(const T* p, ptrdiff_t offset)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(offset * static_cast<ptrdiff_t>(sizeof(T)));
    __builtin_prefetch(reinterpret_cast<const void*>(at));
}

// One move's price, as the cost map has it; a route's cost stays below
// twice the unreachable one, so it fits 32 bits.
constexpr int32_t StepCost(uint8_t k, int32_t weight)
{
    if (k == kCostImpassable)
        return kUnreachable;
    if (k == kCostAvoid)
        return weight * kAvoidFactor;
    return weight * k;
}

// The eight neighbours in the order the search tries them: dx, then dy,
// from -1 to 1.
constexpr int32_t kNeighbourDx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int32_t kNeighbourDy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// The step back from each neighbour to the expanded cell.
constexpr uint8_t kBackSteps[8] = {ParentStep(1, 1), ParentStep(1, 0), ParentStep(1, -1), ParentStep(0, 1),
                                   ParentStep(0, -1), ParentStep(-1, 1), ParentStep(-1, 0), ParentStep(-1, -1)};

// Straight neighbours use row 0 of the price tables, diagonal ones row 1.
constexpr int32_t NeighbourKind(int32_t i)
{
    return kNeighbourDx[i] != 0 && kNeighbourDy[i] != 0 ? 1 : 0;
}

// Where g sits in a cell's word.
constexpr int32_t kWordGShift = 0;

// The weights of the moves the search makes, each a row of the price
// tables: straight and diagonal steps, then a block's fan, jumps and
// diagonal jumps.
// The rest are the weights of a step to a collapsed block's kept cell.
enum MoveRow : int32_t {
    kRowStraight,
    kRowDiagonal,
    kRowFan60,
    kRowFan63,
    kRowFan72,
    kRowJump,
    kRowDiagonalJump,
    kRowSnap0,
    kRowSnap40,
    kRowSnap45,
    kRowSnap57,
    kRowSnap85,
    kMoveRows
};
constexpr int32_t kRowWeights[kMoveRows] = {kStraightWeight, kDiagonalWeight, 60, 63, 72, kJumpWeight, kDiagonalJumpWeight,
                                            0, 40, 45, 57, 85};

constexpr int32_t RowOfWeight(int32_t weight)
{
    int32_t row = 0;
    while (kRowWeights[row] != weight)
        ++row;
    return row;
}

struct StepCostTable {
    int32_t cost[kMoveRows][256];
    // The same prices moved up to g's place in a cell's word, so that a
    // move's word is one addition.
    uint32_t shifted[kMoveRows][256];
};

// Every cost byte's price for each move weight, looked up once a move.
constexpr StepCostTable MakeStepCosts()
{
    StepCostTable t{};
    for (int32_t row = 0; row < kMoveRows; ++row) {
        for (int32_t k = 0; k < 256; ++k) {
            t.cost[row][k] = StepCost(static_cast<uint8_t>(k), kRowWeights[row]);
            t.shifted[row][k] = static_cast<uint32_t>(t.cost[row][k]) << kWordGShift;
        }
    }
    return t;
}
constexpr StepCostTable kStepCosts = MakeStepCosts();

// x % 10 for every cell index, as a load rather than a division.
struct BlockRemainders {
    uint8_t r[INT16_MAX + 1];
};
constexpr BlockRemainders MakeBlockRemainders()
{
    BlockRemainders t{};
    for (int32_t i = 0; i <= INT16_MAX; ++i)
        t.r[i] = static_cast<uint8_t>(i % kCostBlock);
    return t;
}
constexpr BlockRemainders kBlockRemainders = MakeBlockRemainders();

// How far a cell moves to its collapsed block's nearest kept cell, by its
// place in the block.
constexpr int8_t kSnapShift[kCostBlock] = {2, 1, 0, -1, -2, 2, 1, 0, -1, -2};

// The price row of a step to a kept cell (dx, dy) away, each -3 to 3.
struct SnapRowTable {
    uint8_t row[7][7];
};
constexpr SnapRowTable MakeSnapRows()
{
    SnapRowTable t{};
    for (int32_t dx = -3; dx <= 3; ++dx)
        for (int32_t dy = -3; dy <= 3; ++dy)
            t.row[dx + 3][dy + 3] = static_cast<uint8_t>(RowOfWeight(kSnapWeights[dx < 0 ? -dx : dx][dy < 0 ? -dy : dy]));
    return t;
}
constexpr SnapRowTable kSnapRows = MakeSnapRows();

// A cell reached at newG from the expanded cell, which is a step back from
// it; false when the pool ran out. Most steps find the cell reached as
// cheaply before: that test stays inline, the rest does not.
inline bool PathSearcher::Reach(CellWord& node, int32_t cx, int32_t cy, int32_t newG, uint8_t back)
{
    // The step's g with every low bit set is above a node of this search
    // reached as cheaply, and below a node of an older one.
    const CellWord reached = stampField_ | static_cast<CellWord>(static_cast<uint32_t>(newG)) << kGShift | kLowBits;
    if (__builtin_expect(reached >= node, 1))
        return true;
    return Improve(node, cx, cy, newG, back);
}

bool PathSearcher::Improve(CellWord& node, int32_t cx, int32_t cy, int32_t newG, uint8_t back)
{
    // A step's g stays below twice the unreachable cost, inside its field.
    static_assert(2 * int64_t{kUnreachable} < int64_t{1} << kGBits);
    static_assert(kWordGShift == kGShift);
    static_assert(ParentStep(kMaxStep, kMaxStep) < kNoParent);
    if ((node ^ stampField_) >> kStampShift != 0) {
        if (newG >= kUnreachable) {
            if (!TakePoolNode())
                return false;
            SetNode(node, kUnreachable, kNoParent, false);
            return true;
        }
        // The cell's node and, unless the open set is empty, its entry's
        // inner node: freed ones first, then fresh ones, counted without a
        // branch on where they come from. Should the fresh ones run out,
        // the pool stands as after the takes that worked, and the node is
        // not written.
        const int32_t need = openCount_ > 0 ? 2 : 1;
        const int32_t fromFreed = std::min(freedStack_, need);
        const int32_t fresh = freshUsed_ + need - fromFreed;
        freedStack_ -= fromFreed;
        if (__builtin_expect(fresh > poolCapacity_ - 1, 0)) {
            freshUsed_ = std::max(freshUsed_, poolCapacity_ - 1);
            return false;
        }
        freshUsed_ = fresh;
        SetNode(node, newG, back, true);
        ++openCount_;
        // Last, so that the queue's rare calls end this one.
        return open_.Push(OpenOrder(newG + Estimate(cx, cy), cx, cy));
    }
    if (IsOpen(node)) {
        // Out of the open set and back in: the inner node freed is the one
        // taken again, unless the freed stack was full.
        if (openCount_ >= 2 && freedStack_ == kFreedNodeStackSize)
            --freedStack_;
        SetNode(node, newG, back, true);
        return open_.Push(OpenOrder(newG + Estimate(cx, cy), cx, cy));
    }
    SetNode(node, newG, back, true);
    return OpenInsert(cx, cy, newG);
}

inline void PathSearcher::PushOpen(int32_t x, int32_t y, int32_t g)
{
    open_.Push(OpenOrder(g + Estimate(x, y), x, y));
    ++openCount_;
}

inline bool PathSearcher::OpenInsert(int32_t x, int32_t y, int32_t g)
{
    if (openCount_ > 0 && !TakePoolNode())
        return false;
    PushOpen(x, y, g);
    return true;
}

// A move of any length and weight from (x, y), reached at g.
inline bool PathSearcher::Relax(int32_t x, int32_t y, int32_t g, int32_t cx, int32_t cy, int32_t weight)
{
    const size_t slot = Slot(cx, cy);
    return Reach(cells_[slot], cx, cy, g + StepCost(cost_[slot], weight), ParentStep(x - cx, y - cy));
}

// The eight neighbours; one inside a collapsed block stands for that
// block's nearest kept cell, priced by its distance. False when the pool
// ran out.
inline bool PathSearcher::OrdinaryMoves(int32_t x, int32_t y, size_t slot, int32_t g)
{
    if (x > 0 && y > 0 && x + 1 < fineW_ && y + 1 < fineH_) {
        // Away from the edges: every neighbour is a fixed offset away.
        const auto h = static_cast<ptrdiff_t>(fineH_);
        const uint8_t* const cost = cost_ + slot;
        CellWord* const node = cells_.data() + slot;
        // A move's word is this plus the move's price in place: g's field
        // does not overflow (see Improve).
        const CellWord base = stampField_ | static_cast<CellWord>(static_cast<uint32_t>(g)) << kGShift | kLowBits;
        auto neighbour = [&]<int32_t I>(std::integral_constant<int32_t, I>) {
            constexpr int32_t dx = kNeighbourDx[I];
            constexpr int32_t dy = kNeighbourDy[I];
            constexpr int32_t kind = NeighbourKind(I);
            const ptrdiff_t offset = dx * h + dy;
            const uint8_t k = cost[offset];
            if (__builtin_expect(k == kCostCollapsed, 0)) {
                // The kept cell, at most three cells away each way, priced
                // by its distance like any move.
                const int32_t sx = dx + kSnapShift[kBlockRemainders.r[x + dx]];
                const int32_t sy = dy + kSnapShift[kBlockRemainders.r[y + dy]];
                const int32_t row = kSnapRows.row[sx + 3][sy + 3];
                const ptrdiff_t to = sx * h + sy;
                const uint8_t kept = cost[to];
                CellWord& n = node[to];
                if (base + kStepCosts.shifted[row][kept] >= n)
                    return true;
                return Improve(n, x + sx, y + sy, g + kStepCosts.cost[row][kept], ParentStep(-sx, -sy));
            }
            CellWord& n = node[offset];
            if (__builtin_expect(base + kStepCosts.shifted[kind][k] >= n, 1))
                return true;
            // A cell reached now is expanded about a front's width of
            // cells later; the cells beyond it the same way are first read
            // then, from columns the search has not been in, so they are
            // fetched now to be there in time.
            PrefetchAt(node, 2 * offset);
            PrefetchAt(cost, 2 * offset);
            PrefetchAt(node, 3 * offset);
            return Improve(n, x + dx, y + dy, g + kStepCosts.cost[kind][k], kBackSteps[I]);
        };
        return [&]<int32_t... I>(std::integer_sequence<int32_t, I...>) {
            return (neighbour(std::integral_constant<int32_t, I>{}) && ...);
        }(std::make_integer_sequence<int32_t, 8>{});
    }
    for (int32_t i = 0; i < 8; ++i) {
        int32_t cx = x + kNeighbourDx[i];
        int32_t cy = y + kNeighbourDy[i];
        if (cx < 0 || cy < 0 || cx >= fineW_ || cy >= fineH_)
            continue;
        int32_t weight = kNeighbourDx[i] != 0 && kNeighbourDy[i] != 0 ? kDiagonalWeight : kStraightWeight;
        if (cost_[Slot(cx, cy)] == kCostCollapsed) {
            cx = SnapToKept(cx);
            cy = SnapToKept(cy);
            weight = SnapWeight(x - cx, y - cy);
        }
        if (!Relax(x, y, g, cx, cy, weight))
            return false;
    }
    return true;
}

void PathSearcher::ExpandBlock(MapGrid<uint8_t>& costMap, int32_t x, int32_t y, SavedBlock& save)
{
    const int32_t bx = kCostBlock * (x / kCostBlock);
    const int32_t by = kCostBlock * (y / kCostBlock);
    if (bx + kCostBlock > fineW_ || by + kCostBlock > fineH_ || costMap.At(bx + 1, by + 1) != kCostCollapsed)
        return;
    save.saved = true;
    save.x = bx;
    save.y = by;
    const uint8_t v = costMap.At(bx + 2, by + 2);
    for (int32_t i = 0; i < kCostBlock; ++i)
        for (int32_t j = 0; j < kCostBlock; ++j) {
            save.bytes[i * kCostBlock + j] = costMap.At(bx + i, by + j);
            costMap.At(bx + i, by + j) = v;
        }
}

void PathSearcher::RestoreBlocks(MapGrid<uint8_t>& costMap)
{
    for (SavedBlock& save : saved_) {
        if (!save.saved)
            continue;
        for (int32_t i = 0; i < kCostBlock; ++i) {
            for (int32_t j = 0; j < kCostBlock; ++j) {
                costMap.At(save.x + i, save.y + j) = save.bytes[i * kCostBlock + j];
                if (i % 2 == 0 && j % 2 == 0)
                    for (int32_t t = 0; t < aimCount_; ++t)
                        aims_[t].distances[Group(save.x + i, save.y + j)] = save.distances[t][i / 2 * kCostBlock / 2 + j / 2];
            }
        }
        save.saved = false;
    }
}

// From a kept cell: a jump of five cells into collapsed country, else a fan
// of three-cell steps into the first row of the block ahead; diagonal jumps
// only where the diagonal block is collapsed too, so that no corner of an
// open block is cut unseen. Each move is tried as it is found, in the order
// +y, +x, -y, -x, then the diagonals; false when the pool ran out.
bool PathSearcher::BlockMoves(int32_t x, int32_t y, size_t slot, int32_t g)
{
    const auto h = static_cast<ptrdiff_t>(fineH_);
    const uint8_t* const cost = cost_ + slot;
    CellWord* const node = cells_.data() + slot;
    // As for the eight neighbours: a move's word is this plus its price.
    const CellWord base = stampField_ | static_cast<CellWord>(static_cast<uint32_t>(g)) << kGShift | kLowBits;
    auto move = [&](int32_t dx, int32_t dy, int32_t row) {
        const ptrdiff_t offset = dx * h + dy;
        const uint8_t k = cost[offset];
        CellWord& n = node[offset];
        if (__builtin_expect(base + kStepCosts.shifted[row][k] >= n, 1))
            return true;
        // As for the eight neighbours: what lies beyond, the same way.
        PrefetchAt(node, 2 * offset);
        PrefetchAt(cost, 2 * offset);
        return Improve(n, x + dx, y + dy, g + kStepCosts.cost[row][k], ParentStep(-dx, -dy));
    };
    // Direction d is open when its cell three ahead lies in a collapsed
    // block; the moves of a direction are false when the pool ran out.
    bool open[4] = {};
    auto direction = [&](int32_t d, int32_t ax, int32_t ay) {
        const int32_t fx = x + 5 * ax;
        const int32_t fy = y + 5 * ay;
        if (fx < 0 || fy < 0 || fx >= fineW_ || fy >= fineH_)
            return true;
        if (cost[3 * (ax * h + ay)] == kCostCollapsed) {
            open[d] = true;
            return move(5 * ax, 5 * ay, kRowJump);
        }
        // The fan spreads across the direction of travel.
        return move(3 * ax - 2 * ay * ay, 3 * ay - 2 * ax * ax, kRowFan72) &&
               move(3 * ax - ay * ay, 3 * ay - ax * ax, kRowFan63) && move(3 * ax, 3 * ay, kRowFan60) &&
               move(3 * ax + ay * ay, 3 * ay + ax * ax, kRowFan63) && move(3 * ax + 2 * ay * ay, 3 * ay + 2 * ax * ax, kRowFan72);
    };
    if (!direction(0, 0, 1) || !direction(1, 1, 0) || !direction(2, 0, -1) || !direction(3, -1, 0))
        return false;
    auto diagonal = [&](bool both, int32_t ax, int32_t ay) {
        if (!both || cost[3 * (ax * h + ay)] != kCostCollapsed)
            return true;
        return move(5 * ax, 5 * ay, kRowDiagonalJump);
    };
    return diagonal(open[0] && open[1], 1, 1) && diagonal(open[1] && open[2], 1, -1) &&
           diagonal(open[2] && open[3], -1, -1) && diagonal(open[3] && open[0], -1, 1);
}

namespace {

// The distances are kept by block, not laid out as the map: an open block
// has a node for each of its 100 cells (rx * 10 + ry, those off the map
// unused), a collapsed one for each of its four kept cells, 2 and 7 cells
// on each way ((rx == 7) * 2 + (ry == 7)). The nodes of a block follow one
// another, so a cell's neighbours are near it, and a map of collapsed
// country holds few. Moves are read from the cost maps as the builder
// makes them: collapsed cells lie only in whole blocks whose first cell is
// collapsed, and such a block keeps exactly those four cells.
constexpr int32_t kNodesOpen = kCostBlock * kCostBlock;
constexpr int32_t kNodesCollapsed = 4;
constexpr int32_t kNotKept = -1;
// Of a place along an axis in a collapsed block: its kept index, or none.
constexpr int32_t kKeptPlace[kCostBlock] = {kNotKept, kNotKept, 0, kNotKept, kNotKept, kNotKept, kNotKept, 1, kNotKept, kNotKept};

constexpr bool IsKeptPlace(int32_t r)
{
    return r == 2 || r == 7;
}

constexpr int32_t BlockStep(int32_t r)
{
    return r < 0 ? -1 : r >= kCostBlock ? 1 : 0;
}

// Which of the nine blocks round a block, itself at 4, holds a cell r
// cells on from its origin along each axis: bit 3 (sx + 1) + sy + 1 for
// the block sx, sy away.
constexpr uint8_t BlockBit(int32_t rx, int32_t ry)
{
    return static_cast<uint8_t>(3 * (BlockStep(rx) + 1) + BlockStep(ry) + 1);
}

// A cell's node in its block, from its place there (-10 to 19 each way,
// taken in the block holding it).
constexpr int32_t OpenNode(int32_t rx, int32_t ry)
{
    return (rx - kCostBlock * BlockStep(rx)) * kCostBlock + ry - kCostBlock * BlockStep(ry);
}
constexpr int32_t KeptNode(int32_t rx, int32_t ry)
{
    return 2 * kKeptPlace[rx - kCostBlock * BlockStep(rx)] + kKeptPlace[ry - kCostBlock * BlockStep(ry)];
}

// A move into a cell from a cell (dx, dy) away, in the block `block` of
// the nine round the cell's own (as BlockBit), whose node there is `node`;
// the move's price row. For a fan, (ax, ay) is the way it goes; a jump
// needs every block of `need` collapsed.
struct MoveInto {
    int8_t dx;
    int8_t dy;
    int8_t ax;
    int8_t ay;
    uint8_t row;
    uint8_t block;
    uint16_t need;
    int16_t node;
};

constexpr MoveInto MakeMove(int32_t rx, int32_t ry, int32_t dx, int32_t dy, int32_t row, bool kept)
{
    MoveInto m{};
    m.dx = static_cast<int8_t>(dx);
    m.dy = static_cast<int8_t>(dy);
    m.row = static_cast<uint8_t>(row);
    m.block = BlockBit(rx + dx, ry + dy);
    m.node = static_cast<int16_t>(kept ? KeptNode(rx + dx, ry + dy) : OpenNode(rx + dx, ry + dy));
    return m;
}

// By a cell's place in its block:
// - of a cell on an open block's edge, its eight neighbours (mask: those
//   in an open block, by which of the nine blocks round are open);
// - of a cell of an open block, the fans of kept cells that end on it, at
//   most one each way it may be entered;
// - of a kept cell, the jumps into it, straight ones first, and the snaps
//   of the open blocks' cells whose neighbour in its block it stands for.
struct MovesIntoTable {
    uint8_t mask[3][3][512];
    MoveInto neighbours[kCostBlock][kCostBlock][8];
    uint8_t fanCount[kCostBlock][kCostBlock];
    MoveInto fans[kCostBlock][kCostBlock][2];
    uint8_t jumpCount[2][2];
    MoveInto jumps[2][2][8];
    uint8_t snapCount[2][2];
    MoveInto snaps[2][2][16];
};

// A cell's place across its block along an axis: first, inside, last.
constexpr int32_t kEdgePlace[kCostBlock] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2};

constexpr MovesIntoTable MakeMovesInto()
{
    constexpr int32_t ways[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    constexpr int32_t fanRows[3] = {kRowFan60, kRowFan63, kRowFan72};
    constexpr int32_t kept[2] = {2, 7};
    MovesIntoTable t{};
    auto step = [](int32_t place, int32_t d) { return place == 0 && d < 0 ? -1 : place == 2 && d > 0 ? 1 : 0; };
    for (int32_t px = 0; px < 3; ++px)
        for (int32_t py = 0; py < 3; ++py)
            for (int32_t open = 0; open < 512; ++open) {
                uint8_t m = 0;
                for (int32_t n = 0; n < 8; ++n)
                    if ((open >> (3 * (step(px, kNeighbourDx[n]) + 1) + step(py, kNeighbourDy[n]) + 1) & 1) != 0)
                        m = static_cast<uint8_t>(m | 1 << n);
                t.mask[px][py][open] = m;
            }
    for (int32_t rx = 0; rx < kCostBlock; ++rx) {
        for (int32_t ry = 0; ry < kCostBlock; ++ry) {
            for (int32_t n = 0; n < 8; ++n)
                t.neighbours[rx][ry][n] = MakeMove(rx, ry, kNeighbourDx[n], kNeighbourDy[n], NeighbourKind(n), false);
            uint8_t fans = 0;
            for (const auto& a : ways) {
                // A fan reaches the first row of the block ahead of a kept
                // cell, three cells straight on and up to two aside.
                const int32_t r = a[0] != 0 ? rx : ry;
                if (r != (a[0] + a[1] > 0 ? 0 : kCostBlock - 1))
                    continue;
                for (int32_t side = -2; side <= 2; ++side) {
                    const int32_t dx = -3 * a[0] - side * a[1] * a[1];
                    const int32_t dy = -3 * a[1] - side * a[0] * a[0];
                    const int32_t fx = rx + dx - kCostBlock * BlockStep(rx + dx);
                    const int32_t fy = ry + dy - kCostBlock * BlockStep(ry + dy);
                    if (!IsKeptPlace(fx) || !IsKeptPlace(fy))
                        continue;
                    MoveInto m = MakeMove(rx, ry, dx, dy, fanRows[side < 0 ? -side : side], true);
                    m.ax = static_cast<int8_t>(a[0]);
                    m.ay = static_cast<int8_t>(a[1]);
                    t.fans[rx][ry][fans++] = m;
                }
            }
            t.fanCount[rx][ry] = fans;
        }
    }
    for (int32_t i = 0; i < 2; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            const int32_t rx = kept[i];
            const int32_t ry = kept[j];
            // A cell r cells on from the origin, in a collapsed block, is
            // collapsed unless it is kept.
            auto collapsedThere = [](int32_t cx, int32_t cy) {
                return !IsKeptPlace(cx - kCostBlock * BlockStep(cx)) || !IsKeptPlace(cy - kCostBlock * BlockStep(cy));
            };
            uint8_t jumps = 0;
            for (int32_t d = 0; d < 8; ++d) {
                const int32_t ax = d < 4 ? ways[d][0] : ways[d - 4][0] + ways[(d - 3) % 4][0];
                const int32_t ay = d < 4 ? ways[d][1] : ways[d - 4][1] + ways[(d - 3) % 4][1];
                const int32_t fx = rx - 5 * ax;
                const int32_t fy = ry - 5 * ay;
                // The cells the jump needs collapsed: three ahead, and for a
                // diagonal one three ahead along each axis too.
                int32_t cells[3][2] = {{fx + 3 * ax, fy + 3 * ay}, {fx + 3 * ax, fy}, {fx, fy + 3 * ay}};
                const int32_t count = d < 4 ? 1 : 3;
                uint16_t need = static_cast<uint16_t>(1u << BlockBit(fx, fy));
                bool possible = true;
                for (int32_t c = 0; c < count; ++c) {
                    need = static_cast<uint16_t>(need | 1u << BlockBit(cells[c][0], cells[c][1]));
                    possible = possible && collapsedThere(cells[c][0], cells[c][1]);
                }
                if (!possible)
                    continue;
                MoveInto m = MakeMove(rx, ry, fx - rx, fy - ry, d < 4 ? kRowJump : kRowDiagonalJump, true);
                m.need = need;
                t.jumps[i][j][jumps++] = m;
            }
            t.jumpCount[i][j] = jumps;
            // The open blocks' cells beside the block next to a cell of it
            // that snaps to this kept one.
            uint8_t snaps = 0;
            auto snap = [](int32_t r) { return r < 5 ? 2 : 7; };
            for (int32_t dx = -3; dx <= 3; ++dx) {
                for (int32_t dy = -3; dy <= 3; ++dy) {
                    const int32_t ox = rx + dx;
                    const int32_t oy = ry + dy;
                    if (ox >= 0 && ox < kCostBlock && oy >= 0 && oy < kCostBlock)
                        continue;
                    for (int32_t n = 0; n < 8; ++n) {
                        const int32_t cx = ox + kNeighbourDx[n];
                        const int32_t cy = oy + kNeighbourDy[n];
                        if (cx >= 0 && cx < kCostBlock && cy >= 0 && cy < kCostBlock && snap(cx) == rx && snap(cy) == ry) {
                            t.snaps[i][j][snaps++] = MakeMove(rx, ry, dx, dy, kSnapRows.row[3 - dx][3 - dy], false);
                            break;
                        }
                    }
                }
            }
            t.snapCount[i][j] = snaps;
        }
    }
    return t;
}
constexpr MovesIntoTable kMovesInto = MakeMovesInto();

// Of an open block's node: whether its cell lies inside the block, off its
// edge.
struct OpenInsideTable {
    bool inside[kNodesOpen];
    constexpr bool operator[](uint32_t local) const { return inside[local]; }
};
constexpr OpenInsideTable MakeOpenInside()
{
    OpenInsideTable t{};
    for (int32_t n = 0; n < kNodesOpen; ++n)
        t.inside[n] = n / kCostBlock >= 1 && n / kCostBlock <= kCostBlock - 2 && n % kCostBlock >= 1 && n % kCostBlock <= kCostBlock - 2;
    return t;
}
constexpr OpenInsideTable kOpenInside = MakeOpenInside();

}  // namespace

size_t DistanceBuckets::MemoryBytes() const
{
    size_t bytes = ring_.capacity() * sizeof(std::vector<uint64_t>) + counts_.capacity() * sizeof(size_t) +
                   far_.capacity() * sizeof(uint64_t) + blocks_.capacity() * sizeof(uint32_t) +
                   nodes_.capacity() * sizeof(uint32_t) + costs_.capacity();
    for (const std::vector<uint64_t>& bucket : ring_)
        bytes += bucket.capacity() * sizeof(uint64_t);
    return bytes;
}

// Dijkstra's search from the root along the moves reversed. A move's price
// is that of the cell it enters, so the cell taken out of the open set
// prices every move into it. The cells reached wait in buckets by
// distance, each bucket taken out in any order: a bucket spans fewer
// distances than the cheapest move over ground priced 10 costs, so its
// cells' distances are final when it is taken; a cell that a cheaper move
// improves while its bucket is taken joins it again.
class DistanceMeasure {
public:
    // The blocks' nodes and kinds, and the nodes' costs, are worked out
    // here. They and the distances are laid out in the room given where
    // they fit, else in the buckets' own.
    DistanceMeasure(const MapGrid<uint8_t>& costMap, DistanceBuckets& buckets, uint32_t* room = nullptr, size_t roomWords = 0)
        : cost_(costMap.Data()), w_(costMap.SizeX()), h_(costMap.SizeY()), buckets_(buckets)
    {
        bh_ = (h_ + kCostBlock - 1) / kCostBlock;
        bw_ = (w_ + kCostBlock - 1) / kCostBlock;
        blockStride_ = static_cast<size_t>(bh_) + 2;
        // A block's first node, and above it which of the nine blocks
        // round it and itself are open (bits 0 to 8) and which collapsed
        // (9 to 17), and whether it lies on the map's edge (18); the ring
        // of blocks round the map is neither.
        const size_t blockWords = 2 * (static_cast<size_t>(bw_) + 2) * blockStride_;
        if (room != nullptr && blockWords <= roomWords) {
            blocks_ = room;
            used_ = blockWords;
        } else {
            buckets_.blocks_.resize(blockWords);
            blocks_ = buckets_.blocks_.data();
        }
        std::fill(blocks_, blocks_ + blockWords, 0u);
        uint32_t next = 0;
        for (int32_t bx = 0; bx < bw_; ++bx) {
            for (int32_t by = 0; by < bh_; ++by) {
                const bool whole = kCostBlock * (bx + 1) <= w_ && kCostBlock * (by + 1) <= h_;
                const bool collapsed = whole && cost_[Slot(kCostBlock * bx, kCostBlock * by)] == kCostCollapsed;
                const bool edge = bx == 0 || by == 0 || kCostBlock * (bx + 1) >= w_ || kCostBlock * (by + 1) >= h_;
                SetBlock(BlockSlot(bx, by), next | (collapsed ? kOwnCollapsed : kOwnOpen) | (edge ? kOnMapEdge : 0));
                next += collapsed ? kNodesCollapsed : kNodesOpen;
            }
        }
        nodes_ = next;
        for (int32_t i = 0; i < 9; ++i)
            blockSteps_[i] = static_cast<ptrdiff_t>(i / 3 - 1) * static_cast<ptrdiff_t>(blockStride_) + i % 3 - 1;
        // The nodes' costs, so that a step reads its cost beside its node;
        // the nodes of cells off the map are impassable.
        const size_t costWords = (nodes_ + 3) / 4;
        if (used_ != 0 && used_ + nodes_ + costWords <= roomWords) {
            dist_ = room + used_;
            costs_ = reinterpret_cast<uint8_t*>(room + used_ + nodes_);
            used_ += nodes_ + costWords;
        } else {
            buckets_.nodes_.resize(nodes_);
            dist_ = buckets_.nodes_.data();
            buckets_.costs_.resize(nodes_);
            costs_ = buckets_.costs_.data();
        }
        std::fill(costs_, costs_ + nodes_, kCostImpassable);
        for (int32_t bx = 0; bx < bw_; ++bx) {
            const size_t left = BlockSlot(bx - 1, -1);
            const size_t middle = left + blockStride_;
            const size_t right = middle + blockStride_;
            for (int32_t by = 0; by < bh_; ++by) {
                uint64_t around = 0;
                for (int32_t j = 0; j < 3; ++j) {
                    // Each block's own bits moved to the place of the block
                    // sx, sy away: 3 (sx + 1) + sy + 1.
                    const auto own = [](uint64_t b, int32_t place) {
                        return (b >> (32 + 4) & 1) << place | (b >> (32 + 13) & 1) << (9 + place);
                    };
                    const auto at = static_cast<size_t>(by + j);
                    around |= own(BlockAt(left + at), j) | own(BlockAt(middle + at), 3 + j) | own(BlockAt(right + at), 6 + j);
                }
                const uint64_t block = (BlockAt(BlockSlot(bx, by)) & (0xFFFFFFFFu | kOnMapEdge)) | around << 32;
                SetBlock(BlockSlot(bx, by), block);
                uint8_t* const to = costs_ + static_cast<uint32_t>(block);
                const uint8_t* const from = cost_ + Slot(kCostBlock * bx, kCostBlock * by);
                if ((block & kOwnCollapsed) != 0) {
                    for (int32_t n = 0; n < kNodesCollapsed; ++n)
                        to[n] = from[Slot(n < 2 ? 2 : 7, n % 2 == 0 ? 2 : 7)];
                    continue;
                }
                const int32_t columns = std::min(kCostBlock, w_ - kCostBlock * bx);
                const auto rows = static_cast<size_t>(std::min(kCostBlock, h_ - kCostBlock * by));
                for (int32_t rx = 0; rx < columns; ++rx)
                    std::memcpy(to + rx * kCostBlock, from + Slot(rx, 0), rows);
            }
        }
    }

    // The blocks and the nodes' costs are let go, not kept for the next
    // measure: they are laid out anew each time, and the searcher holds
    // its memory down between measures.
    ~DistanceMeasure()
    {
        std::vector<uint32_t>().swap(buckets_.blocks_);
        std::vector<uint8_t>().swap(buckets_.costs_);
        std::vector<uint32_t>().swap(buckets_.nodes_);
    }
    DistanceMeasure(const DistanceMeasure&) = delete;
    DistanceMeasure& operator=(const DistanceMeasure&) = delete;

    // How many nodes the distances take.
    size_t Nodes() const { return nodes_; }

    // Whether a cell has no node: a collapsed one.
    bool Nodeless(PathCell c) const
    {
        return Kind(c) == kCollapsedKind && !(IsKeptPlace(c.x % kCostBlock) && IsKeptPlace(c.y % kCostBlock));
    }

    // The nodes' distances, once measured.
    const uint32_t* Distances() const { return dist_; }
    // The words of the room given that were written.
    size_t RoomUsed() const { return used_; }

    // Fills the nodes' distances to the root, kNoDistance where no route
    // leads; none at all from a collapsed root, which no move enters.
    void Run(PathCell root)
    {
        std::fill(dist_, dist_ + nodes_, static_cast<uint32_t>(kNoDistance));
        if (!In(root.x, root.y) || Nodeless(root))
            return;
        std::fill(buckets_.counts_.begin(), buckets_.counts_.end(), size_t{0});
        counts_ = buckets_.counts_.data();
        for (size_t b = 0; b < DistanceBuckets::kRing; ++b) {
            ring_[b] = buckets_.ring_[b].data();
            room_[b] = buckets_.ring_[b].size();
        }
        buckets_.far_.clear();

        const size_t slot = BlockSlot(root.x / kCostBlock, root.y / kCostBlock);
        const int32_t rx = root.x % kCostBlock;
        const int32_t ry = root.y % kCostBlock;
        const auto local = static_cast<uint32_t>((BlockAt(slot) & kOwnCollapsed) != 0 ? KeptNode(rx, ry) : OpenNode(rx, ry));
        dist_[static_cast<uint32_t>(BlockAt(slot)) + local] = 0;
        Push(Entry(0, slot, local));
        std::vector<uint64_t>& far = buckets_.far_;
        for (;;) {
            if (inRing_ == 0) {
                if (far.empty())
                    break;
                current_ = Band(far.front());
            }
            while (!far.empty() && Band(far.front()) - current_ < DistanceBuckets::kRing) {
                std::pop_heap(far.begin(), far.end(), std::greater<>());
                const uint64_t entry = far.back();
                far.pop_back();
                PushInRing(entry, Band(entry));
            }
            // Cells improved now join the bucket being taken.
            const size_t b = current_ & kRingMask;
            size_t& count = counts_[b];
            for (size_t i = 0; i < count; ++i)
                Expand(ring_[b][i]);
            inRing_ -= count;
            count = 0;
            ++current_;
        }
    }

    // Every 2 x 2 group of cells that holds a cell with a node, its x and
    // y, with its cells' distances and costs, as (x, y), (x, y + 1), (x +
    // 1, y), (x + 1, y + 1); a group cut short by the map's edge takes its
    // cells twice. The groups of collapsed cells alone are left out.
    template <class Group>
    void ForEachGroup(const uint32_t* dist, Group group) const
    {
        constexpr auto kNone = static_cast<uint32_t>(kNoDistance);
        const int32_t gw = (w_ + 1) / 2;
        const int32_t gh = (h_ + 1) / 2;
        constexpr int32_t kSide = kCostBlock / 2;
        for (int32_t bx = 0; bx < bw_; ++bx) {
            for (int32_t by = 0; by < bh_; ++by) {
                const uint64_t block = BlockAt(BlockSlot(bx, by));
                const uint32_t* const nodes = dist + static_cast<uint32_t>(block);
                const bool kept = (block >> (32 + 13) & 1) != 0;
                for (int32_t i = 0; i < kSide && kSide * bx + i < gw; ++i) {
                    const int32_t gx = kSide * bx + i;
                    const int32_t x0 = 2 * i;
                    const int32_t x1 = 2 * gx + 1 < w_ ? x0 + 1 : x0;
                    const uint8_t* const k0 = cost_ + Slot(2 * gx, 0);
                    const uint8_t* const k1 = k0 + (x1 - x0) * h_;
                    for (int32_t j = 0; j < kSide && kSide * by + j < gh; ++j) {
                        const int32_t gy = kSide * by + j;
                        const int32_t y0 = 2 * j;
                        const int32_t y1 = 2 * gy + 1 < h_ ? y0 + 1 : y0;
                        const int32_t cy0 = 2 * gy;
                        const int32_t cy1 = cy0 + y1 - y0;
                        if (kept) {
                            // A collapsed block's groups hold a kept cell
                            // each, at 2 or 7 each way, or none.
                            if ((i != 1 && i != 3) || (j != 1 && j != 3))
                                continue;
                            auto at = [&](int32_t rx, int32_t ry) {
                                return IsKeptPlace(rx) && IsKeptPlace(ry) ? nodes[KeptNode(rx, ry)] : kNone;
                            };
                            const uint32_t d[4] = {at(x0, y0), at(x0, y1), at(x1, y0), at(x1, y1)};
                            const uint8_t k[4] = {k0[cy0], k0[cy1], k1[cy0], k1[cy1]};
                            group(gx, gy, d, k);
                            continue;
                        }
                        const uint32_t d[4] = {nodes[x0 * kCostBlock + y0], nodes[x0 * kCostBlock + y1], nodes[x1 * kCostBlock + y0],
                                               nodes[x1 * kCostBlock + y1]};
                        const uint8_t k[4] = {k0[cy0], k0[cy1], k1[cy0], k1[cy1]};
                        group(gx, gy, d, k);
                    }
                }
            }
        }
    }

    // The distances laid out as the map.
    void ToMap(const uint32_t* dist, uint32_t* out) const
    {
        for (int32_t bx = 0; bx < bw_; ++bx) {
            for (int32_t by = 0; by < bh_; ++by) {
                const uint64_t block = BlockAt(BlockSlot(bx, by));
                const uint32_t* const nodes = dist + static_cast<uint32_t>(block);
                const bool kept = (block >> (32 + 13) & 1) != 0;
                for (int32_t rx = 0; rx < kCostBlock && kCostBlock * bx + rx < w_; ++rx) {
                    for (int32_t ry = 0; ry < kCostBlock && kCostBlock * by + ry < h_; ++ry) {
                        uint32_t d = static_cast<uint32_t>(kNoDistance);
                        if (!kept)
                            d = nodes[rx * kCostBlock + ry];
                        else if (IsKeptPlace(rx) && IsKeptPlace(ry))
                            d = nodes[KeptNode(rx, ry)];
                        out[Slot(kCostBlock * bx + rx, kCostBlock * by + ry)] = d;
                    }
                }
            }
        }
    }

private:
    static constexpr uint64_t kRingMask = DistanceBuckets::kRing - 1;
    // An entry: the distance above the block's slot above the node's
    // place in its block.
    static constexpr int32_t kSlotShift = 7;
    static constexpr int32_t kDistanceShift = 32;
    static_assert(kUnreachable < int64_t{1} << (64 - kDistanceShift - 1));
    static constexpr uint64_t kOwnOpen = uint64_t{1} << (32 + 4);
    static constexpr uint64_t kOwnCollapsed = uint64_t{1} << (32 + 9 + 4);
    static constexpr uint64_t kOnMapEdge = uint64_t{1} << (32 + 18);
    static constexpr int32_t kOpenKind = 0;
    static constexpr int32_t kCollapsedKind = 1;
    static constexpr int32_t kNoKind = 2;  // off the map

    static uint64_t Band(uint64_t entry) { return entry >> kDistanceShift >> DistanceBuckets::kWidthShift; }
    size_t Slot(int32_t x, int32_t y) const { return static_cast<size_t>(x) * static_cast<size_t>(h_) + static_cast<size_t>(y); }
    bool In(int32_t x, int32_t y) const { return static_cast<uint32_t>(x) < static_cast<uint32_t>(w_) && static_cast<uint32_t>(y) < static_cast<uint32_t>(h_); }
    // Of a block, or one of the ring round the map.
    size_t BlockSlot(int32_t bx, int32_t by) const
    {
        return static_cast<size_t>(bx + 1) * blockStride_ + static_cast<size_t>(by + 1);
    }
    // A block's first node, and above it the kinds round it.
    uint64_t BlockAt(size_t slot) const
    {
        uint64_t block;
        std::memcpy(&block, blocks_ + 2 * slot, sizeof block);
        return block;
    }
    void SetBlock(size_t slot, uint64_t block) { std::memcpy(blocks_ + 2 * slot, &block, sizeof block); }
    int32_t Kind(PathCell c) const
    {
        const uint64_t block = BlockAt(BlockSlot(c.x / kCostBlock, c.y / kCostBlock));
        return (block & kOwnCollapsed) != 0 ? kCollapsedKind : (block & kOwnOpen) != 0 ? kOpenKind : kNoKind;
    }
    static uint64_t Entry(uint32_t d, size_t slot, uint32_t local)
    {
        return static_cast<uint64_t>(d) << kDistanceShift | static_cast<uint64_t>(slot) << kSlotShift | local;
    }

    // A bucket's storage doubles when full.
    [[gnu::noinline]] void Grow(size_t b)
    {
        std::vector<uint64_t>& storage = buckets_.ring_[b];
        storage.resize(std::max(2 * storage.size(), storage.size() + 64));
        ring_[b] = storage.data();
        room_[b] = storage.size();
    }

    void PushInRing(uint64_t entry, uint64_t band)
    {
        const size_t b = band & kRingMask;
        const size_t n = counts_[b];
        if (__builtin_expect(n == room_[b], 0))
            Grow(b);
        ring_[b][n] = entry;
        counts_[b] = n + 1;
        ++inRing_;
    }

    [[gnu::noinline]] void PushFar(uint64_t entry)
    {
        buckets_.far_.push_back(entry);
        std::push_heap(buckets_.far_.begin(), buckets_.far_.end(), std::greater<>());
    }

    void Push(uint64_t entry)
    {
        const uint64_t band = Band(entry);
        if (__builtin_expect(band - current_ < DistanceBuckets::kRing, 1)) {
            PushInRing(entry, band);
            return;
        }
        PushFar(entry);
    }

    // A node whose route leads through the expanded one at d, with its
    // entry's block and place; a search drops a cell reached at the
    // unreachable price, which the caller has left out.
    void Reach(size_t node, uint64_t where, uint32_t d)
    {
        uint32_t& slot = dist_[node];
        if (d < slot) {
            slot = d;
            Push(static_cast<uint64_t>(d) << kDistanceShift | where);
        }
    }

    // A move from a table into a block's node, from the block at slot.
    void ReachMove(const MoveInto& m, size_t slot, uint32_t d)
    {
        const size_t there = slot + static_cast<size_t>(blockSteps_[m.block]);
        const auto local = static_cast<uint32_t>(m.node);
        Reach(static_cast<uint32_t>(BlockAt(there)) + local, static_cast<uint64_t>(there) << kSlotShift | local, d);
    }

    void Expand(uint64_t entry)
    {
        const auto d = static_cast<uint32_t>(entry >> kDistanceShift);
        const auto where = entry & 0xFFFFFFFFu;
        const size_t slot = where >> kSlotShift;
        const auto local = static_cast<uint32_t>(where & ((1u << kSlotShift) - 1));
        const uint64_t block = BlockAt(slot);
        const size_t node = static_cast<uint32_t>(block) + local;
        if (d != dist_[node])
            return;
        // No move enters an impassable cell.
        const uint8_t k = costs_[node];
        if (k == kCostImpassable)
            return;
        if ((block & kOwnCollapsed) != 0) {
            ExpandKept(d, slot, local, k, block);
            return;
        }
        // A cell of an open block: the steps of its open neighbours, and the
        // fans of kept cells three cells away.
        const uint32_t straight = d + static_cast<uint32_t>(kStepCosts.cost[kRowStraight][k]);
        const uint32_t diagonal = d + static_cast<uint32_t>(kStepCosts.cost[kRowDiagonal][k]);
        if (kOpenInside[local] && (block & kOnMapEdge) == 0) {
            // Inside the block: every neighbour is in it, and no fan ends here.
            if (straight < static_cast<uint32_t>(kUnreachable)) {
                Reach(node - kCostBlock, where - kCostBlock, straight);
                Reach(node - 1, where - 1, straight);
                Reach(node + 1, where + 1, straight);
                Reach(node + kCostBlock, where + kCostBlock, straight);
            }
            if (diagonal < static_cast<uint32_t>(kUnreachable)) {
                Reach(node - kCostBlock - 1, where - kCostBlock - 1, diagonal);
                Reach(node - kCostBlock + 1, where - kCostBlock + 1, diagonal);
                Reach(node + kCostBlock - 1, where + kCostBlock - 1, diagonal);
                Reach(node + kCostBlock + 1, where + kCostBlock + 1, diagonal);
            }
            return;
        }
        ExpandOpenEdge(d, slot, local, k, block, straight, diagonal);
    }

    // A cell on an open block's edge, or of a block on the map's edge: the
    // neighbours in open blocks, which the blocks round this one tell, and
    // on the map's edge only those on it; and the fans of the kept cells of
    // the collapsed blocks round it.
    [[gnu::noinline]] void ExpandOpenEdge(uint32_t d, size_t slot, uint32_t local, uint8_t k, uint64_t block, uint32_t straight,
                                          uint32_t diagonal)
    {
        const auto rx = static_cast<int32_t>(local / kCostBlock);
        const auto ry = static_cast<int32_t>(local % kCostBlock);
        const auto around = static_cast<uint32_t>(block >> 32);
        // The cell's own place on the map, where the map's edge is near.
        const bool onMapEdge = (block & kOnMapEdge) != 0;
        int32_t x = 0;
        int32_t y = 0;
        if (onMapEdge) {
            x = kCostBlock * (static_cast<int32_t>(slot / blockStride_) - 1) + rx;
            y = kCostBlock * (static_cast<int32_t>(slot % blockStride_) - 1) + ry;
        }
        const uint32_t vias[2] = {straight, diagonal};
        uint32_t from = kMovesInto.mask[kEdgePlace[rx]][kEdgePlace[ry]][around & 0x1FF];
        while (from != 0) {
            const int32_t n = std::countr_zero(from);
            from &= from - 1;
            const MoveInto& m = kMovesInto.neighbours[rx][ry][n];
            const uint32_t via = vias[m.row];
            if (via < static_cast<uint32_t>(kUnreachable) && (!onMapEdge || In(x + m.dx, y + m.dy)))
                ReachMove(m, slot, via);
        }
        const int32_t fans = kMovesInto.fanCount[rx][ry];
        for (int32_t i = 0; i < fans; ++i) {
            const MoveInto& m = kMovesInto.fans[rx][ry][i];
            // The kept cell's block is collapsed, and the fan's direction
            // leads five cells on within the map.
            if ((around >> (9 + m.block) & 1) == 0 || (onMapEdge && !In(x + 2 * m.ax, y + 2 * m.ay)))
                continue;
            const uint32_t via = d + static_cast<uint32_t>(kStepCosts.cost[m.row][k]);
            if (via < static_cast<uint32_t>(kUnreachable))
                ReachMove(m, slot, via);
        }
    }

    // A kept cell: the jumps of kept cells, and the snaps of the open
    // blocks' cells whose neighbour in this block it stands for.
    [[gnu::noinline]] void ExpandKept(uint32_t d, size_t slot, uint32_t local, uint8_t k, uint64_t block)
    {
        const auto around = static_cast<uint32_t>(block >> 32);
        const uint32_t i = local / 2;
        const uint32_t j = local % 2;
        const uint32_t collapsed = around >> 9 & 0x1FF;
        const int32_t jumps = kMovesInto.jumpCount[i][j];
        for (int32_t n = 0; n < jumps; ++n) {
            const MoveInto& m = kMovesInto.jumps[i][j][n];
            if ((collapsed & m.need) != m.need)
                continue;
            const uint32_t via = d + static_cast<uint32_t>(kStepCosts.cost[m.row][k]);
            if (via < static_cast<uint32_t>(kUnreachable))
                ReachMove(m, slot, via);
        }
        // Only a kept cell beside an open block has cells snapping to it.
        const uint32_t open = around & 0x1FF;
        if (open == 0)
            return;
        const int32_t snaps = kMovesInto.snapCount[i][j];
        for (int32_t n = 0; n < snaps; ++n) {
            const MoveInto& m = kMovesInto.snaps[i][j][n];
            if ((open >> m.block & 1) == 0)
                continue;
            const uint32_t via = d + static_cast<uint32_t>(kStepCosts.cost[m.row][k]);
            if (via < static_cast<uint32_t>(kUnreachable))
                ReachMove(m, slot, via);
        }
    }

    const uint8_t* cost_;
    uint32_t* dist_ = nullptr;
    uint8_t* costs_ = nullptr;
    int32_t w_;
    int32_t h_;
    int32_t bw_ = 0;
    int32_t bh_ = 0;
    size_t blockStride_ = 0;
    uint32_t* blocks_ = nullptr;  // two words a block, as BlockAt
    size_t used_ = 0;
    ptrdiff_t blockSteps_[9] = {};  // from a block's slot to the nine round it, as BlockBit
    size_t nodes_ = 0;
    DistanceBuckets& buckets_;
    uint64_t current_ = 0;
    size_t inRing_ = 0;
    // The buckets' storage, room and entries, at hand.
    uint64_t* ring_[DistanceBuckets::kRing];
    size_t room_[DistanceBuckets::kRing];
    size_t* counts_ = nullptr;
};

void DistancesToCell(const MapGrid<uint8_t>& costMap, PathCell root, std::vector<int32_t>& out, DistanceBuckets& buckets)
{
    const int32_t w = costMap.SizeX();
    const int32_t h = costMap.SizeY();
    out.assign(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), kNoDistance);
    if (w < 1 || h < 1 || w > INT16_MAX || h > INT16_MAX || !costMap.Contains(root.x, root.y))
        return;
    DistanceMeasure measure(costMap, buckets);
    measure.Run(root);
    const uint32_t* const nodes = measure.Distances();
    // The slots are written as unsigned: kNoDistance is above every distance.
    measure.ToMap(nodes, reinterpret_cast<uint32_t*>(out.data()));
    // A collapsed root is the start of a route of its own.
    if (measure.Nodeless(root))
        out[static_cast<size_t>(root.x) * static_cast<size_t>(h) + static_cast<size_t>(root.y)] = 0;
}

// The median cost of the cells on the straight line between two cells; a
// collapsed cell costs what its block's kept cells do.
int32_t PathSearcher::MedianCostOnLine(const MapGrid<uint8_t>& costMap, PathCell from, PathCell to)
{
    const int32_t steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    int32_t counts[256] = {};
    for (int32_t i = 0; i <= steps; ++i) {
        const int32_t x = from.x + (steps > 0 ? (to.x - from.x) * i / steps : 0);
        const int32_t y = from.y + (steps > 0 ? (to.y - from.y) * i / steps : 0);
        uint8_t k = costMap.At(x, y);
        if (k == kCostCollapsed)
            k = costMap.At(SnapToKept(x), SnapToKept(y));
        ++counts[k];
    }
    int32_t seen = 0;
    for (int32_t k = 0; k < 256; ++k) {
        seen += counts[k];
        if (2 * seen > steps + 1)
            return k;
    }
    return kCostImpassable;
}

// The middle of a lattice square at or beyond the goal, as seen from the
// start, before it is moved onto a cell a route may stand on.
static PathCell LatticeRoot(int32_t w, int32_t h, PathCell start, PathCell goal)
{
    const int32_t reach = std::max(std::abs(goal.x - start.x), std::abs(goal.y - start.y));
    // Along an axis the search crosses little of, a root off to the side
    // costs the estimate little: the goal's own square serves more goals.
    auto middle = [reach](int32_t v, int32_t from, int32_t size) {
        int32_t m = v / PathSearcher::kTreeSpacing * PathSearcher::kTreeSpacing + PathSearcher::kTreeSpacing / 2;
        const int32_t way = v > from ? 1 : v < from ? -1 : 0;
        if (2 * std::abs(v - from) >= reach && (m - v) * way < -PathSearcher::kTreeRootShortfall)
            m += way * PathSearcher::kTreeSpacing;
        return std::clamp(m, 1, size - 2);
    };
    return {middle(goal.x, start.x, w), middle(goal.y, start.y, h)};
}

// A collapsed cell stands for its block's nearest kept one, an impassable
// one for the nearest passable cell looked round in rings.
PathCell PathSearcher::TreeRoot(const MapGrid<uint8_t>& costMap, PathCell start, PathCell goal)
{
    return RootCell(costMap, LatticeRoot(costMap.SizeX(), costMap.SizeY(), start, goal));
}

int32_t PathSearcher::TreeRoots(const MapGrid<uint8_t>& costMap, PathCell start, PathCell goal, int32_t most,
                                PathCell (&roots)[kTreesPerSearch])
{
    const int32_t w = costMap.SizeX();
    const int32_t h = costMap.SizeY();
    const PathCell first = LatticeRoot(w, h, start, goal);
    roots[0] = RootCell(costMap, first);
    if (most < 2)
        return 1;
    // The axis along which the first root lies nearest the goal; of two
    // as near, the one the search crosses less of.
    const int32_t offX = std::abs(first.x - goal.x);
    const int32_t offY = std::abs(first.y - goal.y);
    const bool alongX = offX != offY ? offX < offY : std::abs(goal.x - start.x) <= std::abs(goal.y - start.y);
    // A square further on, the way the search goes.
    auto across = [](int32_t m, int32_t v, int32_t from, int32_t size) {
        const int32_t side = v >= from ? 1 : -1;
        return std::clamp(m + side * kTreeSpacing, 1, size - 2);
    };
    PathCell second = first;
    if (alongX)
        second.x = across(first.x, goal.x, start.x, w);
    else
        second.y = across(first.y, goal.y, start.y, h);
    if (second == first)
        return 1;
    roots[1] = RootCell(costMap, second);
    return roots[1] == roots[0] ? 1 : 2;
}

PathCell PathSearcher::RootCell(const MapGrid<uint8_t>& costMap, PathCell root)
{
    if (costMap.At(root.x, root.y) == kCostCollapsed)
        return {SnapToKept(root.x), SnapToKept(root.y)};
    for (int32_t r = 1; r <= kTreeSpacing / 2 && costMap.At(root.x, root.y) == kCostImpassable; ++r) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            for (int32_t dy = -r; dy <= r; ++dy) {
                const int32_t x = root.x + dx;
                const int32_t y = root.y + dy;
                if (std::max(std::abs(dx), std::abs(dy)) != r || !costMap.Contains(x, y))
                    continue;
                const uint8_t k = costMap.At(x, y);
                if (k != kCostImpassable && k != kCostCollapsed)
                    return {x, y};
            }
        }
    }
    return root;
}

PathSearcher::GoalTree* PathSearcher::KeptTree(const MapGrid<uint8_t>& costMap, uint64_t costKey, PathCell root) const
{
    for (const std::unique_ptr<GoalTree>& tree : trees_)
        if (tree->root == root && tree->sizeX == costMap.SizeX() && tree->sizeY == costMap.SizeY() && tree->costKey == costKey)
            return tree.get();
    return nullptr;
}

PathSearcher::GoalTree* PathSearcher::TreeFor(const MapGrid<uint8_t>& costMap, uint64_t costKey, PathCell root)
{
    const int32_t w = costMap.SizeX();
    const int32_t h = costMap.SizeY();
    for (size_t i = trees_.size(); i-- > 0;) {
        GoalTree& tree = *trees_[i];
        if (tree.root == root && tree.sizeX == w && tree.sizeY == h && tree.costKey == costKey) {
            std::rotate(trees_.begin() + static_cast<ptrdiff_t>(i), trees_.begin() + static_cast<ptrdiff_t>(i) + 1, trees_.end());
            return trees_.back().get();
        }
    }
    const int32_t gw = (w + 1) / 2;
    const int32_t gh = (h + 1) / 2;
    const size_t groups = static_cast<size_t>(gw) * static_cast<size_t>(gh);
    const size_t bytes = groups * (sizeof(uint16_t) + sizeof(uint8_t)) + sizeof(GoalTree);
    // The search's own cell words lend their room, and are set afresh
    // after: no other grid of the map's size is held.
    DistanceMeasure measure(costMap, distanceBuckets_, cells_.data(), cells_.size());
    const auto clear = [&] { std::fill(cells_.data(), cells_.data() + measure.RoomUsed(), kNeverSeen); };
    if (bytes > treeBudget_ || measure.Nodeless(root)) {
        clear();
        return nullptr;
    }
    // The oldest trees go until the new one fits; the last to go lends its
    // storage.
    std::unique_ptr<GoalTree> fresh;
    size_t held = TreeBytes();
    while (!trees_.empty() && held + bytes > treeBudget_) {
        held -= trees_.front()->distances.capacity() * sizeof(uint16_t) + trees_.front()->spreads.capacity() + sizeof(GoalTree);
        fresh = std::move(trees_.front());
        trees_.erase(trees_.begin());
    }
    if (fresh == nullptr || fresh->distances.capacity() > groups)
        fresh = std::make_unique<GoalTree>();
    GoalTree& tree = *fresh;
    tree.root = root;
    tree.sizeX = w;
    tree.sizeY = h;
    tree.costKey = costKey;

    measure.Run(root);
    const uint32_t* const exact = measure.Distances();
    int32_t largest = 0;
    for (size_t i = 0; i < measure.Nodes(); ++i)
        largest = std::max(largest, static_cast<int32_t>(exact[i]));
    // The quantum keeps the largest distance below saturation while it may.
    const int32_t q = std::clamp((largest + kSaturated - 3) / (kSaturated - 2), 1, kMaxQuantum);
    tree.quantum = q;
    tree.distances.resize(groups);
    tree.spreads.resize(groups);
    // Steps follow distances in order: a group's least and largest
    // distances give its least and largest steps.
    auto steps = [q](uint32_t d) { return std::min(static_cast<int32_t>(d / static_cast<uint32_t>(q)) + 1, int32_t{kSaturated}); };
    constexpr auto kNone = static_cast<uint32_t>(kNoDistance);
    uint16_t* const distances = tree.distances.data();
    uint8_t* const spreads = tree.spreads.data();
    // The groups of collapsed cells alone have no distance.
    std::fill(distances, distances + groups, kNoSteps);
    std::fill(spreads, spreads + groups, kUnknownSpread);
    measure.ForEachGroup(exact, [&](int32_t gx, int32_t gy, const uint32_t (&d)[4], const uint8_t (&k)[4]) __attribute__((always_inline)) {
        const size_t g = static_cast<size_t>(gx) * static_cast<size_t>(gh) + static_cast<size_t>(gy);
        uint32_t lo = kNone;
        uint32_t hi = 0;
        bool whole = true;
        for (int32_t i = 0; i < 4; ++i) {
            lo = std::min(lo, d[i]);
            hi = std::max(hi, d[i] == kNone ? 0 : d[i]);
            // No route stands on a collapsed cell, nor ends on an
            // impassable one.
            whole = whole && (d[i] != kNone || k[i] == kCostCollapsed || k[i] == kCostImpassable);
        }
        if (lo == kNone) {
            distances[g] = kNoSteps;
            spreads[g] = kUnknownSpread;
            return;
        }
        const int32_t vlo = steps(lo);
        const int32_t vhi = steps(hi);
        distances[g] = static_cast<uint16_t>(vlo);
        spreads[g] = whole && vhi < kSaturated && vhi - vlo < kUnknownSpread ? static_cast<uint8_t>(vhi - vlo) : kUnknownSpread;
    });
    // The cell words hold distances now, not nodes.
    clear();
    trees_.push_back(std::move(fresh));
    ++treesMeasured_;
    return trees_.back().get();
}

// A route from a cell outside the blocks the search opens runs over moves
// of the closed map until it first enters one of them, within three cells
// of it, or reaches the goal: it costs at least the cell's distance less
// the largest distance there. A route that goes through the start's block
// comes out again within three cells of it, so it may gain at most the
// spread of the distances round that block.
bool PathSearcher::AimTree(GoalTree& tree, const MapGrid<uint8_t>& costMap, const Ends& ends, Aim& aim)
{
    const int32_t q = tree.quantum;
    const int32_t gh = (tree.sizeY + 1) / 2;
    auto group = [gh](int32_t x, int32_t y) { return static_cast<size_t>(x / 2) * static_cast<size_t>(gh) + static_cast<size_t>(y / 2); };
    auto origin = [](PathCell c) { return PathCell{kCostBlock * (c.x / kCostBlock), kCostBlock * (c.y / kCostBlock)}; };
    // As ExpandBlock decides.
    auto opens = [&](PathCell o) {
        return o.x + kCostBlock <= fineW_ && o.y + kCostBlock <= fineH_ && costMap.At(o.x + 1, o.y + 1) == kCostCollapsed;
    };
    // The ends of a cell's kept distance, where its group's are known: the
    // group's least, and its least plus the spread.
    auto known = [&](int32_t x, int32_t y) {
        const size_t g = group(x, y);
        return tree.distances[g] != kNoSteps && tree.spreads[g] != kUnknownSpread;
    };
    auto lower = [&](int32_t x, int32_t y) { return (static_cast<int64_t>(tree.distances[group(x, y)]) - 1) * q; };
    auto upper = [&](int32_t x, int32_t y) {
        const size_t g = group(x, y);
        return (static_cast<int64_t>(tree.distances[g]) + tree.spreads[g]) * q - 1;
    };
    int64_t lo = 0;
    int64_t hi = 0;
    // The distances of the cells a route can stand on round a block; false
    // where one of them is not known.
    auto ring = [&](PathCell o) {
        lo = INT64_MAX;
        hi = 0;
        for (int32_t x = std::max(0, o.x - 3); x < std::min(fineW_, o.x + kCostBlock + 3); ++x) {
            for (int32_t y = std::max(0, o.y - 3); y < std::min(fineH_, o.y + kCostBlock + 3); ++y) {
                if (x >= o.x && x < o.x + kCostBlock && y >= o.y && y < o.y + kCostBlock)
                    continue;
                const uint8_t k = costMap.At(x, y);
                if (k == kCostImpassable || k == kCostCollapsed)
                    continue;
                if (!known(x, y))
                    return false;
                lo = std::min(lo, lower(x, y));
                hi = std::max(hi, upper(x, y));
            }
        }
        return true;
    };
    const PathCell goalBlock = origin(ends.goal);
    const PathCell startBlock = origin(ends.start);
    const bool goalOpens = opens(goalBlock);
    int64_t offset = upper(ends.goal.x, ends.goal.y);
    if (goalOpens) {
        if (!ring(goalBlock))
            return false;
        offset = hi;
    } else if (!known(ends.goal.x, ends.goal.y)) {
        return false;
    }
    if (opens(startBlock) && !(startBlock == goalBlock)) {
        if (goalOpens && std::abs(startBlock.x - goalBlock.x) <= kCostBlock && std::abs(startBlock.y - goalBlock.y) <= kCostBlock)
            return false;
        if (!ring(startBlock))
            return false;
        offset += hi - lo;
    }
    aim.distances = tree.distances.data();
    treeGroupsY_ = static_cast<size_t>(gh);
    aim.quantum = q;
    // A group's kept steps times the quantum are a quantum above the lower
    // end of its cells' distances.
    aim.offset = static_cast<int32_t>(std::min<int64_t>(offset + q, INT32_MAX));
    return true;
}

// The opened blocks' cells have no distances of their own: the estimate
// there is the plain one.
void PathSearcher::HideOpenedBlocks()
{
    for (SavedBlock& save : saved_) {
        if (!save.saved)
            continue;
        for (int32_t t = 0; t < aimCount_; ++t) {
            for (int32_t i = 0; i < kCostBlock / 2; ++i) {
                for (int32_t j = 0; j < kCostBlock / 2; ++j) {
                    uint16_t& v = aims_[t].distances[Group(save.x + 2 * i, save.y + 2 * j)];
                    save.distances[t][i * kCostBlock / 2 + j] = v;
                    v = kNoSteps;
                }
            }
        }
    }
}

PathSearcher::Ends PathSearcher::EndsOf(const PathRequest& request, int32_t fineW, int32_t fineH)
{
    float sx = request.startX;
    float sy = request.startY;
    if (sx < 0.0f)
        sx = 0.0f;
    else if (sx >= request.sizeX)
        sx = request.sizeX;
    if (sy < 0.0f)
        sy = 0.0f;
    else if (sy >= request.sizeY)
        sy = request.sizeY;
    // Only the goal's x is clamped strictly past the far edge.
    float gx = request.goalX;
    float gy = request.goalY;
    int32_t clampX = 0;
    int32_t clampY = 0;
    if (gx < 0.0f) {
        gx = 0.0f;
        clampX = -1;
    } else if (gx > request.sizeX) {
        gx = request.sizeX;
        clampX = 1;
    }
    if (gy < 0.0f) {
        gy = 0.0f;
        clampY = -1;
    } else if (gy >= request.sizeY) {
        gy = request.sizeY;
        clampY = 1;
    }

    auto toCell = [](float v, int32_t size) {
        return std::clamp(TruncateToInt32(static_cast<double>(v) * 0.5 + 0.5), 1, size - 2);
    };
    const int32_t startX = toCell(sx, fineW);
    const int32_t startY = toCell(sy, fineH);
    return {{startX, startY}, {toCell(gx, fineW), toCell(gy, fineH)}, clampX, clampY};
}

PathSearchResult PathSearcher::Search(MapGrid<uint8_t>& costMap, const PathRequest& request, PathPoints& out,
                                      uint64_t* costKey)
{
    aimCount_ = 0;
    const int32_t fineW = costMap.SizeX();
    const int32_t fineH = costMap.SizeY();
    if (fineW < 3 || fineH < 3 || fineW > INT16_MAX || fineH > INT16_MAX)
        return kPathNoPath;

    const Ends ends = EndsOf(request, fineW, fineH);
    const int32_t startX = ends.start.x;
    const int32_t startY = ends.start.y;
    const int32_t clampX = ends.clampX;
    const int32_t clampY = ends.clampY;
    Prepare(fineW, fineH);
    cost_ = costMap.Data();
    goalX_ = ends.goal.x;
    goalY_ = ends.goal.y;

    // A short search looks at fewer cells than a tree measures, and so
    // does one over ground the plain estimate prices nearly right.
    const int32_t reach = std::max(std::abs(ends.goal.x - startX), std::abs(ends.goal.y - startY));
    if (static_cast<int64_t>(fineW) * fineH >= treeMinCells_ && reach >= treeMinReach_ &&
        MedianCostOnLine(costMap, ends.start, ends.goal) >= treeMinMedianCost_) {
        // Worked out before the search opens any block.
        uint64_t key = costKey != nullptr ? *costKey : 0;
        if (key == 0)
            key = CostMapKey(costMap);
        if (costKey != nullptr)
            *costKey = key;
        PathCell roots[kTreesPerSearch];
        const int32_t count = TreeRoots(costMap, ends.start, ends.goal, treesPerSearch_, roots);
        for (int32_t i = 0; i < count; ++i)
            TreeFor(costMap, key, roots[i]);
        // Looked up again: measuring the second may have let the first go
        // where the budget holds one alone.
        for (int32_t i = 0; i < count; ++i) {
            GoalTree* const tree = KeptTree(costMap, key, roots[i]);
            if (tree != nullptr && AimTree(*tree, costMap, ends, aims_[aimCount_]))
                ++aimCount_;
        }
    }
    ExpandBlock(costMap, startX, startY, saved_[0]);
    ExpandBlock(costMap, goalX_, goalY_, saved_[1]);
    if (aimCount_ > 0)
        HideOpenedBlocks();

    auto finish = [&](PathSearchResult result) {
        RestoreBlocks(costMap);
        return result;
    };

    if (!TakePoolNode())
        return finish(kPathOutOfNodes);
    SetNode(cells_[Slot(startX, startY)], 0, kNoParent, true);
    OpenInsert(startX, startY, 0);

    while (openCount_ > 0) {
        const Popped at = OpenPopSmallest();
        OpenRemoved();
        const int32_t x = at.x;
        const int32_t y = at.y;
        const int32_t g = at.g;
        if (x == goalX_ && y == goalY_) {
            chain_.clear();
            PathCell cell{x, y};
            for (;;) {
                chain_.push_back(cell);
                const uint8_t step = links_[Slot(cell.x, cell.y)] & ~kOpenLink;
                if (step == kNoParent)
                    break;
                cell.x += step / kStepSpan - kMaxStep;
                cell.y += step % kStepSpan - kMaxStep;
            }
            PathPoints points = out;
            CompressPath(chain_, costMap, request.sizeX, request.sizeY, points);
            if (request.leaveMap && points.count > 0) {
                const int32_t last = points.count - 1;
                if (clampX != 0)
                    points.x[last] = clampX < 0 ? -2.0f : static_cast<float>(request.sizeX + 2.0);
                if (clampY != 0)
                    points.y[last] = clampY < 0 ? -2.0f : static_cast<float>(request.sizeY + 2.0);
            }
            out = points;
            goalCost_ = g;
            return finish(kPathFound);
        }
        ++expansions_;
        if (trace_ != nullptr)
            trace_->push_back({x, y});

        // The origin of the cell's block.
        const int32_t rx = kBlockRemainders.r[x];
        const int32_t ry = kBlockRemainders.r[y];
        if (cost_[at.slot - static_cast<size_t>(rx) * static_cast<size_t>(fineH_) - static_cast<size_t>(ry)] == kCostCollapsed) {
            if (!BlockMoves(x, y, at.slot, g))
                return finish(kPathOutOfNodes);
        } else if (!OrdinaryMoves(x, y, at.slot, g)) {
            return finish(kPathOutOfNodes);
        }
        // A cell's own moves never improve it: a step back costs 0 at the
        // least.
        links_[at.slot] &= static_cast<uint8_t>(~kOpenLink);
    }
    return finish(kPathNoPath);
}

// Every move of the search, snaps and jumps included, runs over cells that
// are not impassable (a collapsed block is never impassable), so the goal
// is out of reach when the passable cells joined to it by the eight
// neighbours do not touch the start; the start itself may be impassable,
// since leaving a cell costs nothing.
bool PathSearcher::GoalWalledOff(const MapGrid<uint8_t>& costMap, const PathRequest& request)
{
    const int32_t fineW = costMap.SizeX();
    const int32_t fineH = costMap.SizeY();
    if (fineW < 3 || fineH < 3 || fineW > INT16_MAX || fineH > INT16_MAX)
        return false;
    const Ends ends = EndsOf(request, fineW, fineH);
    if (ends.start == ends.goal)
        return false;
    // The cells looked at carry a stamp of their own, which the next
    // search's stamp leaves behind.
    Prepare(fineW, fineH);
    const uint8_t* const cost = costMap.Data();
    // Entering the goal would cost the unreachable price: it is never taken
    // out of the open set.
    if (cost[Slot(ends.goal.x, ends.goal.y)] == kCostImpassable)
        return true;
    CellWord* const cells = cells_.data();
    auto seen = [&](size_t slot) { return (cells[slot] ^ stampField_) >> kStampShift == 0; };
    pocket_.clear();
    pocket_.push_back(ends.goal);
    cells[Slot(ends.goal.x, ends.goal.y)] = stampField_;
    int32_t found = 1;
    while (!pocket_.empty()) {
        const PathCell c = pocket_.back();
        pocket_.pop_back();
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t x = c.x + kNeighbourDx[i];
            const int32_t y = c.y + kNeighbourDy[i];
            if (x < 0 || y < 0 || x >= fineW || y >= fineH)
                continue;
            if (x == ends.start.x && y == ends.start.y)
                return false;
            const size_t slot = Slot(x, y);
            if (cost[slot] == kCostImpassable || seen(slot))
                continue;
            if (++found > kPocketCells)
                return false;
            cells[slot] = stampField_;
            pocket_.push_back({x, y});
        }
    }
    return true;
}
