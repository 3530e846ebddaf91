#pragma once
// The computer opponent's groups: units of one side planned together, the
// per-side lists the battle keeps of them and the services other parts of
// the game call on those lists.
#include <cstdint>
#include <vector>

#include "foundation/handle_list.h"

class Battle;
class FileStream;
class Unit;

enum AiGroupMode : int32_t {
    kAiModeUnassigned = 0,
    kAiModeStatic = 1,
    kAiModeNoObjective = 2,
    kAiModeCatchAll = 3,
    kAiModeReserve = 4,
    kAiModeHoldArea = 5,       // + the area's index
    kAiModeTakeArea = 10005,   // + the area's index
};

// Whether a mode holds or takes an area, and which.
inline bool IsHoldMode(int32_t mode) { return mode >= kAiModeHoldArea && mode < kAiModeTakeArea; }
inline bool IsTakeMode(int32_t mode) { return mode >= kAiModeTakeArea; }
int32_t AreaIndexOfMode(int32_t mode);

// A group does not own its units: deleting one never deletes a unit.
class AiGroup : public OrderedHandleList {
public:
    AiGroup();

    // Mode, unit count and the units' references.
    void Write(FileStream& stream) override;
    // The references stay as read until the battle's units exist.
    void Read(FileStream& stream) override;

    Unit* UnitAt(int32_t index) const;
    // The mean position of the units; nothing for an empty group.
    void ComputeCentre();
    // The first unit in play that cannot move, else the last unit; null when
    // empty.
    Unit* AnchorUnit() const;

    int32_t mode = kAiModeUnassigned;
    float centreX = 0.0f;
    float centreY = 0.0f;
    // Unit references read from a file, waiting to be resolved.
    std::vector<int32_t> storedRefs;
};

// A new owning list of groups.
OrderedHandleList* NewAiGroupList();
// The group at an index of a side's list.
inline AiGroup* GroupAt(const HandleList& list, int32_t index) { return list.GetAs<AiGroup>(index); }
// The first group of the list with the mode; null when none.
AiGroup* FindGroupWithMode(const HandleList& list, int32_t mode);
// The group of the list that holds the unit; null when none.
AiGroup* FindGroupHolding(const HandleList& list, const Unit* unit);

// --- The AI memory of a game file
// Both sides' presence bytes and lists.
void WriteAiMemory(Battle& battle, FileStream& stream);
// Reads both sides into the holder's slots (a side with presence 0 leaves
// its slot alone). A damaged memory fails the stream.
void ReadAiMemory(FileStream& stream, OrderedHandleList* sides[2]);
// The groups' stored references become the battle's units; a reference
// that names no unit, or a unit already placed, is dropped.
void ResolveAiMemory(Battle& battle);

// --- Services of the groups
// Arrived reinforcements become a group of their side, when the computer
// plans that side.
void AddAiGroup(Battle& battle, HandleList& units);
// The unit leaves the first group of its side that holds it.
void FindAiGroupOfUnit(Battle& battle, Unit& unit);
// Drops every group entry that is no longer a unit of the battle.
void PruneAiGroups(Battle& battle);
