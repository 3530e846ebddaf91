#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/pstring.h"

// A short text attached to a cell of the map; at most one per cell, never
// empty.
class MapLabel : public BaseObject {
public:
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    int32_t col = 0;
    int32_t row = 0;
    PString63 text;
};
