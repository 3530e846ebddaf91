#pragma once
#include <cmath>
#include <cstdint>

#include "map/map_geometry.h"

// The row and column of a 10 x 10 pattern that the fine cell at (dx, dy) of
// a 20-unit cell reads under a rotation and mirror.
void TransformPatternIndex(int32_t rotation, int32_t mirror, int32_t dx, int32_t dy, int32_t& row, int32_t& column);

// Whether a flag of the area or road patterns is set.
bool AreaPatternSet(int32_t shape, int32_t row, int32_t column);
bool RoadPatternSet(int32_t shape, int32_t row, int32_t column);

// The rasteriser's geometry: a segment is an origin and a direction.
struct MapSegment {
    double originX, originY;
    double directionX, directionY;
};

enum class SegmentHit { kNone, kCrossing, kAmbiguous };

MapSegment MakeSegment(MapPoint a, MapPoint b);
SegmentHit IntersectSegments(const MapSegment& a, const MapSegment& b);
bool PointOnSegment(double x, double y, const MapSegment& s);
// Whether the point lies in the triangle, its edges included: rays cast
// toward +x in up to six directions count the edges they cross, a point on
// an edge or a ray through corners every time counting as inside.
bool PointInTriangleByRays(double x, double y, const MapTriangle& triangle);
// The same answer, found without the rays wherever the point lies clearly
// inside or outside.
bool PointInTriangle(double x, double y, const MapTriangle& triangle);

// PointInTriangle for many points of one triangle.
class TriangleInsideTest {
public:
    explicit TriangleInsideTest(const MapTriangle& triangle);
    bool Contains(double x, double y) const;

private:
    static constexpr double kFar = 100000.0;  // the rays, 999999 long, leave such triangles
    static bool IsWhole(double v) { return v == std::floor(v); }

    MapTriangle triangle_;
    bool clear_ = false;  // geometry may settle points; else the rays decide all
    bool integral_ = false;  // corners on whole numbers
    double inward_ = 1.0;  // the sign of the corners' turn
    double ex_[3] = {}, ey_[3] = {}, len2_[3] = {}, limit2_[3] = {};
};
