// How large a point of the battlefield is drawn: every drawing routine picks
// its level of detail, thins far objects and lifts decals off the ground by
// these.
#include <algorithm>
#include <cmath>

#include "map/battle_map.h"
#include "shell/application.h"
#include "view/battle_map_view.h"

namespace {

constexpr float kSmallestDepth = 0.0001f;
constexpr float kDetailScaleLow = 0.024f;
constexpr float kDetailScaleHigh = 0.2f;
constexpr float kDetailNumerator = 0.023f;
constexpr float kOverheadDetail = 0.5f;

}  // namespace

int32_t BattleMapView::ScreenWidthPixels() const
{
    return gApplication != nullptr ? gApplication->ScreenWidth() : 640;
}

void BattleMapView::SetFrameOptics(float eyeZ, float fieldOfView)
{
    eyeZ_ = eyeZ;
    fieldOfView_ = fieldOfView;
}

float BattleMapView::ProjectedScaleAt(float x, float y, float z) const
{
    const MapCamera& camera = Camera();
    const float dx = x - camera.x;
    const float dy = y - camera.y;
    const float depth = std::fabs(dx * std::cos(camera.heading) + dy * std::sin(camera.heading));
    const float rise = std::fabs(eyeZ_ - z);
    float d = std::max(depth, rise) * fieldOfView_;
    // NaN compares false: it is raised to the floor too.
    if (!(d >= kSmallestDepth))
        d = kSmallestDepth;
    return static_cast<float>(ScreenWidthPixels()) / d;
}

float BattleMapView::DetailFactorAt(float x, float y) const
{
    if (Camera().heightStep >= kFirstOverheadStep && Camera().heightStep < 8)
        return kOverheadDetail;
    const float p = std::clamp(ProjectedScaleAt(x, y, 0.0f), kDetailScaleLow, kDetailScaleHigh);
    return kDetailNumerator / p;
}

float BattleMapView::DistanceFromCamera(float x, float y, float z, float& fieldOfView) const
{
    fieldOfView = fieldOfView_;
    const MapCamera& camera = Camera();
    const float dx = x - camera.x;
    const float dy = y - camera.y;
    const float dz = z - eyeZ_;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
