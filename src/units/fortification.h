#pragma once
#include <cstdint>

#include "units/unit.h"

enum FortificationSubtype : int32_t {
    kFortRoadblock = 0,
    kFortWire = 1,
    kFortTargetReference = 2,
    kFortAmbushMarker = 3,
    kFortApMines = 4,
    kFortAtMines = 5,
    kFortDaisyChain = 6,
    kFortUnnamed = 7,
    kFortFlagA = 8,
    kFortFlagB = 9,
    kFortReinforcementMarker = 10,
};
inline constexpr int32_t kFortificationSubtypes = 11;

// A marker placed by the ambush order: a fortification of that subtype.
inline bool IsAmbushMarker(const Unit* unit)
{
    return unit != nullptr && unit->kind == kUnitKindFortification && unit->typeIndex == kFortAmbushMarker;
}
inline constexpr int32_t kFootprintPoints = 8;

// Roadblocks, wire, artillery reference points, ambush markers, mine fields
// and the editor's markers: placed like units, never moving or fighting. The
// type index holds the subtype.
class Fortification : public Unit {
public:
    Fortification();
    // An ambush marker first makes every unit forget it.
    ~Fortification() override;

    void InitFromType(int32_t subtype, int32_t nationality, float px, float py, float newHeading);
    int32_t Subtype() const { return typeIndex; }
    bool IsMineField() const;
    // The four corners, the middles of the long sides and two points on the
    // axis; relative to the unit's position unless absolute.
    void FootprintPoints(float xs[kFootprintPoints], float ys[kFootprintPoints], bool absolute) const;
    // The chance that one mine check sets a mine off under the unit; 0 for a
    // unit the field does not act on.
    float MineChance(Unit& unit);
    bool MineTriggerCandidate(Unit& unit);
    void MineCheck(Unit& unit);
    bool AmbushIntruder(Unit& unit);
    bool FortificationSpotter(Unit& unit, float range);

    // --- Slots with bodies of this class
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    void LoadTextures() override;
    void StampOnMap() override;
    bool IsInSetupZone(float px, float py) override;
    float AirTargetScore(int32_t attackKind) override;
    bool CanMove() override { return false; }
    void BeginTurn() override;
    bool RemainsWhenLost() override { return false; }
    bool HasOrientation() override;
    bool IsPassableAt(float px, float py, bool fullCheck) override;
    bool AcceptsOrders() override;
    void UpdateMorale() override {}
    void ResolveHit(float strength, int32_t closeRange, ScheduledEffect* effect) override;
    void GetDisplayName(PString& out, bool longForm) override;
    void Tick() override;
    void Behave() override;
    bool CanHide() override { return false; }
    bool MinesWentOff() const override { return exploded; }
    void Draw(bool clip, float size) override;
    float EstimateValue(bool option, Unit* temporary) override;
    void UpdateSpotting() override;
    void ScaleForDrawing(float& size, float a, float b, float c) override;

    // ---------------------------------------------------------------------
    float halfLength = 0.0f;
    float halfWidth = 0.0f;
    // A mine of this field went off this turn; the battle's minefield query
    // reads it.
    bool exploded = false;
};
