#pragma once
// The scene's unit layer as tests and benchmarks draw it until the view
// draws the units' order overlays itself: each unit in play at its place,
// turned, scaled by the scene's unit parameters and its own drawing scale,
// drawn, then its base and a vehicle's shadow; units out of the view are
// passed over, and those wholly inside it are drawn without clipping.
#include <cmath>

#include "battle/battle.h"
#include "render/cull_box.h"
#include "render/renderer.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_map_view.h"
#include "view/battle_scene.h"

inline void DrawSceneUnits(Battle& battle, BattleMapView& view)
{
    if (gRenderer == nullptr)
        return;
    const float(&p)[3] = view.Scene().UnitParameters();
    for (int32_t i = 0; i < battle.units.Count(); ++i) {
        Unit* unit = UnitOf(battle.units, i);
        if (unit == nullptr || !unit->inPlay)
            continue;
        Vehicle* vehicle = unit->AsVehicle();
        const float x = unit->x, y = unit->y;
        const float z = unit->Elevation() + (vehicle != nullptr ? 0.09f : 0.0f);
        float fieldOfView = 0.0f;
        const float d = view.DistanceFromCamera(x, y, z, fieldOfView);
        float scale = p[0];
        if (d > 50.0f)
            scale *= std::pow(d * 0.02f, vehicle != nullptr ? p[2] : p[1]);
        const int32_t spot = unit->SpotLevelForViewer(true);
        if (spot == 0)
            continue;
        const float radius = scale * (vehicle != nullptr ? 6.0f : 4.0f);
        CullBox box;
        box.Set(x, y, z - radius, 2.0f * radius, 2.0f * radius, 2.0f * radius);
        bool clip = false;
        if (!box.IsVisible(&clip))
            continue;
        gRenderer->PushMatrix();
        gRenderer->Translate(x, y, z);
        gRenderer->RotateZ(unit->Facing() - 90.0f);
        unit->ApplyGroundTilt(true);
        float size = scale;
        unit->ScaleForDrawing(size, d, p[2], p[0]);
        unit->Draw(clip, view.ProjectedScaleAt(x, y, z) * size);
        gRenderer->PopMatrix();
        unit->DrawBaseMarker(static_cast<float>(spot), clip ? 1.0f : 0.0f, x, y);
        if (vehicle != nullptr && spot >= 2)
            vehicle->DrawGroundShadow(scale, clip);
    }
}
