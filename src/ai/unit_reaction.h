#pragma once
// The unit-level moves of the computer opponent while it plans: a unit's
// reaction to the enemies around it, the point it walks to when its group
// advances, and the route to a point.
#include <cstdint>

#include "units/unit_enums.h"

class HandleList;
class Unit;
class Vehicle;

// The objective area a group advances on, as a unit's move choice reads it.
class MoveGoalArea {
public:
    virtual ~MoveGoalArea() = default;
    // A random contested or unheld point of the area; false when there is
    // none. Its random draw is the first of the move choice.
    virtual bool PickOpenPoint(float* x, float* y) = 0;
    virtual float CentreX() const = 0;
    virtual float CentreY() const = 0;
    // An exit-edge area (or one of kind 3): units head along the planned
    // side's exit edge.
    virtual bool IsSpecialArea() const = 0;
};

// The cell arguments of FindCoverPosition that mean the unit's own position.
inline constexpr int32_t kOwnPosition = -999;

// The body of Unit::React: looks for a better spot in the 20-unit cells
// around the unit and moves it there with that spot's target; true when a
// move was ordered. Wide: search the outer rings when the near cells give
// nothing; skipCurrent: the present spot is not rated. A vehicle afterwards
// reacts for the units it carries and tows.
bool ReactUnit(Unit& unit, bool wide, bool skipCurrent);
void ReactCarriedUnits(Vehicle& vehicle);
// The enemies a reaction weighs, appended to the (not owning) list each
// once: per quadrant around the unit its three best targets and, for an
// armoured unit, the two worst threats besides. Writes their scratch ratings.
void CollectReactCandidates(Unit& unit, HandleList& candidates);

// The worth of a jittered point of the cell (column, row), or of the unit's
// own position with kOwnPosition twice, against the candidate enemies; -1.0
// when the cell has no usable point. The chosen point and the enemy it would
// fire at go to the outputs. The unit is put back where it stood.
float FindCoverPosition(Unit& unit, int32_t column, int32_t row, HandleList& candidates, float* outX, float* outY,
                        Unit** outTarget);

// Picks the point the unit walks to as its group advances on the area, or
// sends a unit that may leave by the exit edge toward it. True when the unit
// keeps or got a move, false when it stays.
bool ChooseMoveTarget(Unit& unit, MoveGoalArea& area, uint8_t* outFlag);

// An in-play, spotted infantry unit of the other side than ownSide is close
// enough to the point to threaten a vehicle there.
bool IsEnemyInfantryNearPoint(float x, float y, SideByte ownSide);

// Every sample point of the straight line is concealing or off the map;
// field and brush do not conceal.
bool IsLinePassable(float x0, float y0, float x1, float y1);

// Replaces the unit's waypoints by a route to the point, or clears them when
// there is none. Gun: the move is a fighting move (hunt where it has a
// gun); scatter: the points near the start are spread; the out flag, when
// given, tells a non-squad team that its first 60 of route cross open
// ground.
void OrderMoveAlongPath(Unit& unit, float x, float y, bool gunFlag, bool scatter, uint8_t* outFlag);
