// A turn file received in a two-player game merged into the battle: the
// opponent's units (or all of them) with their states, orders and references,
// then the events of a computed turn.
#include <vector>

#include "battle/battle.h"
#include "battle/operation.h"
#include "foundation/file_stream.h"
#include "game/game_session.h"
#include "platform/files.h"
#include "units/infantry/infantry.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

int32_t SideOf(const Unit& unit)
{
    return static_cast<int32_t>(SideIndexOf(unit.side));
}

// The battle in force while a temporary one stands in for it.
class StandIn {
public:
    explicit StandIn(Battle* battle) : saved_(GetCurrentParts().ExchangeBattle(battle)) {}
    ~StandIn() { GetCurrentParts().ExchangeBattle(saved_); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    Battle* saved_;
};

// The received units' streamed states travel through one scratch file, so
// that each local unit takes them by its own class's read.
class ScratchCopy {
public:
    ScratchCopy()
    {
        PString255 folder;
        TemporaryFolder(folder);
        ok_ = out_.Open(CreateTempFileIn(folder, name_), name_.CStr(), kFileModeWritePlain);
    }
    ~ScratchCopy()
    {
        in_.Close();
        out_.Close();
        if (name_.Length() > 0)
            platform::RemoveFile(name_.View());
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    FileStream& Out() { return out_; }
    // False when the scratch file could not be written or opened again.
    bool StartReading()
    {
        ok_ = ok_ && !out_.Failed() && out_.Close() &&
              in_.Open(platform::File::OpenExisting(name_.View(), false), name_.CStr(), kFileModeReadPlain);
        return ok_;
    }
    FileStream& In() { return in_; }
    bool Ok() const { return ok_; }

private:
    PString255 name_;
    FileStream out_;
    FileStream in_;
    bool ok_ = false;
};

// What a local unit keeps of its own when it takes a received state.
struct KeptLooks {
    explicit KeptLooks(Unit& unit, bool displayValues)
    {
        std::copy(&unit.textures[0][0], &unit.textures[0][0] + kTextureSets * kTexturesPerSet, &textures[0][0]);
        std::copy(std::begin(unit.appearance), std::end(unit.appearance), appearance);
        infantry = displayValues ? dynamic_cast<Infantry*>(&unit) : nullptr;
        if (infantry != nullptr)
            std::copy(std::begin(infantry->menByWeapon), std::end(infantry->menByWeapon), menByWeapon);
    }
    void PutBack(Unit& unit) const
    {
        std::copy(&textures[0][0], &textures[0][0] + kTextureSets * kTexturesPerSet, &unit.textures[0][0]);
        std::copy(std::begin(appearance), std::end(appearance), unit.appearance);
        if (infantry != nullptr)
            std::copy(std::begin(menByWeapon), std::end(menByWeapon), infantry->menByWeapon);
    }

    MapTexture textures[kTextureSets][kTexturesPerSet];
    int16_t appearance[3];
    Infantry* infantry;
    uint8_t menByWeapon[kPerManEntries] = {};
};

Unit* FindByKey(HandleList& units, uint32_t key)
{
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && unit->linkKey == key)
            return unit;
    }
    return nullptr;
}

}  // namespace

