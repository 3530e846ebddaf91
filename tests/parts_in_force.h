#pragma once
// A battle, operation and editor put in force for a test that runs them
// without a game. With a game, ask the game: it answers for itself.
#include <utility>

#include "battle/current_parts.h"

class TestParts final : public CurrentParts {
public:
    explicit TestParts(Battle* battle = nullptr, Operation* operation = nullptr)
        : battle(battle), operation(operation), before_(SetCurrentParts(this))
    {
    }

    ~TestParts() override
    {
        // A game made since has put itself in force; leave it there.
        if (&GetCurrentParts() == this)
            SetCurrentParts(before_);
    }

    TestParts(const TestParts&) = delete;
    TestParts& operator=(const TestParts&) = delete;

    Battle* CurrentBattle() override { return battle; }
    Operation* CurrentOperation() override { return operation; }
    EditorInForce EditorState() override { return editor; }
    Battle* ExchangeBattle(Battle* next) override { return std::exchange(battle, next); }

    // Neither is owned: a battle deleted while in force takes itself out.
    Battle* battle;
    Operation* operation;
    EditorInForce editor;

private:
    CurrentParts* before_;
};
