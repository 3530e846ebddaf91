/*
 * Fills a cell buffer from the battle map, lets mouse strokes and resizes change only that buffer,
 * and writes it back on request. Init has to run first, because the buffer is made there. A drag
 * goes from MouseTrack to PaintAt, which changes one cell and has DrawCell show it at once;
 * scrolling, resizing and level shifts ask for a whole repaint instead. Flags and landmarks are
 * not in the buffer but are read from the battle and the map while drawing, so shiftColumns_ and
 * shiftRows_ record how far the cells have moved away from the landmarks until ApplyToMap brings
 * them together.
 */
#include "editor/map_view_2d.h"

#include "battle/battle.h"
#include "battle/objective_point.h"
#include "editor/scenario_editor.h"
#include "editor/value_counter.h"
#include "foundation/truncate.h"
#include "game/terrain_tiles.h"
#include "map/battle_map.h"
#include "map/map_label.h"
#include "render/picture.h"
#include "shell/application.h"

namespace {

constexpr int32_t kTilePicture = 10019;
// A 16-pixel tile and one pixel of spacing: tile column 2 starts at x = 17 * 2 + 1 = 35 in the
// picture.
constexpr int32_t kTileStride = 17;
constexpr int32_t kGridStep = 5;
// LevelColour and ShiftAllElevations keep to this range; DrawCell prints level + 1, so the author
// reads 0 to 19.
constexpr int32_t kLowestLevel = -1;
constexpr int32_t kHighestLevel = 18;
constexpr int32_t kStringGenerating = 1045;

constexpr ViewColour kGridColour = {125, 110, 50};
constexpr ViewColour kMarkerColour = {255, 255, 100};
// New flags are placed near the map's corner and must be moved by hand: the
// author sees where each one stands.
constexpr ViewColour kFlagPoleColour = {235, 235, 235};
constexpr ViewColour kFlagColour = {255, 150, 0};
// World units along one side of a cell; the factor 0.05 used on map sizes is its reciprocal.
constexpr float kCellUnits = 20.0f;
constexpr ViewColour kZoneColours[7] = {{120, 120, 120}, {255, 0, 0}, {255, 255, 255}, {0, 0, 255},
                                        {0, 255, 0},     {0, 0, 0},   {255, 253, 21}};
// Values no palette square paints (a cell both sides claim, say).
constexpr ViewColour kOtherZoneColour = {255, 140, 0};
// Colours of the odd levels from -1 upwards; even levels are mixed from their two neighbours. The
// last entry is reached only as one half of the mix for level 18.
constexpr ViewColour kLevelColours[11] = {{30, 135, 255}, {115, 175, 255}, {195, 210, 255}, {255, 255, 255},
                                          {255, 245, 200}, {255, 180, 180}, {255, 110, 110}, {255, 40, 40},
                                          {195, 0, 0},     {135, 0, 0},     {65, 0, 0}};

// Gives 0 when there is no application, so colours can be packed without a screen.
uint16_t Pack(ViewColour c)
{
    return gApplication != nullptr ? gApplication->PackColour16(c.red, c.green, c.blue) : 0;
}

}  // namespace

ViewColour ZoneColour(int32_t zone)
{
    return zone >= 0 && zone <= 6 ? kZoneColours[zone] : kOtherZoneColour;
}

ViewColour LevelColour(int32_t level)
{
    const int32_t g = level < kLowestLevel ? kLowestLevel : level > kHighestLevel ? kHighestLevel : level;
    // Odd levels have an entry of their own: level -1 takes entry 0 and level 3 takes entry 2.
    if ((g + 1) % 2 == 0)
        return kLevelColours[(g + 1) / 2];
    // Level 4 lies between entries 2 and 3, which gives red (195 + 255) / 2 = 225 and green (210 +
    // 255) / 2 = 232. The clamp above keeps the second index at 10 or less.
    const ViewColour& a = kLevelColours[g / 2];
    const ViewColour& b = kLevelColours[g / 2 + 1];
    return {static_cast<uint8_t>((a.red + b.red) / 2), static_cast<uint8_t>((a.green + b.green) / 2),
            static_cast<uint8_t>((a.blue + b.blue) / 2)};
}

