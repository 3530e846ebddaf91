// The map screen: its tool column, the palettes, the size steps and the
// elevation keys.
#include "editor/map_palette.h"

#include "editor/editor_widgets.h"
#include "editor/map_view_2d.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "game/terrain_tiles.h"
#include "map/battle_map.h"
#include "render/picture.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"

using namespace editorui;

namespace {

constexpr int32_t kTilePicture = 10019;
constexpr int32_t kZonePicture = 10013;
// Tiles repeat every 17 pixels while the selection frame is 18 wide, so the frame also covers the
// first pixel line of the next tile.
constexpr int32_t kTileStride = 17;
constexpr int32_t kStringToolHelp = 1640;
constexpr int32_t kStringWidth = 890, kStringHeight = 891;
constexpr int32_t kStringElevationTool = 1040, kStringElevationKeys = 1041, kStringElevationAlt = 1042;
constexpr int32_t kStringZoneMode = 1044;
constexpr int32_t kStringFirstTileName = 5000;
constexpr int16_t kModeSound = 151, kElevationSound = 150;
constexpr uint16_t kSizeRepeat = 150, kScrollRepeat = 250;
constexpr int32_t kScrollStep = 12;
constexpr int32_t kSizeStep = 80;
// The status line shows a level plus one, so this range reads as 0 to 19.
constexpr int32_t kLowestLevel = -1, kHighestLevel = 18;
// An operation's axis and a battle map's area.
constexpr int32_t kLongestAxis = 5000;
constexpr int32_t kShortestAxis = 1200;
constexpr int32_t kShortestSide = 300;
constexpr int64_t kLargestArea = 5000000;
// A cell is 20 m, so 60 cells equal the 1200 m of kShortestAxis, and 150 cells equal the 3000 m
// front limit of an operation.
constexpr int32_t kShortestAttackCells = 60;
constexpr int32_t kWidestFrontCells = 150;

// The numeric order matters. The three mode commands are consecutive so that subtracting
// kTerrainMode gives paletteMode 0 to 2, and the four scroll commands index a table in
// CommandMapScreen.
enum MapCommand : int32_t {
    kDone = 136,
    kTerrainMode = 138,
    kElevationMode = 139,
    kZoneMode = 140,
    kShowElevations = 141,
    kHideElevations = 142,
    kRandomMap = 143,
    kWidthUp = 146,
    kWidthDown = 147,
    kHeightUp = 148,
    kHeightDown = 149,
    kPageBack = 150,
    kPageForward = 151,
    kScrollUp = 152,
    kScrollRight = 153,
    kScrollDown = 154,
    kScrollLeft = 155,
};

// Draws two nested one-pixel frames. The rectangle is passed by value, so shrinking it here leaves
// the caller's copy alone.
void Outline(Pane& pane, Rect r, uint16_t outer, uint16_t inner)
{
    pane.FrameRect(r, outer);
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
    pane.FrameRect(r, inner);
}

}  // namespace

// --- TerrainPalette

TerrainPalette::~TerrainPalette()
{
    DeleteAndNull(picture_);
}

// Counts the whole tile rows that fit below kTop: 300 free pixels give 17 rows, using 289. The
// floor of one keeps PageCount from dividing by zero on a very low parent.
int32_t TerrainPalette::RowsPerPage(int32_t parentHeight)
{
    const int32_t rows = (parentHeight - kTop) / kTileStride;
    return rows < 1 ? 1 : rows;
}

int32_t TerrainPalette::PageCount(int32_t rows)
{
    // Rounds up so that a partly filled last page still counts. With 35 tile rows and 17 per page,
    // (35 + 16) / 17 gives 3 pages.
    return (rows + kTileRows - 1) / rows;
}

void TerrainPalette::Init(Pane* parent, ScenarioEditor& editor)
{
    editor_ = &editor;
    picture_ = LoadPicture(0, kTilePicture);
    rowsPerPage = RowsPerPage(parent->Height());
    // The extra pixel leaves room for the bottom edge of the selection frame on the last row.
    Pane::Init(parent, 0, kTop, kWidth, rowsPerPage * kTileStride + 1);
    page = 0;
    pageCount = PageCount(rowsPerPage);
    selected = 0;
    // The first page has nothing before it, and a single page has nothing after it either. The
    // editor's page buttons must already exist here, or they would stay visible.
    if (editor.pageBack != nullptr)
        editor.pageBack->SetVisible(false);
    if (pageCount == 1 && editor.pageForward != nullptr)
        editor.pageForward->SetVisible(false);
}

