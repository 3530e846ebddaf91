#pragma once
// What the vehicle's hit rules read of a scheduled effect, under the names
// those rules use; the record's own fields serve several readers.
#include <cstdint>

#include "units/battle_records.h"

inline constexpr int32_t kFireKindSmallArms = 0;
inline constexpr int32_t kFireKindFlamethrower = 6;
inline constexpr int32_t kFireKindSniper = 7;
inline constexpr int32_t kFireKindOtherExplosive = 8;

inline int32_t EffectFireKind(const ScheduledEffect& e) { return e.effectKind; }
// The hit chance of a shot that struck its target.
inline float EffectHitChance(const ScheduledEffect& e) { return e.value; }
inline int32_t EffectCloseRange(const ScheduledEffect& e) { return e.valueOut; }
inline bool EffectFromAircraft(const ScheduledEffect& e) { return e.directFlag; }
// A burst in the tree tops comes down on the roof.
inline bool EffectFromAbove(const ScheduledEffect& e) { return e.treeBurst; }
inline bool EffectModeTwoShot(const ScheduledEffect& e) { return e.softenExposure; }
// 1 or 2 for an infantry anti-tank item, else 0.
inline int32_t EffectAntiTankItem(const ScheduledEffect& e)
{
    return e.reservedValue == 1 || e.reservedValue == 2 ? e.reservedValue : 0;
}

// The effect's strength: fragmentation for shells (taken as high explosive
// with the flag), the flame's calibre x 200, a sniper's aimed round, or the
// small-arms value.
float EffectThreatValue(const ScheduledEffect& e, bool asHighExplosive);
