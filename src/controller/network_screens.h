#pragma once
#include <cstdint>

class FrontEndScreens;
class PString;
class Pane;
class PicturePane;
class StaticText;
class TextField;
class TransferPanel;

// The TCP/IP game's screens: the address the joining player types, the
// waiting screens, and the result file's transfer panel.
class NetworkScreens {
public:
    static constexpr int32_t kAddressFields = 4;

    explicit NetworkScreens(FrontEndScreens& owner) : owner_(owner) {}
    ~NetworkScreens();
    NetworkScreens(const NetworkScreens&) = delete;
    NetworkScreens& operator=(const NetworkScreens&) = delete;

    void ShowAddressScreen();
    void JoinFromAddressScreen();
    void DeleteNetworkScreen();
    void ShowHostWaitingScreen();
    void AddWaitingScreenLine(int32_t stringId);
    void AddWaitingScreenText(const PString& text);
    void ShowJoinWaitingScreen();
    void ShowNextBattleWaitingScreen();
    void OpenTransferPanel();
    void DrawTransferPanel();
    void CloseTransferPanel();
    // The front end went (its main picture with it).
    void FrontEndGone();
    // One of the panes kept here is being destroyed.
    void PaneGone(const Pane* pane);

    // --- For the tests
    // The picture behind the address and waiting screens; null when none.
    PicturePane* NetworkScreen() const;
    // Null while the address screen is not up.
    TextField* AddressField(int32_t index) const;
    TransferPanel* GetTransferPanel() const;

private:
    // A new screen picture centred in the parent (the root for null).
    void NewNetworkScreen(Pane* parent);
    void ForgetNetworkScreen();
    StaticText* AddText(int32_t x, int32_t y, int32_t width, int32_t stringId, bool centred);
    void AddButton(int32_t x, int32_t y, int32_t command, int32_t pictureNumber);

    FrontEndScreens& owner_;
    PicturePane* networkScreen_ = nullptr;
    // The full-screen pane under the next-battle waiting screen.
    Pane* waitingRoot_ = nullptr;
    TextField* addressFields_[kAddressFields] = {};
    TransferPanel* transferPanel_ = nullptr;
    int32_t waitingLines_ = 0;
};
