// Picking: the scene is drawn twice more into a 7 by 7 view aimed through
// the mouse point, first with one identifier colour per polygon, then to
// find the chosen polygon again and intersect its plane with the view axis.
#include <cmath>

#include "render/renderer.h"

namespace {

enum PickField { kPickX, kPickY, kPickZ, kPickW };

constexpr float kRadiansToDegrees = 57.29577951f;

}  // namespace

void Renderer::AimPickView() { RotateXThenY(pickAimX_, pickAimY_); }

void Renderer::BeginPicking(int32_t mouseX, int32_t mouseY, int32_t width, int32_t height, float fov, float nearDistance,
                            float farDistance)
{
    SetAlpha(1.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float t = std::tan(fov * 0.00872664626f);
    const float nx = 2.0f * static_cast<float>(mouseX) / w - 1.0f;
    const float aY = std::atan(t * nx) * kRadiansToDegrees;
    const float yv = (2.0f * static_cast<float>(mouseY) / h - 1.0f) * nearDistance * t * (h / w);
    const float a = aY * 0.01745329252f;
    const float q = (yv * sy_) / (nearDistance * t * nx * std::sin(a) + nearDistance * std::cos(a));
    const float aX = std::atan(((q + 1.0f) * halfHeight_ * 2.0f / h - 1.0f) * t * (h / w)) * kRadiansToDegrees;
    pickAimX_ = aX;
    pickAimY_ = aY;
    // Seven pixels of the normal view, aimed so that its axis passes through
    // the mouse point.
    SetPerspective(0, 0, kPickSize, kPickSize, fov * 0.5f * static_cast<float>(kPickSize) / halfWidth_, nearDistance, farDistance);
    AimPickView();
    pickMode_ = 1;
    pickCounter_ = 1;
    pickGroupCount_ = 0;
    hitPointValid_ = false;
    clip_ = true;
    pickDevice_.ClearColour(0);
    pickDevice_.ClearDepth(0xFFFF);
}

void Renderer::EndPickGroup()
{
    // Callers end at most 99 groups; more would run past the table.
    if (pickGroupCount_ >= kMaxPickGroups)
        return;
    pickGroupEnds_[pickGroupCount_++] = pickCounter_ - 1;
}

void Renderer::ReadPickResult()
{
    constexpr int kPixels = kPickSize * kPickSize;
    uint32_t ids[kPixels];
    uint16_t depths[kPixels];
    int32_t groups[kPixels];
    int32_t firstGroup = pickGroupCount_;
    for (int y = 0; y < kPickSize; ++y) {
        const uint32_t* colour = pickColour_.Row(y);
        const uint16_t* depth = pickDevice_.DepthRow(y);
        for (int x = 0; x < kPickSize; ++x) {
            const int i = y * kPickSize + x;
            ids[i] = colour[x] & 0xFFFFFFu;
            depths[i] = depth[x];
            int32_t g = 0;
            while (g < pickGroupCount_ && pickGroupEnds_[g] < ids[i])
                ++g;
            groups[i] = g;
            if (ids[i] != 0 && g < firstGroup)
                firstGroup = g;
        }
    }
    // Objects of an earlier group win whatever their depth; within the group
    // the nearest pixel does.
    uint16_t best = 0xFFFF;
    foundIdentifier_ = 0;
    for (int i = 0; i < kPixels; ++i) {
        if (ids[i] == 0 || groups[i] != firstGroup)
            continue;
        if (depths[i] < best || depths[i] == 0xFFFF) {
            best = depths[i];
            foundIdentifier_ = ids[i];
        }
    }
    pickMode_ = 2;
    pickCounter_ = 1;
    pickGroupCount_ = 0;
    LoadIdentity();
    AimPickView();
}

void Renderer::LocatePickHit()
{
    objectHit_ = true;
    // Camera-space (x, y, w) again.
    float p[ClipPolygon::kCapacity][3];
    const int n = polygon_.count;
    for (int i = 0; i < n; ++i) {
        p[i][0] = polygon_.v[i][kPickX] / sx_;
        p[i][1] = polygon_.v[i][kPickY] / sy_;
        p[i][2] = polygon_.v[i][kPickW];
    }
    // The plane of the first three vertices meets the view axis at w = d / h.
    // Clipping can leave those three on one line; the polygon's other
    // corners then give the plane. A polygon seen edge-on along the axis
    // gives no point.
    for (int k = 2; k < n; ++k) {
        const float* p0 = p[0];
        const float* p1 = p[k - 1];
        const float* p2 = p[k];
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const float h = e1[0] * e2[1] - e2[0] * e1[1];
        if (h == 0.0f)
            continue;
        const float d = p0[1] * (e2[0] * e1[2] - e1[0] * e2[2]) + p0[0] * (e2[2] * e1[1] - e2[1] * e1[2]) + p0[2] * h;
        const float f = -d / h;
        if (!std::isfinite(f))
            continue;
        for (int c = 0; c < 3; ++c)
            hitPoint_[c] = f * inverseCamera_.m[2][c] + inverseCamera_.m[3][c];
        hitPointValid_ = true;
        return;
    }
}

void Renderer::EndPicking()
{
    pickMode_ = 0;
    objectHit_ = false;
}

bool Renderer::GetPickPoint(float& x, float& y, float& z) const
{
    if (!hitPointValid_)
        return false;
    x = hitPoint_[0];
    y = hitPoint_[1];
    z = hitPoint_[2];
    return true;
}
