// The parts of a unit's drawing every kind shares: its coloured base, and the
// recoil and muzzle blast its gun model asks for while it is built.
#include <algorithm>
#include <cmath>

#include "foundation/random.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "map/map_graphics.h"
#include "map/terrain_type.h"
#include "models/model_unit.h"
#include "models/puff_model.h"
#include "render/renderer.h"
#include "units/database_records.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_drawing.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr uint32_t kUnitDrawingSeed = 0x5EED0A1u;
constexpr int32_t kCameraSteps = 8;
// Indexed by camera step. The sizes do not rise throughout: step 4 with 2.75 is smaller than step
// 3 with 3.1.
constexpr float kBaseHalfSizes[kCameraSteps] = {1.5f, 1.75f, 2.5f, 3.1f, 2.75f, 3.3f, 5.0f, 8.0f};
constexpr int32_t kConcealedZone = 7;
constexpr int32_t kFirstBuildingTerrain = 31;
constexpr int32_t kShotTextures = 3;

}  // namespace

RandomSequence& UnitDrawingRandom()
{
    // Built on the first call with a fixed seed and shared by all callers, so the numbers depend
    // on the order in which things are drawn.
    static RandomSequence random(kUnitDrawingSeed);
    return random;
}

float UnitDrawingRandomFloat(float range)
{
    // Scales a raw draw by 1/32768: 16384 with a range of 90 gives 45.
    return static_cast<float>(UnitDrawingRandom().Raw()) * range / 32768.0f;
}

BaseColour SetupZoneBaseColour(int32_t zone)
{
    switch (zone) {
    case 1:
        return {1.0f, 0.0f, 0.0f};
    case 2:
        return {1.0f, 1.0f, 1.0f};
    case 3:
        return {0.0f, 0.0f, 1.0f};
    case 4:
        return {0.0f, 1.0f, 0.0f};
    case 5:
        return {0.0f, 0.0f, 0.0f};
    case 6:
        return {1.0f, 0.99f, 0.08f};
    case kConcealedZone:
        return {1.0f, 0.45f, 0.0f};
    default:
        return {0.47f, 0.47f, 0.47f};
    }
}

BaseColour NationalityBaseColour(int32_t nationality)
{
    switch (nationality) {
    case 1:
        return {0.31f, 0.8f, 0.14f};
    case 2:
        return {0.52f, 0.25f, 0.17f};
    case 3:
        return {0.62f, 0.3f, 0.24f};
    case 4:
        return {0.72f, 0.25f, 0.17f};
    case 5:
        return {0.31f, 0.45f, 0.5f};
    default:
        return {0.4f, 0.4f, 0.45f};
    }
}

float BaseHalfSize(int32_t step)
{
    // The clamp keeps the index inside the table: step 12 reads 8.0 and a negative step reads 1.5.
    return kBaseHalfSizes[std::clamp(step, 0, kCameraSteps - 1)];
}

float MuzzleBlastShellFactor(float w)
{
    if (w > 60.0f)
        return 1.456f;
    // A weight of 25 gives 0.4 + 0.8 - 0.15 = 1.05. At 60 the curve reaches 1.456, so it joins the
    // constant above without a jump. The cut-off is needed because the parabola turns down soon
    // after, at about 67.
    return 0.4f + 0.032f * w - 0.00024f * w * w;
}

void Unit::ApplyGunRecoil(float length)
{
    const float k = GunRecoilFactor(firingTimer);
    if (k != 0.0f && gRenderer != nullptr)
        gRenderer->TranslateY(k * length);
}