void TerrainPalette::Draw()
{
    Pane::Draw();
    // Each page is a horizontal slice of one tall picture. The slice's lower edge is cut to the
    // picture height, since the last page may reach past its end.
    const int32_t top = page * rowsPerPage * kTileStride;
    if (picture_ != nullptr && picture_->Surface() != nullptr) {
        int32_t bottom = top + rowsPerPage * kTileStride;
        if (bottom > picture_->Height())
            bottom = picture_->Height();
        DrawPicturePart(picture_->Surface(), {0, top, 272, bottom}, 0, 0);
    }
    // Truncating divisions: a selection on an earlier page frames nothing shown.
    const int32_t d = selected - page * rowsPerPage * kTerrainTileColumns;
    // A selection in row 3, column 2 of the shown page gets its frame at x 34, y 51.
    const int32_t left = (d % kTerrainTileColumns) * kTileStride;
    const int32_t frameTop = (d / kTerrainTileColumns) * kTileStride;
    Outline(*this, {left, frameTop, left + 18, frameTop + 18}, Colour(0, 255, 255), Colour(255, 255, 0));
}

void TerrainPalette::MouseDown(int32_t x, int32_t y, bool, bool, bool)
{
    const int32_t column = x / kTileStride;
    if (column > 15)
        return;
    // The index counts through the whole tile table, not just the page. On page 1 with 17 rows per
    // page, a click at x 20, y 40 hits row 17 + 2 and column 1.
    const int32_t index = (page * rowsPerPage + y / kTileStride) * kTerrainTileColumns + column;
    // Entries with cell code -1 cannot be selected, and a click past the end of the table keeps
    // the old selection. The range test must come first because it guards the array access.
    if (index < 0 || index >= kTerrainTileCount || kTerrainTiles[static_cast<size_t>(index)].cellCode == -1)
        return;
    selected = index;
    Invalidate();
    if (editor_ != nullptr)
        editor_->RedrawMapStatus();
}

// Moves one page if there is one in that direction and keeps the page buttons in step: the
// opposite button becomes visible, and the one used is hidden on reaching the end. Turning forward
// selects the first tile of the new page, turning back selects tile 0 of the table. At either end
// the page and selection stay as they are.
void TerrainPalette::TurnPage(bool back)
{
    ScenarioEditor& editor = *editor_;
    if (back && page > 0) {
        --page;
        selected = 0;
        Invalidate();
        if (editor.pageForward != nullptr)
            editor.pageForward->SetVisible(true);
        if (page == 0 && editor.pageBack != nullptr)
            editor.pageBack->SetVisible(false);
    } else if (!back && page < pageCount - 1) {
        ++page;
        selected = page * rowsPerPage * kTerrainTileColumns;
        Invalidate();
        if (editor.pageBack != nullptr)
            editor.pageBack->SetVisible(true);
        if (page == pageCount - 1 && editor.pageForward != nullptr)
            editor.pageForward->SetVisible(false);
    }
    editor.RedrawMapStatus();
}

// --- SetupZonePalette

SetupZonePalette::~SetupZonePalette()
{
    DeleteAndNull(picture_);
}

void SetupZonePalette::Init(Pane* parent, ScenarioEditor& editor)
{
    editor_ = &editor;
    picture_ = LoadPicture(0, kZonePicture);
    Pane::Init(parent, 0, TerrainPalette::kTop, TerrainPalette::kWidth, parent->Height() - 83);
    // The choice is kept in the editor rather than in the palette, and it starts again at the
    // first square each time the screen opens.
    editor.zoneChoice = 0;
}

void SetupZonePalette::Draw()
{
    Pane::Draw();
    if (picture_ != nullptr)
        DrawPicture(picture_->Surface(), 0, 0);
    const int32_t left = editor_->zoneChoice * kSquare;
    Outline(*this, {left, 0, left + kSquare, kSquare}, Colour(0, 255, 255), Colour(255, 255, 0));
}

