#pragma once
#include <cstdint>

class LastingSightEntries;
class Unit;

// The anti-aircraft mount of a weapon: the pedestal mounts of the flak guns.
bool HasAntiAircraftMount(int32_t weaponId);

// Rates the candidate for the unit and records it as the best of the running
// scan when it beats the best so far and the unit's threshold.
void FireDecision(Unit& unit, Unit& candidate, bool scanning);
// False only where FireDecision, asked now, would end without a trace, a
// draw or a change: a pinned unit's distant candidate, one out of reach, a
// hidden unit holding its fire with no friend near enough to fire beside it.
bool MayTakeCandidate(Unit& unit, Unit& candidate, bool scanning);
// The filters of a scan, then the fire decision. Given the scan's lasting
// sight entries, a candidate that MayTakeCandidate turns away is not traced
// to where the answer would not be kept.
void ScoreTargetCandidate(Unit& candidate, Unit& unit, const LastingSightEntries* kept = nullptr);
// Chooses, keeps or drops the unit's target, or turns to area fire; true
// when the target changed.
bool AcquireTarget(Unit& unit, bool forced);

// The unit is shown to the enemy at a false position.
bool IsShownAtFalsePosition(const Unit& unit);
