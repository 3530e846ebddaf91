// The front-end screens as built on the headless screen: their pictures and
// buttons by screen size, the help line, the e-mail instructions, the
// save-name panel and the message box panels, worked with the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controller/message_box_panel.h"
#include "editor/scenario_editor.h"
#include "controller/real_game_fixture.h"
#include "object_serial.h"
#include "ui/text_field.h"
#include "view/battle_strip.h"

using namespace gametest;

// Checks both sides of each limit: 799 still gives layout 0 and 800 gives 1, 1023 gives 1 and 1024
// gives 2. Widths beyond that stay at 2.
TEST(FrontEndLayout, FollowsTheScreenWidth)
{
    const std::pair<int32_t, int32_t> cases[] = {{640, 0}, {799, 0}, {800, 1}, {1023, 1}, {1024, 2}, {1600, 2}};
    for (auto [width, layout] : cases)
        EXPECT_EQ(FrontEndLayoutFor(width), layout) << width;
}

class FrontEnd : public ScreensTest {};

// The game is started once for each screen size, and the menu is compared with a table of fixed
// positions for that layout.
TEST_F(FrontEnd, TheMainMenuFitsEachScreenSize)
{
    // The position is the button's top left corner on the screen; the size is the same 300 by 50
    // in every layout.
    struct Button {
        int32_t command;
        int32_t x, y;
        int16_t help;
    };
    struct Case {
        platform::Size size;
        int32_t background;
        int32_t helpLine;
        Rect helpBounds;
        Button buttons[4];
    };
    const Case cases[] = {
        // Below 800 pixels the button rows lie 20 pixels lower.
        {{640, 480}, 11000, 11210, {120, 454, 520, 474},
         {{54, 10, 330, 1520}, {55, 10, 400, 1521}, {57, 330, 330, 1523}, {58, 330, 400, 1524}}},
        {{800, 600}, 11001, 11211, {120, 574, 680, 594},
         {{54, 60, 430, 1520}, {55, 60, 500, 1521}, {57, 440, 430, 1523}, {58, 440, 500, 1524}}},
        {{1024, 768}, 11002, 11212, {122, 742, 902, 762},
         {{54, 172, 598, 1520}, {55, 172, 668, 1521}, {57, 552, 598, 1523}, {58, 552, 668, 1524}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width));
        // Must come before Start(), which gives this size to the headless backend. Start() also
        // destroys the previous application, so panes found in one round may not be used in the
        // next.
        desktop = c.size;
        Start();
        EXPECT_FALSE(app->IsThreeDMode());
        PicturePane* picture = Front().MainPicture();
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->GetPicture(), nullptr);
        EXPECT_EQ(picture->GetPicture()->Number(), c.background);
        EXPECT_EQ(picture->GetScreenBounds(), (Rect{0, 0, c.size.width, c.size.height}));
        HelpLine* help = Front().GetHelpLine();
        EXPECT_EQ(help->GetPicture()->Number(), c.helpLine);
        EXPECT_EQ(help->GetScreenBounds(), c.helpBounds);
        EXPECT_EQ(help->Text().View(), "ECRAN PRINCIPAL");
        for (const Button& b : c.buttons) {
            // The cast gives null both when the button is absent and when it is not a HelpButton,
            // so the one assertion covers the two cases.
            auto* button = dynamic_cast<HelpButton*>(ButtonFor(picture, b.command));
            ASSERT_NE(button, nullptr) << b.command;
            EXPECT_EQ(button->GetScreenBounds(), (Rect{b.x, b.y, b.x + 300, b.y + 50})) << b.command;
            EXPECT_EQ(button->HelpTextId(), b.help);
            EXPECT_EQ(button->Kind(), 3);
        }
        // The version in the picture's corner.
        EXPECT_EQ(Texts(picture), (std::vector<std::string>{"Version 1.12F"}));
        // The version text is the picture's first child, 100 wide and 15 high in the lower right
        // corner: on 1024 by 768 it spans 924, 752 to 1024, 767.
        EXPECT_EQ(picture->ChildAtIndex(0)->GetScreenBounds(),
                  (Rect{c.size.width - 100, c.size.height - 16, c.size.width, c.size.height - 1}));
    }
}

