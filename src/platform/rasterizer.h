#pragma once
// The triangle rasteriser behind Device3D: one prepared pipeline per draw
// call, then triangle by triangle.
#include <cstdint>

#include "platform/device3d.h"

namespace platform::raster {

enum class TargetFormat : uint8_t { k565, k555, k8888 };

struct Target {
    void* pixels = nullptr;  // uint16_t or uint32_t rows
    int pitch = 0;           // in pixels
    int width = 0;
    int height = 0;
    uint16_t* depth = nullptr;  // width per row
    TargetFormat format = TargetFormat::k565;
    bool operator==(const Target&) const = default;
};

// A vertex inside the target's guard band: x, y in pixels, u, v plain.
struct Vertex {
    float x, y, z, rhw, u, v;
};

// Everything about a draw call that does not change from triangle to triangle.
struct Pipeline {
    Target target;
    // The rows drawn: the whole target, or one band of it. Each row comes out
    // the same whichever band draws it.
    int rowBegin = 0, rowEnd = 0;
    const Texture* texture = nullptr;
    uint64_t texWidth = 0;
    uint64_t texHeight = 0;
    int alphaForBit[2] = {0, 255};  // point sampling: texel alpha bit -> fragment alpha
    int factorAlpha = 255;          // bilinear: filtered alpha is multiplied by this / 255
    bool modulate = false;
    int alphaRef = -1;  // a fragment is kept when its alpha > alphaRef; -1 with the test off
    bool fog = false;
    int fogRed = 0, fogGreen = 0, fogBlue = 0;
    double fogStart = 0.0, fogScale = 0.0;  // factor = (fogEnd - w) * fogScale
    double fogEnd = 0.0;
    void (*raster)(const struct Triangle&, const Pipeline&) = nullptr;
    void (*rasterMinified)(const struct Triangle&, const Pipeline&) = nullptr;

    // Per triangle (flat shading).
    int red = 0, green = 0, blue = 0, alpha = 255;
    uint32_t packed = 0;  // the flat colour in the target's format

    bool operator==(const Pipeline&) const = default;
};

// Snapped, sorted and set up: rows and planes of one triangle. Left without
// initialisers: set-up fills every field, and zeroing them first costs a
// noticeable share of a small triangle.
struct Edge {
    int64_t q;  // the first pixel column at or right of the edge on the current row
    int64_t e;  // numerator - q * den, in (-den, 0]
    int64_t den, stepQ, stepR;
    void Init(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int row);
    void Step()
    {
        q += stepQ;
        e += stepR;
        if (e > 0) {
            ++q;
            e -= den;
        }
    }
};

struct Plane {
    double base, dx, dy;  // value at pixel (x, y) = base + dx * x + dy * y
    double At(double x, double y) const { return base + dx * x + dy * y; }
};

struct Triangle {
    int rowStart, rowMid, rowEnd;  // scissored
    Edge longEdge, upper, lower;
    bool longIsLeft;
    Plane depth;  // 16-bit depth scaled by 2^15
    Plane rhw, uw, vw;
    double rhwMin, rhwMax;
    // Nearly constant depth: u and v are interpolated linearly on the screen
    // (u and v planes in uw and vw), the error well below a texel.
    bool affine;
};

// Prepares the pipeline for a draw call; false when nothing can be drawn.
bool Prepare(Pipeline& p, const Target& target, const DeviceState& state, bool textured);
// The span loops eight pixels wide (AVX2) write the same pixels as the plain
// ones; they are used where the processor has them. Tests compare the two.
bool WideSpansAvailable();
void UseWideSpans(bool on);
bool WideSpansInUse();
// With the wide loops, the rows of depth-tested triangles whose flat or
// point-sampled colour goes out as it is are drawn by loops of their own;
// tests compare them with the whole triangle's loop, which they replace.
void UseStraightRowLoops(bool on);
// Sets the flat colour of the next triangles.
void SetFlatColour(Pipeline& p, uint32_t argb);
// Rasterises one triangle whose vertices lie inside the guard band.
void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c);

// Colour arithmetic shared by every loop.
inline int Expand5(int c5) { return (c5 << 3) | (c5 >> 2); }
inline int Expand6(int c6) { return (c6 << 2) | (c6 >> 4); }
inline int Div255Round(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

}  // namespace platform::raster
