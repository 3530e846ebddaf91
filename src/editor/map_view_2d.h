#pragma once
// The map screen's canvas: a top view of the edited map, one cell per 16 x 16
// pixels, column 0 at the left and row 0 at the bottom. It paints a working
// copy of the map (tile, level and zone of every cell), which goes into the
// battle map only when the screen is closed or a test play starts.
#include <cstdint>
#include <memory>

#include "map/map_size.h"
#include "shell/pane.h"

class BattleMap;
class Picture;
class ScenarioEditor;

// The painted copy of a map.
using MapEditBuffer = MapBuildBuffer;

// Colours of the view, as red, green, blue.
struct ViewColour {
    uint8_t red, green, blue;
    bool operator==(const ViewColour&) const = default;
};
ViewColour ZoneColour(int32_t zone);
// Levels outside -1..18 take the colour of the nearest level.
ViewColour LevelColour(int32_t level);

class MapView2D : public Pane {
public:
    static constexpr int32_t kCellPixels = 16;
    static constexpr int32_t kBlankLevel = 6;
    static constexpr int32_t kLeft = 280;  // right of the tool column

    MapView2D();
    ~MapView2D() override;

    // The copy made from the map, the view placed right of the tool column.
    void Init(Pane* parent, ScenarioEditor& editor, const BattleMap& map);
    void Draw() override;
    void DrawCell(int32_t column, int32_t row, bool toFront);
    // By cells; clamped so that the map fills the view where it can.
    void Scroll(int32_t columns, int32_t rows);
    // The size of the editor's width and height counters; with shift the
    // change happens at column or row 0 and the content moves.
    void SetSize(bool shift);
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    virtual void PaintAt(int32_t x, int32_t y);
    // Every level of the buffer, in the elevation mode only.
    void ShiftAllElevations(bool up);
    // The copy goes into the map, landmarks moved as the cells were.
    void ApplyToMap(BattleMap& map);

    // The largest victory flag standing in a cell (0 small, 1 large), -1
    // when none does.
    int32_t FlagKindAt(int32_t column, int32_t row) const;

    // The cell under a view point (truncating divisions).
    void CellAt(int32_t x, int32_t y, int32_t& column, int32_t& row) const;
    bool IsInMap(int32_t column, int32_t row) const { return column >= 0 && column < columns_ && row >= 0 && row < rows_; }

    MapEditBuffer& Buffer() { return *buffer_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    int32_t ScrollColumn() const { return scrollColumn_; }
    int32_t ScrollRow() const { return scrollRow_; }
    bool wideBrush = false;
    bool paintingSuspended = false;
    bool showElevations = true;
    // Cells drawn so far, and full redraws asked for: what the tests watch.
    int32_t cellsDrawn = 0;
    int32_t redraws = 0;

private:
    void Redraw();
    void CopyCell(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow);
    void BlankCell(int32_t column, int32_t row);
    void DrawFlagsOfCell(int32_t column, int32_t row, int32_t left, int32_t top);

    ScenarioEditor* editor_ = nullptr;
    Picture* tiles_ = nullptr;
    std::unique_ptr<MapEditBuffer> buffer_;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t scrollColumn_ = 0;
    int32_t scrollRow_ = 0;
    // How far a Shift resize moved the content since the copy was made.
    int32_t shiftColumns_ = 0;
    int32_t shiftRows_ = 0;
};
