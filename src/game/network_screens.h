#pragma once
#include <cstdint>

class FrontEndScreens;

// The TCP/IP game's screens: the address the joining player types, the
// waiting screens, and the result file's transfer panel.
class NetworkScreens {
public:
    explicit NetworkScreens(FrontEndScreens& owner) : owner_(owner) {}
    NetworkScreens(const NetworkScreens&) = delete;
    NetworkScreens& operator=(const NetworkScreens&) = delete;

    void ShowAddressScreen();
    void JoinFromAddressScreen();
    void DeleteNetworkScreen();
    void ShowHostWaitingScreen();
    void AddWaitingScreenLine(int32_t stringId);
    void ShowJoinWaitingScreen();
    void ShowNextBattleWaitingScreen();
    void OpenTransferPanel();
    void DrawTransferPanel();
    void CloseTransferPanel();
    // The front end went (its main picture with it).
    void FrontEndGone();

private:
    FrontEndScreens& owner_;
};
