/*
 * Drives the editor's two-dimensional map view through mouse strokes, keys and command numbers.
 * Command 106 opens the view on a working copy of the map, with separate planes for tiles, levels
 * and zones. Strokes and resizing change that copy, and command 136 writes it back to the map in
 * force and closes the view. References to the view must therefore not be used after 136, and
 * results in the map are checked only then. Commands 138, 139 and 140 switch between the terrain,
 * elevation and zone modes, which decide the plane a stroke changes.
 */
#include <gtest/gtest.h>

#include "battle/objective_point.h"
#include "editor/map_palette.h"
#include "editor/map_view_2d.h"
#include "editor_fixture.h"
#include "foundation/truncate.h"
#include "game/terrain_tiles.h"
#include "ui/strip_button.h"

namespace editortest {
namespace {

class MapViewTest : public EditorTest {
protected:
    // The current battle on a small painted map, and the map screen open.
    MapView2D& OpenOn(int32_t w, int32_t h, const std::function<void(PaintBuilder&)>& paint = {})
    {
        // The map has to be painted before 106, since the view works on the copy taken when it
        // opens.
        PaintedBattle(w, h, paint);
        Send(106);
        EXPECT_NE(editor->mapView, nullptr);
        return *editor->mapView;
    }
    // The view point at the centre of a cell.
    static void PointOf(MapView2D& view, int32_t column, int32_t row, int32_t& x, int32_t& y)
    {
        // Cells are 16 pixels square and 8 leads to the middle. Rows count upwards from the bottom
        // while y grows downwards, so cell (4, 5) in an unscrolled view is at x = 72 and y =
        // Height() - 88.
        x = (column - view.ScrollColumn()) * 16 + 8;
        y = view.Height() - (row - view.ScrollRow()) * 16 - 8;
    }
    void Stroke(MapView2D& view, int32_t column, int32_t row, bool shift = false)
    {
        int32_t x = 0, y = 0;
        PointOf(view, column, row, x, y);
        // A full gesture: the press settles the brush width, the track with the button held
        // paints, and the release ends the wide brush, so nothing carries over into the next
        // stroke.
        view.MouseDown(x, y, false, shift, false);
        view.MouseTrack(x, y, true, 0);
        view.MouseUp(0, 0, false);
    }
    // These three read the working copy, which differs from the battle's map until 136 applies it.
    static int32_t Tile(MapView2D& view, int32_t c, int32_t r) { return view.Buffer().tiles[MapEditBuffer::Index(c, r)]; }
    static int32_t Level(MapView2D& view, int32_t c, int32_t r) { return view.Buffer().levels[MapEditBuffer::Index(c, r)]; }
    static int32_t Zone(MapView2D& view, int32_t c, int32_t r) { return view.Buffer().zones[MapEditBuffer::Index(c, r)]; }
    void Key(uint8_t key, bool alt = false) { controller->KeyPressed(key, alt, false); }
};

TEST_F(MapViewTest, ACopyAppliedUnchangedGivesBackTheSameCells)
{
    OpenOn(12, 10, [](PaintBuilder& p) {
        // The values include the lowest and highest levels, -1 and 18, and a zone of 99, so the
        // round trip is tested at the limits as well as in the ordinary range.
        p.Code(1, 1, 13).Code(2, 1, 25).Code(3, 3, 75).Overlay(4, 4, 45).Code(5, 5, 15).Fire(5, 5, 3);
        p.Zone(0, 0, 1).Zone(11, 9, 4).Zone(6, 6, 99).Level(7, 7, 9).Level(8, 8, -1).Level(9, 2, 18);
        p.Code(10, 3, 16).Overlay(10, 3, 45);  // a path on a field: no such tile
    });
    const BattleMap& before = *CurrentBattle()->map;
    // The values are copied out because the map is written to before they are compared.
    std::vector<MapCell> cells;
    std::vector<int32_t> levels;
    for (int32_t c = 0; c < 12; ++c)
        for (int32_t r = 0; r < 10; ++r) {
            cells.push_back(before.Cell(c, r));
            levels.push_back(before.CellElevationLevel(c, r));
        }
    Send(136);
    EXPECT_EQ(editor->mapView, nullptr);
    EXPECT_TRUE(editor->mainPanel->IsVisible());
    const BattleMap& after = *CurrentBattle()->map;
    ASSERT_EQ(after.Width(), 12);
    ASSERT_EQ(after.Height(), 10);
    // The index advances in the inner loop's header, so the continue for the odd cell does not
    // shift the later comparisons. The loops must run columns first, in the order in which the
    // values were collected.
    size_t i = 0;
    for (int32_t c = 0; c < 12; ++c)
        for (int32_t r = 0; r < 10; ++r, ++i) {
            SCOPED_TRACE(testing::Message() << c << "," << r);
            if (c == 10 && r == 3) {
                EXPECT_EQ(after.Cell(c, r).cellCode, 0);  // "terrain clair", without overlay
                EXPECT_EQ(after.Cell(c, r).overlayCode, 0);
                continue;
            }
            EXPECT_EQ(after.Cell(c, r).cellCode, cells[i].cellCode);
            EXPECT_EQ(after.Cell(c, r).overlayCode, cells[i].overlayCode);
            EXPECT_EQ(after.Cell(c, r).setupZone, cells[i].setupZone);
            EXPECT_EQ(after.CellElevationLevel(c, r), levels[i]);
        }
    uint8_t fire = 0;
    // With cells of 20 units, 110 / 20 = 5.5 falls in cell (5, 5), where the fire was painted.
    after.FireLevelAt(110.0f, 110.0f, &fire);
    EXPECT_EQ(fire, 3);
}

TEST_F(MapViewTest, APaintedValueDrawsOneCellAndAnEqualOneNothing)
{
    MapView2D& view = OpenOn(20, 20);
    editor->terrainPalette->selected = 3;  // "bois"
    // The counter is compared with its value from here on, since opening the view has already
    // drawn cells.
    const int32_t drawn = view.cellsDrawn;
    Stroke(view, 4, 5);
    EXPECT_EQ(Tile(view, 4, 5), 3);
    EXPECT_EQ(view.cellsDrawn, drawn + 1);
    Stroke(view, 4, 5);
    EXPECT_EQ(view.cellsDrawn, drawn + 1);
    // Elevation and zone strokes touch their own plane only.
    Send(139);
    editor->elevationLevel = 11;
    Stroke(view, 4, 5);
    Send(140);
    // The eraser is choice 6 in the palette, but it stores 0 in the zone plane.
    editor->zoneChoice = 6;  // the eraser
    Stroke(view, 0, 0);
    EXPECT_EQ(Level(view, 4, 5), 11);
    EXPECT_EQ(Tile(view, 4, 5), 3);
    EXPECT_EQ(Zone(view, 0, 0), 0);
    // One cell each for the terrain, the elevation and the zone stroke. The repeated terrain
    // stroke and the mode changes add nothing.
    EXPECT_EQ(view.cellsDrawn, drawn + 3);
    Send(136);
    // The copy holds tile numbers and the map holds cell codes: tile 3 becomes code 14 when it is
    // applied.
    EXPECT_EQ(CurrentBattle()->map->Cell(4, 5).cellCode, 14);
    EXPECT_EQ(CurrentBattle()->map->CellElevationLevel(4, 5), 11);
}

TEST_F(MapViewTest, TheWideBrushPaintsOnlyInsideTheMap)
{
    MapView2D& view = OpenOn(20, 20);
    editor->terrainPalette->selected = 1;
    const int32_t drawn = view.cellsDrawn;
    // The bottom-left pixel of the view: two brush columns and rows fall
    // off the map; points below the view still land in row 0.
    view.MouseDown(0, view.Height() - 1, false, true, false);
    EXPECT_TRUE(view.wideBrush);
    view.MouseTrack(0, view.Height() - 1, true, 0);
    view.MouseUp(0, 0, false);
    EXPECT_FALSE(view.wideBrush);
    // The wide brush is five cells square. Around cell (0, 0) it spans -2 to 2 on both axes, and
    // the part from 0 to 2 leaves 3 * 3 = 9 cells on the map.
    EXPECT_EQ(view.cellsDrawn, drawn + 9);
    // Goes one column and one row past the brush, so that paint spilling over its edge would show.
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
            EXPECT_EQ(Tile(view, c, r), c < 3 && r < 3 ? 1 : 0) << c << "," << r;
}

TEST_F(MapViewTest, HitTestsAtTheEdgesOfTheView)
{
    MapView2D& view = OpenOn(20, 20);
    const int32_t h = view.Height();
    // The expected cells follow division that truncates towards zero: -15 / 16 is 0 but -16 / 16
    // is -1. A strip of 15 pixels beyond the left and bottom edges thus still belongs to the first
    // column or row, and code that needs exact edges must test for it separately.
    const struct {
        int32_t x, y, column, row;
    } cases[] = {{0, h, 0, 0}, {15, h - 1, 0, 0}, {16, h - 16, 1, 1}, {-15, h + 15, 0, 0}, {-16, h, -1, 0},
                 {0, h + 16, 0, -1}, {319, h - 319, 19, 19}};
    for (const auto& c : cases) {
        int32_t column = 0, row = 0;
        view.CellAt(c.x, c.y, column, row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    // A map narrower than the view does not scroll.
    const int32_t redraws = view.redraws;
    // Twenty columns take 320 pixels and fit in the view, so the scroll command must change
    // nothing and cost no redraw.
    Send(153);
    EXPECT_EQ(view.ScrollColumn(), 0);
    EXPECT_EQ(view.redraws, redraws);
}

TEST_F(MapViewTest, ResizingKeepsOrMovesTheCellsAndTheLandmarks)
{
    MapView2D& view = OpenOn(20, 15, [](PaintBuilder& p) {
        for (int32_t r = 0; r < 15; ++r)
            p.Zone(0, r, 4).Zone(1, r, 4).Code(19, r, 13);
    });
    PString31 name;
    name.AssignView("Calvaire");
    CurrentBattle()->map->SetMapLabel(1, 2, name);
    // Shift + width: four columns in at the left, blank but keeping zones.
    backend->SetKeyDown(platform::Key::kShift, true);
    // The app knows the state of Shift only from its last sampling, so it is sampled after the
    // press and again after the release. Otherwise the later size commands would still run as
    // shifted ones.
    app->SampleModifierKeys();
    Send(146);
    backend->SetKeyDown(platform::Key::kShift, false);
    app->SampleModifierKeys();
    // 400 units grow to 480, which is four cells of 20. Column 19 therefore becomes column 23, and
    // the label at (1, 2) moves to (5, 2).
    EXPECT_EQ(editor->mapWidth->Value(), 480);
    EXPECT_EQ(view.Columns(), 24);
    EXPECT_EQ(Tile(view, 23, 5), 2);   // the trees moved right by four
    EXPECT_EQ(Zone(view, 4, 5), 4);    // so did the zones
    EXPECT_EQ(Zone(view, 0, 5), 4);    // and the first columns kept theirs
    EXPECT_EQ(Tile(view, 0, 5), 0);
    // New cells are blank: tile 0 at level 6.
    EXPECT_EQ(Level(view, 0, 5), 6);
    // Without Shift a cut and a regrowth give the cut cells back.
    Send(147);
    EXPECT_EQ(view.Columns(), 20);
    Send(146);
    // The cut hides columns 20 to 23 without wiping them in the working copy, so growing again
    // brings the trees back.
    EXPECT_EQ(Tile(view, 23, 5), 2);
    Send(136);
    PString255 label;
    CurrentBattle()->map->GetMapLabel(5, 2, label);
    EXPECT_EQ(std::string(label.View()), "Calvaire");
    CurrentBattle()->map->GetMapLabel(1, 2, label);
    EXPECT_EQ(label.Length(), 0);
    EXPECT_EQ(CurrentBattle()->map->Cell(23, 5).cellCode, 13);
}

TEST_F(MapViewTest, SizeStepsAndTheirLimits)
{
    struct Step {
        int32_t width, height, command, width2, height2;
    };
    // Both sizes are set before each command, so a step does not depend on the one before it.
    auto expectSteps = [&](std::initializer_list<Step> steps) {
        for (const Step& c : steps) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.command);
            editor->mapWidth->SetValue(c.width);
            editor->mapHeight->SetValue(c.height);
            Send(c.command);
            EXPECT_EQ(editor->mapWidth->Value(), c.width2);
            EXPECT_EQ(editor->mapHeight->Value(), c.height2);
        }
    };
    MapView2D& view = OpenOn(20, 20);
    // A step up adds 80 and cuts the sum to a multiple of 80: 830 + 80 = 910 gives 880, and 2420 +
    // 80 = 2500 gives 2480. A step down stops at 300. Width can reach 4000 at a height of 400 but
    // stays at 2000 when the height is 2500, so the upper limit depends on both sizes.
    expectSteps({
        {830, 400, 146, 880, 400},  {830, 400, 147, 750, 400},   {340, 400, 147, 300, 400},
        {300, 400, 147, 300, 400},  {4000, 400, 146, 4000, 400}, {2000, 2500, 146, 2000, 2500},
        {2000, 2420, 148, 2000, 2480},
    });
    // 2001 * 0.05 is 100.05, so 100 columns. The extra 1 keeps the product clear of 100, where a
    // rounding error could truncate it to 99.
    EXPECT_EQ(view.Columns(), TruncateToInt32(2001 * 0.05));
    Send(136);

    // An operation: up to 4960 m (the 80 m grid below 5000 m) along the
    // attack, at least 1200 m; across it 300 m to 3000 m.
    Send(114);
    // Entry from the west makes the width the length of the attack. Commands 146 and 147 then meet
    // the limits along it, and 148 and 149 those across it.
    CurrentOperation()->entryEdge = 0;
    Send(106);
    expectSteps({
        {4880, 400, 146, 4960, 400}, {4960, 400, 146, 4960, 400}, {1240, 400, 147, 1200, 400},
        {1200, 400, 147, 1200, 400}, {1000, 2900, 148, 1000, 2960}, {1000, 2960, 148, 1000, 2960},
        {1000, 340, 149, 1000, 300},
    });
}

TEST_F(MapViewTest, ElevationKeysAndTheWholeMapShift)
{
    MapView2D& view = OpenOn(10, 10);
    // Levels stay within -1 and 18, and '=' works like '+'.
    const struct {
        int32_t from;
        uint8_t key;
        int32_t to;
    } cases[] = {{0, '-', -1}, {-1, '-', -1}, {18, '+', 18}, {17, '=', 18}, {6, '+', 7}};
    for (const auto& c : cases) {
        editor->elevationLevel = c.from;
        Key(c.key);
        EXPECT_EQ(editor->elevationLevel, c.to) << c.from << " " << c.key;
    }
    // Alt moves every entry, outside the map too, in the elevation mode only.
    const int32_t level = Level(view, 2, 2);
    // Still in the terrain mode, so the entry far outside the map stays at 6.
    Key('+', true);
    EXPECT_EQ(Level(view, 200, 200), 6);
    Send(139);
    Key('+', true);
    EXPECT_EQ(Level(view, 200, 200), 7);
    EXPECT_EQ(Level(view, 2, 2), level + 1);
    // Of two steps down this entry can take only one, from 0 to -1, while the others go from 7 to
    // 5. Differences in height are lost at the limits, and shifting back up does not restore them.
    view.Buffer().levels[MapEditBuffer::Index(3, 3)] = 0;
    Key('-', true);
    Key('-', true);
    EXPECT_EQ(Level(view, 3, 3), -1);
    EXPECT_EQ(Level(view, 200, 200), 5);
}

TEST_F(MapViewTest, ControlClickOpensTheLandmarkDialogOnlyInsideTheMap)
{
    MapView2D& view = OpenOn(10, 10);
    // Outside (the map is narrower than the view): nothing.
    view.MouseDown(15 * 16, view.Height() - 8, false, false, true);
    EXPECT_EQ(editor->landmarkDialog, nullptr);
    EXPECT_FALSE(view.paintingSuspended);
    int32_t x = 0, y = 0;
    PointOf(view, 2, 3, x, y);
    view.MouseDown(x, y, false, false, true);
    EXPECT_NE(editor->landmarkDialog, nullptr);
    EXPECT_TRUE(view.paintingSuspended);
    EXPECT_EQ(editor->landmarkColumn, 2);
    EXPECT_EQ(editor->landmarkRow, 3);
    editor->terrainPalette->selected = 5;
    // The button is held over the cell with another tile selected, but nothing may be painted
    // while the dialog has suspended painting.
    view.MouseTrack(x, y, true, 0);
    EXPECT_EQ(Tile(view, 2, 3), 0);
    Send(157);
    view.MouseDown(x, y, false, false, false);
    EXPECT_FALSE(view.paintingSuspended);
    // The same track that left the tile at 0 now paints it, after 157 and a press without Control.
    view.MouseTrack(x, y, true, 0);
    EXPECT_EQ(Tile(view, 2, 3), 5);
}

TEST_F(MapViewTest, PalettePagesFollowTheScreenHeight)
{
    // The palette fits on one page of 44 rows but not of 32, and 15 rows a page take three.
    const struct {
        int32_t height, rows, pages;
    } cases[] = {{480, 15, 3}, {600, 23, 2}, {768, 32, 2}, {957, 44, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TerrainPalette::RowsPerPage(c.height), c.rows) << c.height;
        EXPECT_EQ(TerrainPalette::PageCount(c.rows), c.pages) << c.height;
    }
    OpenOn(10, 10);
    TerrainPalette& palette = *editor->terrainPalette;
    EXPECT_EQ(palette.rowsPerPage, 32);
    EXPECT_FALSE(editor->pageBack->IsVisible());
    EXPECT_TRUE(editor->pageForward->IsVisible());
    Send(151);
    EXPECT_EQ(palette.page, 1);
    // The selection is an index over all pages with 16 slots to a row, so the first slot of page 1
    // is 32 * 16 = 512.
    EXPECT_EQ(palette.selected, 32 * 16);
    EXPECT_FALSE(editor->pageForward->IsVisible());
    Send(150);
    EXPECT_EQ(palette.selected, 0);
    EXPECT_FALSE(editor->pageBack->IsVisible());
    // An empty slot (row 0, column 11) or a click past column 15 changes nothing.
    palette.MouseDown(11 * 17 + 5, 5, false, false, false);
    // Slots are 17 pixels wide, so x = 274 is column 16. It must not run on into the first slot of
    // the next row, which would select 16.
    palette.MouseDown(16 * 17 + 2, 5, false, false, false);
    EXPECT_EQ(palette.selected, 0);
    palette.MouseDown(2 * 17 + 5, 5, false, false, false);
    EXPECT_EQ(palette.selected, 2);
}

TEST_F(MapViewTest, ModesShowTheirPanesAndColours)
{
    MapView2D& view = OpenOn(10, 10);
    EXPECT_TRUE(editor->hideElevationsButton->IsVisible());
    EXPECT_FALSE(editor->showElevationsButton->IsVisible());
    Send(142);
    EXPECT_FALSE(view.showElevations);
    EXPECT_TRUE(editor->showElevationsButton->IsVisible());
    // The elevation mode hides both buttons. The zone mode then offers the show button again, so
    // the choice made with 142 outlives the change of mode.
    Send(139);
    EXPECT_FALSE(editor->showElevationsButton->IsVisible());
    EXPECT_FALSE(editor->hideElevationsButton->IsVisible());
    EXPECT_FALSE(editor->terrainPalette->IsVisible());
    Send(140);
    EXPECT_TRUE(editor->zonePalette->IsVisible());
    EXPECT_TRUE(editor->showElevationsButton->IsVisible());
    Send(138);
    EXPECT_TRUE(editor->terrainPalette->IsVisible());
    EXPECT_FALSE(editor->zonePalette->IsVisible());
    app->DrawFrame();

    EXPECT_EQ(LevelColour(0), (ViewColour{72, 155, 255}));
    EXPECT_EQ(LevelColour(18), (ViewColour{100, 0, 0}));
    EXPECT_EQ(LevelColour(-1), (ViewColour{30, 135, 255}));
    EXPECT_EQ(LevelColour(5), (ViewColour{255, 255, 255}));
    EXPECT_EQ(LevelColour(17), (ViewColour{135, 0, 0}));
    // Levels beyond either end take the colour of the nearest limit.
    EXPECT_EQ(LevelColour(40), LevelColour(18));
    EXPECT_EQ(LevelColour(-9), LevelColour(-1));
    EXPECT_EQ(ZoneColour(6), (ViewColour{255, 253, 21}));
    for (int32_t zone = 0; zone <= 6; ++zone)
        EXPECT_NE(ZoneColour(99), ZoneColour(zone));
}

// Flags are placed near the map's corner when they are added and must be
// moved by hand: the map shows each flag in its cell, the large one over a
// small one, and never the points the computer adds for its plans.
TEST_F(MapViewTest, FlagsShowInTheirCells)
{
    Battle& battle = PaintedBattle(10, 10);
    battle.objectives.Clear(true);
    // Dividing by 20 gives the cells: 55 and 130 fall in (2, 6), while 150, 60 and 159, 79 both
    // fall in (7, 3). Kinds 2 and 3 are points that the map does not show.
    const struct {
        float x, y;
        int32_t kind;
    } points[] = {{55.0f, 130.0f, 0}, {150.0f, 60.0f, 1}, {159.0f, 79.0f, 0}, {10.0f, 10.0f, 2}, {190.0f, 10.0f, 3}};
    for (const auto& p : points) {
        auto* point = new ObjectivePoint;
        point->x = p.x;
        point->y = p.y;
        point->kind = p.kind;
        battle.objectives.Append(point);
    }
    Send(106);
    ASSERT_NE(editor->mapView, nullptr);
    MapView2D& view = *editor->mapView;
    EXPECT_EQ(view.FlagKindAt(2, 6), 0);
    // The flag of kind 0 in this cell was appended later, so kind 1 must win by its kind and not
    // by its place in the list.
    EXPECT_EQ(view.FlagKindAt(7, 3), 1);
    EXPECT_EQ(view.FlagKindAt(0, 0), -1);
    EXPECT_EQ(view.FlagKindAt(9, 0), -1);
    EXPECT_EQ(view.FlagKindAt(6, 6), -1);

    // Drawn in every palette mode, and gone with the flags.
    const uint16_t cloth = app->PackColour16(255, 150, 0);
    auto clothShown = [&] {
        app->DrawFrame();
        const platform::Surface16& frame = backend->FrontSurface();
        int32_t count = 0;
        for (int32_t y = 0; y < frame.height; ++y)
            for (int32_t x = 0; x < frame.width; ++x)
                count += frame.Row(y)[x] == cloth;
        return count;
    };
    const int32_t shown = clothShown();
    EXPECT_GT(shown, 0);
    Send(140);
    EXPECT_EQ(clothShown(), shown);
    battle.objectives.Clear(true);
    // The list was emptied without going through the view, so the view is told to redraw. The
    // count of 0 also shows that nothing else on the screen uses this colour.
    view.Invalidate();
    EXPECT_EQ(clothShown(), 0);
}

}  // namespace
}  // namespace editortest