void SetupZonePalette::MouseDown(int32_t x, int32_t y, bool, bool, bool)
{
    // The zone squares form a single row at the top, so clicks further down the pane are ignored.
    if (y > kSquare)
        return;
    const int32_t square = x / kSquare;
    if (square < 0 || square >= kSquares)
        return;
    editor_->zoneChoice = square;
    Invalidate();
    editor_->RedrawMapStatus();
}

// --- Status line and mode frame

void MapToolStatusLine::GetLines(PString255 lines[3]) const
{
    for (int32_t i = 0; i < 3; ++i)
        lines[i].AssignCString("");
    switch (editor_.paletteMode) {
    case 0: {
        // SelectedTile supplies an index into the tile table, checked before use. The entry's name
        // field is an offset into the string table, so a name of 12 loads text 5012.
        const int32_t tile = editor_.SelectedTile();
        if (tile >= 0 && tile < kTerrainTileCount)
            lines[0].LoadResourceString(kStringFirstTileName + kTerrainTiles[static_cast<size_t>(tile)].name);
        break;
    }
    case 1:
        lines[0].LoadResourceString(kStringElevationTool);
        // Levels are stored one lower than they are shown: the lowest, -1, appears as 0.
        lines[0].AppendNumber(editor_.elevationLevel + 1);
        lines[1].LoadResourceString(kStringElevationKeys);
        lines[2].LoadResourceString(kStringElevationAlt);
        break;
    default:
        lines[0].LoadResourceString(kStringZoneMode);
        break;
    }
}

void MapToolStatusLine::Draw()
{
    Pane::Draw();
    PString255 lines[3];
    GetLines(lines);
    // Elevation mode stacks three lines from y 8 in steps of 10. The other modes fill just the
    // first line, which is placed at y 20 instead.
    const int32_t ys[3] = {editor_.paletteMode == 1 ? 8 : 20, 18, 28};
    for (int32_t i = 0; i < 3; ++i) {
        if (lines[i].Length() > 0)
            DrawText(&lines[i], 2, ys[i], -1, 1, 255, 255, 255);
    }
}

void MapModeFrame::Draw()
{
    Pane::Draw();
    // The mode buttons sit 34 pixels apart, at y 2, 36 and 70, and the frame starts two pixels
    // above the active one. Mode 2 gives 68 to 104, which ends exactly at the pane's height.
    const int32_t top = editor_.paletteMode * 34;
    const uint16_t colour = Colour(50, 255, 255);
    Outline(*this, {0, top, 54, top + 36}, colour, colour);
}

// --- The screen

