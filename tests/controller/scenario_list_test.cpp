// The list of the battle selection screen over real game files in the
// program's "Saved Games" and "Scenarios" folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controller/front_end_screens.h"
#include "controller/game_file_fixture.h"
#include "controller/scenario_list.h"
#include "render/picture.h"
#include "ui/strip_button.h"

using namespace gametest;

namespace {

// The front-end picture the list sits in; it keeps the commands that reach it.
class ListFrontEnd : public Pane {
public:
    // The command is recorded and not passed on to Pane, so a test can read from `commands` just
    // what the list sent to its parent, in order.
    void Command(int32_t command) override { commands.push_back(command); }
    std::vector<int32_t> commands;
};

// Describes one file for Write. The tests fill it by position, so the order of the fields matters:
// {"Saved Games", "Zulu", false, "Partie sauvee", 40} sets the units to 40 and leaves the turns
// and force codes at their defaults. A new field belongs at the end, or those initialisers shift.
struct GameSpec {
    std::string folder;      // "Saved Games" or "Scenarios"
    std::string name;
    bool operation = false;
    std::string title = "Titre";
    int32_t units = 3;
    int32_t turn = 1;
    int32_t lastTurn = 12;
    // Picked by the parity of the unit's index, in step with SpecUnitTypes: type 135 goes with the
    // first code, type 3 with the second.
    int32_t forceCodes[2] = {8, 14};
};

// The units of a written game: German and Allied squads in turn.
std::vector<int32_t> SpecUnitTypes(int32_t count)
{
    // The same function serves for writing and for checking, so a game read back must give its
    // units in this order: a count of 5 gives 135, 3, 135, 3, 135.
    std::vector<int32_t> types;
    for (int32_t i = 0; i < count; ++i)
        types.push_back(i % 2 == 0 ? 135 : 3);
    return types;
}

}  // namespace

// A test first puts files on disk with Write, then builds the list over them with MakeList, and
// then drives it by clicks, buttons or commands. Files written after MakeList call for another
// MakeList. The battles list has the quick battle as row 0, so its file i stands in row i + 1; in
// the operations list file i is row i.
class ScenarioListTest : public GameFileTest {
protected:
    void SetUp() override
    {
        GameFileTest::SetUp();
        SetPictureFolder(std::string(GAME_PROGRAM_DIR) + "/BMP/");
        textures = std::make_unique<TextureCache>();
    }
    void TearDown() override
    {
        // The base is torn down before the textures are released, so they are still there while
        // the base takes its own objects apart.
        GameFileTest::TearDown();
        textures.reset();
        SetPictureFolder("");
    }

    // A game file as the game writes it: a saved game in "Saved Games", a
    // scenario (written by the editor) in "Scenarios".
    void Write(const GameSpec& spec)
    {
        // A small map: the list needs many files.
        Battle* battle = NewBattle(2);
        battle->title.AssignView(spec.title);
        battle->turn = spec.turn;
        battle->lastTurn = spec.lastTurn;
        // An operation file gets the squads twice, here in its battle and below in the operation
        // itself.
        AddSpecUnits(battle->units, spec);
        if (spec.operation) {
            Operation* operation = NewOperation();
            operation->title.AssignView(spec.title);
            // For an operation this is the number of battles, not of turns: a value of 4 is shown
            // in the list as "4 batailles".
            operation->lastTurn = spec.lastTurn;
            // The header counts the operation's units.
            AddSpecUnits(operation->units, spec);
        }
        if (spec.folder == "Scenarios")
            OpenEditor();
        // The file type decides the extension the tests later look for: .vhx for a battle, .vhy
        // for an operation.
        Save(spec.folder.c_str(), kFileModeWritePackedHeader, spec.operation ? kOperationFileType : kBattleFileType,
             spec.name.c_str());
        // The controller is emptied again, so the next Write starts with no editor, operation or
        // battle left from this one.
        controller->DeleteEditor();
        controller->SetOperation(nullptr);
        controller->SetBattle(nullptr);
    }
    static void AddSpecUnits(HandleList& units, const GameSpec& spec)
    {
        // The squads share one position, since the tests here look at their number, types and
        // force codes, not at where they stand.
        std::vector<int32_t> types = SpecUnitTypes(spec.units);
        for (size_t i = 0; i < types.size(); ++i)
            AddSquad(units, types[i], spec.forceCodes[i % 2], 20.0f, 20.0f);
    }
    void WriteMany(const std::string& folder, int count, bool operation = false)
    {
        for (int i = 0; i < count; ++i) {
            // Numbering from 10 keeps the numbers at two digits for up to 90 files, so the order
            // by name is also the order of writing.
            GameSpec spec{folder, "Partie " + std::to_string(10 + i)};
            spec.operation = operation;
            Write(spec);
        }
    }