MapView2D::MapView2D() = default;

// The tile picture is held by a plain pointer and must be released here; the buffer goes with its
// unique_ptr.
MapView2D::~MapView2D()
{
    DeleteAndNull(tiles_);
}

void MapView2D::Init(Pane* parent, ScenarioEditor& editor, const BattleMap& map)
{
    editor_ = &editor;
    buffer_ = std::make_unique<MapEditBuffer>();
    tiles_ = LoadPicture(0, kTilePicture);
    const int32_t mapColumns = map.Width(), mapRows = map.Height();
    // The whole buffer is filled, not just the map's part, so that enlarging the map later
    // uncovers blank cells instead of unset ones.
    for (int32_t c = MapEditBuffer::kCells - 1; c >= 0; --c) {
        for (int32_t r = MapEditBuffer::kCells - 1; r >= 0; --r) {
            const int32_t k = MapEditBuffer::Index(c, r);
            if (c < mapColumns && r < mapRows) {
                uint8_t fire = 0;
                // Fire is sampled at the middle of the cell, for column 3 at x = 70, and takes
                // part in the choice of the tile.
                map.FireLevelAt((c + 0.5f) * 20.0f, (r + 0.5f) * 20.0f, &fire);
                const MapCell& cell = map.Cell(c, r);
                buffer_->tiles[k] = static_cast<uint16_t>(FindTerrainTile(cell.cellCode, cell.overlayCode, fire));
                buffer_->levels[k] = static_cast<int8_t>(map.CellElevationLevel(c, r));
                buffer_->zones[k] = cell.setupZone;
            } else {
                buffer_->tiles[k] = 0;
                buffer_->levels[k] = kBlankLevel;
                buffer_->zones[k] = 0;
            }
        }
    }
    // The extra unit keeps a size just short of a full cell from losing it: 399.5 gives 400.5 *
    // 0.05 = 20.025, so 20 columns.
    columns_ = TruncateToInt32((map.SizeX() + 1.0) * 0.05);
    rows_ = TruncateToInt32((map.SizeY() + 1.0) * 0.05);
    scrollColumn_ = scrollRow_ = 0;
    showElevations = true;
    wideBrush = false;
    Pane::Init(parent, kLeft, 0, parent->Width() - kLeft, parent->Height());
    SetCapturesMouse(true);
    Scroll(0, -999);
}

// Rows count upwards from the bottom edge: in a view 600 high, y = 570 is 30 pixels up and so one
// row above scrollRow_. The result may lie outside the map, so callers test it with IsInMap before
// using it as an index.
void MapView2D::CellAt(int32_t x, int32_t y, int32_t& column, int32_t& row) const
{
    column = scrollColumn_ + x / kCellPixels;
    row = scrollRow_ + (Height() - y) / kCellPixels;
}

void MapView2D::Redraw()
{
    ++redraws;
    Invalidate();
}

void MapView2D::Draw()
{
    Pane::Draw();
    const int32_t h = Height(), w = Width();
    for (int32_t c = columns_ - 1; c >= 0; --c) {
        const int32_t left = (c - scrollColumn_) * kCellPixels;
        // Only cells wholly outside the view are skipped; those cut by an edge are still drawn.
        if (left >= w || left + kCellPixels <= 0)
            continue;
        for (int32_t r = rows_ - 1; r >= 0; --r) {
            const int32_t top = h - (r - scrollRow_ + 1) * kCellPixels;
            if (top >= h || top + kCellPixels <= 0)
                continue;
            DrawCell(c, r, false);
        }
    }
    const uint16_t grid = Pack(kGridColour);
    for (int32_t k = kGridStep; k < columns_; k += kGridStep) {
        const int32_t x = (k - scrollColumn_) * kCellPixels;
        if (x >= 0 && x < w) {
            // The line ends with the map where the map is shorter than the view: 20 rows from
            // scroll row 0 reach 320 pixels up.
            const int32_t height = (rows_ - scrollRow_) * kCellPixels;
            DrawLine(x, h, x, h - (height < h ? height : h), grid, 1);
        }
    }
    for (int32_t k = kGridStep; k < rows_; k += kGridStep) {
        const int32_t y = (k - scrollRow_) * kCellPixels;
        if (y >= 0 && y < h) {
            const int32_t width = (columns_ - scrollColumn_) * kCellPixels;
            DrawLine(0, h - y, width < w ? width : w, h - y, grid, 1);
        }
    }
    if (editor_ != nullptr && editor_->testPlay) {
        FillRect({25, 25, 300, 190}, Pack({190, 0, 0}));
        FillRect({75, 75, 250, 140}, Pack({0, 0, 0}));
        PString255 text;
        text.LoadResourceString(kStringGenerating);
        DrawText(&text, 162, 112, 0, 2, 255, 255, 255);
    }
}

