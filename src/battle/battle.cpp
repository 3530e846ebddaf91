/*
 * Holds a battle from creation or loading to its end: reads and writes its stream, exchanges turn
 * data between the two sides, and answers queries on conditions, selection and events.
 * LoadOrCreate clears the object and then either builds an empty battle or reads the stream part
 * by part, stopping at the first part that fails. The readers and writers mirror each other field
 * by field, so the order of the calls is the format itself. Drawing and window work goes to the
 * battle view, and work on the computer opponent's memory goes to its hooks.
 */
#include "battle/battle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "battle/stream_digest.h"
#include "foundation/file_stream.h"
#include "foundation/haval.h"
#include "platform/files.h"
#include "foundation/random.h"
#include "game/game_session.h"
#include "game/game_helpers.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "media/sound_instance.h"
#include "media/sound_manager.h"
#include "units/battle_records.h"
#include "units/unit.h"
#include "units/unit_factory.h"
#include "units/unit_refs.h"
#include "units/unit_services.h"
#include "units/vehicle/vehicle.h"

namespace {

constexpr size_t kMinUnitRecord = 2;
constexpr int32_t kMaxListUnits = 9999;
// Written as zeros and skipped on reading; both sides use the constant, and changing it would
// shift what follows in the stream.
constexpr int32_t kBattleReservedBytes = 115;
constexpr int32_t kPurchaseRowZeros = 24;
// Largest and smallest multiplier the 16-bit field with scale 100 holds.
constexpr float kMaxMultiplier = 327.67f;
constexpr float kMinMultiplier = -327.68f;

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// Passes over a block that begins with its own length byte. The length is checked against the
// stream first, so a truncated file ends in a failure rather than a skip beyond the end.
void SkipCounted(FileStream& stream)
{
    int32_t n = stream.ReadByte();
    if (!stream.CanRead(static_cast<uint64_t>(n)))
        stream.Fail();
    else
        stream.Skip(n);
}

}  // namespace

Battle::Battle(BattleHost* host) : host_(host)
{
    date = 4411;
    // Derived from the date, so the date has to be set first.
    season = SeasonOfDate(date);
    groundCondition = 1;
    turn = 1;
    lastTurn = 30;
    attacker = 1;
    objectives.Init();
    pendingUnits.Init();
    // Pending units are on their way into the battle's unit list, which takes them over in
    // JoinPendingUnits.
    pendingUnits.SetNotOwning();
}

GameSession* Battle::Session() const
{
    // Null without a host, so callers test the session before use. A session that is not null also
    // proves that host_ is set.
    return host_ != nullptr ? &host_->Session() : nullptr;
}

Battle::~Battle()
{
    DeleteReportPane();
    // Clear has already taken down the view and sets this flag, so the screen is closed here only
    // for a battle that was loaded or created since.
    if (!cleared) {
        CloseBattleScreen(true);
        GetBattleView().DestroyView(*this);
    }
    GetBattleView().ForgetScreen(*this);
    FreeBattle();
    // Another battle may have become the current one by now; only a registration of this one is
    // withdrawn.
    if (CurrentParts& parts = GetCurrentParts(); parts.CurrentBattle() == this)
        parts.ExchangeBattle(nullptr);
}

// Runs from both Clear and the destructor, so it must stand being called twice: the pointers are
// nulled as they are deleted and the lists are left empty.
void Battle::FreeBattle()
{
    DeleteAndNull(ambientSound);
    DeleteAndNull(aiGroups[0]);
    DeleteAndNull(aiGroups[1]);
    DeleteAndNull(objectiveAreas);
    // Effects scheduled for the next phase are the battle's too.
    effects.DropPending();
    effects.Scheduled().Clear(true);
    playback.ClearDrawnEffects();
    pendingUnits.Clear(true);
    DeleteEvents();
    objectives.Clear(true);
}

void Battle::Clear()
{
    // The view lets go of the map and the units before they go.
    GetBattleView().DestroyView(*this);
    // A battle is cleared right after its construction; one cleared again
    // gives back what it held rather than losing it.
    FreeBattle();
    FreeData();
    // Stays set until LoadOrCreate starts filling the battle, and tells the destructor that there
    // is no screen to close.
    cleared = true;
    Init();
    objectives.Init();
    events.Init();
    pendingUnits.Init();
    // The list is initialised anew just above, so the not-owning mode of the constructor is set
    // again.
    pendingUnits.SetNotOwning();
    map = nullptr;
}