    ScenarioList* MakeList(int32_t layoutClass = 2)
    {
        // Indexed by layoutClass, which must be 0, 1 or 2.
        static constexpr int32_t kSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
        frontEnd = new ListFrontEnd;
        frontEnd->Init(nullptr, 0, 0, kSizes[layoutClass][0], kSizes[layoutClass][1]);
        // A second call points `frontEnd` and `list` at new panes; a pointer or header reference
        // taken from the earlier list does not follow.
        list = new ScenarioList;
        list->Init(frontEnd, controller->Files(), layoutClass);
        return list;
    }

    std::vector<std::string> Names(int32_t which) const
    {
        // Read in the list's own order and not sorted here, so a comparison checks the sorting as
        // well as the contents.
        std::vector<std::string> names;
        for (int32_t i = 0; i < list->FileCount(which); ++i)
            names.emplace_back(list->Entry(which, i).name.View());
        return names;
    }
    std::vector<std::string> Titles(int32_t which) const
    {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < list->FileCount(which); ++i)
            titles.emplace_back(list->Header(which, i).title.View());
        return titles;
    }
    // A single click at a height of the list.
    void ClickAt(int32_t y, bool doubleClick = false) { list->MouseDown(30, y, doubleClick, false, false); }
    void ClickRow(int32_t rowOnPage, bool doubleClick = false)
    {
        // Rows start 65 pixels below the top of the list, and the extra 5 lands inside the row and
        // not on its edge. With rows 24 pixels high, row 2 is clicked at 65 + 48 + 5 = 118. The
        // row counts from the top of the page shown: on the second page of eight rows, 1 means row
        // 9.
        ClickAt(65 + ScenarioList::kRowHeight * rowOnPage + 5, doubleClick);
    }
    void ShowOperations() { list->ListButton(ScenarioList::kOperations)->Fire(); }
    // Takes screen coordinates, not the list's, and gives the packed 16-bit colour; a frame must
    // have been drawn first.
    uint16_t Shown(int32_t x, int32_t y) const { return backend->FrontSurface().Row(y)[x]; }

    std::unique_ptr<TextureCache> textures;
    ListFrontEnd* frontEnd = nullptr;
    ScenarioList* list = nullptr;
    static constexpr int32_t kBattles = ScenarioList::kBattles;
    static constexpr int32_t kOperations = ScenarioList::kOperations;
};