int32_t MapView2D::FlagKindAt(int32_t column, int32_t row) const
{
    Battle* battle = editor_ != nullptr ? editor_->CurrentBattle() : nullptr;
    if (battle == nullptr)
        return -1;
    int32_t kind = -1;
    for (int32_t i = 0; i < battle->objectives.Count(); ++i) {
        const auto* point = dynamic_cast<const ObjectivePoint*>(battle->objectives.Get(i));
        // Points the computer adds for its own plans are not flags.
        if (point == nullptr || (point->kind != 0 && point->kind != 1))
            continue;
        // Where the flag stands once the copy is applied: a Shift resize
        // moves the cells, not the flags.
        const int32_t c = static_cast<int32_t>(point->x / kCellUnits);
        const int32_t r = static_cast<int32_t>(point->y / kCellUnits);
        // Starting from -1 and keeping the greater kind lets a large flag win over a small one in
        // the same cell, whatever their order in the list.
        if (c == column && r == row && point->kind > kind)
            kind = point->kind;
    }
    return kind;
}

void MapView2D::DrawFlagsOfCell(int32_t column, int32_t row, int32_t left, int32_t top)
{
    const int32_t kind = FlagKindAt(column, row);
    if (kind < 0)
        return;
    // A pole on a foot and a pennant; the large flag's pennant is the larger.
    const uint16_t pole = Pack(kFlagPoleColour);
    const uint16_t cloth = Pack(kFlagColour);
    DrawLine(left + 3, top + 1, left + 3, top + 14, pole, 1);
    DrawLine(left + 1, top + 14, left + 5, top + 14, pole, 1);
    const int32_t rows = kind == 1 ? 7 : 5;
    const int32_t length = kind == 1 ? 11 : 8;
    const int32_t middle = rows / 2;
    for (int32_t i = 0; i < rows; ++i) {
        // The pennant is longest in its middle line and tapers evenly both ways: the large one
        // reaches 2, 5, 8, 11, 8, 5 and 2 pixels, the small one 2, 5, 8, 5 and 2.
        const int32_t offset = i < middle ? middle - i : i - middle;
        const int32_t reach = length * (middle + 1 - offset) / (middle + 1);
        DrawLine(left + 4, top + 1 + i, left + 4 + reach, top + 1 + i, cloth, 1);
    }
}

