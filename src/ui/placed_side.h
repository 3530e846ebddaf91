#pragma once
#include <cstdint>

// A side of a pane sized by its picture. A picture that failed to load still
// places a pane of one pixel, not one as large as its parent (which a size of
// 0 would give).
inline int32_t PlacedSide(int32_t side)
{
    return side > 0 ? side : 1;
}
