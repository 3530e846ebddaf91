#pragma once

// A point of the ground plane, world units.
struct MapPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct MapTriangle {
    MapPoint p[3];
};