// Draws one cell from the buffer in layers: tile, landmark, grid, level number and flags. Draw
// calls it for each cell in view, PaintAt for a single changed cell with toFront set. The counter
// goes up even when nothing can be shown, so it also works without a screen.
void MapView2D::DrawCell(int32_t column, int32_t row, bool toFront)
{
    ++cellsDrawn;
    if (gApplication == nullptr || !IsVisible())
        return;
    const int32_t left = (column - scrollColumn_) * kCellPixels;
    const int32_t top = Height() - (row - scrollRow_ + 1) * kCellPixels;
    const int32_t k = MapEditBuffer::Index(column, row);
    const int32_t tile = static_cast<int16_t>(buffer_->tiles[k]);
    const int32_t tileColumn = tile % kTerrainTileColumns;
    const int32_t tileRow = tile / kTerrainTileColumns;
    const platform::Surface16* surface = tiles_ != nullptr ? tiles_->Surface() : nullptr;
    const int32_t mode = editor_ != nullptr ? editor_->paletteMode : 0;
    if (mode == 2) {
        FillRect({left, top, left + kCellPixels, top + kCellPixels}, Pack(ZoneColour(buffer_->zones[k])));
        // In the zone mode only the inner 12 x 12 pixels of the tile are drawn, leaving a frame
        // two pixels wide in the zone's colour.
        const int32_t sx = kTileStride * tileColumn + 3, sy = kTileStride * tileRow + 3;
        if (surface != nullptr)
            DrawPicturePart(surface, {sx, sy, sx + 12, sy + 12}, left + 2, top + 2);
    } else {
        const int32_t sx = kTileStride * tileColumn + 1, sy = kTileStride * tileRow + 1;
        if (surface != nullptr)
            DrawPicturePart(surface, {sx, sy, sx + kCellPixels, sy + kCellPixels}, left, top);
        // The map is looked up each time: a test play reloads it.
        PString63 label;
        // The map's landmarks stay where they were until ApplyToMap, so the shift is taken off:
        // after a Shift resize that added 3 columns, buffer column 7 shows the landmark of map
        // column 4.
        if (const BattleMap* map = editor_ != nullptr ? editor_->EditedMap() : nullptr)
            map->GetMapLabel(column - shiftColumns_, row - shiftRows_, label);
        if (label.Length() > 0) {
            const uint16_t marker = Pack(kMarkerColour);
            for (int32_t i = 0; i < 4; ++i)
                DrawLine(left + 8 - i, top + 12 + i, left + 8 + i, top + 12 + i, marker, 1);
        }
        const uint16_t grid = Pack(kGridColour);
        // The tile has just covered the grid, so the cell restores its own share of it. The top of
        // row 4 is the same line that Draw puts at k = 5.
        if (column > 0 && column % kGridStep == 0)
            DrawLine(left, top, left, top + kCellPixels, grid, 1);
        if (row % kGridStep == kGridStep - 1)
            DrawLine(left, top, left + kCellPixels, top, grid, 1);
    }
    const int32_t level = buffer_->levels[k];
    // The elevation mode shows the numbers even when they are switched off. A cell at kBlankLevel
    // gets no number in either case.
    if ((showElevations || mode == 1) && level != kBlankLevel) {
        PString15 text;
        text.AssignNumber(level + 1);
        const ViewColour colour = LevelColour(level);
        DrawShadowedText(&text, left + 7, top + 12, 0, 1, colour.red, colour.green, colour.blue, 0, 0, 0, false);
    }
    DrawFlagsOfCell(column, row, left, top);
    if (toFront) {
        // Shown at once, without waiting for the next frame.
        int32_t x = left, y = top;
        LocalToScreen(x, y);
        Rect square = {x, y, x + kCellPixels, y + kCellPixels};
        const Rect bounds = GetScreenBounds();
        // The wide brush can paint cells that are in the map but outside the view, so the square
        // is cut to the pane and dropped when nothing of it remains.
        square.left = square.left < bounds.left ? bounds.left : square.left;
        square.top = square.top < bounds.top ? bounds.top : square.top;
        square.right = square.right > bounds.right ? bounds.right : square.right;
        square.bottom = square.bottom > bounds.bottom ? bounds.bottom : square.bottom;
        if (square.right > square.left && square.bottom > square.top)
            gApplication->CopyToFront(square);
    }
}

void MapView2D::Scroll(int32_t columns, int32_t rows)
{
    // The last scroll position still fills the view: 60 columns in a view 640 pixels wide, which
    // holds 40, stop at 20. A map smaller than the view gives a negative value, raised to 0 below.
    int32_t lastColumn = columns_ - Width() / kCellPixels;
    int32_t lastRow = rows_ - Height() / kCellPixels;
    lastColumn = lastColumn > 0 ? lastColumn : 0;
    lastRow = lastRow > 0 ? lastRow : 0;
    int32_t column = scrollColumn_ + columns;
    int32_t row = scrollRow_ + rows;
    column = column < 0 ? 0 : column > lastColumn ? lastColumn : column;
    row = row < 0 ? 0 : row > lastRow ? lastRow : row;
    // No repaint is asked for when the position stays the same, which is why SetSize calls Redraw
    // itself after Scroll.
    if (column == scrollColumn_ && row == scrollRow_)
        return;
    scrollColumn_ = column;
    scrollRow_ = row;
    Redraw();
}