TEST_F(ScenarioListTest, ListsGameFilesByExtensionWithTheirHeaders)
{
    Write({"Saved Games", "Zulu", false, "Partie sauvee", 40});
    Write({"Saved Games", "Alpha", true, "Operation sauvee"});
    Write({"Scenarios", "Bravo", false, "Scenario B"});
    Write({"Scenarios", "alpha", false, "Scenario a"});
    Write({"Scenarios", "Echo", true, "Operation E"});
    // What is no game file of ours stays out.
    std::vector<uint8_t> newer = Decoded(scratch.Path("Scenarios/Bravo.vhx"), kFileModeReadPlain);
    // Five entries that must not be listed: a real game with its second byte changed, a file with
    // another first byte, one of just three bytes, one with a foreign extension, and a folder that
    // bears the right extension.
    newer[1] = 5;
    ScratchFolder::WriteFile(folder / "Saved Games" / "Newer.vhx", newer);
    ScratchFolder::WriteFile(folder / "Saved Games" / "Other.vhx", {3, 4, 1, 0, 0});
    ScratchFolder::WriteFile(folder / "Saved Games" / "Short.vhx", {2, 4, 1});
    ScratchFolder::WriteFile(folder / "Saved Games" / "Notes.txt", newer);
    std::filesystem::create_directory(folder / "Scenarios" / "Dossier.vhx");

    MakeList();
    // Saved games first, then scenarios, each folder by name without case.
    EXPECT_EQ(Names(kBattles), (std::vector<std::string>{"Zulu.vhx", "alpha.vhx", "Bravo.vhx"}));
    // Checked in the same order as the names, so a header that slipped to another file's entry
    // would show.
    EXPECT_EQ(Titles(kBattles), (std::vector<std::string>{"Partie sauvee", "Scenario a", "Scenario B"}));
    EXPECT_EQ(Names(kOperations), (std::vector<std::string>{"Alpha.vhy", "Echo.vhy"}));
    EXPECT_EQ(Titles(kOperations), (std::vector<std::string>{"Operation sauvee", "Operation E"}));
    const GameFileHeader& saved = list->Header(kBattles, 0);
    EXPECT_TRUE(saved.inProgress);
    EXPECT_EQ(saved.unitCount, 40);
    EXPECT_EQ(saved.turns, 12);
    EXPECT_EQ(saved.forceCodes[1], 14);
    // Entry 1 is the scenario "alpha", which must not count as a game in progress although it is
    // also a battle file.
    EXPECT_FALSE(list->Header(kBattles, 1).inProgress);

    // The quick-battle row and the first operation are chosen; no delete
    // button for the quick battle.
    EXPECT_EQ(list->ShownList(), kBattles);
    EXPECT_EQ(list->SelectedRow(kBattles), 0);
    EXPECT_EQ(list->SelectedRow(kOperations), 0);
    EXPECT_EQ(list->Page(kBattles), 0);
    EXPECT_FALSE(list->DeleteButton()->IsVisible());
}

// A FIFO named like a game file would hang the screen on its open, and a
// header with counts no game has is no game: the list passes both by, and
// so does opening the FIFO as a chosen file.
TEST_F(ScenarioListTest, FifosAndImpossibleHeadersArePassedBy)
{
    // One sound file shows that the list really read the folder; an empty result would otherwise
    // prove nothing.
    Write({"Scenarios", "Bravo", false, "Scenario B"});
    for (const char* folderName : {"Scenarios", "Saved Games"})
        ASSERT_EQ(::mkfifo((folder / folderName / "Piege.vhx").c_str(), 0600), 0);
    std::vector<uint8_t> absurd = Decoded(scratch.Path("Scenarios/Bravo.vhx"), kFileModeReadPlain);
    // Each pass spoils one field of a fresh copy, so both fields are tested on their own. The four
    // bytes 7F FF FF FF make 2147483647 as a signed 32-bit number with the high byte first, or
    // -129 with the low byte first; neither can be a count.
    for (size_t at : {3, 7}) {
        std::vector<uint8_t> bytes = absurd;
        bytes[at] = 0x7F;
        bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0xFF;
        ScratchFolder::WriteFile(folder / "Saved Games" / ("Absurde" + std::to_string(at) + ".vhx"), bytes);
    }
    MakeList();
    EXPECT_EQ(Names(kBattles), (std::vector<std::string>{"Bravo.vhx"}));
    // Starts as false, so the check below proves that the call set it.
    bool failed = false;
    EXPECT_EQ(controller->Files().OpenChosenFile(PString255(scratch.Path("Scenarios/Piege.vhx")), kFileModeReadPackedHeader,
                                                 failed),
              nullptr);
    EXPECT_TRUE(failed);
}

TEST_F(ScenarioListTest, EmptyOperationListChoosesNothing)
{
    Write({"Scenarios", "Bravo"});
    MakeList();
    EXPECT_EQ(list->FileCount(kOperations), 0);
    EXPECT_EQ(list->SelectedRow(kOperations), -1);
    ShowOperations();
    EXPECT_EQ(list->ShownList(), kOperations);
    // Starts as true, so the check below proves that the call clears it. A null file has several
    // meanings: no choice, the quick battle, or a failure; the two flags tell them apart.
    bool quickBattle = true;
    bool failed = false;
    EXPECT_EQ(list->ChosenFile(quickBattle, failed), nullptr);
    EXPECT_FALSE(quickBattle);
    EXPECT_FALSE(list->PageBackButton()->IsEnabled());
    EXPECT_FALSE(list->PageForwardButton()->IsEnabled());
    // A click finds no row either.
    ClickRow(0);
    EXPECT_EQ(list->SelectedRow(kOperations), -1);
}

