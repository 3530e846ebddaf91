// Rectangles and lines of the interface, drawn in screen space in 3D mode.
#include <algorithm>
#include <cmath>

#include "foundation/rect.h"
#include "foundation/truncate.h"
#include "render/renderer.h"

// Widens a screen pixel to opaque 32-bit colour, taking 565 when no screen is set. Each channel is
// scaled by 255 over its own maximum, so full intensity stays full: a 5-bit 31 gives 255 and a
// 5-bit 16 gives 16 * 255 / 31 = 131.
uint32_t Renderer::ScreenColour(uint16_t pixel) const
{
    const platform::PixelFormat format = screen_ ? screen_->format : platform::PixelFormat::k565;
    const platform::PixelMasks masks = platform::MasksOf(format);
    auto channel = [pixel](uint32_t mask) {
        uint32_t shift = 0;
        // Finds the mask's lowest set bit; the loop ends only for a non-zero mask.
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const uint32_t top = mask >> shift;  // 2^width - 1
        return ((pixel & mask) >> shift) * 255u / top;
    };
    return 0xFF000000u | channel(masks.red) << 16 | channel(masks.green) << 8 | channel(masks.blue);
}

// Clamps rect in place to the viewport and writes its corners in the order top left, bottom left,
// bottom right, top right, which serves both as a fan and as a closed outline. On false, out is
// left unwritten.
bool Renderer::ClipScreenRect(Rect& rect, uint16_t colour, ColouredScreenVertex out[4]) const
{
    const int32_t left = TruncateToInt32(centreX_ - halfWidth_), right = TruncateToInt32(centreX_ + halfWidth_);
    const int32_t top = TruncateToInt32(centreY_ - halfHeight_), bottom = TruncateToInt32(centreY_ + halfHeight_);
    // Wholly outside: clamping would leave a line along the viewport's edge,
    // which a frame would draw.
    if (rect.right < left || rect.left > right || rect.bottom < top || rect.top > bottom)
        return false;
    rect.left = std::clamp(rect.left, left, right);
    rect.right = std::clamp(rect.right, left, right);
    rect.top = std::clamp(rect.top, top, bottom);
    rect.bottom = std::clamp(rect.bottom, top, bottom);
    // Clamping keeps an inverted rectangle inverted, so it is rejected here; equal edges pass.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return false;
    // Nearest possible depth; an eye depth of almost 0 keeps fog off them.
    const uint32_t c = ScreenColour(colour);
    const float l = static_cast<float>(rect.left), r = static_cast<float>(rect.right);
    const float t = static_cast<float>(rect.top), b = static_cast<float>(rect.bottom);
    out[0] = {l, t, 0.0f, 900000.0f, c};
    out[1] = {l, b, 0.0f, 900000.0f, c};
    out[2] = {r, b, 0.0f, 900000.0f, c};
    out[3] = {r, t, 0.0f, 900000.0f, c};
    return true;
}

void Renderer::FillScreenRect(const Rect& rect, uint16_t colour)
{
    if (pickMode_ != 0 || !device_)
        return;
    // Right and bottom edges included.
    Rect r = rect;
    // A span of 10 to 19 becomes 10 to 20, ten units wide.
    r.right += 1;
    r.bottom += 1;
    ColouredScreenVertex v[4];
    if (!ClipScreenRect(r, colour, v))
        return;
    DisableTextureStage();
    platform::DeviceState& s = device_->State();
    // Passes whatever depth is already stored; afterwards the function is set to kLessEqual, not
    // to a remembered value.
    s.depthFunction = platform::DepthFunction::kAlways;
    device_->Draw(platform::PrimitiveType::kTriangleFan, v, 4);
    s.depthFunction = platform::DepthFunction::kLessEqual;
}

void Renderer::FrameScreenRect(const Rect& rect, uint16_t colour)
{
    if (pickMode_ != 0 || !device_)
        return;
    // Right and bottom edges excluded.
    Rect r = rect;
    r.right -= 1;
    r.bottom -= 1;
    ColouredScreenVertex v[4];
    if (!ClipScreenRect(r, colour, v))
        return;
    for (int i = 0; i < 4; ++i) {
        const ColouredScreenVertex& a = v[i];
        // The modulo joins the last corner back to the first.
        const ColouredScreenVertex& b = v[(i + 1) % 4];
        DrawScreenLine(a.x, a.y, b.x, b.y, colour, 1.0f);
    }
}

// Draws the line as a quad, offsetting both ends by half the width at right angles to it. From (0,
// 0) to (10, 0) with width 2, dx is -10, the angle is pi, and the quarter turn gives an offset of
// about (0, -1), so the quad spans y from -1 to 1.
void Renderer::DrawScreenLine(float x1, float y1, float x2, float y2, uint16_t colour, float width)
{
    if (pickMode_ != 0 || !device_)
        return;
    const float dx = x1 - x2, dy = y1 - y2;
    float a;
    if (dx != 0.0f) {
        a = std::atan(dy / dx);
        if (dx < 0.0f)
            a += 3.141592741f;
        else if (a < 0.0f)
            a += 6.283185482f;
    } else {
        // A vertical line has no finite slope, so its angle is chosen by the sign of dy.
        a = dy < 0.0f ? 4.71238898f : 1.570796327f;
    }
    a += 1.570796371f;  // across the line
    const float ox = width * 0.5f * std::cos(a), oy = width * 0.5f * std::sin(a);
    const uint32_t saved = colour_;
    SetColour(1.0f, 1.0f, 1.0f);  // unbinds any texture
    const uint32_t c = ScreenColour(colour);
    const ColouredScreenVertex quad[4] = {
        {x1 + ox, y1 + oy, 0.0f, 1.0f, c},
        {x2 + ox, y2 + oy, 0.0f, 1.0f, c},
        {x2 - ox, y2 - oy, 0.0f, 1.0f, c},
        {x1 - ox, y1 - oy, 0.0f, 1.0f, c},
    };
    device_->Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
    // Restored directly because SetColour takes no alpha, and the saved value includes it.
    colour_ = saved;
    SetVertexColours();
}