void MapView2D::CopyCell(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow)
{
    const int32_t from = MapEditBuffer::Index(fromColumn, fromRow);
    const int32_t to = MapEditBuffer::Index(toColumn, toRow);
    buffer_->tiles[to] = buffer_->tiles[from];
    buffer_->levels[to] = buffer_->levels[from];
    buffer_->zones[to] = buffer_->zones[from];
}

void MapView2D::BlankCell(int32_t column, int32_t row)
{
    const int32_t k = MapEditBuffer::Index(column, row);
    buffer_->tiles[k] = 0;
    buffer_->levels[k] = kBlankLevel;
}

// Without shift only the bounds change, and cells cut off at the far edge stay in the buffer and
// return when the map grows again. With shift the content is moved within the buffer.
void MapView2D::SetSize(bool shift)
{
    if (editor_ == nullptr || editor_->mapWidth == nullptr || editor_->mapHeight == nullptr)
        return;
    const int32_t oldColumns = columns_, oldRows = rows_;
    int32_t columns = TruncateToInt32((editor_->mapWidth->Value() + 1) * 0.05);
    int32_t rows = TruncateToInt32((editor_->mapHeight->Value() + 1) * 0.05);
    // Held between one cell and the buffer's size, since the loops below index the buffer with
    // these values.
    columns = columns < 1 ? 1 : columns > MapEditBuffer::kCells ? MapEditBuffer::kCells : columns;
    rows = rows < 1 ? 1 : rows > MapEditBuffer::kCells ? MapEditBuffer::kCells : rows;
    columns_ = columns;
    rows_ = rows;
    // One direction is moved per call, and a change of columns comes before a change of rows.
    if (shift) {
        if (columns > oldColumns) {
            const int32_t d = columns - oldColumns;
            // Growing copies from the far end, so that no column is overwritten before it has been
            // read: from 20 to 23 columns, 19 goes to 22 first and 0 to 3 last. Columns 0 to 2 are
            // then blanked.
            for (int32_t c = columns - 1; c >= d; --c)
                for (int32_t r = 0; r < rows; ++r)
                    CopyCell(c - d, r, c, r);
            for (int32_t c = d - 1; c >= 0; --c)
                for (int32_t r = 0; r < rows; ++r)
                    BlankCell(c, r);
            shiftColumns_ += d;
        } else if (columns < oldColumns) {
            const int32_t d = oldColumns - columns;
            // Shrinking copies towards 0 and so has to run upwards, for the same reason; the first
            // d columns are lost.
            for (int32_t c = 0; c < columns; ++c)
                for (int32_t r = 0; r < rows; ++r)
                    CopyCell(c + d, r, c, r);
            shiftColumns_ -= d;
        } else if (rows > oldRows) {
            const int32_t d = rows - oldRows;
            for (int32_t r = rows - 1; r >= d; --r)
                for (int32_t c = 0; c < columns; ++c)
                    CopyCell(c, r - d, c, r);
            for (int32_t r = d - 1; r >= 0; --r)
                for (int32_t c = 0; c < columns; ++c)
                    BlankCell(c, r);
            shiftRows_ += d;
        } else if (rows < oldRows) {
            const int32_t d = oldRows - rows;
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < columns; ++c)
                    CopyCell(c, r + d, c, r);
            shiftRows_ -= d;
        }
    }
    // While redraws are suppressed the scroll position is not clamped to the new size either.
    if (gEditorSuppressRedraw == 0) {
        Scroll(0, 0);
        Redraw();
    }
}

