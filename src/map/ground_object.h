#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"

class BattleMap;

// A flat square laid on the terrain: a crater or foxhole, which changes the
// terrain under it, or a mark, which does not.
class GroundObject : public BaseObject {
public:
    GroundObject() = default;
    GroundObject& operator=(const GroundObject&) = delete;

    void Init(BattleMap& map, float x, float y, float size, bool changesTerrain, float angle, float lift);
    void FitToGround(BattleMap& map);
    BaseObject* Clone() override;
    void Write(FileStream& stream) override;
    // The stored fields only; the map fits the object to the ground after.
    void Read(FileStream& stream) override;
    void Corners(float out[4][2]) const;
    // A hidden foxhole shows once the enemy sees it; the reveal is recorded.
    void RevealIfSeen();
    void Reveal();
    void Draw(const BattleMap& map) const;

    float x = 0.0f;
    float y = 0.0f;
    float centreHeight = 0.0f;
    float cornerHeights[4] = {};
    float halfSize = 0.0f;
    float angle = 0.0f;  // degrees
    float lift = 0.0f;
    uint8_t changesTerrain = 0;
    uint8_t flat = 0;
    uint8_t onCover = 0;
    uint8_t foxhole = 0;
    uint8_t revealed = 0;
    uint8_t sideByte = 0;  // owner of a foxhole: 1 German, 0 Allied

private:
    GroundObject(const GroundObject&) = default;
};

// A list of ground objects; its clone is one too.
class GroundObjectList : public HandleList {
protected:
    HandleList* NewOfSameClass() const override { return new GroundObjectList; }
};

// Set by callers that show the map to one side: the opponent's unrevealed
// foxholes are then not found.
extern bool gHideUnrevealedGroundObjects;

// Sets the flag for one search and clears it however the search ends.
class ScopedHiddenGroundObjects {
public:
    ScopedHiddenGroundObjects() { gHideUnrevealedGroundObjects = true; }
    ~ScopedHiddenGroundObjects() { gHideUnrevealedGroundObjects = false; }
    ScopedHiddenGroundObjects(const ScopedHiddenGroundObjects&) = delete;
    ScopedHiddenGroundObjects& operator=(const ScopedHiddenGroundObjects&) = delete;
};

// How near the enemy must come to see a hidden foxhole: less in trees and
// woods, less at dusk (light 1) and at night (2).
float FoxholeRevealRadius(int32_t terrainType, int32_t lightCondition);

class Unit;

// What the battle tells the map about who sees the hidden foxholes.
class FoxholeWatch {
public:
    virtual ~FoxholeWatch() = default;
    // A unit that may reveal the foxhole sees it (tactical uncertainty off
    // shows every one at once).
    virtual bool FoxholeSeen(const GroundObject& object) = 0;
    // The enemy has spotted the unit.
    virtual bool UnitSpottedByEnemy(const Unit& unit) = 0;
};

// "No battle": nobody sees a foxhole, nobody is spotted.
class NullFoxholeWatch : public FoxholeWatch {
public:
    bool FoxholeSeen(const GroundObject& object) override
    {
        (void)object;
        return false;
    }
    bool UnitSpottedByEnemy(const Unit& unit) override
    {
        (void)unit;
        return false;
    }
};

FoxholeWatch& GetFoxholeWatch();
// Null puts "no battle" back.
void SetFoxholeWatch(FoxholeWatch* watch);

// Hidden foxholes the enemy now sees are revealed, and those under spotted
// units; with revealAll every one, without events.
void UpdateHiddenGroundObjects(BattleMap& map, bool revealAll);

// The first object whose axis-aligned square covers the point. Copies the
// found object's foxhole flag into the map's.
GroundObject* FindGroundObjectAt(const BattleMap& map, HandleList* list, float x, float y);