TEST_F(ScenarioListTest, LayoutFollowsTheScreenClass)
{
    struct Case {
        int32_t layoutClass, width, height, rows;
    };
    // The rows follow from the height less the 65 pixels above them, divided by 24 and rounded
    // down: 207 / 24 gives 8, 327 / 24 gives 13 and 495 / 24 gives 20. The widest screen keeps the
    // width of the middle one, so its list is centred with 114 pixels on either side.
    for (Case c : {Case{0, 636, 272, 8}, Case{1, 796, 392, 13}, Case{2, 796, 560, 20}}) {
        SCOPED_TRACE(c.layoutClass);
        MakeList(c.layoutClass);
        Rect parent = frontEnd->GetScreenBounds();
        Rect bounds = list->GetScreenBounds();
        EXPECT_EQ(bounds.right - bounds.left, c.width);
        EXPECT_EQ(bounds.bottom - bounds.top, c.height);
        EXPECT_EQ(bounds.left - parent.left, (frontEnd->Width() - c.width) / 2);
        EXPECT_EQ(bounds.top - parent.top, 70);
        EXPECT_EQ(list->RowsPerPage(), c.rows);
        // Measures a button from the list's top left corner. The expected x values hang on the
        // right edge, so they move with the width: the delete button is at 636 - 285 = 351 in the
        // smallest layout.
        auto at = [&](const Pane* pane) {
            Rect b = pane->GetScreenBounds();
            return std::vector<int32_t>{b.left - bounds.left, b.top - bounds.top};
        };
        EXPECT_EQ(at(list->DeleteButton()), (std::vector<int32_t>{c.width - 285, 23}));
        EXPECT_EQ(at(list->ListButton(kBattles)), (std::vector<int32_t>{c.width - 170, 15}));
        EXPECT_EQ(at(list->ListButton(kOperations)), (std::vector<int32_t>{c.width - 170, 33}));
        EXPECT_EQ(at(list->PageBackButton()), (std::vector<int32_t>{c.width - 80, 15}));
        EXPECT_EQ(at(list->PageForwardButton()), (std::vector<int32_t>{c.width - 80, 33}));
    }
}

TEST_F(ScenarioListTest, PagesTurnWithinEachList)
{
    // Eight rows a page: eight battles and the quick battle make two pages,
    // eight operations one.
    WriteMany("Scenarios", 8);
    WriteMany("Scenarios", 8, true);
    MakeList(0);
    // The quick battle takes a row of its own here: 8 + 1 rows over 8 a page need two pages, while
    // the 8 operations fill just one.
    EXPECT_EQ(list->PageCount(kBattles), 2);
    EXPECT_EQ(list->PageCount(kOperations), 1);
    EXPECT_FALSE(list->PageBackButton()->IsEnabled());
    EXPECT_TRUE(list->PageForwardButton()->IsEnabled());

    // Sent straight to the list, past the disabled button, so the list itself has to hold at the
    // first page.
    list->Command(kCommandPageBack);   // on the first page: nothing
    EXPECT_EQ(list->Page(kBattles), 0);
    // Moves the choice off row 0, so the row found after turning the page must come from the turn.
    ClickRow(3);
    list->Command(kCommandPageForward);
    EXPECT_EQ(list->Page(kBattles), 1);
    EXPECT_EQ(list->SelectedRow(kBattles), 8);   // the first row of the page
    EXPECT_TRUE(list->PageBackButton()->IsEnabled());
    EXPECT_FALSE(list->PageForwardButton()->IsEnabled());
    list->Command(kCommandPageForward);   // on the last page: nothing
    EXPECT_EQ(list->Page(kBattles), 1);
    EXPECT_EQ(list->SelectedRow(kBattles), 8);

    // Each list keeps its own page.
    ShowOperations();
    EXPECT_EQ(list->Page(kOperations), 0);
    EXPECT_FALSE(list->PageBackButton()->IsEnabled());
    EXPECT_FALSE(list->PageForwardButton()->IsEnabled());
    list->ListButton(kBattles)->Fire();
    list->Command(kCommandPageBack);
    EXPECT_EQ(list->Page(kBattles), 0);
    // The first row of the page again, not row 3 that was clicked before leaving it.
    EXPECT_EQ(list->SelectedRow(kBattles), 0);

    // One more operation needs a second page.
    WriteMany("Saved Games", 1, true);
    MakeList(0);
    EXPECT_EQ(list->PageCount(kOperations), 2);
}