// On a wide desktop the screen is its largest 4:3 mode, 1440 x 1080, and the
// 1024 x 768 front end is not left small in a field of black: its picture
// alone is shown, scaled to the window's height (1440 x 1080 again, 240
// pixels of bar each side), and the mouse follows the scaling. The editor
// and the 3D display use the whole screen again.
TEST_F(FrontEnd, OnALargerScreenThePictureFillsTheWindow)
{
    desktop = {1920, 1080};
    Start();
    Drain();
    PicturePane* picture = Front().MainPicture();
    ASSERT_NE(picture, nullptr);
    const Rect bounds = picture->GetScreenBounds();
    // The picture is centred on the 1440 by 1080 screen: (1440 - 1024) / 2 = 208 and (1080 - 768)
    // / 2 = 156.
    EXPECT_EQ(bounds, (Rect{208, 156, 1232, 924}));
    const platform::PixelRect shown = backend->ShownArea();
    EXPECT_EQ((Rect{shown.left, shown.top, shown.right, shown.bottom}), bounds);
    // The bars are black, the picture begins where they end.
    EXPECT_EQ(backend->ScreenPixel(239, 540), 0xFF000000u);
    EXPECT_EQ(backend->ScreenPixel(0, 0), 0xFF000000u);
    EXPECT_NE(backend->ScreenPixel(300, 100), 0xFF000000u);

    app->ToggleDisplayMode(true);
    // A right edge of 0 stands for no shown area, which means that the whole screen is in use.
    // Going back to the front end must set the area again.
    EXPECT_EQ(backend->ShownArea().right, 0);
    app->ToggleDisplayMode(false);
    EXPECT_EQ(backend->ShownArea().right, bounds.right);

    // The editor button's centre, (702, 623) into the picture, is seen at
    // window pixel (240 + 702 x 1.40625, 623 x 1.40625).
    EXPECT_EQ(Centre(ButtonFor(picture, kCommandEditor)), (platform::Point{208 + 702, 156 + 623}));
    // The sums above give 1227.19 and 876.09. The click is made in window pixels, so it reaches
    // the button only if the mouse position is scaled back to the screen.
    Click(platform::Point{1227, 876});
    ASSERT_NE(CurrentEditor(), nullptr);
    EXPECT_EQ(backend->ShownArea().right, 0);
}

// The help line is checked by text number and by wording, and after every button the pointer moves
// to a corner free of buttons, where the title, number 1500, must come back.
TEST_F(FrontEnd, PointingAtAButtonShowsItsHelpAndLeavingItTheTitle)
{
    Start();
    HelpLine* help = Front().GetHelpLine();
    PicturePane* picture = Front().MainPicture();
    for (auto [command, id] : {std::pair{54, 1520}, std::pair{55, 1521}, std::pair{57, 1523}, std::pair{58, 1524}}) {
        MoveTo(Centre(ButtonFor(picture, command)));
        EXPECT_EQ(help->CurrentTextId(), id);
        EXPECT_EQ(help->Text().View(), Text(id));
        MoveTo({5, 5});
        EXPECT_EQ(help->CurrentTextId(), 1500);
        EXPECT_EQ(help->Text().View(), "ECRAN PRINCIPAL");
    }
}