// --- The stream

void Battle::LoadOrCreate(FileStream* stream, AiMemoryLists* memory)
{
    Clear();
    // Reset before anything is read, so that a battle whose loading fails halfway still has its
    // screen and view closed by the destructor.
    cleared = false;
    GetBattleView().SetCursorVisible(true);
    if (stream == nullptr) {
        map = new BattleMap;
        map->Load(nullptr);
        // A battle of an operation gets no default objective. Otherwise a single point is placed
        // in the middle of the map: on a 2000 by 1000 map at (1000, 500).
        if (operation != nullptr)
            return;
        auto* point = new ObjectivePoint;
        point->kind = 1;
        point->x = map->SizeX() * 0.5f;
        point->y = map->SizeY() * 0.5f;
        objectives.Append(point);
        return;
    }
    if (GameSession* session = Session())
        stream->GetBaseName(session->title);
    BattleData::Read(*stream);
    // There is no return value: the caller learns of a failure from the stream, and the battle is
    // then left partly filled.
    if (stream->Failed())
        return;
    ReadBattlePart(*stream);
    if (stream->Failed())
        return;
    // The lists are taken over only after the main part was read. If that failed, they are still
    // the caller's to free.
    TakeAiMemory(memory);
    ReadBattleTail(*stream);
    if (stream->Failed())
        return;
    // During setup the units are left off the map here; in a running battle they are stamped on
    // it, which needs both map and units loaded.
    if (!setupPhase) {
        for (int32_t i = 0; i < units.Count(); ++i) {
            if (Unit* unit = UnitOf(units, i))
                unit->StampOnMap();
        }
    }
    // Not stored: the first GO's surrender check and the units' morale read
    // it before any turn ends.
    ComputeRemainingStrength();
}

void Battle::TakeAiMemory(AiMemoryLists* memory)
{
    for (int32_t side = 1; side >= 0; --side) {
        DeleteAndNull(aiGroups[side]);
        if (memory == nullptr)
            continue;
        // Ownership moves to the battle. The source pointer is nulled so that the lists are not
        // deleted a second time with their former holder.
        aiGroups[side] = memory->sides[side];
        memory->sides[side] = nullptr;
    }
    // The hook runs once, after both sides are in place, and is skipped when neither side has any
    // memory.
    if (aiGroups[0] != nullptr || aiGroups[1] != nullptr)
        GetBattleOpponentHooks().ResolveAiMemory(*this);
}

bool Battle::HasAiMemory()
{
    return GetBattleOpponentHooks().HasAiMemory(*this);
}

void Battle::WriteAiMemory(FileStream& stream)
{
    GetBattleOpponentHooks().WriteAiMemory(*this, stream);
}

