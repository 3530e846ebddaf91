/*
 * Maps a network session state to the string id of its status line, and reads the program version
 * from the string table. Neither function keeps any state.
 */
#include "game/net_protocol.h"

#include "foundation/pstring.h"

namespace {
constexpr int32_t kStringVersion = 9999;
}  // namespace

int32_t NetStateTextId(int32_t state)
{
    switch (state) {
    case kNetStateAwaitNextBattle:
        return 1715;
    case kNetStateAwaitJoiner:
        return 1686;
    case kNetStateSendingOrders:
    case kNetStateSendingMerged:
        return 1682;
    case kNetStateOrdersSent:
        return 1683;
    // Four ways of receiving the other side's data share one line.
    case kNetStateReceivingMerged:
    case kNetStateOrdersArriving:
    case kNetStateGoReceiving:
    case kNetStatePlaybackOrdersArriving:
        return 1684;
    case kNetStateOrdersReceived:
    case kNetStatePlaybackOrdersReceived:
        return 1685;
    case kNetStateExchangeDone:
        return 1699;
    case kNetStateAwaitResult:
        return 1696;
    case kNetStateSendingResult:
        return 1697;
    case kNetStateResultSent:
        return 1708;
    case kNetStateReceivingResult:
        return 1698;
    case kNetStateLoadingGraphics:
        return 1695;
    // Idle, joining, orders and plain playback, among others, have no line, nor does a value
    // outside the enum.
    default:
        return 0;
    }
}

int32_t ProgramVersion()
{
    PString15 version;
    version.LoadResourceString(kStringVersion);
    return version.ToInt();
}
