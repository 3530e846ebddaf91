#pragma once
#include <cstdint>

// A circle of the ground plane: a burning vehicle's footprint, which
// thickens every line of sight through it.
struct MapCircle {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

// Height above a fine cell's ground up to which its terrain stands in the
// way; 0 for types without obstacles and for buildings and bridges, which
// have their own rules.
float ObstacleHeight(int32_t type);
// What one 2-unit step through the obstacle leaves of a view, and of a
// lobbed shot.
float SightFactor(int32_t type);
float ShotFactor(int32_t type);

// Whether a unit on this terrain is hard to see. With ignoreFieldAndBrush
// crops and brush do not count.
bool IsConcealingTerrain(int32_t type, bool ignoreFieldAndBrush);
