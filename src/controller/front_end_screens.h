#pragma once
#include <cstdint>

#include "controller/briefing_screen.h"
#include "controller/network_screens.h"
#include "controller/setup_screens.h"
#include "foundation/pstring.h"
#include "shell/pane.h"
#include "ui/picture_pane.h"
#include "ui/strip_button.h"

class FileStream;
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
class FrontEndScreens {
public:
    FrontEndScreens() = default;
    ~FrontEndScreens();
    FrontEndScreens(const FrontEndScreens&) = delete;
    FrontEndScreens& operator=(const FrontEndScreens&) = delete;

    // The controller hands itself over once it is made.
    void Attach(GameController& controller) { controller_ = &controller; }

    // --- Front end
    void BuildMainMenu(bool firstTime);
    void BuildMultiplayerScreen();
    void BuildSelectionScreen();
    // The selection screen's choice: a file, or the quick-battle row (null
    // with the flag set), or nothing; null with failed set when the chosen
    // file could not be opened or unpacked.
    FileStream* ChosenFile(bool& quickBattle, bool& failed);
    bool HasFrontEnd() { return frontEndRoot_ != nullptr; }
    void DeleteFrontEnd();
    void SetFrontEndVisible(bool visible);
    // After the screen was blanked: the panes went with the root's children.
    void ForgetFrontEnd();

    // --- Message boxes
    // The controller answers the quit question itself when there is nothing
    // to ask about; it remembers the screen mode before any box reaches here.
    void ShowMessageBox(int32_t kind);
    bool IsMessageBoxOpen() { return messageBox_ != nullptr; }
    // The open box goes; its pending command is sent after it.
    void CloseMessageBox();

    // --- The save-name panel
    void OpenSaveNamePanel(bool mail);
    // The typed name without a trailing extension; false when it is empty.
    bool SaveNameFromField(PString& name);
    void SetSavePanelVisible(bool visible);
    void CloseSavePanel();
    // The opponent's e-mail file from "PBEM", chosen by the player; null
    // with failed clear when nothing was chosen.
    FileStream* OpenMailFile(bool& failed);

    // Briefing (briefing_screen.cpp)
    void ShowBriefing(int32_t side, bool generalFirst, bool keepPanes, int32_t continueCommand, bool blank)
    {
        briefing_.Show(side, generalFirst, keepPanes, continueCommand, blank);
    }
    void TurnBriefingPage(bool forward) { briefing_.TurnPage(forward); }
    void CloseBriefing() { briefing_.Close(); }
    // Players, connection and passwords (setup_screens.cpp). The screen
    // root goes with the root's children when the screen is blanked.
    void ShowPlayersScreen() { setup_.ShowPlayersScreen(); }
    void ShowConnectionScreen() { setup_.ShowConnectionScreen(); }
    bool AcceptConnectionScreen() { return setup_.AcceptConnectionScreen(); }
    void SetTimeLimitVisible(bool visible) { setup_.SetTimeLimitVisible(visible); }
    void ShowPasswordPanel() { setup_.ShowPasswordPanel(); }
    bool CheckPassword() { return setup_.CheckPassword(); }
    void ForgetPasswordField() { setup_.ForgetPasswordField(); }
    void ForgetScreenRoot();
    void DeleteScreenRoot();
    // The network game (network_screens.cpp); what these show is read from
    // the controller. The address screen's OK sends the typed address to
    // GameController::JoinNetworkGame.
    void ShowAddressScreen() { network_.ShowAddressScreen(); }
    void JoinFromAddressScreen() { network_.JoinFromAddressScreen(); }
    void DeleteNetworkScreen() { network_.DeleteNetworkScreen(); }
    void ShowHostWaitingScreen() { network_.ShowHostWaitingScreen(); }
    void AddWaitingScreenLine(int32_t stringId) { network_.AddWaitingScreenLine(stringId); }
    void AddWaitingScreenText(const PString& text) { network_.AddWaitingScreenText(text); }
    void ShowJoinWaitingScreen() { network_.ShowJoinWaitingScreen(); }
    void ShowNextBattleWaitingScreen() { network_.ShowNextBattleWaitingScreen(); }
    void OpenTransferPanel() { network_.OpenTransferPanel(); }
    void DrawTransferPanel() { network_.DrawTransferPanel(); }
    void CloseTransferPanel() { network_.CloseTransferPanel(); }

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