void Unit::DrawMuzzleBlast(float size, float x, float y, float z)
{
    Renderer* r = gRenderer;
    // Written as a negated test, so a timer that is not a number is turned away as well. A picking
    // pass draws no blast.
    if (r == nullptr || !(firingTimer > 0.0f) || r->PickMode() != 0)
        return;
    int32_t weapon = kWeaponNone;
    int32_t weaponClass = kWeaponClassNone;
    GetWeapon(2, &weapon, &weaponClass);
    if (weaponClass == kWeaponClassGun || weaponClass == kWeaponClassRapidFireGun) {
        const WeaponType* type = FindWeaponType(weapon);
        // An ammunition kind outside the table falls back to 0, which keeps the shellWeight index
        // valid.
        const int32_t kind = ammunitionKind >= 0 && ammunitionKind < kAmmoKinds ? ammunitionKind : 0;
        if (type != nullptr)
            size *= MuzzleBlastShellFactor(type->shellWeight[kind]);
    }
    const bool mortar = weaponClass == kWeaponClassMortar;
    // Kept so that the caller's clip setting can be put back at the end.
    const bool nearTest = r->Clip();
    r->SetClip(true);
    // Unit::Fire starts the timer at 2.5 for most weapons, so the flash covers the stretch from
    // there down to 1.9. A sniper rifle starts at 1.25 and so shows no flash, only the puff
    // further down.
    const float t = firingTimer - 1.9f;
    BattleMap* map = Context().CurrentMap();
    if (!mortar && t > 0.0f && t < 0.6f) {
        // A triangle over the window: nothing at either end and 0.105 at t = 0.3.
        const float k = (0.3f - std::fabs(t - 0.3f)) * 1.4f * 0.25f;
        r->PushMatrix();
        // In the second half, as t falls from 0.3 to 0, the flash rises by up to 0.294 while its
        // alpha fades to 0.
        const float d = t > 0.3f ? 0.0f : (1.0f - 3.3333f * t) * 0.294f;
        r->Translate(x, y + d, z);
        const float a = 0.36f * size * k;
        r->Scale(0.2f * a, a, 0.2f * a);
        r->RotateY(UnitDrawingRandomFloat(360.0f));
        if (t < 0.3f)
            r->SetAlpha(3.3333f * t);
        const int32_t shot = UnitDrawingRandom().Int(kShotTextures);
        if (map != nullptr)
            if (const Picture* picture = map->Textures().Get(MapTextureGroup::kSet3, shot))
                r->SetTexture(picture);
        // Two four-sided pyramids sharing a rim at height 1, with tips at 0 and 3, which together
        // close into a spindle. Each fan repeats its first rim corner to close the ring.
        static constexpr float kNear[18] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1, -1, -1, 1, -1, -1, 1, 1};
        static constexpr float kFar[18] = {0, 3, 0, -1, 1, -1, 1, 1, -1, 1, 1, 1, -1, 1, 1, -1, 1, -1};
        static constexpr float kUvs[12] = {0.5f, 0.5f, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0};
        r->DrawTriangleFan(true, 4, kNear, kUvs);
        r->DrawTriangleFan(true, 4, kFar, kUvs);
        r->PopMatrix();
    }
    if (GetUnitViewHooks().HardwareDevice()) {
        r->PushMatrix();
        // The puff grows as the timer runs down: 2.5 gives f = 0.02 and g of about 0.14, and from
        // 0.05 down both stay at 1, where the alpha reaches 0.
        const float f = std::min(1.02f - 0.4f * firingTimer, 1.0f);
        // A flamethrower's long timer would take the root below zero.
        const float g = std::sqrt(std::max(f, 0.0f));
        const float a = (1.0f - g) * 0.45f;
        r->SetAlpha(a / (2.0f - a));
        r->Translate(0.0f, y + 0.2f * size * g, z);
        const float length = size * g * 11.5f;
        if (mortar)
            r->RotateX(68.0f);
        r->Scale(length, 1.3f * length, length);
        r->RotateY(UnitDrawingRandomFloat(90.0f));
        r->RotateZ(UnitDrawingRandomFloat(360.0f));
        r->SetColour(1.0f, 1.0f, 1.0f);
        BuildPuffModel(true);
        r->PopMatrix();
    }
    // Clip and alpha go back here, so that what is drawn next does not inherit the blast's
    // settings.
    r->SetClip(nearTest);
    r->SetAlpha(1.0f);
}

// The spotLevel parameter hides the unit's field of the same name, so the caller decides which
// level the marker shows.
void Unit::DrawBaseMarker(float spotLevel, float clip, float px, float py)
{
    Renderer* r = gRenderer;
    UnitServices& services = Context();
    BattleMap* map = services.CurrentMap();
    if (r == nullptr || map == nullptr || !inPlay)
        return;
    const int32_t s = static_cast<int32_t>(spotLevel);
    const bool setup = services.InSetupPhase();
    // With the option off, bases still appear in the set-up phase, and in a picking pass for units
    // the viewer has at least seen.
    if (services.Option(kOptionUnitBases) == 0 && !setup &&
        (r->PickMode() == 0 || SpotLevelForViewer(false) < kSpotSeen))
        return;
    UnitViewHooks& view = GetUnitViewHooks();
    BaseColour colour;
    // With the editor open, only the concealed zone keeps its zone colour. Other units fall
    // through to the nationality colours, where a mere contact shows its side's nationality
    // instead of its own.
    if (setup && (!services.EditorOpen() || setupZone == kConcealedZone))
        colour = SetupZoneBaseColour(setupZone);
    else if (s <= 1)
        colour = NationalityBaseColour(view.SideNationality(SideIndexOf(side)));
    else
        colour = NationalityBaseColour(Nationality());
    const int32_t step = view.CameraHeightStep();
    float h = BaseHalfSize(step);
    if (Vehicle* vehicle = AsVehicle()) {
        h *= (vehicle->IsCasemate() ? 2.6f : 2.0f) * vehicle->EffectiveVehicleType(2).silhouette;
    } else if (Infantry* infantry = AsInfantry()) {
        const bool squad = infantry->IsSquad();
        // At level 2 or lower all infantry gets the small base, so its size does not tell a squad
        // from a team. At level 3 squads and headquarters are full size; at level 4 only squads
        // are.
        if (s <= 2 || (s == 3 && !squad && !infantry->IsHeadquarters(nullptr)) || (s == 4 && !squad))
            h *= 0.65f;
    }
    const int32_t terrain = services.TerrainTypeAt(x, y);
    float lift = terrain == kTerrainOpen || terrain >= kFirstBuildingTerrain ? 0.05f * static_cast<float>(step)
                                                                              : 1.5f * view.DetailFactorAt(x, y);
    // Six units of height are added for each unit of heightAboveGround, and only from the seen
    // level on. A contact in a building keeps its base low, which does not give its floor away.
    if (heightAboveGround != 0.0f && s >= kSpotSeen && terrain >= kFirstBuildingTerrain)
        lift += 6.0f * heightAboveGround;
    const float corners[5][2] = {{px, py}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}, {px - h, py - h}};
    float positions[6 * 3];
    for (int32_t i = 0; i < 6; ++i) {
        // The sixth point repeats the first corner to close the fan around the centre. Each point
        // takes its own ground height, so the base follows a slope.
        const float* c = corners[i < 5 ? i : 1];
        positions[3 * i] = c[0];
        positions[3 * i + 1] = c[1];
        positions[3 * i + 2] = map->GroundHeightAt(c[0], c[1]) + lift;
    }
    r->SetColour(colour.red, colour.green, colour.blue);
    r->DrawFlatTriangleFan(clip != 0.0f, 4, positions);
}
