#pragma once
#include <cstdint>

class FrontEndScreens;

// The screens before a battle: sides and battle options, the number of
// players and the connection, and each side's password. Their panes live
// under the screens' screen root.
class SetupScreens {
public:
    explicit SetupScreens(FrontEndScreens& owner) : owner_(owner) {}
    SetupScreens(const SetupScreens&) = delete;
    SetupScreens& operator=(const SetupScreens&) = delete;

    void ShowPlayersScreen();
    void ShowConnectionScreen();
    bool AcceptConnectionScreen();
    void SetTimeLimitVisible(bool visible);
    void ShowPasswordPanel();
    bool CheckPassword();
    void ForgetPasswordField();
    // The screen root went: its panes went with it.
    void RootGone();

private:
    FrontEndScreens& owner_;
};
