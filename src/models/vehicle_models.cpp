/*
 * Draws a vehicle by model id and holds two helpers for its tracks. The id is folded onto the one
 * its builder is listed under, the facts table is searched for that, and the builder found is run,
 * with a variant flag if it takes one. The flag is worked out from the id as passed in, not the
 * folded one. The strip and picture helpers stand apart from this path and depend only on their
 * arguments and the renderer.
 */
#include "models/vehicle_models.h"

#include "render/renderer.h"

namespace {

constexpr int kMostStripTriangles = 16;

}  // namespace

void DrawScrolledStrip(bool clip, int n, const float* positions, const float* uvs, float travel, ScrollSign sign)
{
    // Must come before the copy: at n = 16 the loop writes 18 pairs, the full 36 floats of moved.
    if (n < 1 || n > kMostStripTriangles)
        return;
    float moved[2 * (kMostStripTriangles + 2)];
    for (int i = 0; i < n + 2; ++i) {
        moved[2 * i] = uvs[2 * i];
        moved[2 * i + 1] = sign == kScrollAdd ? uvs[2 * i + 1] + travel : uvs[2 * i + 1] - travel;
    }
    gRenderer->DrawTriangleStrip(clip, n, positions, moved);
}

int32_t VehicleBuilderId(int32_t modelId)
{
    switch (modelId) {
    case 5:
        return 4;
    case 32:
    case 33:
        return 31;
    case 69:
        return 68;
    case 95:
        return 94;
    case 97:
        return 96;
    default:
        return modelId >= 0 && modelId < kVehicleModelIds ? modelId : -1;
    }
}

const VehicleModelFacts* FindVehicleModelFacts(int32_t modelId)
{
    const int32_t id = VehicleBuilderId(modelId);
    // An id of -1 ends the loop before the first entry is read.
    for (int32_t i = 0; id >= 0 && i < kVehicleModelFactCount; ++i)
        if (kVehicleModelFacts[i].id == id)
            return &kVehicleModelFacts[i];
    return nullptr;
}

bool VehicleVariantFlag(int32_t modelId, int32_t variantValue)
{
    switch (modelId) {
    case 63:
        return variantValue == 1;
    case 66:
    case 68:
    case 69:
    case 70:
        return variantValue != 0;
    default:
        return false;
    }
}

bool BuildVehicleModelById(int32_t modelId, bool clip, int32_t variantValue)
{
    const VehicleModelFacts* facts = FindVehicleModelFacts(modelId);
    if (!facts)
        return false;
    if (facts->variantBuilder)
        facts->variantBuilder(clip, VehicleVariantFlag(modelId, variantValue));
    else if (facts->builder)
        facts->builder(clip);
    return true;
}

int32_t RunningGearPicture(int32_t typeClass, uint32_t flags, int32_t weather)
{
    // Weather adds to the base picked here: type class 1 in weather 7 gives 4026 + 2 = 4028,
    // whatever the flags.
    int32_t picture = typeClass >= 0 && typeClass <= 2 ? 4026 : (flags & 0x1000u) ? 4023 : 4020;
    if (weather >= 3 && weather <= 5)
        picture += 1;
    else if (weather >= 6 && weather <= 8)
        picture += 2;
    return picture;
}