bool Battle::MergeReceivedBattle(FileStream& stream, bool bothSides, bool ownFile, int64_t end)
{
    const GameSession* session = Session();
    const int32_t local = session != nullptr && session->localSide == 1 ? 1 : 0;

    // Everything is read and checked before the battle changes.
    Battle received(host_);
    // Its turn data carries the night-fight choice only in an operation.
    received.operation = operation;
    received.Clear();
    received.ReadTurnData(stream, ownFile);
    if (stream.Failed())
        return false;
    const int64_t eventsAt = stream.Position();
    const uint8_t eventsPresent = stream.ReadByte();
    if (stream.Failed() || eventsPresent > 1)
        return false;
    if (eventsPresent == 1) {
        // Parsed against the sender's units, which stand in its order.
        StandIn standIn(&received);
        received.ReadEvents(stream);
        if (stream.Failed())
            return false;
    }
    // A turn file ends with its turn. After the set-up both machines hold
    // the same units, and a turn file carries all of them: one without any
    // (a body of zeros reads as one) is no turn of this battle.
    if (stream.Position() != (end < 0 ? stream.Size() : end) || (!setupPhase && units.Count() > 0 && received.units.Count() == 0))
        return false;

    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i)) {
            unit->linkKey = unit->IdentityKey();
            unit->linkCopy = nullptr;
        }
    }
    {
        StandIn standIn(&received);
        for (int32_t i = 0; i < received.units.Count(); ++i) {
            if (Unit* unit = UnitOf(received.units, i)) {
                unit->linkKey = unit->IdentityKey();
                unit->linkCopy = unit;
            }
        }
    }
    // Local units point at their received counterparts; references then map
    // from the received units to the local ones.
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->linkCopy = FindByKey(received.units, unit->linkKey);
    }
    // Own fighting units and the opponent's prisoners of a plain turn file
    // stay as they are here; they go with the received battle.
    std::vector<Unit*> taken;
    std::vector<Unit*> matches;
    for (int32_t i = 0; i < received.units.Count(); ++i) {
        Unit* unit = UnitOf(received.units, i);
        if (unit == nullptr)
            continue;
        const bool own = SideOf(*unit) == local;
        if (!bothSides && own != unit->HasSurrendered())
            continue;
        Unit* match = FindByKey(units, unit->linkKey);
        if (match != nullptr && (match->kind != unit->kind || match->typeIndex != unit->typeIndex))
            return false;
        taken.push_back(unit);
        matches.push_back(match);
    }
    // Every unit taken from the file, the own prisoners of a plain turn file
    // included, carries its references over.
    for (Unit* unit : taken)
        unit->RemapToCopies();

    // The received states, streamed out against the received battle.
    ScratchCopy scratch;
    {
        StandIn standIn(&received);
        for (size_t i = 0; i < taken.size(); ++i) {
            if (matches[i] != nullptr)
                taken[i]->Write(scratch.Out());
        }
    }
    if (!scratch.StartReading())
        return false;

    // From here the battle changes.
    std::vector<Unit*> merged;
    for (size_t i = 0; i < taken.size(); ++i) {
        Unit* unit = taken[i];
        Unit* mine = matches[i];
        if (mine == nullptr) {
            received.units.Remove(unit, false);
            units.Append(unit);
            unit->needsTextures = true;
            merged.push_back(unit);
            continue;
        }
        const KeptLooks kept(*mine, !bothSides);
        FileStream& in = scratch.In();
        in.ReadByte();  // the kind, checked above
        {
            StandIn standIn(&received);
            mine->Read(in);
            mine->ResolveStreamLinks(&received);
        }
        kept.PutBack(*mine);
        mine->streamIndex = unit->streamIndex;
        mine->linkKey = unit->linkKey;
        mine->linkCopy = unit;
        merged.push_back(mine);
    }
    for (Unit* unit : merged)
        unit->RelinkReferences();
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && unit->needsTextures) {
            unit->LoadTextures();
            unit->needsTextures = false;
        }
    }

    if (eventsPresent == 1) {
        // The computing machine's order, which the events rely on; units the
        // file does not hold come after, in their own order.
        for (int32_t i = 0; i < units.Count(); ++i) {
            Unit* unit = UnitOf(units, i);
            if (unit != nullptr && unit->linkCopy == nullptr)
                unit->streamIndex = -1;
        }
        units.InsertionSort([](BaseObject* a, BaseObject* b) {
            const int32_t sa = static_cast<Unit*>(a)->streamIndex;
            const int32_t sb = static_cast<Unit*>(b)->streamIndex;
            return sa > sb ? -1 : sa < sb ? 1 : 0;
        });
        stream.Rewind();
        stream.Skip(static_cast<int32_t>(eventsAt + 1));
        ReadEvents(stream);
    } else if (bothSides) {
        units.InsertionSort([](BaseObject* a, BaseObject* b) {
            const auto* ua = static_cast<Unit*>(a);
            const auto* ub = static_cast<Unit*>(b);
            const int32_t da = ua->DesignationNumber(), db = ub->DesignationNumber();
            if (da != db)
                return da < db ? -1 : 1;
            return ua->linkKey < ub->linkKey ? -1 : ua->linkKey > ub->linkKey ? 1 : 0;
        });
        UpdateCommandLinks();
        UpdateObjectiveHolders(true);
        ComputeVictoryBalance(true, nullptr, nullptr);
        ComputeRemainingStrength();
    }
    if (bothSides || local == 1)
        surrenderState[0] = received.surrenderState[0];
    if (bothSides || local == 0)
        surrenderState[1] = received.surrenderState[1];
    if (!ownFile && operation != nullptr)
        operation->SetNightFightChoice(1 - local, received.nightFightChoice[1 - local]);
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->linkCopy = nullptr;
    }
    return true;
}

void Battle::AssignFixedUnitDesignations()
{
    GetUnitServices().Naming().nextUnitNumber = 1;
    for (int32_t i = 0; i < units.Count(); ++i) {
        Unit* unit = UnitOf(units, i);
        if (unit != nullptr && (unit->kind == kUnitKindFortification || unit->kind == kUnitKindAircraft))
            unit->AssignDesignation();
    }
}