// The counterpart of the first half of WriteBattlePart, up to the objectives; ReadBattleTail takes
// the rest. Fields must be added in both directions at the same place.
void Battle::ReadBattlePart(FileStream& stream)
{
    setupPhase = stream.ReadByte() != 0;
    surrenderState[0] = static_cast<int8_t>(stream.ReadByte());
    surrenderState[1] = static_cast<int8_t>(stream.ReadByte());
    if (!InRange(surrenderState[0], 0, 2) || !InRange(surrenderState[1], 0, 2)) {
        stream.Fail();
        return;
    }
    // A zero means that the rest of this part is absent, and the battle keeps its present values.
    // WriteBattlePart puts a 1 here.
    if (stream.ReadByte() == 0)
        return;
    season = static_cast<int8_t>(stream.ReadByte());
    visibilityFactor = stream.ReadFloat();
    timeOfDay = static_cast<int8_t>(stream.ReadByte());
    weather = static_cast<int8_t>(stream.ReadByte());
    autoObjective = stream.ReadByte() != 0;
    vehiclesCanDigIn = stream.ReadByte() != 0;
    objectiveValue = stream.ReadShort();
    // Side 1 comes before side 0, as in the writer; turning the loop round would swap the sides'
    // values.
    for (int32_t side = 1; side >= 0; --side) {
        bonusPoints[side] = stream.ReadLong();
        // Stored as a whole number of hundredths, so 1.5 travels as 150.
        scoreMultiplier[side] = stream.ReadFixed(100.0f);
        exitAllowed[side] = stream.ReadByte() != 0;
        exitEdge[side] = static_cast<int8_t>(stream.ReadByte());
        purchasePoints[side] = stream.ReadShort();
        quietTurns[side] = stream.ReadShort();
        // -1: no exit edge, as the editor stores a side without one.
        if (!InRange(exitEdge[side], -1, 3))
            stream.Fail();
    }
    for (int32_t edge = 3; edge >= 0; --edge) {
        edgeOwner[edge] = static_cast<int8_t>(stream.ReadByte());
        if (!InRange(edgeOwner[edge], 0, 2))
            stream.Fail();
    }
    if (!InRange(season, 0, 3) || !InRange(timeOfDay, 0, 2) || !InRange(weather, 0, 5))
        stream.Fail();
    // A bad value in the loops above only marks the stream. The test here keeps a damaged record
    // from going on to create objectives.
    if (stream.Failed())
        return;
    stream.ReadByte();  // the list always owns its points
    int32_t count = stream.ReadCount(ObjectivePoint::kRecordSize);
    // A point is appended even when its own read failed, so the list frees it; the loop then ends
    // on the next test.
    for (int32_t i = 0; i < count && !stream.Failed(); ++i) {
        auto* point = new ObjectivePoint;
        point->Read(stream);
        objectives.Append(point);
    }
}

void Battle::ReadBattleTail(FileStream& stream)
{
    // The purchase rows exist only when at least one side still has to buy. Without them the
    // fields keep what they held before.
    if (stream.ReadByte() != 0) {
        for (int32_t side = 1; side >= 0; --side) {
            stillToPurchase[side] = stream.ReadByte() != 0;
            quality[side] = static_cast<int8_t>(stream.ReadByte());
            forceType[side] = static_cast<int8_t>(stream.ReadByte());
            forcesChoice[side] = stream.ReadByte();
            stream.Skip(kPurchaseRowZeros);
            if (!InRange(forceType[side], 0, 4))
                stream.Fail();
        }
    }
    if (stream.Failed())
        return;
    // When the block is missing, the handicap is the only field reset.
    if (stream.ReadByte() == 0) {
        handicap = 0;
    } else {
        handicap = stream.ReadShort();
        handicapNotice[0] = stream.ReadByte() != 0;
        handicapNotice[1] = stream.ReadByte() != 0;
        auto uncertainty = static_cast<int8_t>(stream.ReadByte());
        crewLost[0] = stream.ReadShort();
        crewLost[1] = stream.ReadShort();
        stream.Skip(kBattleReservedBytes);
        // The option is changed only when the value is in range, the stream is sound and the
        // session's local side is not 2. A bad file thus cannot alter the player's setting.
        if (!InRange(uncertainty, 0, 2))
            stream.Fail();
        else if (GameSession* session = Session(); session != nullptr && session->localSide != 2 && !stream.Failed())
            session->options[kOptionUncertainty] = uncertainty;
    }
    SkipCounted(stream);
}

// The opponent's memory is not part of this; WriteAiMemory stores it in a separate call.
void Battle::Write(FileStream& stream)
{
    BattleData::Write(stream);
    WriteBattlePart(stream);
}