TEST_F(ScenarioListTest, DeletesSavedGamesOnly)
{
    Write({"Saved Games", "A", false, "Partie A"});
    Write({"Saved Games", "B", false, "Partie B"});
    Write({"Scenarios", "C", false, "Scenario C"});
    MakeList();
    // Rows: the quick battle, A, B, C.
    ClickRow(3);
    // Row 3 is the scenario. Hiding the button is not enough, so the command is also sent directly
    // and must leave the file on disk.
    EXPECT_FALSE(list->DeleteButton()->IsVisible());
    list->Command(kCommandDeleteSavedGame);
    EXPECT_TRUE(std::filesystem::exists(folder / "Scenarios" / "C.vhx"));
    EXPECT_EQ(list->FileCount(kBattles), 3);

    ClickRow(2);
    EXPECT_TRUE(list->DeleteButton()->IsVisible());
    list->Command(kCommandDeleteSavedGame);
    EXPECT_FALSE(std::filesystem::exists(folder / "Saved Games" / "B.vhx"));
    EXPECT_EQ(Names(kBattles), (std::vector<std::string>{"A.vhx", "C.vhx"}));
    // The header must go with the name, or "Partie B" would now stand beside C.vhx.
    EXPECT_EQ(Titles(kBattles), (std::vector<std::string>{"Partie A", "Scenario C"}));
    // The choice moves up from row 2 to row 1, which is saved game A, so the delete button stays
    // and the next command removes A.
    EXPECT_EQ(list->SelectedRow(kBattles), 1);
    EXPECT_TRUE(list->DeleteButton()->IsVisible());

    list->Command(kCommandDeleteSavedGame);
    EXPECT_EQ(Names(kBattles), (std::vector<std::string>{"C.vhx"}));
    // Row 0 is the quick battle, which has no file to delete.
    EXPECT_EQ(list->SelectedRow(kBattles), 0);
    EXPECT_FALSE(list->DeleteButton()->IsVisible());
    EXPECT_EQ(ScratchFolder::Names(folder / "Saved Games"), std::vector<std::string>{});
}

TEST_F(ScenarioListTest, GameThatCannotBeDeletedKeepsItsRowAndBeeps)
{
    Write({"Saved Games", "A"});
    Write({"Saved Games", "B"});
    MakeList();
    ClickRow(2);
    // The file vanishes behind the list's back, so the delete that follows has to fail.
    std::filesystem::remove(folder / "Saved Games" / "B.vhx");
    // Beeps are compared with the count before the command, so earlier ones do not matter.
    int beeps = Beeps();
    list->Command(kCommandDeleteSavedGame);
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(Names(kBattles), (std::vector<std::string>{"A.vhx", "B.vhx"}));
    // The choice stays on B as well; moving up to row 1 would put the next delete on another game.
    EXPECT_EQ(list->SelectedRow(kBattles), 2);
}

