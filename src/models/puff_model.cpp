#include "models/puff_model.h"

#include <array>
#include <cmath>

#include "render/renderer.h"

namespace {

// Twelve meridians and eleven bands: a fan of six triangles on each half of
// both caps, and every facet of the nine bands between as a fan of two.
constexpr int kMeridians = 12;
constexpr int kBands = 11;
constexpr int kCapFanTriangles = kMeridians / 2;
static_assert(2 * kMeridians + (kBands - 2) * kMeridians * 2 == kPuffTriangles);

struct PuffTable {
    // Ring r (0 north pole .. kBands south pole), meridian m.
    float points[kBands + 1][kMeridians][3];
};

PuffTable MakeTable()
{
    PuffTable t{};
    const double pi = std::acos(-1.0);
    for (int r = 0; r <= kBands; ++r)
        for (int m = 0; m < kMeridians; ++m) {
            // Alternate rings turn by half a facet, so that the ball is
            // faceted evenly rather than striped.
            const double lat = pi * r / kBands;
            const double lon = 2.0 * pi * (m + 0.5 * (r % 2)) / kMeridians;
            t.points[r][m][0] = static_cast<float>(kPuffRadius * std::sin(lat) * std::cos(lon));
            t.points[r][m][1] = static_cast<float>(kPuffRadius * std::sin(lat) * std::sin(lon));
            t.points[r][m][2] = static_cast<float>(kPuffRadius * std::cos(lat));
        }
    return t;
}

const PuffTable& Table()
{
    static const PuffTable table = MakeTable();
    return table;
}

void Put(float* out, const float* p)
{
    out[0] = p[0], out[1] = p[1], out[2] = p[2];
}

}  // namespace

void BuildPuffModel(bool clip)
{
    Renderer* r = gRenderer;
    if (r == nullptr)
        return;
    const PuffTable& t = Table();
    const bool culling = r->BackFaceCulling();
    r->SetBackFaceCulling(false);
    const float north[3] = {0.0f, 0.0f, kPuffRadius};
    const float south[3] = {0.0f, 0.0f, -kPuffRadius};
    float fan[(kCapFanTriangles + 2) * 3];
    for (int half = 0; half < 2; ++half) {
        for (int cap = 0; cap < 2; ++cap) {
            Put(fan, cap == 0 ? north : south);
            const int ring = cap == 0 ? 1 : kBands - 1;
            for (int k = 0; k <= kCapFanTriangles; ++k)
                Put(fan + 3 * (k + 1), t.points[ring][(half * kCapFanTriangles + k) % kMeridians]);
            r->DrawFlatTriangleFan(clip, kCapFanTriangles, fan);
        }
    }
    for (int ring = 1; ring < kBands - 1; ++ring)
        for (int m = 0; m < kMeridians; ++m) {
            const int next = (m + 1) % kMeridians;
            float quad[4 * 3];
            Put(quad, t.points[ring][m]);
            Put(quad + 3, t.points[ring][next]);
            Put(quad + 6, t.points[ring + 1][next]);
            Put(quad + 9, t.points[ring + 1][m]);
            r->DrawFlatTriangleFan(clip, 2, quad);
        }
    r->SetBackFaceCulling(culling);
}
