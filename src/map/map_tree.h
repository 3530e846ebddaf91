#pragma once
#include <cstdint>

#include "foundation/base_object.h"

// One tree placed at load; never stored, so every load places it again from
// the shared generator.
class MapTree : public BaseObject {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;  // ground height minus 0.2
    float size = 0.0f;
    float heading = 0.0f;  // degrees
    uint8_t dense = 0;  // on forest
    uint8_t variant = 0;
    uint8_t model = 0;  // 11, 12 marsh; 0..2 forest; 3..10 otherwise
};