TEST_F(ScenarioListTest, DeletingOnALaterPageLandsOnAPageThatStillExists)
{
    // Nine saved games and the quick battle: two pages of eight rows.
    WriteMany("Saved Games", 9);
    MakeList(0);
    list->Command(kCommandPageForward);
    ClickRow(1);   // row 9, the last game
    list->Command(kCommandDeleteSavedGame);
    EXPECT_EQ(list->FileCount(kBattles), 8);
    // Eight games and the quick battle are nine rows, so the second page still holds row 8, and
    // the choice moves up to it from row 9.
    EXPECT_EQ(list->Page(kBattles), 1);
    EXPECT_EQ(list->SelectedRow(kBattles), 8);

    // The second page empties: back to the first.
    list->Command(kCommandDeleteSavedGame);
    EXPECT_EQ(list->FileCount(kBattles), 7);
    EXPECT_EQ(list->PageCount(kBattles), 1);
    EXPECT_EQ(list->Page(kBattles), 0);
    // Seven games and the quick battle fit on one page. Moving up by one would give row 7, but a
    // change of page chooses the first row of the new page.
    EXPECT_EQ(list->SelectedRow(kBattles), 0);
    EXPECT_FALSE(list->PageForwardButton()->IsEnabled());
}

TEST_F(ScenarioListTest, DeletingTheOnlyOperationLeavesNothingChosen)
{
    Write({"Saved Games", "Seule", true});
    MakeList();
    ShowOperations();
    EXPECT_TRUE(list->DeleteButton()->IsVisible());
    list->Command(kCommandDeleteSavedGame);
    EXPECT_EQ(list->FileCount(kOperations), 0);
    // Unlike the battles list, this one has no quick-battle row to fall back on, so the choice
    // becomes -1.
    EXPECT_EQ(list->SelectedRow(kOperations), -1);
    bool quickBattle = true;
    bool failed = false;
    EXPECT_EQ(list->ChosenFile(quickBattle, failed), nullptr);
    EXPECT_FALSE(quickBattle);
}

TEST_F(ScenarioListTest, ClicksMapToTheRowUnderThePointer)
{
    WriteMany("Scenarios", 3);
    MakeList();   // twenty rows a page; rows 0 to 3 used
    struct Case {
        int32_t y, row;   // -1: the choice stays
    };
    // Row 0 covers 65 to 88. Heights just above it matter because C++ division rounds toward zero:
    // (64 - 65) / 24 is 0, which would choose row 0 for a click in the heading unless it is ruled
    // out first. The last height, 65 + 480 = 545, is still inside the list's 560 pixels but below
    // its twentieth row.
    const Case cases[] = {
        {65, 0}, {88, 0}, {89, 1}, {64, -1}, {41, -1}, {40, -1}, {65 + 24 * 3, 3},
        {65 + 24 * 4, -1},            // past the last row
        {65 + 24 * 20, -1},           // past the page
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.y);
        // Sets a known choice before each case, so a click that finds no row must leave 2.
        ClickRow(2);
        ClickAt(c.y);
        EXPECT_EQ(list->SelectedRow(kBattles), c.row < 0 ? 2 : c.row);
    }
    // Single clicks change the choice without telling the parent; the double click below is what
    // sends it a command.
    EXPECT_TRUE(frontEnd->commands.empty());
    // A double click plays the row.
    ClickRow(1, true);
    EXPECT_EQ(list->SelectedRow(kBattles), 1);
    EXPECT_EQ(frontEnd->commands, (std::vector<int32_t>{59}));
}

// The list reads only the plain header; a body that cannot be unpacked
// shows when the file is chosen.
TEST_F(ScenarioListTest, AChosenFileWhoseBodyCannotBeUnpackedFails)
{
    Write({"Saved Games", "Abimee"});
    Write({"Saved Games", "Intacte"});
    std::filesystem::path damaged = folder / "Saved Games" / "Abimee.vhx";
    // Cutting the end off leaves the header at the front whole, so the damaged game still appears
    // in the list.
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) - 40);
    MakeList();
    // The loop relies on this order: row 1 is the damaged game and row 2 the intact one.
    ASSERT_EQ(Names(kBattles), (std::vector<std::string>{"Abimee.vhx", "Intacte.vhx"}));
    for (int32_t row : {1, 2}) {
        SCOPED_TRACE(row);
        ClickRow(row);
        bool quickBattle = true;
        // Starts as the opposite of what is expected, so the call must set the flag on success as
        // well as on failure.
        bool failed = row == 2;
        // The caller owns the returned stream; the unique_ptr frees it, and holds null for the
        // damaged game.
        std::unique_ptr<FileStream> file(list->ChosenFile(quickBattle, failed));
        EXPECT_FALSE(quickBattle);
        EXPECT_EQ(file == nullptr, row == 1);
        EXPECT_EQ(failed, row == 1);
    }
}

