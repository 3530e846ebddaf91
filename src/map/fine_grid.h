#pragma once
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