TEST_F(FrontEnd, TheMultiplayerScreenAndBackKeepTheBackground)
{
    Start();
    // Serials are compared instead of addresses, because a new object can be given the address of
    // a deleted one and would then pass for the old.
    const uint64_t root = SerialOf(Front().FrontEndRoot());
    const uint64_t mainPicture = SerialOf(Front().MainPicture());
    Click(ButtonFor(Front().MainPicture(), kCommandMultiplayerScreen));
    ASSERT_EQ(SerialOf(Front().MainPicture()), mainPicture);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN MULTIJOUEURS");
    // Layout 2: the two choices at 110 x 2 + 210 and 70 lower, back at the foot.
    const std::pair<int32_t, Rect> buttons[] = {
        {kCommandLoadMailGame, {362, 430, 662, 480}},
        {kCommandAddressScreen, {362, 500, 662, 550}},
        {kCommandBackToMenu, {362, 678, 662, 728}},
    };
    for (auto [command, bounds] : buttons) {
        BitmapButton* button = ButtonFor(Front().MainPicture(), command);
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->GetScreenBounds(), bounds) << command;
    }
    // The main menu's buttons must be gone as well, or they would still take clicks on this
    // screen.
    EXPECT_EQ(ButtonFor(Front().MainPicture(), kCommandSelectionScreen), nullptr);

    // The way back is checked in both directions: the root and picture are the same objects as at
    // the start, while the main menu's buttons are there again and the multiplayer ones are not.
    Click(ButtonFor(Front().MainPicture(), kCommandBackToMenu));
    EXPECT_EQ(SerialOf(Front().FrontEndRoot()), root);
    ASSERT_EQ(SerialOf(Front().MainPicture()), mainPicture);
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN PRINCIPAL");
    EXPECT_NE(ButtonFor(Front().MainPicture(), kCommandSelectionScreen), nullptr);
    EXPECT_EQ(ButtonFor(Front().MainPicture(), kCommandLoadMailGame), nullptr);
}

TEST_F(FrontEnd, TheSelectionScreenHasItsBackAndPlayButtons)
{
    Start();
    PicturePane* picture = Front().MainPicture();
    Click(ButtonFor(picture, kCommandSelectionScreen));
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN DE SELECTION DU JEU");
    EXPECT_EQ(ButtonFor(picture, kCommandBackToMenu)->GetScreenBounds(), (Rect{195, 678, 495, 728}));
    EXPECT_EQ(ButtonFor(picture, kCommandPlayChosen)->GetScreenBounds(), (Rect{529, 678, 829, 728}));
    // The notice shown while the files are read is gone: the list and the
    // two buttons are left.
    EXPECT_EQ(picture->ChildCount(), 3);
    // The quick-battle row is chosen: play leaves the front end for the
    // editor's quick-battle set-up.
    Click(ButtonFor(picture, kCommandPlayChosen));
    // The front end and its picture are gone from here on, so the picture pointer must not be used
    // again.
    EXPECT_FALSE(Front().HasFrontEnd());
    ScenarioEditor* editor = CurrentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->quickBattle);
}

// From the main menu the quit needs no answer; the question comes only when the battle screen is
// open, as the message box tests arrange.
TEST_F(FrontEnd, TheQuitButtonEndsTheProgram)
{
    Start();
    Click(ButtonFor(Front().MainPicture(), kCommandQuitAsked));
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(FrontEnd, AfterAMailHandOverTheInstructionsLeadToTheMailSavePanel)
{
    Start();
    // Puts the controller in the state of a mail game just handed over. Building the main menu
    // then shows the instructions once: the flag is cleared, while the player mode and link type
    // must survive for the save that follows.
    controller->playerMode = 2;
    controller->linkType = kLinkMail;
    controller->title.AssignCString("PBEM");
    controller->showMailInstructions = true;
    controller->BuildMainMenu(true);
    Drain();
    EXPECT_FALSE(controller->showMailInstructions);
    EXPECT_EQ(controller->playerMode, 2);
    EXPECT_EQ(controller->linkType, kLinkMail);
    Pane* panel = Front().MailInstructions();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsModal());
    // A panel of 490 by 150 centred on the screen: (1024 - 490) / 2 = 267 and (768 - 150) / 2 =
    // 309.
    EXPECT_EQ(panel->GetScreenBounds(), (Rect{267, 309, 757, 459}));
    std::vector<std::string> lines;
    // The panel uses these text numbers in this order; 204 is not among them.
    for (int32_t id : {200, 201, 202, 203, 205})
        lines.push_back(Text(id));
    EXPECT_EQ(Texts(panel), lines);

    // A click anywhere, even beside it, goes on.
    Click({5, 5});
    EXPECT_EQ(Front().MailInstructions(), nullptr);
    Pane* save = Front().SavePanel();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(controller->mailSave);
    // The save panel must be on top, so that it receives the input. It proposes the game's title
    // as the file name.
    EXPECT_EQ(app->TopModalPane(), save);
    EXPECT_NE(ButtonFor(save, kCommandSaveAsked), nullptr);
    EXPECT_EQ(ButtonFor(save, kCommandSaveClose), nullptr);   // it cannot be cancelled
    EXPECT_EQ(std::string(Front().SaveNameField()->TextView()), "PBEM");
}

