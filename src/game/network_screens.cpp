/*
 * The network game's screen calls, all with empty bodies: nothing is opened, drawn or closed, the
 * string id is ignored, and the order of calls has no effect.
 */
#include "game/network_screens.h"

#include "game/front_end_screens.h"

void NetworkScreens::ShowAddressScreen() {}
void NetworkScreens::JoinFromAddressScreen() {}
void NetworkScreens::DeleteNetworkScreen() {}
void NetworkScreens::ShowHostWaitingScreen() {}
void NetworkScreens::AddWaitingScreenLine(int32_t) {}
void NetworkScreens::ShowJoinWaitingScreen() {}
void NetworkScreens::ShowNextBattleWaitingScreen() {}
void NetworkScreens::OpenTransferPanel() {}
void NetworkScreens::DrawTransferPanel() {}
void NetworkScreens::CloseTransferPanel() {}
void NetworkScreens::FrontEndGone() {}
