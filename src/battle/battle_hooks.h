#pragma once
// What the computer opponent, which is built above the battle, gives it. The
// defaults stand for "no opponent": nobody plans a side. Null puts the
// default back.
#include <cstdint>

class Battle;
class FileStream;
class HandleList;
class Unit;

class BattleOpponentHooks {
public:
    virtual ~BattleOpponentHooks() = default;

    // Plans a side's orders for the coming action phase.
    virtual void OpponentTurn(Battle& battle, int32_t side) { (void)battle, (void)side; }
    // Arriving units become a new group of the opponent.
    virtual void AddAiGroup(Battle& battle, HandleList& units) { (void)battle, (void)units; }
    // The battle took the opponent's group lists over from a game file: their
    // unit references are resolved here.
    virtual void ResolveAiMemory(Battle& battle) { (void)battle; }
    // The group lists as a game file keeps them; without an opponent there
    // is nothing to keep.
    virtual bool HasAiMemory(Battle& battle)
    {
        (void)battle;
        return false;
    }
    virtual void WriteAiMemory(Battle& battle, FileStream& stream) { (void)battle, (void)stream; }
    // The unit leaves the battle (or its merged half does): it leaves its
    // group.
    virtual void ForgetUnit(Battle& battle, Unit& unit) { (void)battle, (void)unit; }
};

BattleOpponentHooks& GetBattleOpponentHooks();
void SetBattleOpponentHooks(BattleOpponentHooks* hooks);