TEST_F(FrontEnd, TheSavePanelTakesANameWithoutItsExtension)
{
    Start();
    controller->title.AssignCString("Caen");
    controller->OpenSaveNamePanel(false);
    Drain();
    Pane* panel = Front().SavePanel();
    ASSERT_NE(panel, nullptr);
    // The panel is 640 by 90 and centred: (1024 - 640) / 2 = 192 and (768 - 90) / 2 = 339. The
    // expected bounds below are written as this corner plus the offset within the panel.
    EXPECT_EQ(panel->GetScreenBounds(), (Rect{192, 339, 832, 429}));
    EXPECT_FALSE(controller->mailSave);
    Rect ok = ButtonFor(panel, kCommandSaveAsked)->GetScreenBounds();
    Rect cancel = ButtonFor(panel, kCommandSaveClose)->GetScreenBounds();
    EXPECT_EQ(ok, (Rect{192 + 518, 339 + 15, 192 + 618, 339 + 45}));
    EXPECT_EQ(cancel, (Rect{192 + 518, 339 + 53, 192 + 618, 339 + 83}));
    TextField* field = Front().SaveNameField();
    EXPECT_EQ(field->GetScreenBounds().left, 192 + 224);
    EXPECT_EQ(field->GetScreenBounds().top, 339 + 41);
    EXPECT_EQ(field->Columns(), 27);
    // Typed behind the title already in the field, which makes it Caen.vhx; the name handed back
    // has to lose the ending.
    for (char c : std::string(".vhx"))
        field->KeyChar(static_cast<uint8_t>(c));
    PString255 name;
    EXPECT_TRUE(controller->Screens().SaveNameFromField(name));
    EXPECT_EQ(name.View(), "Caen");
    field->Clear();
    // An empty field gives no name, and the caller learns this from the false result.
    EXPECT_FALSE(controller->Screens().SaveNameFromField(name));

    Click(ButtonFor(panel, kCommandSaveClose));
    EXPECT_EQ(Front().SavePanel(), nullptr);
    EXPECT_EQ(app->TopModalPane(), nullptr);
}

// --- Message box panels

class MessageBoxPanels : public RealGameTest {
protected:
    // Start() has to come before the last two steps, as it creates the controller they work on.
    void SetUp() override
    {
        RealGameTest::SetUp();
        Start();
        controller->playerMode = 1;
        NewBattle();
    }
    // The battle screen open, so that a quit is asked about.
    Battle& OnTheBattleScreen()
    {
        Battle& battle = *CurrentBattle();
        battle.OpenBattleScreen(false, true);
        return battle;
    }
    // Looked up at each use, since a new message replaces the pane and an answer removes it; a
    // pointer kept from before could be stale.
    Pane* Box() { return Front().MessageBoxPane(); }
    std::vector<std::string> BoxTexts() { return Texts(Box()); }
};

