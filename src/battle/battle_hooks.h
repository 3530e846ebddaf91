#pragma once
// What the computer opponent, which is built above the battle, gives it.
// SetBattleOpponentHooks(nullptr) puts "no opponent" back.
#include <cstdint>

class Battle;
class FileStream;
class HandleList;
class Unit;

class BattleOpponentHooks {
public:
    virtual ~BattleOpponentHooks() = default;

    // Plans a side's orders for the coming action phase.
    virtual void OpponentTurn(Battle& battle, int32_t side) = 0;
    // Arriving units become a new group of the opponent.
    virtual void AddAiGroup(Battle& battle, HandleList& units) = 0;
    // The battle took the opponent's group lists over from a game file: their
    // unit references are resolved here.
    virtual void ResolveAiMemory(Battle& battle) = 0;
    // The group lists as a game file keeps them; without an opponent there
    // is nothing to keep.
    virtual bool HasAiMemory(Battle& battle) = 0;
    virtual void WriteAiMemory(Battle& battle, FileStream& stream) = 0;
    // The unit leaves the battle (or its merged half does): it leaves its
    // group.
    virtual void ForgetGroupMember(Battle& battle, Unit& unit) = 0;
};

// "No opponent": nobody plans a side, no group lists are kept.
class NullBattleOpponentHooks : public BattleOpponentHooks {
public:
    void OpponentTurn(Battle& battle, int32_t side) override { (void)battle, (void)side; }
    void AddAiGroup(Battle& battle, HandleList& units) override { (void)battle, (void)units; }
    void ResolveAiMemory(Battle& battle) override { (void)battle; }
    bool HasAiMemory(Battle& battle) override
    {
        (void)battle;
        return false;
    }
    void WriteAiMemory(Battle& battle, FileStream& stream) override { (void)battle, (void)stream; }
    void ForgetGroupMember(Battle& battle, Unit& unit) override { (void)battle, (void)unit; }
};

BattleOpponentHooks& GetBattleOpponentHooks();
void SetBattleOpponentHooks(BattleOpponentHooks* hooks);
