/*
 * Keeps the installed unit services, AI hooks and view hooks, and answers the map's questions
 * about units. Each pointer starts at a default object and returns to it when null is installed,
 * so the getters can dereference without a test. Installing services or view hooks passes the same
 * object on to the map, which keeps both layers on one source. Questions about places in the list
 * and about fortifications go through the unit index kept in the services, with the current list
 * handed to it on each call.
 */
#include "units/unit_services.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "foundation/handle_list.h"
#include "game/game_helpers.h"
#include "map/battle_map.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"

namespace {

// The subtype of a fortification that marks an artillery reference point.
constexpr int32_t kArtilleryReferenceSubtype = 2;
constexpr int32_t kAntiPersonnelMines = 4;
constexpr int32_t kAntiTankMines = 5;
constexpr int32_t kDaisyChain = 6;
constexpr float kMinefieldReach = 12.0f;

NullUnitServices gDefaultUnitServices;
NullUnitAiHooks gDefaultAiHooks;
NullUnitViewHooks gDefaultViewHooks;
UnitViewHooks* gViewHooks = &gDefaultViewHooks;

}  // namespace

UnitServices* gCurrentUnitServices = &gDefaultUnitServices;
// constinit makes the compiler prove that this address is fixed before any code runs, so
// initialisers in other source files can already use it.
constinit UnitListIndex* gCurrentUnitsIndex = &gDefaultUnitServices.UnitsIndex();
UnitAiHooks* gCurrentUnitAiHooks = &gDefaultAiHooks;

int32_t UnitServices::TerrainTypeAt(float x, float y)
{
    BattleMap* map = CurrentMap();
    return map != nullptr ? map->TerrainTypeAt(x, y) : 0;
}

int32_t UnitServices::Season()
{
    return SeasonOfDate(Date());
}

int32_t UnitServices::UnitCount()
{
    HandleList* list = CurrentUnitList();
    return list != nullptr ? list->Count() : 0;
}

Unit* UnitServices::UnitAt(int32_t index)
{
    HandleList* list = CurrentUnitList();
    if (list == nullptr || index < 0 || index >= list->Count())
        return nullptr;
    return unitsIndex_.At(*list, index);
}

int32_t UnitServices::UnitIndex(const Unit* unit)
{
    return IndexInList(CurrentUnitList(), unit);
}

// Gives -1 for a null list or unit, so the index is only asked with both present.
int32_t UnitServices::IndexInList(HandleList* list, const Unit* unit)
{
    if (list == nullptr || unit == nullptr)
        return -1;
    return unitsIndex_.PlaceOf(*list, unit);
}

// Fetches the list once for both units. A null unit, or having no list, leaves its place at -1,
// while the last moving ticks are answered without the list.
MapServices::UnitPairFacts UnitServices::UnitPair(const Unit* a, const Unit* b)
{
    UnitPairFacts facts{-1, -1, UnitServices::UnitLastMovingTick(a), UnitServices::UnitLastMovingTick(b)};
    if (HandleList* list = CurrentUnitList()) {
        if (a != nullptr)
            facts.indexA = unitsIndex_.PlaceOf(*list, a);
        if (b != nullptr)
            facts.indexB = unitsIndex_.PlaceOf(*list, b);
    }
    return facts;
}

MapPoint UnitServices::UnitPosition(const Unit* unit)
{
    if (unit == nullptr)
        return {};
    return {unit->x, unit->y};
}

int32_t UnitServices::UnitLastMovingTick(const Unit* unit)
{
    return unit != nullptr ? unit->lastMovingTick : -1;
}

SideByte UnitServices::UnitSide(const Unit& unit)
{
    return unit.side;
}

float UnitServices::UnitDistanceToPoint(const Unit& unit, float px, float py)
{
    return const_cast<Unit&>(unit).DistanceToPoint(px, py);
}

bool UnitServices::IsArtilleryReferencePoint(const Unit& unit)
{
    return unit.kind == kUnitKindFortification && unit.typeIndex == kArtilleryReferenceSubtype;
}

Unit* UnitServices::ArtilleryReferencePointNear(float x, float y, SideByte side)
{
    HandleList* list = CurrentUnitList();
    if (list == nullptr)
        return nullptr;
    // Observers ask every aiming tick: only the fortifications are looked
    // at, read directly, not one service call per element.
    for (Unit* unit : unitsIndex_.Fortifications(*list)) {
        // The first match ends the walk; it need not be the nearest one.
        if (IsReferencePointNear(*this, *unit, x, y, side))
            return unit;
    }
    return nullptr;
}

// The caller owns the new unit and hands it back through DeleteTemplateInfantry. Textures are not
// loaded here but by a separate call.
Unit* UnitServices::CreateTemplateInfantry(int32_t force)
{
    auto* unit = new Infantry;
    unit->InitFromType(dblayout::kTemplateInfantry, force, 2, 0.0f, 0.0f, 0.0f);
    return unit;
}

void UnitServices::LoadTemplateInfantryTextures(Unit& unit) { unit.LoadTextures(); }

void UnitServices::ReleaseTemplateInfantryTextures(Unit& unit) { unit.ReleaseTextures(); }

// The pointer comes by value, so only this local copy is nulled; the caller's own must not be used
// afterwards.
void UnitServices::DeleteTemplateInfantry(Unit* unit) { DeleteAndNull(unit); }

UnitServices& NoBattleUnitServices()
{
    return gDefaultUnitServices;
}

// Takes no ownership: the object must stay alive until another is installed.
void SetUnitServices(UnitServices* services)
{
    gCurrentUnitServices = services != nullptr ? services : &gDefaultUnitServices;
    // Read from the pointer just set, so this line must follow it; otherwise the shortcut would
    // still lead to the previous services' index.
    gCurrentUnitsIndex = &gCurrentUnitServices->UnitsIndex();
    SetMapServices(gCurrentUnitServices);
}

void SetUnitAiHooks(UnitAiHooks* hooks)
{
    gCurrentUnitAiHooks = hooks != nullptr ? hooks : &gDefaultAiHooks;
}

UnitViewHooks& GetUnitViewHooks()
{
    return *gViewHooks;
}

// As with the services, the hooks are not owned, and the map gets the default too when null is
// passed.
void SetUnitViewHooks(UnitViewHooks* hooks)
{
    gViewHooks = hooks != nullptr ? hooks : &gDefaultViewHooks;
    SetMapViewHooks(gViewHooks);
}

bool MinefieldCovers(HandleList& units, float x, float y, bool antiTank)
{
    // Only the fortifications are looked at; the questions change nothing.
    for (Unit* unit : GetUnitServices().UnitsIndex().Fortifications(units)) {
        if (!unit->MinesWentOff())
            continue;
        const int32_t subtype = unit->typeIndex;
        const bool kindMatches =
            antiTank ? subtype == kAntiTankMines || subtype == kDaisyChain : subtype == kAntiPersonnelMines;
        // The reach is a square, not a circle: a point off by (12, 12) is covered, one off by (13,
        // 0) is not.
        if (kindMatches && std::fabs(unit->x - x) <= kMinefieldReach && std::fabs(unit->y - y) <= kMinefieldReach)
            return true;
    }
    return false;
}
