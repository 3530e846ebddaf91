/*
 * Drives the editor's dialogs through the numbered commands their panes send and checks what lands
 * in the battle, the operation or the map. For the parameters, 104 opens the dialog and fills its
 * controls from the data, the test moves the controls, and 121 writes them back and closes it. So
 * data must be prepared before 104 and controls set before 121, and seeing stored values in the
 * controls takes another 104. Briefings and landmarks use commands of their own, and file choices
 * come from scripted answers taken front to back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "battle/objective_point.h"
#include "editor/map_view_2d.h"
#include "editor_fixture.h"
#include "ui/popup_menu.h"
#include "ui/text_field.h"

namespace editortest {
namespace {

class EditorDialogTest : public EditorTest {
protected:
    // The check is an EXPECT because a gtest ASSERT cannot stand in a function that returns a
    // value. Needs a battle in force, not an operation, since the current battle is dereferenced
    // for the caller.
    Battle& Parameters()
    {
        Send(104);
        EXPECT_NE(editor->parameters.date, nullptr);
        return *CurrentBattle();
    }
    // Each flag the test lays carries a place of its own, which tells it
    // from a new flag made where a deleted one stood.
    void AddFlag(Battle& battle, int32_t kind, bool dynamic)
    {
        auto* point = new ObjectivePoint;
        point->kind = kind;
        point->dynamic = dynamic;
        // Gives 0.5, 1.5, 2.5 and so on. The count runs on when the list is cleared, so flags laid
        // later in a test differ from the earlier ones; gtest builds a new fixture for each test,
        // which starts it again at zero.
        point->x = 0.5f + static_cast<float>(flagsLaid_++);
        battle.objectives.Append(point);
    }
    static float Mark(Battle& battle, int32_t index)
    {
        return dynamic_cast<ObjectivePoint*>(battle.objectives.Get(index))->x;
    }
    static std::vector<float> Marks(Battle& battle)
    {
        std::vector<float> marks;
        for (int32_t i = 0; i < battle.objectives.Count(); ++i)
            marks.push_back(Mark(battle, i));
        return marks;
    }
    // Exact equality works on these floats because the places are halves, which a float holds
    // exactly, and they are copied rather than recomputed.
    static bool Has(const std::vector<float>& marks, float mark)
    {
        return std::find(marks.begin(), marks.end(), mark) != marks.end();
    }
    static int32_t Count(Battle& battle, int32_t kind, bool dynamic)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < battle.objectives.Count(); ++i) {
            auto* point = dynamic_cast<ObjectivePoint*>(battle.objectives.Get(i));
            n += point->kind == kind && point->dynamic == dynamic ? 1 : 0;
        }
        return n;
    }
    std::filesystem::path Scratch(const std::string& name) const { return folder / name; }
    static std::vector<uint8_t> Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
        // empty vector, not an error, so an unexpected empty result may mean a missing file.
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    int32_t flagsLaid_ = 0;
};

TEST_F(EditorDialogTest, DateSeasonAndConditionsAreStoredOnOk)
{
    Battle* battle = CurrentBattle();
    battle->date = 4405;  // before the first month
    Parameters();
    EXPECT_EQ(editor->parameters.date->Selected(), 0);
    // Holds before any 121 has been sent: having opened the dialog is enough for the editor to
    // count as modified here.
    EXPECT_TRUE(editor->modified);
    // The date is year then month in two digits each, so item 6 is 4412 and item 7 rolls over to
    // 4501. The season has no control of its own in this test; it follows the month, with December
    // and January sharing 3, and March and May sharing 0.
    const struct {
        int32_t item, date, season;
    } cases[] = {{0, 4406, 1}, {3, 4409, 2}, {6, 4412, 3}, {7, 4501, 3}, {9, 4503, 0}, {11, 4505, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // On the first pass no 121 has been sent since the opening above, so this also covers 104
        // arriving twice in a row.
        Send(104);
        editor->parameters.date->Select(c.item);
        editor->parameters.timeOfDay->Select(2);
        editor->parameters.weather->Select(5);
        editor->parameters.ground->Select(7);
        editor->parameters.attacker->Select(0);
        Send(121);
        EXPECT_EQ(editor->dialogPanel, nullptr);
        EXPECT_TRUE(editor->mainPanel->IsVisible());
        EXPECT_EQ(battle->date, c.date);
        EXPECT_EQ(battle->season, c.season);
        EXPECT_EQ(battle->timeOfDay, 2);
        EXPECT_EQ(battle->weather, 5);
        EXPECT_EQ(battle->groundCondition, 7);
        EXPECT_EQ(battle->attacker, 0);
    }
    // A date outside the list shows as the nearest end, and confirming then stores that end: 4509
    // opens as item 11 and comes back as 4505.
    battle->date = 4509;  // after the last month
    Send(104);
    EXPECT_EQ(editor->parameters.date->Selected(), 11);
    Send(121);
    EXPECT_EQ(battle->date, 4505);
}

TEST_F(EditorDialogTest, EveryEdgeOwnerAndExitIsCorrected)
{
    Battle& battle = *CurrentBattle();
    // In these cases edge 0 ends as 1 and edge 2 as 0 whatever was picked, while edges 1 and 3
    // keep the pick. The last row is already correct and must come through unchanged.
    const struct {
        int32_t owners[4], expected[4];
    } cases[] = {
        {{0, 0, 0, 0}, {1, 0, 0, 0}},
        {{1, 1, 1, 1}, {1, 1, 0, 1}},
        {{2, 2, 2, 2}, {1, 2, 0, 2}},
        {{1, 2, 0, 2}, {1, 2, 0, 2}},
    };
    for (const auto& c : cases) {
        Parameters();
        for (int32_t edge = 0; edge < 4; ++edge)
            editor->parameters.edgeOwners[edge]->Select(c.owners[edge]);
        Send(121);
        for (int32_t edge = 0; edge < 4; ++edge)
            EXPECT_EQ(battle.edgeOwner[edge], c.expected[edge]) << edge;
    }
    // Both sides out by the east: only the Allies keep it.
    Parameters();
    // Popup item 0 means no exit and the others are the edge plus one, so item 3 is stored as edge
    // 2 and item 0 as -1.
    editor->parameters.exits[0]->Select(3);
    editor->parameters.exits[1]->Select(3);
    Send(121);
    EXPECT_FALSE(battle.exitAllowed[0]);
    // The side that lost the exit still has the edge stored; the allowed flag is what is cleared.
    // That is why its popup shows item 0 on the next opening, and confirming that item turns the
    // edge into -1.
    EXPECT_EQ(battle.exitEdge[0], 2);
    EXPECT_TRUE(battle.exitAllowed[1]);
    EXPECT_EQ(battle.exitEdge[1], 2);
    Parameters();
    EXPECT_EQ(editor->parameters.exits[0]->Selected(), 0);
    EXPECT_EQ(editor->parameters.exits[1]->Selected(), 3);
    editor->parameters.exits[1]->Select(0);
    Send(121);
    EXPECT_FALSE(battle.exitAllowed[1]);
    EXPECT_EQ(battle.exitEdge[1], -1);
    // A side without an exit is saved and read back as such.
    dialogs.answers = {std::string("Sorties"), std::string("Sorties.vhx")};
    // 102 takes the first answer and 116 the second. The battle is then fetched afresh, because
    // the reference above belongs to the one in force before the file was opened.
    Send(102);
    Send(116);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(CurrentBattle()->exitEdge[0], -1);
    EXPECT_EQ(CurrentBattle()->exitEdge[1], -1);
}

TEST_F(EditorDialogTest, StaticFlagCountsAddAndTakeFlagsInListOrder)
{
    Battle& battle = *CurrentBattle();
    // Starting from an empty list fixes the order large, small, small, large, so the small flags
    // stand at indices 1 and 2.
    battle.objectives.Clear(true);
    AddFlag(battle, 1, false);
    AddFlag(battle, 0, false);
    AddFlag(battle, 0, false);
    AddFlag(battle, 1, false);
    Parameters();
    EXPECT_TRUE(editor->IsStaticFlagPanelShown());
    EXPECT_EQ(editor->parameters.smallFlags->Value(), 2);
    EXPECT_EQ(editor->parameters.largeFlags->Value(), 2);
    // Taken before the confirmation, because a flag that is removed can no longer be asked for its
    // place.
    const float firstSmall = Mark(battle, 1);
    const float secondSmall = Mark(battle, 2);
    // One small flag has to go (2 to 1) and two large ones have to come (2 to 4), so a single
    // confirmation covers both directions.
    editor->parameters.smallFlags->SetValue(1);
    editor->parameters.largeFlags->SetValue(4);
    Send(121);
    EXPECT_EQ(Count(battle, 0, false), 1);
    EXPECT_EQ(Count(battle, 1, false), 4);
    EXPECT_FALSE(Has(Marks(battle), firstSmall));  // the first small flag went
    EXPECT_TRUE(Has(Marks(battle), secondSmall));
    Parameters();
    editor->parameters.smallFlags->SetValue(0);
    editor->parameters.largeFlags->SetValue(0);
    Send(121);
    EXPECT_EQ(battle.objectives.Count(), 0);
}

TEST_F(EditorDialogTest, DynamicFlagsAndTheMeetingEngagement)
{
    Battle& battle = *CurrentBattle();
    // The small flag stands between two large ones, so taking a large flag from the front gives a
    // different list from taking one off the back.
    auto build = [&](bool dynamic) {
        battle.objectives.Clear(true);
        AddFlag(battle, 1, dynamic);
        AddFlag(battle, 0, dynamic);
        AddFlag(battle, 1, dynamic);
    };
    // Static to dynamic in an attack: a fresh list of new large flags.
    build(false);
    const std::vector<float> old = Marks(battle);
    Parameters();
    editor->parameters.attacker->Select(1);
    editor->parameters.flagType->Select(1);
    // Sent after the flag type is picked and before the dynamic controls are set, so the dialog
    // has taken up the new type by the time the count is chosen.
    Send(122);
    // The popup starts at two flags, so the item is the count minus two.
    editor->parameters.flagCount->Select(2);  // 4 flags
    // Item 1 names the flag at index 0 as the objective: autoObjective goes off and that flag
    // becomes active, while the next one stays inactive.
    editor->parameters.objectiveChoice->Select(1);
    editor->parameters.flagValue->SetValue(650);
    Send(121);
    ASSERT_EQ(battle.objectives.Count(), 4);
    for (float mark : old)
        EXPECT_FALSE(Has(Marks(battle), mark)) << mark;
    EXPECT_EQ(Count(battle, 1, true), 4);
    EXPECT_FALSE(battle.autoObjective);
    EXPECT_EQ(battle.objectiveValue, 650);
    EXPECT_TRUE(dynamic_cast<ObjectivePoint*>(battle.objectives.Get(0))->active);
    EXPECT_FALSE(dynamic_cast<ObjectivePoint*>(battle.objectives.Get(1))->active);

    // The same in a meeting engagement keeps the flags: large ones go from
    // the front while there are too many.
    build(false);
    const float small = Mark(battle, 1);
    Parameters();
    editor->parameters.attacker->Select(2);
    editor->parameters.flagType->Select(1);
    Send(122);
    // Three flags must become two: the large one at the front goes, which leaves small, large. The
    // small flag keeps its kind and place and becomes dynamic, where the attack above made new
    // large flags.
    editor->parameters.flagCount->Select(0);  // 2 flags
    Send(121);
    ASSERT_EQ(battle.objectives.Count(), 2);
    EXPECT_EQ(Mark(battle, 0), small);
    EXPECT_EQ(Count(battle, 0, true), 1);

    // Dynamic flags opened and confirmed in a meeting engagement stay the
    // author's flags.
    build(true);
    const std::vector<float> before = Marks(battle);
    Parameters();
    EXPECT_FALSE(editor->IsStaticFlagPanelShown());
    EXPECT_EQ(editor->parameters.flagCount->Selected(), 1);  // 3 counted, 3 flags
    Send(121);
    // Comparing the whole vectors checks the order as well as the flags themselves; a rebuilt list
    // of the same length would fail.
    EXPECT_EQ(Marks(battle), before);
}

TEST_F(EditorDialogTest, BonusReliefDigInFanaticismAndTitle)
{
    Battle& battle = *CurrentBattle();
    const float before = battle.map->CellElevation(2, 2);
    const int32_t level = battle.map->CellElevationLevel(2, 2);
    // One signed counter stands for both sides' points: negative values belong to side 1 and
    // positive ones to side 0. So 30 for side 1 shows as -30, command 131 raises it by ten to -20,
    // and 20 is stored for side 1 with 0 for the other.
    battle.bonusPoints[1] = 30;
    Parameters();
    EXPECT_EQ(editor->parameters.germanBonus->Value(), -30);
    Send(131);
    EXPECT_EQ(editor->parameters.germanBonus->Value(), -20);
    editor->parameters.relief->Select(1);
    editor->parameters.digIn->Select(0);
    editor->parameters.fanaticism[1]->Select(4);
    PString255 title;
    title.AssignView(std::string(90, 'x'));
    editor->parameters.description->AppendText(title);
    Send(121);
    EXPECT_EQ(battle.bonusPoints[0], 0);
    EXPECT_EQ(battle.bonusPoints[1], 20);
    EXPECT_FLOAT_EQ(battle.map->ElevationScale(), 1.6666666f);
    // The scale goes from 0.8333333 to 1.6666666, so heights double while the elevation level of
    // the cell stays the same.
    EXPECT_FLOAT_EQ(battle.map->CellElevation(2, 2), before * (1.6666666f / 0.8333333f));
    EXPECT_EQ(battle.map->CellElevationLevel(2, 2), level);
    EXPECT_TRUE(battle.vehiclesCanDigIn);
    EXPECT_EQ(battle.fanaticism[1], 4);
    // The text of 90 characters is cut to the 78 the title keeps.
    EXPECT_EQ(battle.title.Length(), 78);
    // The same relief again changes nothing.
    const float steep = battle.map->CellElevation(2, 2);
    Parameters();
    EXPECT_EQ(editor->parameters.relief->Selected(), 1);
    // A positive value moves the points across: side 0 gets 120 and side 1, which had 20, must be
    // cleared.
    editor->parameters.germanBonus->SetValue(120);
    Send(121);
    EXPECT_FLOAT_EQ(battle.map->CellElevation(2, 2), steep);
    EXPECT_EQ(battle.bonusPoints[0], 120);
    EXPECT_EQ(battle.bonusPoints[1], 0);
}

TEST_F(EditorDialogTest, OperationKindsNightfallAndSlot)
{
    Send(114);
    Operation& operation = *CurrentOperation();
    // A ratio between two items opens on a neighbouring one, here 0.55 on the 60% item.
    operation.maxLossRatio = 0.55f;
    operation.nightPeriod = 1;
    Send(104);
    ASSERT_NE(editor->parameters.operationKind, nullptr);
    EXPECT_EQ(editor->parameters.lossRatio->Selected(), 2);  // 60%
    EXPECT_EQ(editor->parameters.nightfall->Selected(), 0);
    EXPECT_TRUE(editor->parameters.progressPane->IsVisible());
    EXPECT_FALSE(editor->parameters.lossRatioPane->IsVisible());
    editor->parameters.operationKind->Select(2);
    // Picking the kind is followed by 133, which swaps the progress pane for the loss ratio pane.
    // The expected progress behind the hidden pane must survive the confirmation.
    Send(133);
    EXPECT_FALSE(editor->parameters.progressPane->IsVisible());
    EXPECT_TRUE(editor->parameters.lossRatioPane->IsVisible());
    editor->parameters.lossRatio->Select(9);
    editor->parameters.nightfall->Select(1);  // after each battle: 2
    // The slot is not stored as picked. With a nightfall period of 2, item 5 comes back as 2, and
    // once the period is 0 the slot is 0 as well.
    editor->parameters.timeSlot->Select(5);
    editor->parameters.battleLength->Select(4);
    editor->parameters.noMansLand->Select(3);
    editor->parameters.nightFighting[1]->Select(1);
    editor->parameters.supply[0]->Select(5);
    Send(121);
    OperationSettings s = operation.Settings();
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.expectedProgress, 70);  // kept
    EXPECT_FLOAT_EQ(s.lossRatio, 2.0f);
    EXPECT_EQ(s.nightfallPeriod, 2);
    EXPECT_EQ(s.timeSlot, 2);
    EXPECT_EQ(s.battleLength, 30);
    EXPECT_EQ(s.noMansLand, 240);
    EXPECT_TRUE(s.nightFighting[1]);
    EXPECT_EQ(s.supply[0], 5);
    Send(104);
    editor->parameters.nightfall->Select(0);
    Send(121);
    // The settings were copied into s, so they have to be fetched again to see the second
    // confirmation.
    s = operation.Settings();
    EXPECT_EQ(s.nightfallPeriod, 0);
    EXPECT_EQ(s.timeSlot, 0);
}

TEST_F(EditorDialogTest, AWindowChangeTakesUnitsOffAndFitsTheMapTwice)
{
    Send(114);
    Operation& operation = PaintedOperation(50, 170);
    operation.entryEdge = 2;
    Infantry* unit = Squad(operation.units, kRifleSquad, kForceUsArmy, 300.0f, 400.0f);
    // A larger window on the same edge moves nothing.
    Send(104);
    editor->parameters.entryEdge->Select(2);
    editor->parameters.battleWindow->SetValue(1280);
    Send(121);
    EXPECT_FLOAT_EQ(unit->x, 300.0f);
    EXPECT_EQ(operation.map->Width(), 50);
    // Another edge: the units go to (0, 0), the map grows along the attack
    // to 60 columns and shrinks across it to 150 rows, without redraws.
    Send(104);
    editor->parameters.entryEdge->Select(0);
    Send(121);
    // The unit is moved, not deleted: the pointer taken before the change is still read here.
    EXPECT_FLOAT_EQ(unit->x, 0.0f);
    EXPECT_FLOAT_EQ(unit->y, 0.0f);
    EXPECT_EQ(operation.entryEdge, 0);
    // Fifty columns of 20 m make the 1000 m; 1040 and two steps of 80 give 1200 m, which is 60
    // columns.
    EXPECT_EQ(operation.map->Width(), 60);  // 1000 m, snapped to 1040, then steps of 80 m
    EXPECT_EQ(operation.map->Height(), 150);
    EXPECT_EQ(editor->mapView, nullptr);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    EXPECT_TRUE(editor->mainPanel->IsVisible());
    // Back at zero, so redraws suppressed during the refit are allowed again before the frame
    // below is drawn.
    EXPECT_EQ(gEditorSuppressRedraw, 0);
    app->DrawFrame();
}

TEST_F(EditorDialogTest, BriefingsAreImportedCutAndExportedByteForByte)
{
    // Longer than the 32768 bytes a briefing keeps, with a CR and LF in every seven bytes, so any
    // line-end conversion would shift the text and show up in the comparison.
    std::vector<uint8_t> big(40000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i % 7 == 0 ? '\r' : i % 7 == 1 ? '\n' : 'a' + i % 26);
    // The temporary streams close at the end of their statements, so the files are complete before
    // the editor reads them.
    std::ofstream(Scratch("grand.txt"), std::ios::binary).write(reinterpret_cast<const char*>(big.data()),
                                                                 static_cast<std::streamsize>(big.size()));
    std::ofstream(Scratch("vide.txt"), std::ios::binary);
    std::ofstream(Scratch("allies.txt"), std::ios::binary) << "Pour les Alli\xe9s\r\n";
    Send(107);
    ASSERT_NE(editor->dialogPanel, nullptr);
    // The chooser is asked for the overall, Axis and Allied texts in that order, which fill
    // briefings 2, 0 and 1.
    dialogs.answers = {Scratch("grand.txt").string(), Scratch("vide.txt").string(), Scratch("allies.txt").string()};
    Send(119);
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(editor->dialogPanel, nullptr);
    Battle& battle = *CurrentBattle();
    ASSERT_EQ(battle.briefings[2].size(), 32768u);
    EXPECT_TRUE(std::equal(battle.briefings[2].begin(), battle.briefings[2].end(), big.begin()));
    EXPECT_TRUE(battle.briefings[0].empty());
    EXPECT_EQ(std::string(battle.briefings[1].begin(), battle.briefings[1].end()), "Pour les Alli\xe9s\r\n");

    // Export with Shift and Ctrl: the same bytes, the proposed names.
    backend->SetKeyDown(platform::Key::kShift, true);
    backend->SetKeyDown(platform::Key::kControl, true);
    // The application reads the keys when it samples them, so this must come before 107 for the
    // export and again after the release, or the later 107 would still see them held.
    app->SampleModifierKeys();
    dialogs.answers = {Scratch("out0.txt").string(), std::nullopt, Scratch("out2.txt").string()};
    Send(107);
    backend->SetKeyDown(platform::Key::kShift, false);
    backend->SetKeyDown(platform::Key::kControl, false);
    app->SampleModifierKeys();
    // Three names are proposed although the second answer is a cancel: cancelling one text does
    // not stop the next.
    EXPECT_EQ(dialogs.proposed,
              (std::vector<std::string>{"BriefingOverall.txt", "BriefingAxis.txt", "BriefingAllied.txt"}));
    EXPECT_EQ(Bytes(Scratch("out0.txt")), battle.briefings[2]);
    EXPECT_FALSE(std::filesystem::exists(Scratch("out1.txt")));
    EXPECT_EQ(Bytes(Scratch("out2.txt")), battle.briefings[1]);

    // A file that cannot be opened keeps its text; cancels empty the others.
    Send(107);
    dialogs.answers = {Scratch("absent.txt").string(), std::nullopt, std::nullopt};
    Send(119);
    EXPECT_EQ(battle.briefings[2].size(), 32768u);
    EXPECT_TRUE(battle.briefings[1].empty());
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(EditorDialogTest, LandmarksAreNamedRenamedAndErased)
{
    Battle& battle = *CurrentBattle();
    editor->OpenLandmarkDialog(3, 4);
    ASSERT_NE(editor->landmarkField, nullptr);
    PString31 name;
    name.AssignView("Ferme Rouge");
    editor->landmarkField->AppendText(name);
    Send(156);
    EXPECT_EQ(editor->landmarkDialog, nullptr);
    PString255 label;
    battle.map->GetMapLabel(3, 4, label);
    EXPECT_EQ(std::string(label.View()), "Ferme Rouge");
    // Renamed: the field starts with the old name.
    editor->OpenLandmarkDialog(3, 4);
    EXPECT_EQ(std::string(editor->landmarkField->TextView()), "Ferme Rouge");
    // Without this the new name would be appended to the old one already in the field.
    editor->landmarkField->Clear();
    name.AssignView("Moulin");
    editor->landmarkField->AppendText(name);
    Send(157);  // cancelled: nothing changes
    battle.map->GetMapLabel(3, 4, label);
    EXPECT_EQ(std::string(label.View()), "Ferme Rouge");
    editor->OpenLandmarkDialog(3, 4);
    editor->landmarkField->Clear();
    editor->landmarkField->AppendText(name);
    Send(156);
    battle.map->GetMapLabel(3, 4, label);
    EXPECT_EQ(std::string(label.View()), "Moulin");
    editor->OpenLandmarkDialog(3, 4);
    editor->landmarkField->Clear();
    // Confirming an empty field removes the name. The label still holds "Moulin" from the last
    // read, so a length of zero shows that it was overwritten.
    Send(156);
    battle.map->GetMapLabel(3, 4, label);
    EXPECT_EQ(label.Length(), 0);
}

}  // namespace
}  // namespace editortest