TEST_F(ScenarioListTest, ChosenFileLoadsAsTheGame)
{
    GameSpec spec{"Saved Games", "Partie"};
    spec.units = 5;
    spec.turn = 4;
    Write(spec);
    MakeList();
    bool quickBattle = false;
    bool failed = false;
    // The quick battle is chosen at first. It gives no file either, but sets quickBattle, so a
    // null result is not in itself a failure.
    EXPECT_EQ(list->ChosenFile(quickBattle, failed), nullptr);
    EXPECT_TRUE(quickBattle);

    ClickRow(1);
    std::unique_ptr<FileStream> file(list->ChosenFile(quickBattle, failed));
    EXPECT_FALSE(quickBattle);
    ASSERT_NE(file, nullptr);
    // The stream from the list goes straight to LoadGame, which shows that ChosenFile leaves it
    // ready for reading a game.
    ASSERT_TRUE(controller->LoadGame(*file, nullptr));
    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->turn, 4);
    EXPECT_EQ(UnitTypes(CurrentBattle()->units), SpecUnitTypes(5));
}

TEST_F(ScenarioListTest, RowTextsAndForceIcons)
{
    // The name is 14 + 26 = 40 characters. The row keeps its last 27, one x and the 26 of the
    // phrase, and drops the extension.
    GameSpec forty{"Scenarios", std::string(14, 'x') + "Une bataille de vingt-sept"};
    ASSERT_EQ(forty.name.size(), 40u);
    forty.units = 36;
    forty.lastTurn = 12;
    Write(forty);
    GameSpec big{"Scenarios", "Grosse"};
    big.units = 251;
    big.operation = true;
    big.lastTurn = 4;
    Write(big);
    Write({"Saved Games", "Sauvee"});
    MakeList();

    PString255 name;
    PString63 details;
    // The index counts files, not rows: 0 is the saved game, listed before the scenarios, and 1 is
    // this scenario. The quick battle has no index here.
    list->RowTexts(kBattles, 1, name, details);
    EXPECT_EQ(name.View(), "xUne bataille de vingt-sept");
    EXPECT_EQ(name.Length(), ScenarioList::kNameCharacters);
    EXPECT_EQ(details.View(), "12 tours, Petit");
    list->RowTexts(kBattles, 0, name, details);
    EXPECT_EQ(name.View(), "Sauvee");
    // \351 is é in code page 1252. A saved game shows this text in place of its turns and size.
    EXPECT_EQ(details.View(), "Jeu enregistr\351");
    list->RowTexts(kOperations, 0, name, details);
    EXPECT_EQ(details.View(), "4 batailles, Enorme");

    struct Size {
        int32_t units, id;
    };
    // Pairs on either side of each limit: 35, 80, 150 and 250 are the last unit counts of their
    // sizes, and the next unit moves on to the following id.
    for (Size s : {Size{0, 1560}, Size{35, 1560}, Size{36, 1561}, Size{80, 1561}, Size{81, 1562}, Size{150, 1562},
                   Size{151, 1563}, Size{250, 1563}, Size{251, 1564}})
        EXPECT_EQ(ScenarioList::SizeNameId(s.units), s.id) << s.units;

    struct Icon {
        int32_t code, side, icon;
    };
    // Codes 0 to 18 each appear with their icon. Codes outside that range, such as 19 or -1, fall
    // back on the side: icon 2 for side 0 and icon 1 for side 1.
    const Icon icons[] = {
        {12, 0, 0}, {13, 1, 0}, {0, 1, 1}, {2, 1, 1}, {6, 0, 2}, {9, 0, 2}, {17, 1, 3}, {18, 1, 3}, {14, 1, 4},
        {16, 1, 4}, {3, 1, 5}, {5, 1, 5}, {1, 0, 6}, {4, 0, 7}, {8, 0, 8}, {7, 0, 9}, {10, 0, 10}, {11, 1, 11},
        {15, 1, 12}, {19, 0, 2}, {-1, 0, 2}, {19, 1, 1}, {-3, 1, 1},
    };
    for (Icon i : icons)
        EXPECT_EQ(ScenarioList::ForceIcon(i.code, i.side), i.icon) << i.code << " " << i.side;
}

