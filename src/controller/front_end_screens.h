#pragma once
#include <cstdint>

#include "controller/briefing_screen.h"
#include "controller/network_screens.h"
#include "controller/setup_screens.h"
#include "foundation/pstring.h"
#include "game/controller_services.h"
#include "shell/pane.h"
#include "ui/picture_pane.h"
#include "ui/strip_button.h"

class FrontEndRootPane;
class GameController;
class ScreenRootPane;
class MailInstructionsPanel;
class MessageBoxPanel;
class SavePanelPane;
class TextField;

// The layout of the front-end screens by screen width: 0 below 800 pixels,
// 1 from 800 to 1023, 2 from 1024. Set when the main menu is built.
extern int32_t gFrontEndLayout;
int32_t FrontEndLayoutFor(int32_t screenWidth);

// A frame of four panes of the colour along the inside of the parent's edges.
void AddPaneBorder(Pane* parent, int32_t thickness, uint16_t colour);

// The line at the bottom of the front-end picture: the screen's title, or
// the help text of the button under the mouse.
class HelpLine : public PicturePane {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber, int16_t defaultTextId);
    void SetDefaultText(int16_t id);
    // 0: the default text.
    void ShowText(int16_t id);
    int16_t CurrentTextId() const { return currentTextId_; }
    const PString255& Text() const { return text_; }

    void Draw() override;

private:
    int16_t defaultTextId_ = 0;
    int16_t currentTextId_ = -1;
    // Help texts run longer than 63 characters.
    PString255 text_;
};

// A strip button that shows its help text in the help line while the mouse
// is over it.
class HelpButton : public StripButton {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t pictureNumber, int32_t kind,
              HelpLine* helpLine, int16_t helpTextId);
    int16_t HelpTextId() const { return helpTextId_; }

    void MouseHover(int32_t x, int32_t y) override;
    void MouseLeave() override;

private:
    HelpLine* helpLine_ = nullptr;
    int16_t helpTextId_ = 0;
};

// The controller's screens as the player sees them: the front end (main
// menu, multiplayer and selection screens, the e-mail instructions), the
// save-name panel and the message boxes, and through the screens built in
// other files, every other screen of the flow.
class FrontEndScreens : public GameScreens {
public:
    FrontEndScreens() = default;
    ~FrontEndScreens() override;
    FrontEndScreens(const FrontEndScreens&) = delete;
    FrontEndScreens& operator=(const FrontEndScreens&) = delete;

    // --- GameScreens
    void Attach(GameController& controller) override { controller_ = &controller; }
    void BuildMainMenu(bool firstTime) override;
    void BuildMultiplayerScreen() override;
    void BuildSelectionScreen() override;
    FileStream* ChosenFile(bool& quickBattle, bool& failed) override;
    bool HasFrontEnd() override { return frontEndRoot_ != nullptr; }
    void DeleteFrontEnd() override;
    void SetFrontEndVisible(bool visible) override;
    void ForgetFrontEnd() override;
    void ShowMessageBox(int32_t kind) override;
    bool IsMessageBoxOpen() override { return messageBox_ != nullptr; }
    void CloseMessageBox() override;
    void OpenSaveNamePanel(bool mail) override;
    bool SaveNameFromField(PString& name) override;
    void SetSavePanelVisible(bool visible) override;
    void CloseSavePanel() override;
    FileStream* OpenMailFile(bool& failed) override;
    // Briefing (briefing_screen.cpp)
    void ShowBriefing(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank) override
    {
        briefing_.Show(side, generalFirst, keepPanes, continueCommand, blank);
    }
    void TurnBriefingPage(bool forward) override { briefing_.TurnPage(forward); }
    void CloseBriefing() override { briefing_.Close(); }
    // Players, connection and passwords (setup_screens.cpp)
    void ShowPlayersScreen() override { setup_.ShowPlayersScreen(); }
    void ShowConnectionScreen() override { setup_.ShowConnectionScreen(); }
    bool AcceptConnectionScreen() override { return setup_.AcceptConnectionScreen(); }
    void SetTimeLimitVisible(bool visible) override { setup_.SetTimeLimitVisible(visible); }
    void ShowPasswordPanel() override { setup_.ShowPasswordPanel(); }
    bool CheckPassword() override { return setup_.CheckPassword(); }
    void ForgetPasswordField() override { setup_.ForgetPasswordField(); }
    void ForgetScreenRoot() override;
    void DeleteScreenRoot() override;
    // The network game (network_screens.cpp)
    void ShowAddressScreen() override { network_.ShowAddressScreen(); }
    void JoinFromAddressScreen() override { network_.JoinFromAddressScreen(); }
    void DeleteNetworkScreen() override { network_.DeleteNetworkScreen(); }
    void ShowHostWaitingScreen() override { network_.ShowHostWaitingScreen(); }
    void AddWaitingScreenLine(int32_t stringId) override { network_.AddWaitingScreenLine(stringId); }
    void ShowJoinWaitingScreen() override { network_.ShowJoinWaitingScreen(); }
    void ShowNextBattleWaitingScreen() override { network_.ShowNextBattleWaitingScreen(); }
    void OpenTransferPanel() override { network_.OpenTransferPanel(); }
    void DrawTransferPanel() override { network_.DrawTransferPanel(); }
    void CloseTransferPanel() override { network_.CloseTransferPanel(); }

    // --- What the panes of these screens report
    void PaneGone(const Pane* pane);
    // A message box's answer: the box goes and its command follows.
    void AnswerMessageBox(MessageBoxPanel* box, int32_t command);
    // A click on the e-mail instructions.
    void DismissMailInstructions(MailInstructionsPanel* panel);

    // --- For the tests and the screens built elsewhere
    GameController& Controller() { return *controller_; }
    Pane* FrontEndRoot() const;
    PicturePane* MainPicture() const { return mainPicture_; }
    HelpLine* GetHelpLine() const { return helpLine_; }
    Pane* MessageBoxPane() const;
    Pane* SavePanel() const;
    Pane* MailInstructions() const;
    TextField* SaveNameField() const { return saveNameField_; }
    // The briefing, players, connection and password screens' root: a
    // full-screen pane; null when none is up.
    Pane* ScreenRoot() const;
    // Replaces the screen root (the old one is deleted) with a new empty one.
    Pane* NewScreenRoot();
    BriefingScreen& Briefing() { return briefing_; }
    SetupScreens& Setup() { return setup_; }
    NetworkScreens& Network() { return network_; }

private:
    void BuildFrontEnd();
    void ClearMainPicture();
    void DetachMessageBox();
    void OpenMailInstructions();
    HelpButton* AddButton(int32_t x, int32_t y, int32_t command, int32_t pictureNumber, int16_t helpTextId,
                          bool clicks);
    // The list of the selection screen, in the main picture; null while it
    // is not built.
    Pane* CreateScenarioList(Pane* parent);
    FileStream* ChosenListFile(Pane* list, bool& quickBattle, bool& failed);

    GameController* controller_ = nullptr;
    FrontEndRootPane* frontEndRoot_ = nullptr;
    PicturePane* mainPicture_ = nullptr;
    HelpLine* helpLine_ = nullptr;
    Pane* scenarioList_ = nullptr;
    MessageBoxPanel* messageBox_ = nullptr;
    MailInstructionsPanel* mailInstructions_ = nullptr;
    SavePanelPane* savePanel_ = nullptr;
    TextField* saveNameField_ = nullptr;
    ScreenRootPane* screenRoot_ = nullptr;
    BriefingScreen briefing_{*this};
    SetupScreens setup_{*this};
    NetworkScreens network_{*this};
};
