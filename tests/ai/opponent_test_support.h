#pragma once
// A battle with the computer opponent installed: units of the database on
// a plain map, and the opponent's planned side set as its turn sets it.
#include <gtest/gtest.h>

#include "ai/ai_group.h"
#include "ai/objective_area.h"
#include "ai/opponent_turn.h"
#include "battle/battle_hooks.h"
#include "battle/battle_test_support.h"
#include "battle/objective_point.h"
#include "game/current_game.h"

namespace aitest {

inline constexpr int32_t kGermanSquad = 135;
inline constexpr int32_t kUsSquad = 3;

class OpponentFixture : public battletest::BattleFixture {
protected:
    void SetUp() override
    {
        BattleFixture::SetUp();
        InstallOpponent();
    }
    void TearDown() override
    {
        SetBattleOpponentHooks(nullptr);
        BattleFixture::TearDown();
    }

    // A unit of the battle: side 0 German, 1 Allied.
    Infantry* AddSquad(Battle& battle, int32_t side, float x, float y)
    {
        Infantry* unit = Squad(battle.units, side == 0 ? kGermanSquad : kUsSquad,
                               side == 0 ? battletest::kForceGermanArmy : battletest::kForceUsArmy, x, y);
        unit->inPlay = true;
        return unit;
    }

    static ObjectivePoint* AddPoint(Battle& battle, float x, float y, int32_t kind)
    {
        auto* point = new ObjectivePoint;
        point->x = x;
        point->y = y;
        point->kind = kind;
        battle.objectives.Append(point);
        return point;
    }

    static AiGroup* AddGroup(Battle& battle, int32_t side, int32_t mode)
    {
        if (battle.aiGroups[side] == nullptr)
            battle.aiGroups[side] = NewAiGroupList();
        auto* group = new AiGroup;
        group->mode = mode;
        battle.aiGroups[side]->Append(group);
        return group;
    }
};

}  // namespace aitest
