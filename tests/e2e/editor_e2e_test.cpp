// The scenario editor driven through the program's own screens with the
// mouse and the keyboard: paint, name a landmark, save, leave, open again.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

#include "battle/battle.h"
#include "battle/battle_services.h"
#include "editor/map_palette.h"
#include "editor/map_view_2d.h"
#include "editor/scenario_editor.h"
#include "foundation/file_services.h"
#include "map/battle_map.h"
#include "program_fixture.h"
#include "ui/text_field.h"
#include "units/unit_factory.h"

using namespace e2e;

namespace {

// The file chooser answers with prepared paths.
class Answers final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString& path) override { return Next(path); }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString& path) override { return Next(path); }
    std::deque<std::string> paths;

private:
    bool Next(PString& path)
    {
        if (paths.empty())
            return false;
        path.AssignView(paths.front());
        paths.pop_front();
        return true;
    }
};

class EditorProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        SetFileDialogService(&answers);
    }
    void TearDown() override
    {
        SetFileDialogService(nullptr);
        ProgramTest::TearDown();
    }
    ScenarioEditor& Editor()
    {
        ScenarioEditor* editor = CurrentEditor();
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The screen point at the centre of a map cell.
    platform::Point CellPoint(int32_t column, int32_t row)
    {
        MapView2D& view = *Editor().mapView;
        const Rect bounds = view.GetScreenBounds();
        return {bounds.left + (column - view.ScrollColumn()) * 16 + 8,
                bounds.bottom - (row - view.ScrollRow()) * 16 - 8};
    }
    // A press with the modifier keys of that moment, as the window sends it.
    void Press(platform::Point p, bool shift, bool control)
    {
        platform::Message message;
        message.kind = MessageKind::kLeftDown;
        message.position = p;
        message.shift = shift;
        message.control = control;
        backend->Post(message);
    }
    void Drag(platform::Point from, platform::Point to, bool shift = false)
    {
        Post(MessageKind::kMouseMove, from);
        Press(from, shift, false);
        Drain();
        Post(MessageKind::kMouseMove, to);
        Drain();
        Post(MessageKind::kLeftUp, to);
        Drain();
    }
    void ClickButton(Pane* root, int32_t command) { Click(ButtonFor(root, command)); }

    Answers answers;
};

TEST_F(EditorProgramTest, PaintNameSaveLeaveAndOpenAgain)
{
    const std::string saved = (std::filesystem::path(scratch.Folder()) / "Scenarios" / "Essai.vhx").string();
    Click(MenuButton(kCommandEditor));
    ScenarioEditor& editor = Editor();
    ClickButton(editor.mainPanel, 106);  // the map
    ASSERT_NE(editor.mapView, nullptr);
    // A stroke of woods, then a wide stroke of fields with Shift held.
    editor.terrainPalette->selected = 3;
    Drag(CellPoint(2, 2), CellPoint(2, 3));
    editor.terrainPalette->selected = 6;
    Drag(CellPoint(10, 10), CellPoint(10, 10), true);
    // An elevation stroke at the level the keys set, and a zone stroke.
    ClickButton(editor.dialogPanel, 139);
    Key(MessageKind::kCharacter, '+');
    Key(MessageKind::kCharacter, '+');
    EXPECT_EQ(editor.elevationLevel, 8);
    Drag(CellPoint(20, 5), CellPoint(20, 5));
    ClickButton(editor.dialogPanel, 140);
    Click(editor.zonePalette);  // its first square: zone 1
    Drag(CellPoint(25, 5), CellPoint(25, 5));
    // Ctrl-click names a landmark; Enter confirms it.
    Post(MessageKind::kMouseMove, CellPoint(4, 4));
    Press(CellPoint(4, 4), false, true);
    Post(MessageKind::kLeftUp, CellPoint(4, 4));
    Drain();
    ASSERT_NE(editor.landmarkField, nullptr);
    for (char c : std::string("Moulin"))
        Key(MessageKind::kCharacter, c);
    Key(MessageKind::kCharacter, '\r');
    ClickButton(editor.dialogPanel, 136);
    Battle* battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->map->Cell(2, 2).cellCode, 14);
    EXPECT_EQ(battle->map->Cell(2, 3).cellCode, 14);
    EXPECT_EQ(battle->map->Cell(8, 8).cellCode, 16);  // the wide brush
    EXPECT_EQ(battle->map->Cell(12, 12).cellCode, 16);
    EXPECT_EQ(battle->map->CellElevationLevel(20, 5), 8);
    EXPECT_EQ(battle->map->Cell(25, 5).setupZone, 1);
    // Parameters: a description, then OK.
    ClickButton(editor.mainPanel, 104);
    Click(editor.parameters.description);
    for (char c : std::string("Essai au moulin"))
        Key(MessageKind::kCharacter, c);
    ClickButton(editor.dialogPanel, 121);
    // Save, and leave.
    answers.paths = {saved};
    ClickButton(editor.mainPanel, 102);
    ASSERT_TRUE(std::filesystem::exists(saved));
    ClickButton(editor.mainPanel, 108);
    EXPECT_EQ(CurrentEditor(), nullptr);

    // The editor again, and the file.
    Click(MenuButton(kCommandEditor));
    answers.paths = {saved};
    ClickButton(Editor().mainPanel, 101);
    battle = CurrentBattle();
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(std::string(Editor().titlePane->Text().View()), "Nom du sc\xe9nario: Essai");
    EXPECT_EQ(std::string(battle->title.View()), "Essai au moulin");
    EXPECT_EQ(battle->map->Cell(2, 2).cellCode, 14);
    EXPECT_EQ(battle->map->Cell(12, 12).cellCode, 16);
    EXPECT_EQ(battle->map->CellElevationLevel(20, 5), 8);
    PString255 label;
    battle->map->GetMapLabel(4, 4, label);
    EXPECT_EQ(std::string(label.View()), "Moulin");
}

}  // namespace
