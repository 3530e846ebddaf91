// Where the battle meets its effects, hidden objects and playback.
#include "battle/battle.h"
#include "foundation/file_stream.h"
#include "units/battle_records.h"
#include "units/unit.h"

void Battle::ResolveEffect(ScheduledEffect& effect)
{
    (void)effect;
}

void Battle::UpdateHiddenGroundObjects(bool all)
{
    (void)all;
}

void Battle::RewindReplay() {}

void Battle::StepReplay()
{
    playbackState = 13;
}

void Battle::WriteEvents(FileStream& stream)
{
    stream.WriteByte(1);
    stream.WriteLong(events.Count());
    for (int32_t i = 0; i < events.Count(); ++i) {
        auto* event = events.GetAs<BattleEvent>(i);
        stream.WriteByte(static_cast<uint8_t>(event->kind));
        stream.WriteShort(event->tick);
        stream.WriteFloat(event->x);
        stream.WriteFloat(event->y);
        stream.WriteFloat(event->z);
    }
}

void Battle::ReadEvents(FileStream& stream)
{
    DeleteEvents();
    stream.ReadByte();
    const int32_t count = stream.ReadCount(15);
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
        auto* event = new BattleEvent;
        event->kind = static_cast<BattleEventKind>(stream.ReadByte());
        event->tick = stream.ReadShort();
        event->x = stream.ReadFloat();
        event->y = stream.ReadFloat();
        event->z = stream.ReadFloat();
        events.Append(event);
    }
    if (stream.Failed())
        DeleteEvents();
}

void Battle::PlayToEnd()
{
    for (int32_t i = 0; i < events.Count(); ++i) {
        auto* event = events.GetAs<BattleEvent>(i);
        if (event->kind == kBattleEventUnitState && event->state.unit != nullptr)
            event->state.unit->ApplyRecordedState(*event);
    }
    drawnEffects.Clear(true);
    playbackState = 13;
}
