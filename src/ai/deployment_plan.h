#pragma once
// The opponent's set-up of a side: units sorted into groups by role and
// placed inside the side's set-up zones, objectives garrisoned, squads kept
// with their leaders and companies together, obstacles and mines laid out.
#include <cstdint>

#include "map/map_grid.h"

class Battle;
class HandleList;
class ObjectiveArea;
class Unit;

// Per coarse cell of the planned side's zones: the near view in the low
// byte, the far view in the high byte (each 0..100).
using ViewGrid = MapGrid<uint16_t>;

// Moves a unit to be placed out of the way of the spots rated for others.
inline constexpr float kParkOffset = 99999.0f;

void PlanDeployment(Battle& battle);
void BuildViewGrid(Battle& battle, ViewGrid& grid);
// The unit is left standing on the spot when it is valid.
float RateDeploymentSpot(Battle& battle, Unit& unit, const ViewGrid& grid, float x, float y, bool hasGun,
                         bool observer, bool standardWeapon);
void DeployUnitInZone(Battle& battle, Unit& unit, const ViewGrid& grid, bool noCentre);
bool DeployUnitNearObjective(Battle& battle, Unit& unit, ObjectiveArea& area, const ViewGrid& grid);
float DeploymentRadius(Unit& unit);
// How much the planned side's own edge (or, enemy, the other side's) pulls a
// point; 1 where no edge pulls.
float EdgeFactor(Battle& battle, float x, float y, int32_t owner, bool visibilityBlend);
// The crowding sum of the units of the side's groups near a point.
float CrowdingSum(Battle& battle, const Unit& unit, float x, float y);
bool IsObstacleTerrainAt(Battle& battle, float x, float y);
