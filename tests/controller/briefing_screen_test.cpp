// The briefing screen on the headless screen: its panel and buttons, the
// pages of the author's texts, and where its buttons lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "controller/briefing_screen.h"
#include "controller/real_game_fixture.h"
#include "object_serial.h"

using namespace gametest;

namespace {

// The 640 by 480 screen centred on the 1024 by 768 one.
constexpr int32_t kLeft = 192;
// The spare width and height are halved: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
constexpr int32_t kTop = 144;

// Searches below the pane depth first and returns the first picture pane that shows the picture of
// that number, or null. The pane given is not tested itself. A null pane finds nothing, so a
// caller may pass a screen root that does not exist.
PicturePane* PictureIn(const Pane* pane, int32_t number)
{
    for (int32_t i = 0; pane != nullptr && i < pane->ChildCount(); ++i) {
        Pane* child = pane->ChildAtIndex(i);
        auto* picture = dynamic_cast<PicturePane*>(child);
        // The picture is tested before its number is read, so a picture pane that holds no picture
        // is passed over.
        if (picture != nullptr && picture->GetPicture() != nullptr && picture->GetPicture()->Number() == number)
            return picture;
        if (PicturePane* inner = PictureIn(child, number))
            return inner;
    }
    return nullptr;
}

// A pane that says when it is deleted: a new pane may be made where a
// deleted one stood, so addresses cannot tell.
class DeletionWitness : public Pane {
public:
    explicit DeletionWitness(bool& gone) : gone_(gone) {}
    ~DeletionWitness() override { gone_ = true; }

private:
    // Refers to the test's own flag, which has to outlive the pane because the destructor writes
    // through it.
    bool& gone_;
};

// Turns a place on the 640 by 480 briefing into screen edges, in the order left, top, right,
// bottom: At(500, 0, 140, 480) is {692, 144, 832, 624}.
Rect At(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {kLeft + x, kTop + y, kLeft + x + width, kTop + y + height};
}

// count lines: prefix0, prefix1, ...
std::string Numbered(const char* prefix, int count)
{
    std::string text;
    // The carriage return goes before each line but the first, so the text does not end in an
    // empty line: a count of 2 gives prefix0, a return and prefix1. A count of 0 gives an empty
    // text.
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? "\r" : "") + std::string(prefix) + std::to_string(i);
    return text;
}

}  // namespace

// Puts up a briefing through the controller and reads the outcome back from the panes. The view
// and the panel are looked up again at each call, since a command may have deleted or replaced
// them in between.
class BriefingScreenTest : public RealGameTest {
protected:
    void SetUp() override
    {
        RealGameTest::SetUp();
        Start();
    }

    // A battle at set-up with the texts given; no text: none.
    Battle& BattleWith(std::optional<std::string> general, std::optional<std::string> german = {},
                       std::optional<std::string> allied = {})
    {
        Battle& battle = NewBattle();
        SetTexts(battle, general, german, allied);
        return battle;
    }
    // A template because the texts go into a Battle or an Operation, which both take them through
    // SetBriefing.
    template <class Data>
    static void SetTexts(Data& data, std::optional<std::string> general, std::optional<std::string> german,
                         std::optional<std::string> allied)
    {
        // This is the index order of SetBriefing, not the order of the parameters: 0 German, 1
        // Allied, 2 general. The first two are also the side numbers given to Show.
        const std::optional<std::string>* texts[3] = {&german, &allied, &general};
        for (int32_t index = 0; index < 3; ++index) {
            // A missing text makes no call, so the data keeps what it had at that index. An empty
            // string would still be set as a text.
            if (!texts[index]->has_value())
                continue;
            const std::string& text = **texts[index];
            const std::vector<uint8_t> bytes(text.begin(), text.end());
            data.SetBriefing(index, &bytes);
        }
    }
    // Handles what is queued before it returns, so the tests can look at the panes and the pixels
    // at once.
    void Show(int32_t side, bool generalFirst, bool keepPanes, int32_t command, bool blank)
    {
        controller->Screens().ShowBriefing(side, generalFirst, keepPanes, command, blank);
        Drain();
    }
    // Side 2 means that no side is chosen yet, which leaves the general text alone to be shown.
    void ShowGeneral() { Show(2, true, false, kCommandGeneralBriefingDone, false); }