void Battle::WriteBattlePart(FileStream& stream)
{
    stream.WriteByte(setupPhase ? 1 : 0);
    stream.WriteByte(static_cast<uint8_t>(surrenderState[0]));
    stream.WriteByte(static_cast<uint8_t>(surrenderState[1]));
    stream.WriteByte(1);
    stream.WriteByte(static_cast<uint8_t>(season));
    stream.WriteFloat(visibilityFactor);
    stream.WriteByte(static_cast<uint8_t>(timeOfDay));
    stream.WriteByte(static_cast<uint8_t>(weather));
    stream.WriteByte(autoObjective ? 1 : 0);
    stream.WriteByte(vehiclesCanDigIn ? 1 : 0);
    stream.WriteShort(objectiveValue);
    for (int32_t side = 1; side >= 0; --side) {
        stream.WriteLong(bonusPoints[side]);
        // Out of the field's range the value is held at its end, not wrapped.
        stream.WriteFixed(std::clamp(scoreMultiplier[side], kMinMultiplier, kMaxMultiplier), 100.0f);
        stream.WriteByte(exitAllowed[side] ? 1 : 0);
        stream.WriteByte(static_cast<uint8_t>(exitEdge[side]));
        stream.WriteShort(purchasePoints[side]);
        stream.WriteShort(quietTurns[side]);
    }
    for (int32_t edge = 3; edge >= 0; --edge)
        stream.WriteByte(static_cast<uint8_t>(edgeOwner[edge]));
    // The list writes its ownership byte, count and records itself, while ReadBattlePart takes the
    // same layout apart by hand.
    objectives.Write(stream);
    // One side's pending purchase is enough to write the rows of both, since the reader expects
    // two.
    const bool purchase = stillToPurchase[0] || stillToPurchase[1];
    stream.WriteByte(purchase ? 1 : 0);
    if (purchase) {
        for (int32_t side = 1; side >= 0; --side) {
            stream.WriteByte(stillToPurchase[side] ? 1 : 0);
            stream.WriteByte(static_cast<uint8_t>(quality[side]));
            stream.WriteByte(static_cast<uint8_t>(forceType[side]));
            stream.WriteByte(forcesChoice[side]);
            stream.WriteZeros(kPurchaseRowZeros);
        }
    }
    stream.WriteByte(1);
    // Narrowed to 16 bits in the stream, as are the crew losses below, although the members are
    // handled as wider numbers.
    stream.WriteShort(static_cast<int16_t>(handicap));
    stream.WriteByte(handicapNotice[0] ? 1 : 0);
    stream.WriteByte(handicapNotice[1] ? 1 : 0);
    // The editor stores 2 whatever the session's option is; without a session, 0 is written.
    int32_t uncertainty = 0;
    if (GetUnitServices().EditorOpen())
        uncertainty = 2;
    else if (const GameSession* session = Session())
        uncertainty = session->options[kOptionUncertainty];
    stream.WriteByte(static_cast<uint8_t>(uncertainty));
    stream.WriteShort(static_cast<int16_t>(crewLost[0]));
    stream.WriteShort(static_cast<int16_t>(crewLost[1]));
    stream.WriteZeros(kBattleReservedBytes);
    // An empty counted block, which SkipCounted passes over at the end of reading.
    stream.WriteByte(0);
}

void Battle::WriteSnapshotNext()
{
    if (map != nullptr)
        map->WriteSnapshotNext();
}

// --- Unit references and turn data

Unit* Battle::UnitFromRef(int32_t ref)
{
    // The leading colons pick the free function; without them the member would call itself. The
    // cast turns a reference to something that is not a unit into null.
    return dynamic_cast<Unit*>(::UnitFromRef(this, ref));
}

void Battle::WriteTurnData(FileStream& stream)
{
    GameSession* session = Session();
    const int32_t localSide = session != nullptr ? session->localSide : 2;
    stream.WriteShort(session != nullptr ? session->turnSeed : 0);
    // The password goes out only during setup, from the machine that is not the host and has a
    // side of its own. The leading byte tells the reader whether it follows.
    const bool password = session != nullptr && !session->isHost && setupPhase && (localSide == 0 || localSide == 1);
    stream.WriteByte(password ? 1 : 0);
    if (password)
        session->sidePasswords[localSide].Write(stream);
    stream.WriteByte(static_cast<uint8_t>(surrenderState[0]));
    stream.WriteByte(static_cast<uint8_t>(surrenderState[1]));
    stream.WriteLong(host_ != nullptr ? host_->ProcessorSpeed() : 0);
    units.Write(stream);
    // The byte exists only in an operation, so sender and receiver must agree on whether there is
    // one.
    if (operation != nullptr)
        stream.WriteByte(static_cast<uint8_t>(localSide == 0 || localSide == 1 ? nightFightChoice[localSide] : 0));
}

