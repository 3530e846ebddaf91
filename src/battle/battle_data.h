#pragma once
// What a scenario defines and both the battle and the operation hold: date,
// turns, attacker, ground condition, the map, every unit of both sides and
// the per-side reinforcement groups. The battle and the operation share it;
// to the units it is the roster their references name.
#include <cstdint>
#include <vector>

#include "foundation/handle_list.h"
#include "foundation/object_serial.h"
#include "foundation/pstring.h"
#include "battle/reinforcement_group.h"
#include "foundation/base_object.h"
#include "units/force_codes.h"
#include "units/unit_roster.h"

class BattleMap;
class FileStream;
class Unit;

class BattleData : public BaseObject, public UnitRoster {
public:
    BattleData();
    ~BattleData() override;
    BattleData(const BattleData&) = delete;
    BattleData& operator=(const BattleData&) = delete;

    // Sets up the parts of a fresh object; deletes nothing, so the lists
    // must be empty.
    void Init();

    // The BattleData part of a game file. A damaged part fails the stream;
    // what was read stays owned and is freed with the object.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // --- UnitRoster
    HandleList* UnitList() override { return &units; }
    int32_t ReinforcementGroupCount(SideIndex side) override;
    HandleList* ReinforcementGroupUnits(SideIndex side, int32_t group) override;

    // --- What a game file keeps beside the body, which Write writes
    bool HasGeneralBriefing() const { return !briefings[2].empty(); }
    bool HasSideBriefing(int32_t side) const { return (side == 0 || side == 1) && !briefings[side].empty(); }
    // The turn, from 1, and the last turn; an operation counts battles.
    int32_t CurrentTurn() const { return turn; }
    int32_t LastTurn() const { return lastTurn; }
    void GetTitle(PString& out) const { out.Assign(title); }
    void SetTitle(const PString& text) { title.Assign(text); }
    // The force code most of the side's units hold, for the file's header;
    // a side without units gives 6 (side 0) or 0 (side 1).
    int32_t DominantForceCode(int32_t side);
    // Briefings: 0 side 0, 1 side 1, 2 general. False when there is none.
    bool GetBriefing(int32_t index, std::vector<uint8_t>& text) const;
    // Null: none.
    void SetBriefing(int32_t index, const std::vector<uint8_t>* text);
    // Observers' first ammunition count of a file before version 3 is taken
    // to the later scale, in the list and in every group.
    void UpgradeOldUnits();

    bool DataIsOver() const { return turn > lastTurn; }
    // Adds units to the favoured side: side 1 for h >= 0, else side 0.
    void ApplyHandicap(int32_t h);
    ReinforcementGroup* Group(int32_t side, int32_t index) const;
    // Groups that arrive enter and are deleted; the rest wait in order.
    void CheckReinforcements();
    // By arrival turn; the conditional groups (negative turns) last, -1 first.
    void SortReinforcementGroups();
    // The first unit of the list that belongs to side 0 or 1; null when none.
    Unit* FirstUnitOfSide(int32_t side);
    // --- Forces from the editor's purchase (reinforcement_arrival.cpp)
    // Each side's lists: 0 the units present at the start, 1 to 5 the
    // reinforcement slots; either side may be null.
    static constexpr int32_t kPurchaseSlots = 6;
    void AddForces(HandleList* const* side0, HandleList* const* side1, bool keepGroups);
    // Every unit of the list, then of every group of side 0 and side 1.
    template <class F>
    void ForEachUnitAndGroupUnit(F&& visit);

    int32_t date = 4411;
    int32_t turn = 1;
    int32_t lastTurn = 30;
    int32_t aiExperienceBonus = 0;
    bool editable = true;
    int32_t attacker = 1;
    int32_t groundCondition = 1;
    BattleMap* map = nullptr;
    OrderedHandleList units;
    int32_t fanaticism[2] = {};
    OrderedHandleList reinforcementGroups[2];
    bool reinforcementsArrived[2] = {};
    // Side 0, side 1, both; empty when there is none.
    std::vector<uint8_t> briefings[3];
    PString127 title;

    // This battle's or operation's own number, never another's.
    uint64_t Serial() const { return serial_; }

protected:
    // Frees the map, the units and every group with its units.
    void FreeData();
    // After a failed read: nothing half loaded stays.
    void DropData();

private:
    const uint64_t serial_ = NewObjectSerial();
};

// Units of the list, in order, as Units; a slot that holds something else is
// skipped.
Unit* UnitOf(const HandleList& list, int32_t index);

// A new unit's running number, designation and surname; in an operation
// also its set-up zone.
void AssignUnitIdentity(Unit& unit);

// Copies units of the favoured side into the list until its value grows by
// |h| percent; exposed for the tests.
void AddHandicapUnits(HandleList& list, int32_t h);

template <class F>
void BattleData::ForEachUnitAndGroupUnit(F&& visit)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            visit(*unit);
    }
    for (OrderedHandleList& groups : reinforcementGroups) {
        for (int32_t g = 0; g < groups.Count(); ++g) {
            auto* group = groups.GetAs<ReinforcementGroup>(g);
            for (int32_t i = 0; group != nullptr && i < group->units.Count(); ++i) {
                if (Unit* unit = UnitOf(group->units, i))
                    visit(*unit);
            }
        }
    }
}