    BriefingView* View() { return Front().Briefing().View(); }
    Pane* Panel() { return PictureIn(Front().ScreenRoot(), 11150); }
    // The page texts in the panel: the page count, then the page shown.
    std::vector<std::string> PageTexts() { return Texts(Panel()); }
    // The lines of the page shown, without the empty ones that end it.
    std::vector<std::string> Page()
    {
        std::vector<std::string> lines;
        // The rows are read until the view has no more to give, so the number of lines on a page
        // is not assumed here.
        for (int32_t row = 0; View()->LineOnPage(row) != nullptr; ++row)
            lines.emplace_back(View()->LineOnPage(row)->View());
        // Empty lines between texts stay. The header of an operation has one as its second line,
        // and the tests expect to see it.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }
    // Clicks the button that carries the command instead of sending the command, so the way from
    // the button to the controller is tested with it.
    void Press(int32_t command) { Click(ButtonFor(Front().ScreenRoot(), command)); }
};

TEST_F(BriefingScreenTest, ThePageViewBesideThePanelAndItsButtons)
{
    BattleWith("Objectif: le pont");
    ShowGeneral();
    Pane* root = Front().ScreenRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetScreenBounds(), (Rect{0, 0, 1024, 768}));
    ASSERT_NE(View(), nullptr);
    // The text takes 500 pixels and the panel 140, which together fill the 640 of the briefing.
    // The root around them covers the whole screen.
    EXPECT_EQ(View()->GetScreenBounds(), At(0, 0, 500, 480));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->GetScreenBounds(), At(500, 0, 140, 480));

    const std::pair<int32_t, Rect> buttons[] = {
        {kCommandBriefingPageBack, At(500, 260, 140, 46)},
        {kCommandBriefingPageForward, At(500, 313, 140, 46)},
        {kCommandGeneralBriefingDone, At(504, 422, 133, 58)},
        {kCommandBriefingBack, At(500 + 8, 372, 125, 36)},
    };
    for (auto [command, bounds] : buttons) {
        BitmapButton* button = ButtonFor(root, command);
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->GetScreenBounds(), bounds) << command;
    }
    EXPECT_EQ(app->FindDefaultButton(), ButtonFor(root, kCommandGeneralBriefingDone));
    // The picture 11151 has the same bounds as the back button, as 500 + 8 = 508.
    EXPECT_EQ(PictureIn(root, 11151)->GetScreenBounds(), At(508, 372, 125, 36));

    // The page count over the page shown, both in the picture's wells.
    EXPECT_EQ(PageTexts(), (std::vector<std::string>{"1", "1"}));
    // Collected in the order in which the panel holds its children, and compared in that order
    // below.
    std::vector<Rect> textBounds;
    for (int32_t i = 0; i < Panel()->ChildCount(); ++i)
        if (auto* text = dynamic_cast<StaticText*>(Panel()->ChildAtIndex(i)))
            textBounds.push_back(text->GetScreenBounds());
    EXPECT_EQ(textBounds, (std::vector<Rect>{At(561, 177, 20, 15), At(561, 144, 20, 15)}));
    EXPECT_EQ(Page(), (std::vector<std::string>{"Objectif: le pont"}));

    // White beneath the text, the panel's picture beside it.
    EXPECT_EQ(Shown(kLeft + 300, kTop + 300), Colour(255, 255, 255));
    EXPECT_NE(Shown(kLeft + 500 + 70, kTop + 200), Colour(255, 255, 255));
}

