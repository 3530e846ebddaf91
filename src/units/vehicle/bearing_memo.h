#pragma once
// The bearing of a point from a unit, kept by the exact offset: a vehicle
// asks for the bearing of its target's point several times a tick (hull,
// turret, gun), and again every tick while neither moves.

class Unit;

// AngleOfVector(dx, dy); it depends on nothing else.
float BearingOfOffset(float dx, float dy);

// As unit.IsPointInArc(fromHeading, halfArc, px, py).
bool PointInArcOf(const Unit& unit, float fromHeading, float halfArc, float px, float py);

// As unit.AngleOffHeading(fromHeading, px, py, absolute).
float OffsetFromHeading(const Unit& unit, float fromHeading, float px, float py, bool absolute);
