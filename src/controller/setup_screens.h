#pragma once
#include <cstdint>

class FrontEndScreens;
class PopupMenu;
class RadioGroup;
class StaticText;
class StripButton;
class TextField;

// The screens before a battle: sides and battle options, the number of
// players and the connection, and each side's password. Their panes live
// under the screens' screen root.
class SetupScreens {
public:
    // Game balance by choice index: extra troops in percent, positive for the
    // Allies.
    static constexpr int32_t kBalanceCount = 13;
    static constexpr int32_t kBalanceValues[kBalanceCount] = {200, 150, 100, 75, 50, 25, 0,
                                                              -25, -50, -75, -100, -150, -200};
    // Orders time limit by choice index, in minutes; 0 none.
    static constexpr int32_t kTimeLimitCount = 10;
    static constexpr int32_t kTimeLimitMinutes[kTimeLimitCount] = {0, 1, 2, 3, 5, 7, 10, 15, 20, 30};

    explicit SetupScreens(FrontEndScreens& owner) : owner_(owner) {}
    ~SetupScreens();
    SetupScreens(const SetupScreens&) = delete;
    SetupScreens& operator=(const SetupScreens&) = delete;

    // Sides and options; a side fixed by the file goes on at once.
    void ShowPlayersScreen();
    // Takes the players screen's choices, then asks for the players and the
    // connection, unless the game leaves nothing to choose.
    void ShowConnectionScreen();
    // Stores the connection chosen and draws the game's seed.
    bool AcceptConnectionScreen();
    void SetTimeLimitVisible(bool visible);
    // A two-player game asks for the local side's password; a one-player
    // game goes on at once.
    void ShowPasswordPanel();
    // The typed password becomes the side's, or must match it. False, with
    // a beep and the way back offered, when it does not.
    bool CheckPassword();
    void ForgetPasswordField();
    // The screen root went: its panes went with it.
    void RootGone();

    // --- For the tests
    PopupMenu* UncertaintyChoice() const { return uncertaintyChoice_; }
    PopupMenu* DeploymentChoice() const { return deploymentChoice_; }
    PopupMenu* ExperienceChoice() const { return experienceChoice_; }
    PopupMenu* BalanceChoice() const { return balanceChoice_; }
    RadioGroup* ConnectionChoice() const { return connectionChoice_; }
    PopupMenu* TimeLimitChoice() const { return timeLimitChoice_; }
    StaticText* TimeLimitLabel() const { return timeLimitLabel_; }
    TextField* PasswordField() const { return passwordField_; }
    StripButton* PasswordBackButton() const { return passwordBackButton_; }
    // The line that says the last password given was wrong.
    StaticText* PasswordRefusedLine() const { return passwordRefused_; }
    bool BattleViewWasOn() const { return battleViewWasOn_; }

private:
    // The players screen's choices go to the options, the battle and the
    // operation.
    void TakePlayersChoices();
    bool ComputerSideHasBoats() const;

    FrontEndScreens& owner_;
    PopupMenu* uncertaintyChoice_ = nullptr;
    PopupMenu* deploymentChoice_ = nullptr;   // null when the scenario fixes the deployment
    PopupMenu* experienceChoice_ = nullptr;
    PopupMenu* balanceChoice_ = nullptr;
    RadioGroup* connectionChoice_ = nullptr;   // owned; its boxes live under the root
    PopupMenu* timeLimitChoice_ = nullptr;
    StaticText* timeLimitLabel_ = nullptr;
    TextField* passwordField_ = nullptr;
    StripButton* passwordBackButton_ = nullptr;
    StaticText* passwordRefused_ = nullptr;
    bool battleViewWasOn_ = false;
};