TEST_F(BriefingScreenTest, TheEmblemAndTheBackButtonFollowWhatIsShown)
{
    struct Case {
        const char* name;
        std::optional<std::string> general, german;
        int32_t side;
        bool generalFirst;
        bool keepPanes;
        bool emblem;
        bool back;
        std::vector<std::string> page;
    };
    // The back button is expected where the general text is all there is to show and the panes are
    // not kept, the emblem where the side has a text of its own to show. No row has both, and kept
    // panes with the general text alone have neither.
    const Case cases[] = {
        // No side chosen yet: the general text alone, once.
        {"general alone", "G", "A", 2, true, false, false, true, {"G"}},
        {"the side has no text", "G", std::nullopt, 0, true, false, false, true, {"G"}},
        {"kept panes", "G", std::nullopt, 0, true, true, false, false, {"G"}},
        {"general then side", "G", "A", 0, true, false, true, false, {"G"}},
        {"side alone", "G", "A", 0, false, false, true, false, {"A"}},
        {"no general text", std::nullopt, "A", 0, true, false, true, false, {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWith(c.general, c.german);
        Show(c.side, c.generalFirst, c.keepPanes, kCommandSideBriefingDone, false);
        ASSERT_NE(View(), nullptr);
        EXPECT_EQ(PictureIn(Front().ScreenRoot(), 11152) != nullptr, c.emblem);
        EXPECT_EQ(ButtonFor(Front().ScreenRoot(), kCommandBriefingBack) != nullptr, c.back);
        EXPECT_EQ(PictureIn(Front().ScreenRoot(), 11151) != nullptr, c.back);
        EXPECT_EQ(Page(), c.page);
        // The lookup gives null where no emblem is expected, so its bounds are read in the other
        // rows alone.
        if (c.emblem) {
            EXPECT_EQ(PictureIn(Front().ScreenRoot(), 11152)->GetScreenBounds(), At(505, 5, 130, 130));
        }
        controller->SetBattle(nullptr);
    }
}

TEST_F(BriefingScreenTest, ThePageButtonsTurnUpToEitherEnd)
{
    BattleWith(Numbered("ligne ", 70));
    ShowGeneral();
    // A page of 480 pixels holds 480 / 15 = 32 lines, so 70 lines make pages of 32, 32 and 6.
    EXPECT_EQ(View()->PageCount(), 3);
    EXPECT_EQ(PageTexts(), (std::vector<std::string>{"3", "1"}));

    Press(kCommandBriefingPageBack);   // already on the first page
    EXPECT_EQ(View()->Page(), 0);
    EXPECT_EQ(PageTexts()[1], "1");

    // The view counts its pages from 0 and the panel from 1. The last pair is there twice for the
    // press on the last page, which must change nothing.
    const std::pair<int32_t, const char*> forward[] = {{1, "2"}, {2, "3"}, {2, "3"}};
    for (auto [page, text] : forward) {
        Press(kCommandBriefingPageForward);
        EXPECT_EQ(View()->Page(), page);
        EXPECT_EQ(PageTexts()[1], text);
    }
    // The last page holds what is left.
    EXPECT_EQ(Page(), (std::vector<std::string>{"ligne 64", "ligne 65", "ligne 66", "ligne 67", "ligne 68",
                                                "ligne 69"}));
    Press(kCommandBriefingPageBack);
    EXPECT_EQ(Page().front(), "ligne 32");
    EXPECT_EQ(PageTexts(), (std::vector<std::string>{"3", "2"}));
}

TEST_F(BriefingScreenTest, EachLineIsDrawnFifteenPixelsBelowTheOneBefore)
{
    // Text in the first and the last row of the page, nothing between.
    BattleWith("MMMM" + std::string(31, '\r') + "MMMM");
    ShowGeneral();
    // The 31 returns separate 32 lines, 30 of them empty, which is exactly one page. The rows
    // checked below hold for that layout alone, so the test stops here if the count differs.
    ASSERT_EQ(View()->LineCount(), 32);
    const uint16_t black = Colour(0, 0, 0);
    const int32_t baselines[] = {12, 12 + 15 * 31};
    // Starts one past the last column. If no black pixel is found it stays at 500, and the upper
    // limit at the end fails.
    int32_t leftmost = 500;
    std::vector<bool> inked(480, false);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 500; ++x)
            if (Shown(kLeft + x, kTop + y) == black) {
                inked[static_cast<size_t>(y)] = true;
                leftmost = std::min(leftmost, x);
            }
    for (int32_t y = 0; y < 480; ++y) {
        bool nearBaseline = false;
        // Ink is allowed from 12 rows above a baseline to 3 below it: rows 0 to 15 for the
        // baseline 12, and 465 to the bottom of the page for 12 + 15 * 31 = 477. Black in another
        // row means a line drawn at the wrong height.
        for (int32_t baseline : baselines)
            nearBaseline = nearBaseline || (y > baseline - 13 && y <= baseline + 3);
        if (!nearBaseline) {
            EXPECT_FALSE(inked[static_cast<size_t>(y)]) << y;
        }
    }
    // The row just above each baseline, 11 and 476, must hold ink, or a missing line would pass
    // the check above.
    for (int32_t baseline : baselines)
        EXPECT_TRUE(inked[static_cast<size_t>(baseline - 1)]) << baseline;
    EXPECT_GE(leftmost, 2);
    EXPECT_LE(leftmost, 4);
}

TEST_F(BriefingScreenTest, TheSideTextStartsANewPageAndAnOperationSaysWhichBattle)
{
    struct Case {
        const char* name;
        bool operation;
        bool generalFirst;
        std::vector<std::string> firstPage;
    };
    const std::vector<std::string> withHeader = {"Bataille #2 sur 5", "", "general 0", "general 1"};
    const Case cases[] = {
        {"battle", false, true, {"general 0", "general 1"}},
        {"operation", true, true, withHeader},
        // Only the general briefing names the battle.
        {"operation, side alone", true, false, {"allied 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Battle& battle = BattleWith(std::nullopt);
        // In the operation rows the battle has no texts, so what the page shows must come from the
        // operation.
        if (c.operation) {
            Operation& operation = NewOperation();
            operation.turn = 2;
            operation.lastTurn = 5;
            SetTexts(operation, Numbered("general ", 2), std::nullopt, "allied 0");
        } else {
            SetTexts(battle, Numbered("general ", 2), std::nullopt, "allied 0");
        }
        Show(1, c.generalFirst, false, kCommandMailBriefingDone, false);
        std::vector<std::string> page = Page();
        // Compares no more lines than are expected. Taking the smaller size keeps a short page
        // from being filled up with empty lines, so a missing line still shows.
        page.resize(std::min(page.size(), c.firstPage.size()));
        EXPECT_EQ(page, c.firstPage);
        if (c.generalFirst) {
            // The two texts would fit on one page together, so a second page shows that the side
            // text starts its own.
            ASSERT_EQ(View()->PageCount(), 2);
            Press(kCommandBriefingPageForward);
            EXPECT_EQ(Page(), (std::vector<std::string>{"allied 0"}));
        } else {
            EXPECT_EQ(View()->PageCount(), 1);
        }
        controller->SetBattle(nullptr);
        controller->SetOperation(nullptr);
    }
}

TEST_F(BriefingScreenTest, ContinueSendsTheCallersCommand)
{
    // A game against the computer: the players screen waits for a side,
    // the password panel lets the battle open at once. The briefing asked
    // during the battle shows the battle again; so does the password step
    // of an e-mail game, which found the battle's screen already open.
    struct Case {
        int32_t command;
        Log view;
        bool playersScreen;
    };
    const Case cases[] = {
        {kCommandGeneralBriefingDone, {}, true},
        {kCommandSideBriefingDone, {"view created"}, false},
        {kCommandBattleBriefingDone, {"view shown"}, false},
        {kCommandMailBriefingDone, {"view created", "view hidden", "view shown"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Battle& battle = BattleWith("G", "A");
        // The briefing asked during the battle needs the battle screen open beforehand and its
        // panes kept, so this one flag decides both.
        const bool duringBattle = c.command == kCommandBattleBriefingDone;
        if (duringBattle)
            battle.OpenBattleScreen(false, true);
        Show(0, true, duringBattle, c.command, false);
        // Forgets what opening the battle and the briefing logged, so the log holds just what the
        // press causes.
        view.log.clear();
        Press(c.command);
        EXPECT_EQ(view.log, c.view);
        EXPECT_EQ(ScreenOpened(battle), !c.playersScreen);
        EXPECT_EQ(Front().ScreenRoot() != nullptr, c.playersScreen);
        EXPECT_EQ(Front().Setup().UncertaintyChoice() != nullptr, c.playersScreen);
        EXPECT_EQ(View(), nullptr);
        ASSERT_NE(CurrentBattle(), nullptr);
        controller->SetBattle(nullptr);
    }
}

TEST_F(BriefingScreenTest, EnterPressesContinue)
{
    BattleWith("G").OpenBattleScreen(false, true);
    Show(2, true, true, kCommandBattleBriefingDone, false);
    view.log.clear();
    platform::Message enter;
    enter.kind = MessageKind::kCharacter;
    enter.code = 13;
    backend->Post(enter);
    Drain();
    EXPECT_EQ(view.log, (Log{"view shown"}));
    EXPECT_EQ(Front().ScreenRoot(), nullptr);
}

TEST_F(BriefingScreenTest, AChosenGamesBriefingLeadsOnOrBackToTheSelectionScreen)
{
    Click(ButtonFor(Front().MainPicture(), kCommandSelectionScreen));
    // A game file the controller wrote of a battle with a general briefing.
    auto choose = [&] {
        BattleWith("G");
        FileStream* file = controller->Files().OpenTempFile(false);
        ASSERT_NE(file, nullptr);
        controller->SaveGame(*file);
        // Saving leaves the position behind the data written, and the game is read from the same
        // stream.
        file->Rewind();
        // The battle that was saved goes first, so the one found later can only come from the
        // file.
        controller->SetBattle(nullptr);
        controller->StartChosenGame(*file);
        delete file;
        Drain();
    };

    choose();
    ASSERT_NE(View(), nullptr);
    ASSERT_NE(Front().FrontEndRoot(), nullptr);
    // Hidden and not deleted, so that the back button can show the same selection screen again.
    EXPECT_FALSE(Front().FrontEndRoot()->IsVisible());
    Press(kCommandBriefingBack);
    EXPECT_EQ(Front().ScreenRoot(), nullptr);
    EXPECT_EQ(View(), nullptr);
    EXPECT_EQ(CurrentBattle(), nullptr);
    ASSERT_NE(Front().FrontEndRoot(), nullptr);
    EXPECT_TRUE(Front().FrontEndRoot()->IsVisible());
    EXPECT_EQ(Front().GetHelpLine()->Text().View(), "ECRAN DE SELECTION DU JEU");
    EXPECT_NE(ButtonFor(Front().MainPicture(), kCommandPlayChosen), nullptr);

    // Continue: the selection screen goes with the briefing.
    choose();
    Press(kCommandGeneralBriefingDone);
    EXPECT_EQ(Front().FrontEndRoot(), nullptr);
    EXPECT_EQ(View(), nullptr);
    // The players screen alone is left.
    ASSERT_NE(Front().ScreenRoot(), nullptr);
    EXPECT_NE(Front().Setup().UncertaintyChoice(), nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 1);
    EXPECT_NE(CurrentBattle(), nullptr);
}

TEST_F(BriefingScreenTest, BlankingTakesThePanesAwayUnlessTheyAreKept)
{
    struct Case {
        bool blank;
        bool keepPanes;
        bool frontEndStays;
    };
    // The front end goes in just one of these rows, where blanking is asked and the panes are not
    // kept.
    const Case cases[] = {{false, false, true}, {true, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blank) + std::to_string(c.keepPanes));
        controller->BuildMainMenu(true);
        Drain();
        // The serial tells the front end that stayed from a new one made at the same address.
        const uint64_t frontEnd = SerialOf(Front().FrontEndRoot());
        BattleWith("G");
        Show(2, true, c.keepPanes, kCommandBattleBriefingDone, c.blank);
        EXPECT_EQ(Front().FrontEndRoot() != nullptr, c.frontEndStays);
        // The briefing is the later child of the two, at index 1 over the front end at 0. Without
        // the front end it is the sole child, at index 0.
        EXPECT_EQ(app->RootPane()->ChildCount(), c.frontEndStays ? 2 : 1);
        EXPECT_EQ(app->RootPane()->ChildAtIndex(c.frontEndStays ? 1 : 0), Front().ScreenRoot());
        if (c.frontEndStays) {
            EXPECT_EQ(SerialOf(Front().FrontEndRoot()), frontEnd);
        }
        // The briefing covers what stayed.
        EXPECT_EQ(Shown(5, 5), Colour(0, 0, 0));
        EXPECT_EQ(Shown(kLeft + 10, kTop + 100), Colour(255, 255, 255));
        controller->SetBattle(nullptr);
    }
}

TEST_F(BriefingScreenTest, TheSideBriefingReplacesTheConnectionScreenItWasChosenOn)
{
    controller->localSide = 1;
    BattleWith(std::nullopt, std::nullopt, "A");
    // The connection screen's root; its OK button's command arrives while
    // the panes of the pass may not be deleted yet.
    Pane* connection = Front().NewScreenRoot();
    // The witness is a child of the connection screen's root and is deleted with it.
    bool connectionGone = false;
    (new DeletionWitness(connectionGone))->Init(connection, 0, 0, 1, 1);
    app->SendCommandToGame(kCommandConnectionChosen);
    Drain();
    Pane* root = Front().ScreenRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(app->RootPane()->ChildCount(), 1);
    EXPECT_EQ(app->RootPane()->ChildAtIndex(0), root);
    EXPECT_TRUE(connectionGone);
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(View()->IsVisible());
    EXPECT_EQ(Page(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(ButtonFor(root, kCommandSideBriefingDone), app->FindDefaultButton());
}