// ownData marks a stream this machine wrote itself: it is read through in full to stay in step,
// but the facts about the other side are not taken from it.
void Battle::ReadTurnData(FileStream& stream, bool ownData)
{
    const int16_t seed = stream.ReadShort();
    GameSession* session = Session();
    // The host keeps its own seed and the other machine adopts the one received, so both go on
    // with the same number.
    if (session != nullptr && !session->isHost)
        session->turnSeed = seed;
    const int32_t localSide = session != nullptr ? session->localSide : 2;
    const bool otherSideKnown = localSide == 0 || localSide == 1;
    if (stream.ReadByte() == 1) {
        // Read even when it is not going to be used, because the fields behind it would otherwise
        // be read from the wrong place.
        PString63 password;
        password.Read(stream);
        if (!ownData && session != nullptr && otherSideKnown)
            session->sidePasswords[1 - localSide].Assign(password);
    }
    surrenderState[0] = static_cast<int8_t>(stream.ReadByte());
    surrenderState[1] = static_cast<int8_t>(stream.ReadByte());
    if (!InRange(surrenderState[0], 0, 2) || !InRange(surrenderState[1], 0, 2))
        stream.Fail();
    const int32_t theirs = stream.ReadLong();
    if (!ownData && session != nullptr && !stream.Failed()) {
        const int32_t ours = host_->ProcessorSpeed();
        // The slower machine's opponent wins the tie: with 400 there and 500 here it is won here.
        // Equal speeds go to the host, so exactly one of the two machines wins.
        session->tieBreakWon = theirs < ours || (theirs == ours && session->isHost);
    }
    stream.ReadByte();  // the list always owns its units
    int32_t count = stream.ReadCount(kMinUnitRecord);
    if (count > kMaxListUnits)
        stream.Fail();
    // The received units are appended behind those already present, so their positions start at
    // this index. With three units received, the stream indices become 2, 1 and 0.
    const int32_t first = units.Count();
    if (!ReadUnitList(stream, units, count))
        return;
    // The merge sorts on it, largest first, to restore the sender's order.
    for (int32_t i = 0; i < count; ++i)
        UnitOf(units, first + i)->streamIndex = count - 1 - i;
    // Links are resolved only after the whole list is in, since a unit may refer to one that comes
    // later. The loop covers the units already present as well.
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && !unit->ResolveStreamLinks(this)) {
            stream.Fail();
            return;
        }
    }
    if (operation != nullptr) {
        auto choice = static_cast<int8_t>(stream.ReadByte());
        // Stored for the other side; the local side's own choice is not touched.
        if (!ownData && otherSideKnown && !stream.Failed())
            nightFightChoice[1 - localSide] = choice;
    }
}

// --- Conditions and queries

void Battle::ComputeVisibility()
{
    static constexpr float kRangeByWeather[6] = {6000.0f, 4000.0f, 2000.0f, 750.0f, 250.0f, 1000.0f};
    visibilityRange = kRangeByWeather[InRange(weather, 0, 5) ? weather : 0];
    // Poorer light shortens the range by a power, which hits long ranges harder than short ones. A
    // range of 1000 becomes about 251 at light 1 and about 63 at light 2, and the factor below
    // then applies per unit of distance.
    if (timeOfDay == 1)
        visibilityRange = std::pow(visibilityRange, 0.8f);
    else if (timeOfDay == 2)
        visibilityRange = std::pow(visibilityRange, 0.6f);
    // The logarithm of 0.09: 9 % of the visibility is left over the range.
    visibilityFactor = static_cast<float>(std::exp(-2.407945609 / static_cast<double>(visibilityRange)));
}

void Battle::AmbientSoundFor(int32_t weatherCode, int32_t seasonCode, int32_t ground, int32_t light, int32_t& sound,
                             int32_t& kind)
{
    // The tests run from strongest to weakest and the first match wins: the weather codes 2 to 5
    // override season, ground and light. Weather 1 in season 3 gives sound 5000 with kind 2,
    // weather 0 in the same season gives 5002 with kind 1.
    const bool overcast = weatherCode == 1;
    if (weatherCode == 5)
        sound = 5000;
    else if (weatherCode == 2)
        sound = 5001;
    else if (weatherCode == 3 || weatherCode == 4)
        sound = 5002;
    else if (seasonCode == 3 || (ground >= 6 && ground <= 8))
        sound = overcast ? 5000 : 5002;
    else if (seasonCode == 2 && overcast)
        sound = 5003;
    else if (light == 1)
        sound = 5004;
    else if (light == 0)
        sound = 5007;
    else if (seasonCode == 1)
        sound = 5005;
    else
        sound = 5006;
    kind = sound == 5000 || sound == 5001 ? 2 : 1;
}