TEST_F(MessageBoxPanels, OneButtonOrTwoUnderOneLineOrTwo)
{
    controller->ShowMessageBox(3);
    Drain();
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Box()->IsModal());
    // The box is 620 by 130 and centred: (1024 - 620) / 2 = 202 and (768 - 130) / 2 = 319. Its
    // single button is 310 wide with 155 left on each side.
    EXPECT_EQ(Box()->GetScreenBounds(), (Rect{202, 319, 822, 449}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(1703), Text(1704)}));
    BitmapButton* ok = ButtonFor(Box(), 82);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetScreenBounds(), (Rect{202 + 155, 319 + 80, 202 + 465, 319 + 120}));
    EXPECT_EQ(ok->HelpText()->View(), "OK");
    // The frame of the box and of its button.
    EXPECT_EQ(Shown(202, 319), Colour(150, 0, 0));
    EXPECT_EQ(Shown(202 + 155, 319 + 80), Colour(0, 150, 255));

    controller->ShowMessageBox(16);   // a question replaces no network failure
    // Another network message does take the place of the one shown, so the texts that remain are
    // those of kind 1.
    controller->ShowMessageBox(1);
    Drain();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(1701), Text(1702)}));

    // Leaves the message box mode, so that question 17 can come up after the network message. It
    // has one line of text and two buttons, each 206 wide.
    controller->SetScreenMode(0);
    controller->ShowMessageBox(17);
    Drain();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(323)}));
    BitmapButton* yes = ButtonFor(Box(), 88);
    BitmapButton* no = ButtonFor(Box(), 89);
    EXPECT_EQ(yes->GetScreenBounds(), (Rect{202 + 68, 319 + 80, 202 + 274, 319 + 120}));
    EXPECT_EQ(no->GetScreenBounds(), (Rect{202 + 344, 319 + 80, 202 + 550, 319 + 120}));
    EXPECT_EQ(yes->HelpText()->View(), "OUI");
    EXPECT_EQ(no->HelpText()->View(), "NON");
}

// The order is what matters here: the box must be closed and the old screen mode restored before
// the answer's command runs, since that command may open a dialog of its own.
TEST_F(MessageBoxPanels, TheAnswerArrivesOnceTheBoxIsGoneAndTheModeIsBack)
{
    // The editor's question whether to save first: its save asks the file
    // chooser, which sees the screen as the answer found it.
    controller->SetBattle(nullptr);
    controller->Command(kCommandEditor);
    ASSERT_NE(CurrentEditor(), nullptr);
    // Both start with values the checks below reject, so the test also fails if the file chooser
    // is never asked.
    bool boxOpen = true;
    int32_t modeThen = -1;
    // Runs in the middle of the click below, when the save asks for a file. It refers to local
    // variables and so must not be called after the test has returned.
    dialogs.onAsked = [&] {
        boxOpen = Front().IsMessageBoxOpen() || app->TopModalPane() != nullptr;
        modeThen = controller->screenMode;
    };
    controller->screenMode = 3;
    controller->ShowMessageBox(21);
    Drain();
    EXPECT_EQ(controller->screenMode, kScreenModeMessageBox);
    Click(ButtonFor(Box(), 111));
    EXPECT_EQ(dialogs.asked, (Log{"save"}));
    EXPECT_FALSE(boxOpen);
    EXPECT_EQ(modeThen, 3);
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(app->TopModalPane(), nullptr);
}

TEST_F(MessageBoxPanels, NonRestoresTheScreenItCameFrom)
{
    Battle& battle = OnTheBattleScreen();
    controller->localSide = 0;
    // A surrender is entered before the question is asked, as if the player had just given up, so
    // that the answer no has something to take back.
    battle.SetEndState(0, kEndStateSurrendered);
    controller->SetScreenMode(kScreenModePlayback);
    controller->ShowMessageBox(16);
    Drain();
    EXPECT_FALSE(BattleScreenOf(battle).screenStrip->IsEnabled());
    // Command 87 is the no. It must undo everything together: box closed, playback mode back,
    // strip enabled again and the surrender cleared, so that the battle is not over.
    Click(ButtonFor(Box(), 87));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(controller->screenMode, kScreenModePlayback);
    EXPECT_TRUE(BattleScreenOf(battle).screenStrip->IsEnabled());
    EXPECT_EQ(battle.EndState(0), kEndStateNone);
    EXPECT_FALSE(battle.IsOver());
}

