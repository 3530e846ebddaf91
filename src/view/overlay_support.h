#pragma once
// Small answers the unit overlay's files share.
#include <cstdint>

#include "battle/battle.h"
#include "game/game_session.h"
#include "shell/application.h"

namespace overlay {

inline constexpr int32_t kFirstOverheadStep = 4;

inline int32_t ModeOf(const Battle& battle)
{
    const GameSession* session = battle.Session();
    return session != nullptr ? session->screenMode : kScreenModeOrders;
}

inline bool SnowGround(const Battle& battle)
{
    return battle.groundCondition >= 6 && battle.groundCondition <= 8;
}

inline uint16_t Colour16(uint8_t red, uint8_t green, uint8_t blue)
{
    if (gApplication != nullptr)
        return gApplication->PackColour16(red, green, blue);
    // No screen of the application's (tools): the renderer's 565 format.
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

}  // namespace overlay
