/*
 * Describes a rectangle by its edges, moved or grown in place.
 */
#pragma once
#include <cstdint>

// Right and bottom are exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    void Offset(int32_t dx, int32_t dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Both sides move, so the width changes by 2 * dx; negative amounts shrink it.
    void Inflate(int32_t dx, int32_t dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    static void Copy(const Rect& source, Rect& destination) { destination = source; }

    // Left 2 and right 5 cover columns 2, 3 and 4.
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};
