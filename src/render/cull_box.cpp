#include "render/cull_box.h"

#include "render/renderer.h"

namespace {

// A little more than a half, so that the box holds what sticks out a bit.
constexpr float kHalfExtent = 0.5263157895f;

}  // namespace

void CullBox::Set(float x, float y, float z, float width, float length, float height)
{
    centreX = x;
    centreY = y;
    centreZ = z + height * 0.5f;
    halfX = width * kHalfExtent;
    halfY = length * kHalfExtent;
    halfZ = height * kHalfExtent;
}

bool CullBox::IsVisible(bool* notWhollyInside) const
{
    const int r = gRenderer ? gRenderer->ClassifyBox(centreX, centreY, centreZ, halfX, halfY, halfZ) : -1;
    if (notWhollyInside)
        *notWhollyInside = r <= 0;
    return r >= 0;
}

int Renderer::ClassifyBox(float cx, float cy, float cz, float hx, float hy, float hz) const
{
    // Six inside tests per corner, in clip space as for a vertex.
    bool passed[8][6];
    auto test = [&](int corner) {
        const float px = cx + ((corner & 1) ? hx : -hx);
        const float py = cy + ((corner & 2) ? hy : -hy);
        const float pz = cz + ((corner & 4) ? hz : -hz);
        float c[3];
        Transform(px, py, pz, c);
        const float x = c[0] * sx_, y = c[1] * sy_, w = c[2];
        const float z = w * fz_ + fo_;
        bool* p = passed[corner];
        p[0] = -w < x;
        p[1] = x < w;
        p[2] = -w < y;
        p[3] = y < w;
        p[4] = z > 0.0f;
        p[5] = z < w || depthWriteDisabled_;
        return p[0] && p[1] && p[2] && p[3] && p[4] && p[5];
    };
    if (test(0)) {
        for (int corner = 1; corner < 8; ++corner) {
            if (!test(corner))
                return 0;
        }
        return 1;
    }
    for (int corner = 1; corner < 8; ++corner) {
        if (test(corner))
            return 0;
    }
    for (int t = 0; t < 6; ++t) {
        bool any = false;
        for (int corner = 0; corner < 8; ++corner)
            any = any || passed[corner][t];
        if (!any)
            return -1;
    }
    return 0;
}