TEST_F(ScenarioListTest, DrawsTheQuickBattleRowAndFramesTheChoice)
{
    Write({"Saved Games", "Partie"});
    MakeList();
    ClickRow(1);
    // Marks the whole screen for drawing, so the pixels read below come from this frame.
    app->AddDirtyPane(app->RootPane());
    app->DrawFrame();
    Rect b = list->GetScreenBounds();
    int32_t top = b.top + 65 + ScenarioList::kRowHeight;
    // The frame is checked at two opposite corners, and one pixel further in the colour must
    // already be the inner one, so the frame is one pixel thick there. It runs from the row's top
    // to 24 pixels below, which is the first line of the next row.
    EXPECT_EQ(Shown(b.left + 16, top), app->PackColour16(255, 255, 0));
    EXPECT_EQ(Shown(b.right - 19, top + 24), app->PackColour16(255, 255, 0));
    EXPECT_EQ(Shown(b.left + 17, top + 1), app->PackColour16(109, 126, 69));
    EXPECT_EQ(Shown(b.right - 20, top + 23), app->PackColour16(109, 126, 69));
    // The quick-battle row's text in its yellow.
    int found = 0;
    // Scans the 24 lines of row 0. Counting pixels of the text's colour shows that something was
    // written there without depending on the shapes of the letters.
    for (int32_t y = b.top + 65; y < b.top + 89; ++y)
        for (int32_t x = b.left + 19; x < b.left + 200; ++x)
            found += Shown(x, y) == app->PackColour16(255, 228, 60);
    EXPECT_GT(found, 20);
}

// The selection screen as the program builds it, over the controller's own
// game files: a double click on a row starts the game of that file.
TEST_F(ScenarioListTest, DoubleClickOnARowStartsItsGame)
{
    GameSpec spec{"Saved Games", "Partie"};
    spec.units = 4;
    spec.turn = 6;
    Write(spec);
    // The screens again, with the pictures the list sits on.
    Start();
    controller->Command(kCommandSelectionScreen);
    auto& front = controller->Screens();
    PicturePane* picture = front.MainPicture();
    ASSERT_NE(picture, nullptr);
    ScenarioList* shown = nullptr;
    // The list is found by its type among the picture's children; the cast gives null for the
    // others.
    for (int32_t i = 0; i < picture->ChildCount(); ++i) {
        if (auto* child = dynamic_cast<ScenarioList*>(picture->ChildAtIndex(i)))
            shown = child;
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->FileCount(kBattles), 1);

    Rect bounds = shown->GetScreenBounds();
    // Mouse messages take screen coordinates, hence the list's bounds are added. Row 1 is the
    // first file, below the quick battle.
    platform::Point row{bounds.left + 40, bounds.top + 65 + ScenarioList::kRowHeight + 5};
    // A double click arrives as press, release, double click, release, so the list also gets the
    // ordinary first press, as it would from a player.
    backend->PostMouse(platform::MessageKind::kLeftDown, row);
    backend->PostMouse(platform::MessageKind::kLeftUp, row);
    backend->PostMouse(platform::MessageKind::kLeftDoubleClick, row);
    backend->PostMouse(platform::MessageKind::kLeftUp, row);
    // Runs at least one step and goes on until the posted messages are used up. The game starts
    // within this loop and the selection screen goes, so `picture` and `shown` are not used after
    // it.
    do
        app->MainLoopStep();
    while (backend->QueuedMessages() > 0);

    ASSERT_NE(CurrentBattle(), nullptr);
    EXPECT_EQ(CurrentBattle()->turn, 6);
    EXPECT_EQ(UnitTypes(CurrentBattle()->units), SpecUnitTypes(4));
    // The selection screen is gone for the screens that follow.
    EXPECT_FALSE(front.HasFrontEnd());
    EXPECT_EQ(gChosenScenario, 0);
}
