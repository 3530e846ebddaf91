#pragma once
#include <cstdint>

#include "foundation/handle_list.h"

class Battle;
class FileStream;
class Operation;

// Units of one side that enter the battle later: at a turn (in an operation,
// a battle number; negative there: a conditional group), with a chance per
// test, at a point of the map.
class ReinforcementGroup : public BaseObject {
public:
    ReinforcementGroup();
    ~ReinforcementGroup() override;
    ReinforcementGroup(const ReinforcementGroup&) = delete;
    ReinforcementGroup& operator=(const ReinforcementGroup&) = delete;

    void Init();
    // Deletes the units it had, then takes every unit of the list.
    void SetUnits(HandleList& list);
    // Empties the list, deleting the units whatever its owns flag says.
    void ClearUnits();
    void ReleaseTextures();

    // A damaged record fails the stream; the units read so far stay in the
    // group.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    int32_t arrivalTurn = 10;
    float probability = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    // The units; the group deletes them (the list itself owns nothing).
    OrderedHandleList units;
    // The owns flag as the file carries it.
    bool ownsUnits = false;
};

// The arrival test at the end of a turn: true when the group's units entered
// (or it had none) and the group, now empty, may go. In an operation the
// units join the operation's map at its battle number; else they enter the
// battle at its turn.
bool CheckReinforcementArrival(ReinforcementGroup& group, Battle* battle, Operation* operation);
