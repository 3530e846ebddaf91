/*
 * Works out who holds a victory flag and what it is worth, and reads and writes its record.
 * HoldingBy does the reckoning from the threat that units bring to the point and changes nothing
 * in it; UpdateHolder runs it on the battle's own units and stores the result.
 */
#include "battle/objective_point.h"

#include "battle/battle.h"
#include "foundation/file_stream.h"
#include "foundation/random.h"
#include "units/unit.h"

ObjectivePoint::ObjectivePoint()
{
    x = RandomFloat(100.0f) + 50.0f;
    y = RandomFloat(100.0f) + 50.0f;
}

void ObjectivePoint::Read(FileStream& stream)
{
    // Same order as Write: two floats and five bytes make the 13 of kRecordSize. The casts through
    // int8_t bring a stored 0xFF back as -1.
    x = stream.ReadFloat();
    y = stream.ReadFloat();
    kind = static_cast<int8_t>(stream.ReadByte());
    contested = stream.ReadByte() != 0;
    holder = static_cast<int8_t>(stream.ReadByte());
    dynamic = stream.ReadByte() != 0;
    active = stream.ReadByte() != 0;
}

void ObjectivePoint::Write(FileStream& stream)
{
    stream.WriteFloat(x);
    stream.WriteFloat(y);
    stream.WriteByte(static_cast<uint8_t>(kind));
    stream.WriteByte(contested ? 1 : 0);
    stream.WriteByte(static_cast<uint8_t>(holder));
    stream.WriteByte(dynamic ? 1 : 0);
    stream.WriteByte(active ? 1 : 0);
}

float ObjectivePoint::ValueForSide(const Battle& battle, bool german, bool split) const
{
    // A fixed point is worth the same to both sides, active or not.
    if (!dynamic)
        return kind == 1 ? 300.0f : kind == 0 ? 100.0f : 0.01f;
    const float value = static_cast<float>(battle.objectiveValue);
    // Side 0 is the German one, so attacker 0 makes the Germans the attackers.
    const bool attacking = german == (battle.attacker == 0);
    // With a value of 300 and three points, a splitting defender gets 100 for this one even if it
    // is not active.
    if (!attacking && split && battle.objectives.Count() > 0)
        return value / static_cast<float>(battle.objectives.Count());
    return active ? value : 0.0f;
}

void ObjectivePoint::UpdateHolder(Battle& battle, bool visibleOnly)
{
    const Holding now = HoldingBy(battle, battle.units, visibleOnly);
    contested = now.contested;
    holder = now.holder;
}

ObjectivePoint::Holding ObjectivePoint::HoldingBy(Battle& battle, HandleList& units, bool visibleOnly) const
{
    // Starts from the stored state, so a contested result keeps the last holder.
    Holding now{contested, holder};
    if (battle.surrenderState[1] == kEndStateSurrendered)
        return {false, battle.SideNationality(true)};
    if (battle.surrenderState[0] == kEndStateSurrendered)
        return {false, battle.SideNationality(false)};
    // Poorly spotted units count only where the enemy has no presence: the
    // recount flag of a side is set when the other side's total is 0.
    uint8_t recount[2] = {};
    float german = 0.0f;
    float allied = 0.0f;
    auto total = [&] {
        german = 0.0f;
        allied = 0.0f;
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit == nullptr || (visibleOnly && unit->SpotLevelForViewer(false) == 0))
                continue;
            const float threat = unit->ThreatAtPoint(x, y, recount);
            if (threat == 0.0f)
                continue;
            (unit->IsGerman() ? german : allied) += threat;
        }
    };
    total();
    if (german == 0.0f || allied == 0.0f) {
        recount[0] = allied == 0.0f ? 1 : 0;
        recount[1] = german == 0.0f ? 1 : 0;
        total();
    }
    // Above 30 on both sides is contested whatever the ratio: 200 against 31 is. Otherwise a side
    // needs more than four times the other: 25 against 5 holds, 20 against 5 does not. With nobody
    // near, 0 against 0 also ends as contested.
    if (german > 30.0f && allied > 30.0f) {
        now.contested = true;
    } else if (german > 4.0f * allied) {
        now = {false, battle.SideNationality(true)};
    } else if (allied > 4.0f * german) {
        now = {false, battle.SideNationality(false)};
    } else {
        now.contested = true;
    }
    return now;
}
