#pragma once
#include <cstdint>

// The remembered display choice: byte 0 says a 3D choice is remembered, byte
// 1 a 2D size; the display selection owns the rest. The application keeps
// it, the preferences file stores it.
struct DisplaySettings {
    static constexpr int kSize = 64;
    uint8_t bytes[kSize] = {};
};
