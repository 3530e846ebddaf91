#pragma once
#include <cstdint>

#include "units/unit.h"

enum AircraftState : int32_t {
    kAircraftWaiting = 0,     // not called in yet
    kAircraftHeard = 1,       // called in; only its engine is heard this turn
    kAircraftRunDue = 2,      // an attack run is due this turn
    kAircraftAttacking = 3,   // over the battlefield with a target
    kAircraftBreakingOff = 4,
    kAircraftRunOver = 5,
    kAircraftGone = 6,        // for the rest of the battle
};

enum AircraftAttackKind : int32_t {
    kAttackBombs = 0,
    kAttackRockets = 1,
    kAttackCannon = 2,
    kAttackMachineGuns = 3,
    kAttackNotChosen = 4,
};

// A fighter-bomber supporting one side: it waits off the map, is called in
// at random, flies one straight run across the battlefield a turn, attacks a
// target of its choice and leaves.
class Aircraft : public Unit {
public:
    Aircraft();
    ~Aircraft() override = default;

    void Init(int32_t nationality, int32_t newExperience);

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    bool EnterMap() override { return true; }
    int32_t MarkerClass() override { return 6; }
    // Never a target for another aircraft.
    float AirTargetScore(int32_t attackKind) override
    {
        (void)attackKind;
        return -1.0f;
    }
    bool RemainsWhenLost() override { return false; }
    int32_t MenRemaining() override { return 1 - casualties; }
    float Elevation() override;
    void UpdateMorale() override {}
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override;
    void GetDisplayName(PString& out, bool flag) override;
    float FirepowerAtRange(float range, int32_t* outClass, int32_t raw, bool withExperience) override;
    void Behave() override;
    BattleEvent* RecordState() override;
    void ApplyRecordedState(const BattleEvent& event) override;
    void Draw(bool clip, float size) override;
    float EstimateValue(bool option, Unit* temporary) override;
    void UpdateSpotting() override {}
    void DrawBaseMarker(float a, float b, float c, float d) override { (void)a, (void)b, (void)c, (void)d; }
    void ScaleForDrawing(float& size, float a, float b, float c) override { (void)size, (void)a, (void)b, (void)c; }
    void MoveStep() override;

    // Damage taken this turn spoils the aim, less so for a skilled pilot;
    // at least 1.
    float AimPenaltyFactor();
    // Sets the heading and puts the aircraft at the start of its run; false
    // when nothing is worth attacking.
    bool PlanAttackRun();
    bool ChooseTargetPoint(float& outX, float& outY);
    void Attack();

    int32_t state = kAircraftWaiting;
    int32_t attackKind = kAttackNotChosen;
    int8_t passesFlown = -1;
    uint8_t passesAllowed = 0;
    int8_t ordnanceLoads = 0;
    int32_t damage = 0;
    int32_t damageAtTurnStart = 0;  // not streamed
    int32_t arrivalTick = 0;        // not streamed
};