void ScenarioEditor::OpenMapPalette()
{
    BattleMap* map = EditedMap();
    // Without a map to edit or a root pane nothing is created and the main panel stays visible.
    if (map == nullptr || rootPane == nullptr)
        return;
    if (mainPanel != nullptr)
        mainPanel->SetVisible(false);
    Pane* d = dialogPanel = NewPanel(rootPane, 0, 0, rootPane->Width(), rootPane->Height());
    auto* legend = new PicturePane;
    legend->Init(d, 0, 128, 10014);
    StaticText* help = NewLabel(d, 0, 150, TerrainPalette::kWidth, kStringToolHelp);
    help->SetFont(1);
    help->SetAlignment(0);
    NewButton(d, 0, 0, kDone, kOkPicture, 0, kDialogSound);
    NewButton(d, 0, 36, 137, 10012, 0, kDialogSound);
    showElevationsButton = NewButton(d, 4, 74, kShowElevations, 10028, 5, kElevationSound);
    // The show and hide buttons share one position, so just one of them may be visible at a time.
    // ShowPaletteMode later derives the choice from the map view.
    showElevationsButton->SetVisible(false);
    hideElevationsButton = NewButton(d, 4, 74, kHideElevations, 10029, 5, kElevationSound);
    paletteMode = 0;
    modeFrame = new MapModeFrame(*this);
    modeFrame->Init(d, 120, 0, 55, 104);
    modeFrame->SetBackgroundColour(Colour(38, 41, 30));
    NewButton(modeFrame, 2, 2, kTerrainMode, 10034, 0, kModeSound);
    NewButton(modeFrame, 2, 36, kElevationMode, 10035, 0, kModeSound);
    NewButton(modeFrame, 2, 70, kZoneMode, 10036, 0, kModeSound);
    NewLabel(d, 0, 109, 44, kStringWidth);
    mapWidth = new ValueCounter;
    // Adding 0.5 before truncating rounds the size to the nearest metre, so 1199.6 becomes 1200.
    mapWidth->Init(d, 54, 112, 39, TruncateToInt32(map->SizeX() + 0.5), "m");
    NewButton(d, 94, 107, kWidthUp, kPlusPicture, 5)->SetAutoRepeat(kSizeRepeat);
    NewButton(d, 114, 107, kWidthDown, kMinusPicture, 5)->SetAutoRepeat(kSizeRepeat);
    NewLabel(d, 143, 109, 33, kStringHeight);
    mapHeight = new ValueCounter;
    mapHeight->Init(d, 200, 112, 39, TruncateToInt32(map->SizeY() + 0.5), "m");
    NewButton(d, 240, 107, kHeightUp, kPlusPicture, 5)->SetAutoRepeat(kSizeRepeat);
    NewButton(d, 260, 107, kHeightDown, kMinusPicture, 5)->SetAutoRepeat(kSizeRepeat);
    NewButton(d, 185, 0, kRandomMap, 10060, 0, kModeSound);
    NewButton(d, 215, 35, kScrollUp, 10020, 5)->SetAutoRepeat(kScrollRepeat);
    NewButton(d, 245, 50, kScrollRight, 10021, 5)->SetAutoRepeat(kScrollRepeat);
    NewButton(d, 215, 65, kScrollDown, 10022, 5)->SetAutoRepeat(kScrollRepeat);
    NewButton(d, 185, 50, kScrollLeft, 10023, 5)->SetAutoRepeat(kScrollRepeat);
    // The page buttons get their own transparent panel so that ShowPaletteMode can hide both at
    // once. They must be created before the terrain palette, whose Init sets their visibility.
    pageButtons = NewPanel(d, 0, 184, 122, 25, false);
    pageBack = NewButton(pageButtons, 0, 0, kPageBack, 10026, 2);
    pageForward = NewButton(pageButtons, 61, 0, kPageForward, 10027, 2);
    statusLine = new MapToolStatusLine(*this);
    statusLine->Init(d, 122, 179, 158, 30);
    statusLine->SetBackgroundColour(Colour(24, 26, 18));
    terrainPalette = new TerrainPalette;
    terrainPalette->Init(d, *this);
    terrainPalette->SetBackgroundColour(Colour(24, 26, 18));
    zonePalette = new SetupZonePalette;
    zonePalette->Init(d, *this);
    zonePalette->SetBackgroundColour(Colour(24, 26, 18));
    // Matches paletteMode 0 set above, in which the terrain palette is the one on show.
    zonePalette->SetVisible(false);
    mapView = new MapView2D;
    mapView->Init(d, *this, *map);
    mapView->SetBackgroundColour(Colour(0, 0, 0));
    // Counted in cells of 20 m: 150 limits a side to 3000 m in an operation, 200 to 4000 m
    // otherwise. StepMapSize lets an operation's attack axis go beyond this.
    largestMapSize = CurrentOperation() != nullptr ? 150 : 200;
}

void ScenarioEditor::CloseMapPalette()
{
    // Edits live in the map view until this point, so they must be written to the map before the
    // panel is deleted.
    if (mapView != nullptr) {
        if (BattleMap* map = EditedMap())
            mapView->ApplyToMap(*map);
    }
    DeletePaneAndNull(dialogPanel);
    DeletePaneAndNull(secondPanel);
    ForgetRandomMapChoices();
    // These pointers refer to widgets placed on the deleted panel. Other methods test them for
    // null to find out whether the map screen is open, so a new widget pointer needs clearing here
    // too.
    mapView = nullptr;
    mapWidth = mapHeight = nullptr;
    terrainPalette = nullptr;
    zonePalette = nullptr;
    statusLine = modeFrame = pageButtons = nullptr;
    pageBack = pageForward = showElevationsButton = hideElevationsButton = nullptr;
    if (mainPanel != nullptr)
        mainPanel->SetVisible(true);
}

