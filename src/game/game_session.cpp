/*
 * Small session rules: camera defaults, seeding the random numbers for network play, telling
 * whether the opponent is awaited, and dropping old chat lines.
 */
#include "game/game_session.h"

#include "foundation/clock.h"
#include "foundation/random.h"
#include "game/net_protocol.h"

void GameSession::ResetCameraStep()
{
    options[kOptionCameraAngle] = 0;
    options[kOptionZoom] = 1;
}

void GameSession::SeedSharedRandom()
{
    // A negative seed keeps its sign when widened: -1 becomes 0xFFFFFFFF.
    if (linkType == kLinkNetwork)
        SetRandomSeed(static_cast<uint32_t>(static_cast<int32_t>(turnSeed)));
}

bool GameSession::IsWaitingForOpponent() const
{
    if (linkType != kLinkNetwork)
        return false;
    // Tested before the state, so a resumed network game counts as waiting in every state.
    if (resumedFromNetAutosave)
        return true;
    switch (sessionState) {
    case kNetStateSendingOrders:
    case kNetStateOrdersSent:
    case kNetStateReceivingMerged:
    case kNetStateGoReceiving:
    case kNetStateSendingMerged:
    case kNetStateExchangeDone:
    case kNetStateAwaitResult:
    case kNetStateSendingResult:
    case kNetStateResultSent:
    case kNetStateReceivingResult:
        return true;
    default:
        return false;
    }
}

void GameSession::ExpireChatLines()
{
    chatLog.Expire(TickCount());
}
