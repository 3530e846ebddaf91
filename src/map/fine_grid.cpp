// The fine 2-unit terrain grid: area and road patterns, slopes, the
// triangle rasteriser that features and barriers paint with, and the road
// corners.
#include "map/fine_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/truncate.h"
#include "game/plain_ground.h"
#include "map/barrier_piece.h"
#include "map/battle_map.h"
#include "map/map_feature.h"

namespace {

// Indexed [shape][row][column], where '#' takes the cell's area type and '.' stays type 0.
// Unturned, row 0 is the edge of highest y and the columns run with x, as TransformPatternIndex
// reads them.
const char* const kAreaPatterns[7][10] = {
    {"##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########"},
    {"###....###", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########"},
    {"###.......", "#######...", "########..", "#########.", "#########.", "#########.", "#########.", "##########", "##########", "##########"},
    {"###....###", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "##########", "###....###"},
    {"..........", "...####...", "..######..", ".########.", ".########.", ".########.", ".########.", "##########", "##########", "##########"},
    {"..........", "...####...", "..######..", ".########.", ".########.", ".########.", ".########.", "..######..", "...####...", ".........."},
    {"...####...", "..######..", ".########.", "##########", "##########", "##########", "##########", ".########.", "..######..", "...####..."},
};

// Read the same way as the area patterns, but a '.' leaves the fine cell as it is, because
// StampRoads writes nothing there.
const char* const kRoadPatterns[15][10] = {
    {"..######..", "..######..", "..######..", "..######..", "..######..", "..######..", "..######..", "..######..", "..######..", "..######.."},
    {".....#####", "....######", "...#######", "..########", ".#########", "#########.", "########..", "#######...", "######....", "#####....."},
    {"..######..", "..######..", "..######..", "..######..", ".#######..", "########..", "########..", "#######...", "######....", "#####....."},
    {"..########", "..########", "..########", "..########", "..########", "..#######.", "..######..", "..######..", "..######..", "..######.."},
    {"..########", "..########", "..########", "..########", ".#########", "#########.", "########..", "########..", "########..", "########.."},
    {"..######..", "..######..", "..########", "..########", "..########", "..########", "..########", "..########", "..######..", "..######.."},
    {"..######..", "..######..", "##########", "##########", "##########", "##########", "##########", "##########", "..#####...", "..#####..."},
    {"..########", "..########", "..########", "..########", ".#########", "#########.", "########..", "#######...", "######....", "#####....."},
    {"####..####", "##########", "##########", "##########", ".#########", ".########.", "########..", "#######...", "######....", "#####....."},
    {"####..####", "##########", "##########", "##########", ".########.", ".########.", "##########", "##########", "##########", "####..####"},
    {"..........", "..........", "..########", "..########", "..########", "..########", "..########", "..########", "..######..", "..######.."},
    {"#####.....", "######....", "######....", "######....", ".#####....", ".#####....", "######....", "######....", "######....", "#####....."},
    {"..........", "..........", "..........", "..........", "..........", "..........", "#.........", "##........", "###.......", "####......"},
    {"...####...", "...####...", "##########", "##########", "##########", "##########", "##########", "##########", "..........", ".........."},
    {"...####...", "...####...", "##########", "##########", "##########", "##########", "##########", "##########", "...####...", "...####..."},
};

constexpr int32_t kCornerTriangle = 12;  // the road pattern that fills a cell corner

// This is a fraction of a segment's length rather than a distance: IntersectSegments compares it
// with the parameters t and u, which run from 0 to 1.
constexpr double kEdgeTolerance = 0.0000001;

bool Within(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

// Packs a fine cell: the type in the top six bits, the height index in the low ten. Type 13 with
// index 5 gives 13 * 1024 + 5 = 13317. Bits beyond either field are cut off, so they cannot spill
// into the other one.
uint16_t FineWord(int32_t type, int32_t index)
{
    return static_cast<uint16_t>(((type & 0x3f) << 10) | (index & 0x3ff));
}

// An area pattern as the fine cells of a map cell read it, [dx][dy].
struct CellPattern {
    bool set[10][10];
};

// Looks the pattern up in a table built on the first call, which spares the per-cell transform. An
// unknown shape lands in slot 7, the rotation wraps modulo four, and any nonzero mirror counts as
// mirrored, so no argument can index outside the table.
const CellPattern& AreaPatternOfCell(int32_t shape, int32_t rotation, int32_t mirror)
{
    // Every shape under each of the four turns, plain and mirrored; shapes
    // beyond the table are empty.
    struct Table {
        CellPattern patterns[8][4][2];
    };
    static const Table table = [] {
        Table t{};
        for (int32_t s = 0; s < 8; ++s) {
            for (int32_t r = 0; r < 4; ++r) {
                for (int32_t m = 0; m < 2; ++m) {
                    for (int32_t dx = 0; dx < 10; ++dx) {
                        for (int32_t dy = 0; dy < 10; ++dy) {
                            int32_t row = 0, column = 0;
                            TransformPatternIndex(r, m, dx, dy, row, column);
                            // Slot 7 asks for shape -1, which AreaPatternSet answers with false
                            // everywhere; that makes it the empty pattern.
                            t.patterns[s][r][m].set[dx][dy] = AreaPatternSet(s < 7 ? s : -1, row, column);
                        }
                    }
                }
            }
        }
        return t;
    }();
    return table.patterns[shape >= 0 && shape < 7 ? shape : 7][rotation & 3][mirror != 0 ? 1 : 0];
}

// Floats as unsigned keys in the order of their values (no NaN).
uint32_t FloatKey(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // A negative float's bits grow as its value falls, so they are inverted; the others get the
    // top bit and sort above them. -1.0f (0xBF800000) becomes 0x407FFFFF and 1.0f (0x3F800000)
    // becomes 0xBF800000.
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

float KeyFloat(uint32_t key)
{
    // Undoes FloatKey: a key with the top bit set came from a float without the sign bit, and the
    // others are inverted back.
    const uint32_t bits = (key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key;
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// EncodeFineHeight without its two divisions per point: the index never
// falls as the height rises (every step of it is monotonic for a positive
// scale), so the lowest height of each index, found once per map, gives
// every index by comparisons alone.
class FineHeightEncoder {
public:
    // The members are initialised in the order of their declaration, and ordered_ reads scale_, so
    // scale_ must stay declared before it. With a scale that is zero, negative or not finite no
    // table is built, and Encode passes every height on to the map.
    explicit FineHeightEncoder(const BattleMap& map)
        : map_(map), scale_(map.ElevationScale()), ordered_(scale_ > 0.0f && std::isfinite(scale_))
    {
        if (!ordered_)
            return;
        uint32_t lo = FloatKey(-INFINITY);
        // Index 0 needs no threshold, and Encode does not read lowest_[0]. lo carries over from
        // one k to the next because thresholds cannot fall, which narrows each search. The halving
        // takes at most about 32 steps, as the keys have 32 bits.
        for (int32_t k = 1; k < kIndexes; ++k) {
            // The lowest key whose index is at least k, at or above the last.
            uint32_t hi = FloatKey(INFINITY);
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (map_.EncodeFineHeight(KeyFloat(mid)) >= k)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            lowest_[k] = KeyFloat(lo);
        }
    }

    int32_t Encode(float height) const
    {
        if (!ordered_ || std::isnan(height))
            return map_.EncodeFineHeight(height);
        // A first guess by multiplication, then the table decides.
        const double guess = (static_cast<double>(height) * (1.0 / scale_) + 3.0) * (1024.0 / 57.0);
        // The guess is clamped before it is truncated, so huge or infinite heights stay within the
        // table. With height 0 the guess is 3 * 1024 / 57, about 53.9, so the search starts at 53.
        int32_t k = guess <= 0.0 ? 0 : (guess >= kIndexes - 1 ? kIndexes - 1 : TruncateToInt32(guess));
        // At most one of the two loops moves k, up while the next threshold is reached or down
        // while its own is not. A guess that is off by rounding therefore costs a step or two but
        // does not change the result.
        while (k < kIndexes - 1 && height >= lowest_[k + 1])
            ++k;
        while (k > 0 && height < lowest_[k])
            --k;
        return k;
    }

private:
    static constexpr int32_t kIndexes = 1024;

    const BattleMap& map_;
    float scale_;
    bool ordered_;
    float lowest_[kIndexes] = {};
};

// The fine height indexes of a cell whose fine points all lie in it depend
// on its centre and corner heights alone: its four planes sit at the same
// offsets in every cell. A map repeats few such cells, so each is worked out
// once; the indexes are kept for at most kCapacity of them.
class CellHeightMemo {
public:
    // Heights are compared bit by bit, so 0.0 and -0.0 make different keys. That costs a second
    // computation at worst, and does not return the indexes of other heights.
    struct Key {
        uint32_t bits[5];
        bool operator==(const Key& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
    };
    static constexpr int32_t kPoints = 100;

    // The slot count must be a power of two, since probing wraps with a mask. At twice the
    // capacity at least half of the slots stay free, which is what ends the probing in Find and
    // Add.
    CellHeightMemo() : slots_(2 * kCapacity, 0) {}

    // The indexes [dx][dy] of the cell, or nullptr when unknown.
    const uint16_t* Find(const Key& key) const
    {
        // Linear probing: starts at the key's slot and steps on until the key or a free slot turns
        // up. The pointer returned leads into indexes_, which may move when Add grows it, so it
        // must be used before the next Add.
        for (size_t s = Slot(key);; s = (s + 1) & (slots_.size() - 1)) {
            const int32_t entry = slots_[s];
            if (entry == 0)
                return nullptr;
            if (keys_[entry - 1] == key)
                return &indexes_[static_cast<size_t>(entry - 1) * kPoints];
        }
    }

    // Keeps the indexes of a key not yet known, while there is room.
    void Add(const Key& key, const uint16_t (&indexes)[kPoints])
    {
        // A full memo drops the new entry without notice, so a caller must keep using its own copy
        // of the indexes, as BuildFineGrid does.
        if (keys_.size() >= kCapacity)
            return;
        size_t s = Slot(key);
        while (slots_[s] != 0)
            s = (s + 1) & (slots_.size() - 1);
        keys_.push_back(key);
        indexes_.insert(indexes_.end(), indexes, indexes + kPoints);
        // Stored after the push, so the number is one more than the entry's position; this keeps 0
        // free to mean an empty slot.
        slots_[s] = static_cast<int32_t>(keys_.size());
    }

private:
    static constexpr size_t kCapacity = 8192;

    size_t Slot(const Key& key) const
    {
        uint64_t h = 0;
        for (uint32_t b : key.bits)
            h = (h ^ b) * 0x9e3779b97f4a7c15ull;
        // Takes the upper half of the hash, because multiplication carries differences upward and
        // leaves the low bits poorly mixed.
        return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
    }

    std::vector<int32_t> slots_;  // an entry's number, 0 when free
    std::vector<Key> keys_;
    std::vector<uint16_t> indexes_;
};

}  // namespace

// The cells a triangle covers, from its corners' offsets to where its walk
// starts. Every sum and test of the walk works on differences of the
// corners and the points, and those are exact for corners of moderate size
// and precision on even whole points: a triangle moved by whole cells then
// covers the same cells moved alike, and the offsets tell all.
class TriangleCoverMemo {
public:
    using Cover = std::vector<std::pair<int32_t, int32_t>>;

    // The cover stored for the triangle, or nullptr; key receives its key.
    const Cover* Find(const MapTriangle& triangle, double x0, double y0, std::array<uint64_t, 6>& key) const
    {
        // The key is the bit patterns of the six offsets in corner order. The same triangle with
        // its corners listed from another start is a different key, and is walked and stored
        // again.
        for (int k = 0; k < 3; ++k) {
            const double offsets[2] = {triangle.p[k].x - x0, triangle.p[k].y - y0};
            std::memcpy(&key[2 * k], &offsets[0], sizeof(double));
            std::memcpy(&key[2 * k + 1], &offsets[1], sizeof(double));
        }
        const auto it = covers_.find(key);
        return it == covers_.end() ? nullptr : &it->second;
    }

    // Returns a reference into the map; it stays valid through later insertions, since
    // unordered_map does not move its elements when it rehashes.
    const Cover& Add(const std::array<uint64_t, 6>& key, Cover cover) { return covers_.emplace(key, std::move(cover)).first->second; }

    // Whether the walk's sums are exact for the triangle (see above), and the
    // triangle small enough to keep.
    static bool Fits(const MapTriangle& triangle, double minX, double maxX, double minY, double maxY)
    {
        // The negated comparison also turns away NaN. A float of at least 2^-12 has no bit below
        // 2^-35, and differences here stay within 2^17, so each one fits the 53 bits of a double
        // without rounding.
        for (const MapPoint& p : triangle.p)
            for (float v : {p.x, p.y})
                if (!(std::fabs(v) <= kLargest) || (v != 0.0f && std::fabs(v) < kSmallest))
                    return false;
        return maxX - minX <= kSpan && maxY - minY <= kSpan;
    }

private:
    static constexpr float kLargest = 65536.0f;
    static constexpr float kSmallest = 1.0f / 4096.0f;
    // In the units of the corners. At one point every 2 units this allows at most 129 points along
    // each axis, which bounds the size of a stored cover.
    static constexpr double kSpan = 256.0;

    struct KeyHash {
        size_t operator()(const std::array<uint64_t, 6>& key) const
        {
            uint64_t h = 0;
            // Offsets that are small whole numbers have zeros in the low bits of their doubles.
            // Folding the high bits down lets the multiplication spread them, and the last shift
            // brings them to the low bits again.
            for (uint64_t b : key)
                h = (h ^ b ^ (b >> 29)) * 0x9e3779b97f4a7c15ull;
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };

    std::unordered_map<std::array<uint64_t, 6>, Cover, KeyHash> covers_;
};

namespace {

// Lends the map a memo of triangle covers for one step of the load.
class CoverMemoScope {
public:
    // RasteriseTriangle uses the memo while the slot is set and walks the grid directly while it
    // is null. Scopes on one slot must not be nested, since the inner one's end would clear the
    // slot for the outer one too.
    explicit CoverMemoScope(TriangleCoverMemo*& slot) : slot_(slot) { slot_ = &memo_; }
    ~CoverMemoScope() { slot_ = nullptr; }
    // A copy would have its own memo while the slot still pointed at the first one's, and either
    // destructor would clear it.
    CoverMemoScope(const CoverMemoScope&) = delete;
    CoverMemoScope& operator=(const CoverMemoScope&) = delete;

private:
    TriangleCoverMemo memo_;
    TriangleCoverMemo*& slot_;
};

}  // namespace

// Finds which pattern character a fine cell reads, so it maps from the cell to the pattern and not
// the other way. With rotation 0 the point (2, 1) reads row 8, column 2; mirrored, it reads column
// 7. dx and dy must be 0 to 9, and then row and column are too.
void TransformPatternIndex(int32_t rotation, int32_t mirror, int32_t dx, int32_t dy, int32_t& row, int32_t& column)
{
    switch (rotation & 3) {
    case 0:
        row = 9 - dy;
        break;
    case 1:
        row = 9 - dx;
        break;
    case 2:
        row = dy;
        break;
    default:
        row = dx;
        break;
    }
    // Two quarter turns further on, the column rule is the same one counted from the other end.
    // Mirroring thus flips the columns and leaves the row alone.
    const int32_t r = mirror != 0 ? (rotation + 2) & 3 : rotation & 3;
    switch (r) {
    case 0:
        column = dx;
        break;
    case 1:
        column = 9 - dy;
        break;
    case 2:
        column = 9 - dx;
        break;
    default:
        column = dy;
        break;
    }
}

// Guards the shape but not the row and column, which must be 0 to 9.
bool AreaPatternSet(int32_t shape, int32_t row, int32_t column)
{
    if (shape < 0 || shape > 6)
        return false;
    return kAreaPatterns[shape][row][column] == '#';
}

bool RoadPatternSet(int32_t shape, int32_t row, int32_t column)
{
    if (shape < 0 || shape > 14)
        return false;
    return kRoadPatterns[shape][row][column] == '#';
}

// The origin is b and the direction leads to a, so parameter 0 is at b and 1 at a. The subtraction
// is done in double to avoid rounding to float.
MapSegment MakeSegment(MapPoint a, MapPoint b)
{
    return {b.x, b.y, static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y};
}

SegmentHit IntersectSegments(const MapSegment& a, const MapSegment& b)
{
    // origin a + t direction a = origin b + u direction b
    const double det = b.directionX * a.directionY - a.directionX * b.directionY;
    // Parallel segments, and segments without length, have no single crossing to solve for, so the
    // caller is told to try another ray.
    if (det == 0.0)
        return SegmentHit::kAmbiguous;
    const double rx = b.originX - a.originX;
    const double ry = b.originY - a.originY;
    // Cramer's rule for the equation above. For a from (0, 0) along (4, 0) and b from (2, -1)
    // along (0, 2), det is -8 and r is (2, -1), so t = -4 / -8 = 0.5 and u = -4 / -8 = 0.5: a
    // crossing in the middle of both.
    const double t = (b.directionX * ry - b.directionY * rx) / det;
    const double u = (a.directionX * ry - a.directionY * rx) / det;
    const double lo = -kEdgeTolerance;
    const double hi = 1.0 + kEdgeTolerance;
    // An end counts as doubtful when the other parameter is in range as well. If the ray passes
    // near a corner's line but far from the edge itself, the answer is a plain miss and no new ray
    // is needed.
    if (Within(t, lo, hi) && Within(u, lo, hi)) {
        auto nearEnd = [](double v) { return (v >= -kEdgeTolerance && v < kEdgeTolerance) || (v >= 1.0 - kEdgeTolerance && v < 1.0 + kEdgeTolerance); };
        if (nearEnd(t) || nearEnd(u))
            return SegmentHit::kAmbiguous;
    }
    return Within(t, 0.0, 1.0) && Within(u, 0.0, 1.0) ? SegmentHit::kCrossing : SegmentHit::kNone;
}

bool PointOnSegment(double x, double y, const MapSegment& s)
{
    // Zero components are handled first because the general case divides by both of them. In these
    // cases the fixed coordinate must match exactly.
    if (s.directionX == 0.0 && s.directionY == 0.0)
        return x == s.originX && y == s.originY;
    if (s.directionX == 0.0)
        return x == s.originX && Within((y - s.originY) / s.directionY, 0.0, 1.0);
    if (s.directionY == 0.0)
        return y == s.originY && Within((x - s.originX) / s.directionX, 0.0, 1.0);
    // The point is on the segment when it is equally far along in x and in y. On the way from (0,
    // 0) to (10, 20) the point (5, 10) gives 0.5 and 0.5. The slack is in fractions of the length,
    // so it widens with longer segments.
    const double c = (x - s.originX) / s.directionX;
    const double e = (y - s.originY) / s.directionY;
    return std::fabs(c - e) < 0.0001 && Within(c, -0.00001, 1.00001) && Within(e, -0.00001, 1.00001);
}

// Counts how many edges a long ray from the point crosses; one means inside. A ray that passes too
// close to a corner or runs parallel to an edge proves nothing, so the whole count starts again
// with a steeper ray.
bool PointInTriangleByRays(double x, double y, const MapTriangle& tri)
{
    const MapSegment edges[3] = {MakeSegment(tri.p[2], tri.p[0]), MakeSegment(tri.p[0], tri.p[1]), MakeSegment(tri.p[1], tri.p[2])};
    for (int attempt = 0; attempt < 6; ++attempt) {
        // The ray is a finite segment, long enough to leave any triangle of moderate coordinates.
        // Its rise per 999999 units of x is 1 on the first try, then 101, up to 501 on the sixth,
        // so a corner that spoils one ray is unlikely to spoil the next.
        const MapSegment ray = {x, y, 999999.0, 1.0 + 100.0 * attempt};
        int crossings = 0;
        bool ambiguous = false;
        for (const MapSegment& edge : edges) {
            if (PointOnSegment(x, y, edge))
                return true;
            const SegmentHit hit = IntersectSegments(ray, edge);
            if (hit == SegmentHit::kAmbiguous) {
                ambiguous = true;
                break;
            }
            if (hit == SegmentHit::kCrossing)
                ++crossings;
        }
        if (!ambiguous)
            return crossings == 1;
    }
    // Six doubtful rays count as inside. A triangle with two equal corners has an edge with zero
    // determinant for each ray, so every point gets true; in RasteriseTriangle the bounding box is
    // what limits such a triangle.
    return true;
}

TriangleInsideTest::TriangleInsideTest(const MapTriangle& triangle) : triangle_(triangle)
{
    // The rays' answer for a point that plain geometry settles: the rays
    // meet no edge within their tolerances (a near end or a parallel edge
    // makes them try the next direction), so a point well inside crosses
    // once and a point well outside twice or never. The margin exceeds what
    // an edge's own test and a ray grazing one corner after another reach.
    // A point exactly on an edge is inside by the edge's own test.
    double longest2 = 0.0;
    integral_ = true;
    for (int k = 0; k < 3; ++k) {
        const MapPoint& a = triangle.p[k];
        const MapPoint& b = triangle.p[(k + 1) % 3];
        // Written as a negation so that NaN corners leave here too. clear_ is set only at the end,
        // after every check has passed.
        if (!(std::fabs(a.x) <= kFar && std::fabs(a.y) <= kFar))
            return;
        integral_ = integral_ && IsWhole(a.x) && IsWhole(a.y);
        ex_[k] = static_cast<double>(b.x) - a.x;
        ey_[k] = static_cast<double>(b.y) - a.y;
        // An edge parallel to one of the ray directions.
        for (int attempt = 0; attempt < 6; ++attempt)
            if (ex_[k] * (1.0 + 100.0 * attempt) - 999999.0 * ey_[k] == 0.0)
                return;
        len2_[k] = ex_[k] * ex_[k] + ey_[k] * ey_[k];
        longest2 = len2_[k] > longest2 ? len2_[k] : longest2;
    }
    // Twice the signed area. Its sign tells which way round the corners run, and inward_ uses it
    // to make the inner side positive for either order.
    const double area = ex_[0] * ey_[1] - ey_[0] * ex_[1];
    if (area == 0.0)
        return;
    inward_ = area > 0.0 ? 1.0 : -1.0;
    // The cross product in Contains is distance times edge length, so the squared margin is scaled
    // by the squared length and no root is needed per point. With legs of 20 the longest edge is
    // 28.3, the margin 1.28 and a leg's limit about 658: 2 units away gives 40 * 40 = 1600 and
    // counts as far, 1 unit gives 400 and does not.
    const double margin = 1.0 + 0.01 * std::sqrt(longest2);
    for (int k = 0; k < 3; ++k)
        limit2_[k] = margin * margin * len2_[k];
    clear_ = true;
}

bool TriangleInsideTest::Contains(double x, double y) const
{
    if (clear_ && std::fabs(x) <= kFar && std::fabs(y) <= kFar) {
        // Whole numbers this small make every sum below exact.
        const bool exact = integral_ && IsWhole(x) && IsWhole(y);
        int inside = 0;
        bool onEdge = false;
        for (int k = 0; k < 3; ++k) {
            const double ox = x - triangle_.p[k].x;
            const double oy = y - triangle_.p[k].y;
            // The distance from the edge's line, positive inside, against
            // the margin, both squared.
            const double cross = inward_ * (ex_[k] * oy - ey_[k] * ox);
            const bool far = cross * cross >= limit2_[k];
            // Being well outside one edge settles it, whereas being inside needs a clear distance
            // from all three.
            if (far && cross < 0.0)
                return false;
            inside += far && cross > 0.0 ? 1 : 0;
            if (exact && cross == 0.0) {
                // cross == 0 puts the point on the edge's endless line; the projection onto the
                // edge, between 0 and its squared length, puts it between the two corners.
                const double along = ex_[k] * ox + ey_[k] * oy;
                onEdge = onEdge || (along >= 0.0 && along <= len2_[k]);
            }
        }
        if (inside == 3 || onEdge)
            return true;
    }
    // Points within the margin, or beyond the range of the quick test, get the rays' own answer,
    // so the quick path must not disagree with it.
    return PointInTriangleByRays(x, y, triangle_);
}

// Sets the edges up anew on each call; to test many points against one triangle, keep a
// TriangleInsideTest as RasteriseTriangle does.
bool PointInTriangle(double x, double y, const MapTriangle& tri)
{
    return TriangleInsideTest(tri).Contains(x, y);
}

// Writes a type and a height index to each fine cell, ten by ten per map cell, then lays the roads
// on top. The cells, elevations and corner heights must be in place before, the corners with one
// more row and column than the cells, as x + 1 and y + 1 are read.
void BattleMap::BuildFineGrid()
{
    // One fine cell per 2 units, rounded down; the 0.1 keeps a product just below a whole number
    // from losing a cell. A size of 401 gives 200.6 and so 200.
    const int32_t fineW = TruncateToInt32(static_cast<double>(sizeX_) * 0.5 + 0.1);
    const int32_t fineH = TruncateToInt32(static_cast<double>(sizeY_) * 0.5 + 0.1);
    fine_.Allocate(fineW, fineH);
    const FineHeightEncoder encoder(*this);
    // Whether the fine points of a row or column of cells land inside it, at
    // exact even offsets, as CoarseHeightAt places them: then the cell's
    // heights are its own.
    auto placed = [](int32_t cell, int32_t cells) {
        for (int32_t d = 0; d < 10; ++d) {
            // Cell 3 with d = 4 gives 69 - 1 = 68; 68 * 0.05 truncates to 3 and 68 - 60 is 8 = 2 *
            // 4, so the point belongs. Large coordinates can round as floats and fail here, and
            // such cells are worked out without the memo.
            const double p = static_cast<double>(static_cast<float>(20 * cell + 1 + 2 * d)) - 1.0;
            if (std::min(TruncateToInt32(p * 0.05), cells - 1) != cell || p - 20.0 * cell != 2.0 * d)
                return false;
        }
        return true;
    };
    std::vector<uint8_t> rowPlaced(static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y)
        rowPlaced[static_cast<size_t>(y)] = placed(y, height_) ? 1 : 0;
    CellHeightMemo memo;
    float heights[10][10];
    uint16_t indexes[CellHeightMemo::kPoints];
    for (int32_t x = width_ - 1; x >= 0; --x) {
        const bool columnPlaced = placed(x, width_);
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const MapCell& cell = cells_.At(x, y);
            const int32_t t = cell.areaType;
            int32_t shape = cell.areaShape;
            // These types cover the whole cell and rough ground takes the rounded shape 6,
            // whatever areaShape holds; other types keep the cell's own shape.
            if (t == 0 || t == kTerrainPaved || t == kTerrainField || t == kTerrainFord)
                shape = 0;
            else if (t == kTerrainRough)
                shape = 6;
            const bool own = columnPlaced && rowPlaced[static_cast<size_t>(y)] != 0;
            CellHeightMemo::Key key;
            // Centre first, then the four corners; the order must be the same for every cell, as
            // the key is compared by position.
            const float keyHeights[5] = {elevation_.At(x, y), corners_.At(x, y), corners_.At(x + 1, y), corners_.At(x, y + 1),
                                         corners_.At(x + 1, y + 1)};
            std::memcpy(key.bits, keyHeights, sizeof key.bits);
            const uint16_t* known = own ? memo.Find(key) : nullptr;
            if (known == nullptr) {
                // On a level cell one encoded height serves all hundred points.
                const bool level = CoarseHeightsOfCell(x, y, heights);
                const int32_t levelIndex = level ? encoder.Encode(heights[0][0]) : 0;
                for (int32_t dx = 0; dx < 10; ++dx)
                    for (int32_t dy = 0; dy < 10; ++dy)
                        indexes[10 * dx + dy] = static_cast<uint16_t>(level ? levelIndex : encoder.Encode(heights[dx][dy]));
                if (own)
                    memo.Add(key, indexes);
                // Points at the local buffer and not into the memo, because Add may have had no
                // room and a cell that is not its own is not added.
                known = indexes;
            }
            // Without type bits the pattern changes nothing.
            const CellPattern* pattern = (t & 0x3f) != 0 ? &AreaPatternOfCell(shape, cell.areaRotation, cell.areaMirror) : nullptr;
            auto word = [&](int32_t dx, int32_t dy) {
                // Fine cells outside the pattern get type 0 but keep their height index.
                const bool set = pattern != nullptr && pattern->set[dx][dy];
                return FineWord(set ? t : 0, known[10 * dx + dy]);
            };
            // The grid starts at 0, so if the cell's last fine cell is on it, all hundred are, and
            // the test per point can be skipped.
            const bool whole = fine_.Contains(10 * x + 9, 10 * y + 9);
            for (int32_t dx = 0; dx < 10; ++dx)
                for (int32_t dy = 0; dy < 10; ++dy)
                    if (whole || fine_.Contains(10 * x + dx, 10 * y + dy))
                        fine_.Set(10 * x + dx, 10 * y + dy, word(dx, dy));
        }
    }
    // Each pass overwrites the type left by the one before: where roads meet in a fine cell, rails
    // win over paved and paved over dirt.
    StampRoads(kTerrainDirtRoad);
    StampRoads(kTerrainPavedRoad);
    StampRoads(kTerrainRails);
}

// Replaces the type of the fine cells under the road pattern and leaves the ten height bits alone.
// Taking one road type per pass lets the caller decide which lies on top.
void BattleMap::StampRoads(int32_t roadType)
{
    if (fine_.Empty())
        return;
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const MapCell& cell = cells_.At(x, y);
            if (cell.roadType != roadType)
                continue;
            for (int32_t dx = 0; dx < 10; ++dx) {
                for (int32_t dy = 0; dy < 10; ++dy) {
                    int32_t row = 0, column = 0;
                    TransformPatternIndex(cell.roadRotation, cell.roadMirror, dx, dy, row, column);
                    if (!RoadPatternSet(cell.roadShape, row, column) || !fine_.Contains(10 * x + dx, 10 * y + dy))
                        continue;
                    const int32_t i = 10 * x + dx, j = 10 * y + dy;
                    fine_.Set(i, j, FineWord(roadType, fine_.At(i, j) & 0x3ff));
                }
            }
        }
    }
}

// Splits each cell into four triangles from the centre to its sides and marks the steep ones. With
// the centre at 10 and corners at 14 and 4 the range is 10, a slope; raise the 14 to 17 and it is
// 13, a cliff. A range of exactly 6.5 marks nothing.
void BattleMap::MarkSlopes()
{
    const CoverMemoScope memo(coverMemo_);
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const float c = elevation_.At(x, y);
            const MapPoint centre = {(static_cast<float>(x) + 0.5f) * 20.0f, (static_cast<float>(y) + 0.5f) * 20.0f};
            const MapPoint corner[4] = {{centre.x - 10.0f, centre.y - 10.0f},
                                        {centre.x - 10.0f, centre.y + 10.0f},
                                        {centre.x + 10.0f, centre.y + 10.0f},
                                        {centre.x + 10.0f, centre.y - 10.0f}};
            // Must list the corners in the same order as the points above, since one pair of
            // numbers indexes both.
            const float height[4] = {corners_.At(x, y), corners_.At(x, y + 1), corners_.At(x + 1, y + 1), corners_.At(x + 1, y)};
            // The sides in turn: low y, high x, high y, low x.
            const int pairs[4][2] = {{0, 3}, {3, 2}, {2, 1}, {1, 0}};
            for (const auto& pair : pairs) {
                const float a = height[pair[0]];
                const float b = height[pair[1]];
                const float range = std::fmax(c, std::fmax(a, b)) - std::fmin(c, std::fmin(a, b));
                if (range > 6.5f)
                    RasteriseTriangle({{centre, corner[pair[0]], corner[pair[1]]}}, range > 12.0f ? kTerrainCliff : kTerrainSlope, 0.0f);
            }
        }
    }
}

// Applies the type to every fine cell whose point, at even coordinates, lies in the triangle or on
// its edge. The height matters for bridge types alone; the others keep the height index of the
// ground.
void BattleMap::RasteriseTriangle(const MapTriangle& tri, int32_t type, float height)
{
    if (fine_.Empty())
        return;
    double minX = tri.p[0].x, maxX = minX, minY = tri.p[0].y, maxY = minY;
    for (const MapPoint& p : tri.p) {
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    // Not a triangle on the map: nothing to walk over.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return;
    // The even coordinate nearest the lower bound: 7 gives 8, and 8.5 gives 8 as well. That one
    // lies below the bound, which is why the walk still skips points under minX and minY.
    const double x0 = TruncateToInt32(minX * 0.5 + 0.5) * 2.0;
    const double y0 = TruncateToInt32(minY * 0.5 + 0.5) * 2.0;
    const int32_t bridgeIndex = IsBridgeType(type) ? EncodeFineHeight(height) : 0;
    // The walk starts at the first row and column on the grid; x and y stay
    // the even coordinates of (i, j).
    const int32_t i0 = TruncateToInt32(x0 * 0.5);
    const int32_t j0 = TruncateToInt32(y0 * 0.5);
    if (coverMemo_ != nullptr && TriangleCoverMemo::Fits(tri, minX, maxX, minY, maxY)) {
        std::array<uint64_t, 6> key;
        const TriangleCoverMemo::Cover* cover = coverMemo_->Find(tri, x0, y0, key);
        if (cover == nullptr) {
            TriangleCoverMemo::Cover fresh;
            // The cover is taken without regard to the grid's edge, as the same shape may turn up
            // elsewhere; clipping is left to the loop below.
            CoverOfTriangle(tri, x0, y0, minX, maxX, minY, maxY, fresh);
            cover = &coverMemo_->Add(key, std::move(fresh));
        }
        // Each cell's change depends on that cell alone: any order will do.
        for (const auto& [di, dj] : *cover)
            if (fine_.Contains(i0 + di, j0 + dj))
                SetFineCellType(i0 + di, j0 + dj, type, type * 1024, bridgeIndex);
        return;
    }
    const TriangleInsideTest inside(tri);
    // Starts at the grid's edge when the triangle begins before it. y is worked out from j each
    // time, so skipped rows do not shift the points.
    for (int32_t j = j0 < 0 ? 0 : j0; j < fine_.SizeY(); ++j) {
        const double y = y0 + 2.0 * (static_cast<double>(j) - j0);
        if (y > maxY)
            break;
        if (y < minY)
            continue;
        for (int32_t i = i0 < 0 ? 0 : i0; i < fine_.SizeX(); ++i) {
            const double x = x0 + 2.0 * (static_cast<double>(i) - i0);
            if (x > maxX)
                break;
            if (x >= minX && inside.Contains(x, y))
                SetFineCellType(i, j, type, type * 1024, bridgeIndex);
        }
    }
}

// The same walk as in RasteriseTriangle but with offsets in place of grid cells, so the two must
// keep the same tests. Nothing but the box ends the loops: the bounds must be finite, which the
// caller has checked.
void BattleMap::CoverOfTriangle(const MapTriangle& tri, double x0, double y0, double minX, double maxX, double minY,
                                double maxY, std::vector<std::pair<int32_t, int32_t>>& cover) const
{
    const TriangleInsideTest inside(tri);
    for (int32_t dj = 0;; ++dj) {
        const double y = y0 + 2.0 * dj;
        if (y > maxY)
            break;
        if (y < minY)
            continue;
        for (int32_t di = 0;; ++di) {
            const double x = x0 + 2.0 * di;
            if (x > maxX)
                break;
            if (x >= minX && inside.Contains(x, y))
                cover.emplace_back(di, dj);
        }
    }
}

// Applies the type to all the fine cells of one map cell that are on the grid, under the same
// rules as a triangle.
void BattleMap::FillFineCell(int32_t x, int32_t y, int32_t type, float height)
{
    const int32_t bridgeIndex = IsBridgeType(type) ? EncodeFineHeight(height) : 0;
    for (int32_t i = 10 * x + 9; i >= 10 * x; --i)
        for (int32_t j = 10 * y + 9; j >= 10 * y; --j)
            if (fine_.Contains(i, j))
                SetFineCellType(i, j, type, type * 1024, bridgeIndex);
}

// Decides what a new type makes of the one already there. result starts as the present type, so a
// combination without a rule below leaves the cell unchanged. (i, j) must be on the grid, which
// the callers check first.
void BattleMap::SetFineCellType(int32_t i, int32_t j, int32_t type, int32_t typeWord, int32_t bridgeIndex)
{
    const uint16_t value = fine_.At(i, j);
    const int32_t present = value >> 10;
    const int32_t index = value & 0x3ff;
    int32_t result = present;
    if (IsBridgeType(type)) {
        // A bridge replaces the height index along with the type; every other type goes through
        // FineWord below with the old index.
        fine_.Set(i, j, static_cast<uint16_t>((typeWord & 0xfc00) | (bridgeIndex & 0x3ff)));
        return;
    }
    switch (type) {
    case kTerrainWire:
        // 21 and 22 are what the slope case makes of 13 and 14, and 23 what it makes of 15, so
        // wire treats the sloping forms like the level ones.
        if (present == 13 || present == 14 || present == 21 || present == 22)
            result = kTerrainWireTrees;
        else if (present == 15 || present == 23)
            result = kTerrainWireWoods;
        else if (IsPlainGroundType(present))
            result = kTerrainWire;
        break;
    case kTerrainRoadblock:
        if (IsPlainGroundType(present))
            result = kTerrainRoadblock;
        break;
    case kTerrainSlope:
        // 8 and 9 withstand both slope and cliff. 13 to 15 move up by 8 and so keep their cover on
        // a slope: 14 becomes 22.
        if (present == 8 || present == 9)
            result = present;
        else if (present == 13 || present == 14 || present == 15)
            result = present + 8;
        else
            result = kTerrainSlope;
        break;
    case kTerrainCliff:
        if (present != 8 && present != 9)
            result = kTerrainCliff;
        break;
    default:
        result = type;
        break;
    }
    fine_.Set(i, j, FineWord(result, index));
}

// The order counts, since each step sees the types left by those before: barriers first, then
// every feature's own terrain, then the joins, which run once all features are down.
void BattleMap::StampFeaturesAndBarriers()
{
    const CoverMemoScope memo(coverMemo_);
    for (int32_t k = 0; k < barriers_->Count(); ++k)
        barriers_->GetAs<BarrierPiece>(k)->StampTerrain(*this);
    for (int32_t k = 0; k < features_->Count(); ++k)
        features_->GetAs<MapFeature>(k)->ApplyTerrain(*this);
    for (int32_t k = 0; k < features_->Count(); ++k)
        features_->GetAs<MapFeature>(k)->StampJoins(*this);
    // New pieces are gathered apart and appended afterwards. The loop reads Count() on each turn,
    // so appending inside it would also visit the pieces just added. The list is set not to own
    // them, as they pass on to barriers_.
    HandleList added;
    added.Init();
    added.SetNotOwning();
    for (int32_t k = 0; k < barriers_->Count(); ++k)
        barriers_->GetAs<BarrierPiece>(k)->SplitOnSlope(*this, added);
    for (int32_t k = 0; k < added.Count(); ++k)
        barriers_->Append(added.Get(k));
}

// Looks at the road pieces in the neighbours along y and flags the corners of this cell that they
// touch. Note that y comes before x in the parameters. Flags are set here and not cleared.
void BattleMap::SetRoadCornerFlags(int32_t y, int32_t x, MapCell& cell, int32_t kind)
{
    auto piece = [this, kind](int32_t nx, int32_t ny) {
        const int32_t o = cells_.At(nx, ny).overlayCode;
        // Brings the three kinds to one numbering: dirt code 48, paved 99 and rails 156 all become
        // piece 3. The pieces listed below run from 2 to 49, so the codes of the three kinds do
        // not overlap and a code matches one kind at most.
        const int32_t shifted = kind == kRoadKindPaved ? o - 51 : (kind == kRoadKindDirt ? o : o - 108);
        return shifted - 45;
    };
    auto in = [](int32_t p, std::initializer_list<int32_t> singles, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
        for (int32_t s : singles)
            if (p == s)
                return true;
        for (const auto& r : ranges)
            if (p >= r.first && p <= r.second)
                return true;
        return false;
    };
    // The neighbour at y - 1 touches the low-y corners, 0 at low x and 3 at high x; the one at y +
    // 1 touches corners 1 and 2. Cells at the map's edge have no neighbour to ask.
    if (y > 0) {
        const int32_t p = piece(x, y - 1);
        if (in(p, {3, 5, 10, 13, 16, 21, 22, 37, 46, 49}, {{29, 32}, {39, 41}}))
            cell.roadCorners[0][kind] = 1;
        if (in(p, {2, 6, 11, 12, 17, 20, 23, 41, 48, 49}, {{33, 39}}))
            cell.roadCorners[3][kind] = 1;
    }
    if (y < height_ - 1) {
        const int32_t p = piece(x, y + 1);
        if (in(p, {2, 4, 9, 15, 18, 20, 23, 40, 41, 46, 47}, {{33, 38}}))
            cell.roadCorners[1][kind] = 1;
        if (in(p, {3, 7, 8, 14, 19, 21, 22, 47, 48}, {{29, 32}, {38, 41}}))
            cell.roadCorners[2][kind] = 1;
    }
}

// First flags the corners of all cells, then paints a triangle for each flagged corner that has no
// road yet. Afterwards, when there is a fine grid, the flags that remain set are those whose
// triangle was painted.
void BattleMap::StampRoadCorners()
{
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            MapCell& cell = cells_.At(x, y);
            if (cell.cellCode >= 83 && cell.cellCode <= 90)
                continue;
            for (int32_t kind = 0; kind < 3; ++kind)
                SetRoadCornerFlags(y, x, cell, kind);
        }
    }
    if (fine_.Empty())
        return;
    // Indexed by road kind, so the order must match the kinds used in SetRoadCornerFlags. It also
    // makes rails, painted last, win where corners share a fine cell.
    const int32_t roadTypes[3] = {kTerrainPavedRoad, kTerrainDirtRoad, kTerrainRails};
    // One fine cell near each corner; under rotation q each of them reads row 8, column 1 of the
    // corner pattern, which is set.
    const int32_t sample[4][2] = {{1, 1}, {1, 8}, {8, 8}, {8, 1}};
    for (int32_t kind = 0; kind < 3; ++kind) {
        const int32_t type = roadTypes[kind];
        for (int32_t x = width_ - 1; x >= 0; --x) {
            for (int32_t y = height_ - 1; y >= 0; --y) {
                MapCell& cell = cells_.At(x, y);
                for (int32_t q = 0; q < 4; ++q) {
                    if (cell.roadCorners[q][kind] == 0)
                        continue;
                    const int32_t si = 10 * x + sample[q][0];
                    const int32_t sj = 10 * y + sample[q][1];
                    // The road already reaches this corner, so the flag is dropped and nothing is
                    // painted. A sample off the grid cannot tell, and the part of the triangle on
                    // the grid is painted.
                    if (fine_.Contains(si, sj) && (fine_.At(si, sj) >> 10) == type) {
                        cell.roadCorners[q][kind] = 0;
                        continue;
                    }
                    for (int32_t dx = 0; dx < 10; ++dx) {
                        for (int32_t dy = 0; dy < 10; ++dy) {
                            int32_t row = 0, column = 0;
                            // The corner's number serves as the rotation: unturned, the triangle
                            // sits at low x and low y, and each turn takes it to the next corner.
                            TransformPatternIndex(q, 0, dx, dy, row, column);
                            if (!RoadPatternSet(kCornerTriangle, row, column) || !fine_.Contains(10 * x + dx, 10 * y + dy))
                                continue;
                            const int32_t i = 10 * x + dx, j = 10 * y + dy;
                            fine_.Set(i, j, FineWord(type, fine_.At(i, j) & 0x3ff));
                        }
                    }
                }
            }
        }
    }
}