int32_t ScenarioEditor::SelectedTile() const
{
    // Falls back to tile 0 while no palette exists.
    return terrainPalette != nullptr ? terrainPalette->selected : 0;
}

void ScenarioEditor::RedrawMapStatus()
{
    if (statusLine != nullptr)
        statusLine->Invalidate();
}

void ScenarioEditor::ShowPaletteMode()
{
    // The cast gives the braced list a single pointer type, which the loop needs.
    for (Pane* pane : {modeFrame, statusLine, static_cast<Pane*>(mapView)}) {
        if (pane != nullptr)
            pane->Invalidate();
    }
    if (terrainPalette != nullptr)
        terrainPalette->SetVisible(paletteMode == 0);
    if (pageButtons != nullptr)
        pageButtons->SetVisible(paletteMode == 0);
    if (zonePalette != nullptr)
        zonePalette->SetVisible(paletteMode == 2);
    // The view's own flag decides which of the two elevation buttons returns. In elevation mode,
    // paletteMode 1, both stay hidden whatever the flag says.
    const bool shown = mapView != nullptr && mapView->showElevations;
    if (showElevationsButton != nullptr)
        showElevationsButton->SetVisible(paletteMode != 1 && !shown);
    if (hideElevationsButton != nullptr)
        hideElevationsButton->SetVisible(paletteMode != 1 && shown);
}

// Changes one side of the map by a single step and returns whether the step was made.
// FitOperationMap relies on a false result to stop its loop.
bool ScenarioEditor::StepMapSize(int32_t command)
{
    if (mapWidth == nullptr || mapHeight == nullptr)
        return false;
    const bool widthStep = command == kWidthUp || command == kWidthDown;
    ValueCounter& counter = widthStep ? *mapWidth : *mapHeight;
    const int32_t other = widthStep ? mapHeight->Value() : mapWidth->Value();
    const int32_t v = counter.Value();
    // Along an operation's attack: west and east for the width.
    Operation* operation = CurrentOperation();
    bool axis = false;
    if (operation != nullptr) {
        // axis tells whether the side being changed runs along the attack, which then gets its own
        // upper and lower limits.
        const int32_t edge = operation->Settings().entryEdge;
        axis = widthStep ? edge == 0 || edge == 2 : edge == 1 || edge == 3;
    }
    if (command == kWidthUp || command == kHeightUp) {
        const int32_t t = v + kSizeStep;
        bool allowed = false;
        // An operation limits each side separately: 5000 m along the attack, 3000 m across it.
        // Other maps are limited by side and also by area, so at 4000 m wide the height may reach
        // 1250 m. The product is computed in 64 bits.
        if (operation != nullptr)
            allowed = axis ? t <= kLongestAxis : t <= largestMapSize * 20;
        else
            allowed = t <= largestMapSize * 20 && static_cast<int64_t>(t) * other <= kLargestArea;
        if (!allowed)
            return false;
        counter.Add(kSizeStep);
        // Growing from a size off the 80 m grid lands on the grid: 1230 goes to 1310, and removing
        // the remainder of 30 leaves 1280.
        if (counter.Value() % kSizeStep != 0)
            counter.Add(-(counter.Value() % kSizeStep));
    } else {
        const int32_t minimum = operation != nullptr && axis ? kShortestAxis : kShortestSide;
        // Already at or below the minimum, the size is left alone. Otherwise the next step is
        // shortened when needed: with a minimum of 1200, a value of 1230 drops by 30 instead of
        // 80.
        if (v <= minimum)
            return false;
        // Off the 80 m grid the last step stops at the minimum.
        counter.Add(v - kSizeStep < minimum ? minimum - v : -kSizeStep);
    }
    // The counter has to be updated before this call, which passes just the state of the Shift key
    // and no size.
    if (mapView != nullptr)
        mapView->SetSize(gApplication != nullptr && gApplication->IsShiftDown());
    return true;
}