void Battle::StartAmbientSound()
{
    if (!HasControlPanel())
        return;
    // The old sound is stopped before the option is checked, so calling this after the sound
    // option was turned down also silences the battle.
    DeleteAndNull(ambientSound);
    const GameSession* session = Session();
    if (session == nullptr || session->options[kOptionSound] != 2 || gSoundManager == nullptr)
        return;
    int32_t sound = 0;
    int32_t kind = 0;
    AmbientSoundFor(weather, season, groundCondition, timeOfDay, sound, kind);
    ambientSound = gSoundManager->PlayStreamed(sound, kind, true);
}

bool Battle::SideHasBoats(int32_t side)
{
    bool found = false;
    // Units inside groups are visited too. The visit has no early stop, so the flag simply stays
    // set once a boat has turned up.
    ForEachUnitAndGroupUnit([&](Unit& unit) {
        auto* vehicle = dynamic_cast<Vehicle*>(&unit);
        if (vehicle != nullptr && SideOf(unit) == side && vehicle->IsBoat())
            found = true;
    });
    return found;
}

void Battle::SetHandicap(int32_t value)
{
    handicap = value;
    // Zero only stores the value: no notice is raised, and nothing applied by an earlier call is
    // undone here.
    if (value == 0)
        return;
    handicapNotice[0] = handicapNotice[1] = true;
    ApplyHandicap(value);
}

int32_t Battle::EndState(int32_t side)
{
    // Side 2 and other values outside the two sides are accepted and give 0; the side queries
    // below guard their arrays in the same way.
    return side == 0 || side == 1 ? surrenderState[side] : 0;
}

// The state is stored as given. It has to be 0, 1 or 2, because the readers reject a stream with
// any other value.
void Battle::SetEndState(int32_t side, int32_t state)
{
    if (side == 0 || side == 1)
        surrenderState[side] = state;
}

bool Battle::HandicapFlag(int32_t side)
{
    return (side == 0 || side == 1) && handicapNotice[side];
}

void Battle::ClearHandicapFlag(int32_t side)
{
    if (side == 0 || side == 1)
        handicapNotice[side] = false;
}

bool Battle::PurchasePending(int32_t side)
{
    return (side == 0 || side == 1) && stillToPurchase[side];
}

int32_t Battle::PurchasePoints(int32_t side)
{
    return side == 0 || side == 1 ? purchasePoints[side] : 0;
}

// Only quality and force type are reset; the pending flags, the points and the choice of forces
// remain.
void Battle::ClearPurchaseBytes()
{
    for (int32_t side = 0; side < 2; ++side) {
        quality[side] = 0;
        forceType[side] = 0;
    }
}

void Battle::PickRandomObjective()
{
    // The first point speaks for the whole list: if it is not dynamic, or the list is empty,
    // nothing is changed and no random number is drawn.
    auto* first = dynamic_cast<ObjectivePoint*>(objectives.Get(0));
    if (first == nullptr || !first->dynamic)
        return;
    // The points are first switched off together, so that after the draw the chosen one is the
    // only active point.
    for (int32_t i = 0; i < objectives.Count(); ++i) {
        if (auto* point = dynamic_cast<ObjectivePoint*>(objectives.Get(i)))
            point->active = false;
    }
    if (auto* chosen = dynamic_cast<ObjectivePoint*>(objectives.Get(RandomInt(objectives.Count()))))
        chosen->active = true;
}

// --- Selection

void Battle::SelectUnit(Unit* unit)
{
    // Deselecting also drops the group selection, while choosing a unit leaves the group as it is.
    if (unit == nullptr)
        groupSelected = 0;
    selectedUnit = unit;
    // The index refers to the waypoints of the unit selected before and would mean nothing for the
    // new one.
    selectedWaypoint = -1;
    RedrawPanel();
    BattleView& view = GetBattleView();
    if (map != nullptr)
        view.RefreshInfoSheet(*this);
    const GameSession* session = Session();
    const int32_t mode = session != nullptr ? session->screenMode : 0;
    // During playback the camera lock is kept even when nothing is selected.
    if (unit == nullptr && mode != kScreenModePlayback)
        view.ClearCameraLock(*this);
}