// This box offers no way on: its only answer, command 80, ends the program.
TEST_F(MessageBoxPanels, OkOfTheMissingFolderBoxQuits)
{
    controller->ShowMessageBox(14);
    Drain();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(318), Text(319)}));
    Click(ButtonFor(Box(), 80));
    EXPECT_TRUE(app->IsQuitting());
}

// Box 15 is the question whether to quit. Building the main menu removes it without an answer,
// which must not count as a yes, and the screen mode must not stay on the message box.
TEST_F(MessageBoxPanels, ABoxClosedByTheMainMenuSendsNothing)
{
    OnTheBattleScreen();
    controller->ShowMessageBox(15);
    Drain();
    ASSERT_NE(Box(), nullptr);
    controller->BuildMainMenu(false);
    Drain();
    EXPECT_EQ(Box(), nullptr);
    EXPECT_FALSE(app->IsQuitting());
    EXPECT_EQ(controller->screenMode, kScreenModeOrders);
}

// Nothing is compared at the end: the test passes if the application can be destroyed with the
// instructions, the save panel and a message box still open.
TEST_F(MessageBoxPanels, TheProgramMayEndWithEverythingOpen)
{
    controller->showMailInstructions = true;
    controller->BuildMainMenu(true);
    controller->OpenSaveNamePanel(false);
    controller->ShowMessageBox(16);
    Drain();
    Stop();   // the screens go before the panes
}

// A picture file of the main menu missing or cut short: the menu would be a
// black screen, so the game says which file is at fault and ends.
TEST_F(FrontEnd, AMissingOrDamagedPictureAtStartIsNamedAndTheGameEnds)
{
    // The real pictures are only linked into a scratch folder, where each case can spoil one of
    // them without touching the originals.
    const std::filesystem::path real = std::filesystem::path(GAME_PROGRAM_DIR) / "BMP";
    const std::filesystem::path pictures = std::filesystem::path(scratch.Folder()) / "BMP";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        bool fatal;
    } cases[] = {
        {"every picture there", [](const std::filesystem::path&) {}, false},
        {"missing", [](const std::filesystem::path& file) { std::filesystem::remove(file); }, true},
        {"cut short",
         [](const std::filesystem::path& file) {
             // The file is a link to the real picture. Its bytes are read first, then the link is
             // removed and half of them are written to a new file; writing through the link would
             // cut the real picture short.
             std::vector<uint8_t> bytes = ScratchFolder::ReadFile(file);
             std::filesystem::remove(file);
             bytes.resize(bytes.size() / 2);
             ScratchFolder::WriteFile(file, bytes);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left. Removing a link does not remove the file it points to.
        std::filesystem::remove_all(pictures);
        std::filesystem::create_directories(pictures);
        for (const auto& entry : std::filesystem::directory_iterator(real))
            std::filesystem::create_symlink(entry.path(), pictures / entry.path().filename());
        // 11002 is the main menu's background at 1024 by 768, the size used here, so the start
        // cannot do without it.
        c.spoil(pictures / "11002.bmp");
        // Set before Start(), which loads the menu's pictures from this folder.
        SetPictureFolder(pictures.string() + "/");
        Start();
        const std::vector<std::string>& fatal = backend->FatalMessages();
        if (c.fatal) {
            ASSERT_EQ(fatal.size(), 1u);
            EXPECT_NE(fatal[0].find("BMP/11002.bmp"), std::string::npos) << fatal[0];
            // A position of 0 means that the message begins with text 1544; the check above wants
            // the file's name somewhere in it.
            EXPECT_EQ(fatal[0].find(Text(1544)), 0u) << fatal[0];
            EXPECT_TRUE(app->IsQuitting());
        } else {
            EXPECT_TRUE(fatal.empty());
            EXPECT_FALSE(app->IsQuitting());
        }
    }
}