void ScenarioEditor::CommandMapScreen(int32_t command)
{
    switch (command) {
    case kDone:
        CloseMapPalette();
        break;
    case kTerrainMode:
    case kElevationMode:
    case kZoneMode:
        // kZoneMode, 140, minus kTerrainMode, 138, gives mode 2, the value ShowPaletteMode tests
        // for the zone palette.
        paletteMode = command - kTerrainMode;
        ShowPaletteMode();
        break;
    case kShowElevations:
    case kHideElevations: {
        const bool show = command == kShowElevations;
        if (showElevationsButton != nullptr)
            showElevationsButton->SetVisible(!show);
        if (hideElevationsButton != nullptr)
            hideElevationsButton->SetVisible(show);
        if (mapView != nullptr) {
            mapView->showElevations = show;
            mapView->Invalidate();
        }
        break;
    }
    case kWidthUp:
    case kWidthDown:
    case kHeightUp:
    case kHeightDown:
        StepMapSize(command);
        break;
    case kPageBack:
    case kPageForward:
        if (terrainPalette != nullptr)
            terrainPalette->TurnPage(command == kPageBack);
        break;
    default:
        if (mapView != nullptr) {
            // Rows follow the numeric order of the scroll commands, so kScrollLeft, 155, picks row
            // 3 and scrolls by -12, 0. Reordering either one would mix up the directions.
            const int32_t steps[4][2] = {{0, kScrollStep}, {kScrollStep, 0}, {0, -kScrollStep}, {-kScrollStep, 0}};
            mapView->Scroll(steps[command - kScrollUp][0], steps[command - kScrollUp][1]);
        }
        break;
    }
}

void ScenarioEditor::HandleElevationKey(uint8_t key, bool alt)
{
    // The equals sign counts as plus, so on keyboards where both share a key Shift is not needed.
    if (mapView == nullptr || (key != '+' && key != '=' && key != '-'))
        return;
    // With Alt the keys move the elevations of the whole map and leave the chosen level unchanged.
    if (alt) {
        mapView->ShiftAllElevations(key != '-');
        return;
    }
    if (key == '-')
        elevationLevel = elevationLevel > 0 ? elevationLevel - 1 : kLowestLevel;
    else
        elevationLevel = elevationLevel + 1 < kHighestLevel ? elevationLevel + 1 : kHighestLevel;
    RedrawMapStatus();
}

void ScenarioEditor::FitOperationMap(int32_t entryEdge)
{
    BattleMap* map = EditedMap();
    if (map == nullptr)
        return;
    // Edges 0 and 2 put the attack along the width, the others along the height.
    const bool westEast = entryEdge == 0 || entryEdge == 2;
    // Along the attack at least 60 cells, across it at most 150.
    const struct {
        int32_t command;
        // True for the check that lengthens the attack axis, false for the one that narrows the
        // front.
        bool grow;
    } checks[2] = {
        {westEast ? kWidthUp : kHeightUp, true},
        {westEast ? kHeightDown : kWidthDown, false},
    };
    for (const auto& check : checks) {
        // Fetched again on each pass, because the first pass may have changed the map's size.
        map = EditedMap();
        if (map == nullptr)
            return;
        // Picks the dimension to measure. For a west-east attack the growing check counts columns
        // and the shrinking one rows; for the other edges it is the reverse.
        const bool alongColumns = check.grow == westEast;
        const int32_t cells = alongColumns ? map->Width() : map->Height();
        if (check.grow ? cells >= kShortestAttackCells : cells <= kWidestFrontCells)
            continue;
        // Resizing goes through the map screen itself, so an open dialog is removed first and
        // command 106 is issued with redrawing suppressed. The loop below needs the map view to
        // exist afterwards and makes no step without it.
        DeletePaneAndNull(dialogPanel);
        parameters = {};
        gEditorSuppressRedraw = 1;
        HandleCommand(106);
        // Measures the view rather than the map, since the map does not receive the new size until
        // the screen closes.
        auto viewCells = [&] { return alongColumns ? mapView->Columns() : mapView->Rows(); };
        // Each step moves 80 m; the steps an operation needs are always allowed.
        for (int32_t guard = 0; mapView != nullptr && guard < MapEditBuffer::kCells; ++guard) {
            if (check.grow ? viewCells() >= kShortestAttackCells : viewCells() <= kWidestFrontCells)
                break;
            if (!StepMapSize(check.command))
                break;
        }
        // Suppression ends before the screen is closed. kDone leads to CloseMapPalette, which
        // writes the resized view back to the map, so leaving it out would lose the new size.
        gEditorSuppressRedraw = 0;
        HandleCommand(kDone);
    }
}