void Battle::RedrawPanel()
{
    GetBattleView().RedrawBattlePanel(*this);
}

// --- Events and effects

void Battle::AddPendingUnit(Unit* unit)
{
    if (unit != nullptr)
        pendingUnits.Append(unit);
}

// Units created while the unit list is in use wait in the pending list and are moved over here in
// the order they were added.
void Battle::JoinPendingUnits()
{
    if (pendingUnits.Count() == 0)
        return;
    for (int32_t i = 0; i < pendingUnits.Count(); ++i)
        units.Append(pendingUnits.Get(i));
    // Emptied without deleting, since the units now belong to the battle's list.
    pendingUnits.Clear(false);
}

bool Battle::HasEventOtherThanSound()
{
    for (int32_t i = 0; i < events.Count(); ++i) {
        auto* event = dynamic_cast<BattleEvent*>(events.Get(i));
        if (event != nullptr && event->kind != kBattleEventSound)
            return true;
    }
    return false;
}

void Battle::DeleteEvents()
{
    // The sound queue is emptied together with the events, so no queued sound is left over from
    // events that are gone.
    playback.ClearSoundQueue();
    events.Clear(true);
}

// --- The controller's interface

void Battle::PlayQueuedSounds()
{
    playback.PlayQueuedSounds();
}

void Battle::ShowViewMessage(const PString& text)
{
    GetBattleView().ShowViewMessage(*this, text);
}

// Plain forwarders that keep callers from depending on the view. Those that pass the battle act on
// this one; the others ask the shared view as it is.
void Battle::LoadUnitIcons() { GetBattleView().LoadUnitIcons(*this); }
bool Battle::HasOpenOrdersMenu() { return GetBattleView().HasOpenOrdersMenu(); }
bool Battle::HasChatLine() { return GetBattleView().HasChatLine(); }
void Battle::ShowChatLine() { GetBattleView().ShowChatLine(); }
void Battle::MarkViewDirty() { GetBattleView().MarkViewDirty(); }
bool Battle::HasBattleView() { return GetBattleView().HasBattleView(); }
bool Battle::IsBattleViewVisible() { return GetBattleView().IsBattleViewVisible(); }
void Battle::SetSceneState(int32_t state) { GetBattleView().SetSceneState(*this, state); }
void Battle::CloseKeyHelpOverlay() { GetBattleView().CloseKeyHelpOverlay(); }
void Battle::ClearHoveredUnit() { GetBattleView().ClearHoveredUnit(); }

// The caller supplies the writing as a function, so anything that can write itself to a stream can
// be digested. Equal bytes give equal strings.
std::string StreamDigest(const std::function<void(FileStream&)>& write)
{
    // Through a scratch file: the digest is of the bytes a file would hold.
    std::vector<uint8_t> bytes;
    PString255 folder;
    PString255 name;
    TemporaryFolder(folder);
    {
        FileStream out;
        // If the scratch file cannot be opened or read back, the byte list stays empty and the
        // digest of zero bytes is returned; no error is reported.
        if (out.Open(CreateTempFileIn(folder, name), name.CStr(), kFileModeWritePlain)) {
            write(out);
            // Closed before it is opened again, so that everything written is in the file when it
            // is read.
            out.Close();
            FileStream in;
            if (in.Open(platform::File::OpenExisting(name.View(), false), name.CStr(), kFileModeReadPlain)) {
                bytes.resize(static_cast<size_t>(in.Size()));
                in.ReadBytes(bytes.data(), bytes.size());
                in.Close();
            }
            // Removed even when reading it back failed, so that no scratch files pile up.
            platform::RemoveFile(name.View());
        }
    }
    return HavalDigestHex(bytes.data(), bytes.size());
}

std::string Battle::EventDigest()
{
    return StreamDigest([this](FileStream& stream) { WriteEvents(stream); });
}