// Prepares a stroke but paints nothing; the painting is done by MouseTrack. Shift is read only
// here, so the brush keeps its width when the key is let go during the drag.
void MapView2D::MouseDown(int32_t x, int32_t y, bool /*doubleClick*/, bool shift, bool control)
{
    paintingSuspended = false;
    if (control) {
        int32_t column = 0, row = 0;
        CellAt(x, y, column, row);
        if (IsInMap(column, row) && editor_ != nullptr) {
            // The dialog is given the map's own coordinates, without the pending shift. Painting
            // stays suspended until the next press, so moving the mouse afterwards leaves no tiles
            // behind.
            editor_->OpenLandmarkDialog(column - shiftColumns_, row - shiftRows_);
            paintingSuspended = true;
        }
        return;
    }
    wideBrush = shift;
}

void MapView2D::MouseTrack(int32_t x, int32_t y, bool inside, int32_t /*mode*/)
{
    if (!inside || paintingSuspended)
        return;
    if (!wideBrush) {
        PaintAt(x, y);
        return;
    }
    // The wide brush paints 5 x 5 cells around the pointer by stepping one cell's pixels at a
    // time; PaintAt drops the points that fall outside the map.
    for (int32_t i = -2; i <= 2; ++i)
        for (int32_t j = -2; j <= 2; ++j)
            PaintAt(x + kCellPixels * i, y + kCellPixels * j);
}

void MapView2D::MouseUp(int32_t /*x*/, int32_t /*y*/, bool /*rightButton*/)
{
    wideBrush = false;
}

// Writes the selected value of the current mode into the cell under the point. A cell that already
// has the value is left alone, so holding the mouse still over it does not draw it again and
// again.
void MapView2D::PaintAt(int32_t x, int32_t y)
{
    int32_t column = 0, row = 0;
    CellAt(x, y, column, row);
    if (!IsInMap(column, row) || editor_ == nullptr)
        return;
    const int32_t k = MapEditBuffer::Index(column, row);
    switch (editor_->paletteMode) {
    case 0: {
        const auto tile = static_cast<uint16_t>(editor_->SelectedTile());
        if (buffer_->tiles[k] == tile)
            return;
        buffer_->tiles[k] = tile;
        break;
    }
    case 1: {
        const auto level = static_cast<int8_t>(editor_->elevationLevel);
        if (buffer_->levels[k] == level)
            return;
        buffer_->levels[k] = level;
        break;
    }
    default: {
        const auto zone = static_cast<uint8_t>(editor_->SelectedZone());
        if (buffer_->zones[k] == zone)
            return;
        buffer_->zones[k] = zone;
        break;
    }
    }
    DrawCell(column, row, true);
}

// Moves the whole buffer by one level, cells beyond the map's edge included. kBlankLevel is
// treated like any other level, so unnumbered cells show 8 after a step up.
void MapView2D::ShiftAllElevations(bool up)
{
    if (editor_ == nullptr || editor_->paletteMode != 1)
        return;
    for (int8_t& v : buffer_->levels) {
        if (up)
            v = static_cast<int8_t>(v + 1 < kHighestLevel ? v + 1 : kHighestLevel);
        else
            v = static_cast<int8_t>(v > 0 ? v - 1 : kLowestLevel);
    }
    Redraw();
}

void MapView2D::ApplyToMap(BattleMap& map)
{
    // If the resize fails, the landmarks and the pending shift stay as they are, still matching
    // the unchanged map.
    if (!map.Resize(columns_ * 20.0f, rows_ * 20.0f, buffer_.get()))
        return;
    // Landmarks go with their cells; those pushed off the map go.
    OrderedHandleList& labels = map.Labels();
    if (shiftColumns_ != 0 || shiftRows_ != 0) {
        for (int32_t i = 0; i < labels.Count(); ++i) {
            if (auto* label = dynamic_cast<MapLabel*>(labels.Get(i))) {
                label->col += shiftColumns_;
                label->row += shiftRows_;
            }
        }
    }
    // Runs after the move, so that landmarks are judged by their new cells, and also without a
    // shift, because a plain resize can cut cells off too.
    labels.RemoveIf(
        [&](BaseObject* object) {
            auto* label = dynamic_cast<MapLabel*>(object);
            return label != nullptr && !IsInMap(label->col, label->row);
        },
        true);
    // Map and buffer agree again; a shift left standing would move the landmarks a second time at
    // the next call.
    shiftColumns_ = shiftRows_ = 0;
}
