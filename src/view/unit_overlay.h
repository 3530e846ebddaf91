#pragma once
// What the battlefield view draws of each unit once a frame: the unit's
// model (or a contact marker where it is only guessed at), its base, its
// planned path with the waypoint markers and labels, its fire line, and the
// frame around the selected unit or group. The same drawing runs in the pick
// passes, where it reports the unit or waypoint under the cursor.
#include <cstdint>

class Battle;
class BattleMapView;
class Unit;

// The unit drawing parameters of the frame: scale, lift, and the growth
// exponent of vehicles.
struct UnitDrawParameters {
    float scale = 1.0f;
    float lift = 0.0f;
    float second = 0.0f;
};

// One unit, as the viewing player may see it.
void DrawOrderOverlay(BattleMapView& view, Unit& unit, const UnitDrawParameters& parameters);
// Every unit of the view's battle, in list order.
void DrawUnitOverlays(BattleMapView& view, const UnitDrawParameters& parameters);

// The unit's path legs, markers and labels.
void DrawPath(BattleMapView& view, Unit& unit);

// One leg of a path and the marker at its end.
struct PathLeg {
    int32_t index = 0;
    // -1: the boarding leg of infantry that walks to its carrier.
    int32_t markerCode = 0;
    int32_t moveKind = 0;
    bool hideAtEnd = false;
    // The next waypoint only turns the unit to face.
    bool nextIsFacing = false;
    float to[3] = {};
    float from[3] = {};
};
void DrawWaypointMarker(BattleMapView& view, Unit& unit, const PathLeg& leg);
// The marker code of a leg as it is drawn: an ordinary waypoint before a
// facing one is shown as the end of its orders.
int32_t DrawnMarkerCode(int32_t code, bool nextIsFacing);

// The unit's fire line; labelled for the selected unit's own line and the
// overlay's, unlabelled for the lines aimed at the selected unit.
void DrawTargetLine(BattleMapView& view, Unit& unit, bool labelled);
// The lines of every unit that aims at this one.
void DrawAttackerLines(BattleMapView& view, Unit& unit);
// The target the viewing player of the battle may see the unit aim at; null
// for none.
Unit* VisibleTarget(Battle& battle, Unit& unit);
// Whether the viewing player of the battle may see the unit fire at a point,
// which it gives, and whether it fires smoke there.
bool VisibleAreaFire(Battle& battle, Unit& unit, float& x, float& y, bool& smoke);
// A flat picture standing where a unit is only guessed at.
void DrawContactMarker(BattleMapView& view, Unit& unit);
