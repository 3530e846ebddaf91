#pragma once
#include <cstdint>

#include "game/sides.h"

class BattleMap;
class MapFeature;
class Unit;

// Kinds of the battle's recorded events that the map writes or replays.
enum MapEventKind : uint8_t {
    kMapEventSound = 2,
    kMapEventFire = 3,
    kMapEventFeatureDestroyed = 4,
    kMapEventGroundObject = 7,
    kMapEventMarkRemoved = 8,
    kMapEventGroundObjectReveal = 9,
    kMapEventFeatureDamage = 10,
};

// The body of a sound event.
struct MapSound {
    int16_t number = 0;
    int16_t kind = 0;
    uint8_t looping = 0;
    float points[2][3] = {};  // where each side (0 German) hears it
    uint8_t audible[2] = {};
    float loudness = 0.0f;
};

// The fields of a battle event that the map fills or reads; the battle
// turns it into its own record. The event's tick is the battle's current
// tick plus delay (never below 0), then moved by tickShift.
struct MapEvent {
    uint8_t kind = 0;
    int32_t delay = 0;
    int32_t tickShift = 0;
    float x = 0.0f;
    float y = 0.0f;
    // Ground object added.
    float size = 0.0f;
    float angle = 0.0f;
    float offset = 0.0f;
    uint8_t changesTerrain = 0;
    // Feature damage.
    float damage = 0.0f;
    uint8_t destroyed = 0;
    MapSound sound;
};

// A sound event at a ground point that both sides hear there.
MapEvent PointSoundEvent(float x, float y, float z, int16_t number, int16_t kind);

// A map feature takes damage; true when it collapsed now.
bool DamageMapFeature(BattleMap& map, MapFeature& feature, float power);

// The first artillery reference point of the battle on the side within 20
// units of the point; null when there is none.
bool FindArtilleryReferencePoint(float x, float y, SideByte side, Unit*& out);
