#include "foundation/handle_list.h"
#include "foundation/random.h"
#include "map/battle_map.h"
#include "units/firing_formulas.h"
#include "units/unit.h"
#include "units/unit_services.h"

void Unit::SetTarget(Unit* newTarget, float px, float py, bool areaVariant, bool noOrderedTarget)
{
    // Targets are not taken yet.
    (void)newTarget, (void)px, (void)py, (void)areaVariant, (void)noOrderedTarget;
}

bool Unit::TargetPosition(float* outX, float* outY, float* outZ)
{
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    if (target != nullptr) {
        px = target->x;
        py = target->y;
        pz = target->Elevation();
    } else if (areaFire) {
        px = areaX;
        py = areaY;
        BattleMap* map = GetUnitServices().CurrentMap();
        pz = map != nullptr ? map->SurfaceHeightAt(px, py) : 0.0f;
    } else {
        return false;
    }
    if (outX != nullptr)
        *outX = px;
    if (outY != nullptr)
        *outY = py;
    if (outZ != nullptr)
        *outZ = pz;
    return true;
}

void Unit::CancelFire(bool alsoSecond)
{
    target = nullptr;
    areaFire = false;
    rangingCount = 0;
    observerFire = false;
    keepTarget = false;
    RecomputeAimTime();
    if (alsoSecond)
        orderedTarget = nullptr;
}

void Unit::ReleaseAsTarget(bool callOut, bool includeAircraft, bool reacquire)
{
    // The call-out and the search for a new target come with target choice.
    (void)callOut, (void)reacquire;
    HandleList* units = GetUnitServices().CurrentUnitList();
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < units->Count(); ++i) {
        auto* u = dynamic_cast<Unit*>(units->Get(i));
        if (u == nullptr)
            continue;
        if (u->target == this && (includeAircraft || u->kind != kUnitKindAircraft)) {
            u->CancelFire(false);
            u->stateChanged = true;
        }
        if (u->orderedTarget == this)
            u->orderedTarget = nullptr;
    }
}

bool Unit::CheckNearestEnemy()
{
    return false;
}

int32_t Unit::ExperienceLevel()
{
    UnitServices& services = GetUnitServices();
    const int32_t bonus = services.ComputerExperienceBonus();
    if (services.PlayerMode() != 1 || bonus <= 0 || IsOwnUnitOf(SideIndexFromLocal(services.LocalSide())))
        return experience;
    const int32_t level = experience + bonus;
    return level > 8 ? 8 : level;
}

void Unit::SetReactionDelay()
{
    const int32_t level = ExperienceLevel();
    const int32_t m = level <= 2 ? 2 * level : level + 2;
    reactionDelay = static_cast<int16_t>(RandomInt(40 * m + 1));
}

float Unit::AirTargetScore(int32_t attackKind)
{
    (void)attackKind;
    if (!inPlay && kind != kUnitKindVehicle)
        return 0.0f;
    float v = EstimateValue(false, nullptr);
    if (IsArtilleryObserver() && v > 15.0f)
        v = 15.0f;
    const float concealment = AirConcealmentFactor(x, y);
    return v * concealment * RandomFraction();
}
