#pragma once
#include <cstdint>

#include "foundation/handle_list.h"
#include "units/battle_records.h"

class FileStream;
struct MapEvent;

// The last tick of an action phase's main loop.
inline constexpr int32_t kLastPhaseTick = 2400;

// The events of one action phase, in the order they are played back. The
// list keeps its order when an event is removed.
//
// Stream of the list: the ownership byte (1), a 32-bit count, the records.
// Reading empties the list first; a damaged stream fails and leaves the
// list empty.
class BattleEventList : public OrderedHandleList {
public:
    BattleEventList() { Init(); }
    ~BattleEventList() override = default;

    // A new event at tick + offset (never below 0), appended; the caller
    // sets its kind and body.
    BattleEvent* NewEvent(int32_t tick, int32_t offset);
    // A map change as the event the replay gives back to the map.
    BattleEvent* RecordMapEvent(int32_t tick, const MapEvent& event);

    // Tick, then every other kind before reveals before sounds, then
    // unit states by presence code. Stable, so a machine that receives the
    // list and sorts it again keeps the order of equal events.
    void SortForPlayback();
    // The tick of the last event; 2,400 for an empty list and, unless
    // exact, never below 2,400.
    int32_t LastEventTick(bool exact) const;

    void Write(FileStream& stream) override;
    void Read(FileStream& stream) override;
    // Every value a record's file form keeps in fixed point given that
    // precision, so that the machine that computed a turn plays back what a
    // saved game and the other machine of a network game read.
    void KeepStoredPrecision();

    BattleEvent* At(int32_t index) const { return GetAs<BattleEvent>(index); }
};

// Negative, zero or positive as a plays before, with or after b.
int CompareBattleEvents(const BattleEvent& a, const BattleEvent& b);

// One record. Unit links are written as unit references of the current
// battle and resolved through it on reading.
void WriteBattleEvent(FileStream& stream, const BattleEvent& event);
// False, with the stream failed, for a record that cannot be taken: the
// stream ended, a unit state names no unit, or a link names a unit of the
// wrong kind. A kind outside 0..12 reads as its head only.
bool ReadBattleEvent(FileStream& stream, BattleEvent& event);

// The map's part of an event, for the replay and the snapshot restore.
MapEvent MapEventOf(const BattleEvent& event);
