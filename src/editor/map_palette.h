#pragma once
// The map screen's tool column: the paged terrain tile palette, the zone
// palette, the status line and the frame of the mode buttons.
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"

class Picture;
class ScenarioEditor;

class TerrainPalette : public Pane {
public:
    static constexpr int32_t kTop = 209;
    static constexpr int32_t kWidth = 280;
    static constexpr int32_t kTileRows = 44;

    ~TerrainPalette() override;
    // Tile rows a parent of that height shows, at least 1; pages for them.
    static int32_t RowsPerPage(int32_t parentHeight);
    static int32_t PageCount(int32_t rowsPerPage);
    // Below the tool column, as many tile rows per page as the parent holds.
    void Init(Pane* parent, ScenarioEditor& editor);
    void TurnPage(bool back);
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

    int32_t page = 0;
    int32_t pageCount = 1;
    int32_t rowsPerPage = 1;
    int32_t selected = 0;

private:
    ScenarioEditor* editor_ = nullptr;
    Picture* picture_ = nullptr;
};

class SetupZonePalette : public Pane {
public:
    static constexpr int32_t kSquare = 39;
    static constexpr int32_t kSquares = 7;

    ~SetupZonePalette() override;
    void Init(Pane* parent, ScenarioEditor& editor);
    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    ScenarioEditor* editor_ = nullptr;
    Picture* picture_ = nullptr;
};

// What the tool of the current mode paints.
class MapToolStatusLine : public Pane {
public:
    explicit MapToolStatusLine(ScenarioEditor& editor) : editor_(editor) {}
    void Draw() override;
    // The lines drawn, for the tests.
    void GetLines(PString255 lines[3]) const;

private:
    ScenarioEditor& editor_;
};

// Frames the button of the current mode.
class MapModeFrame : public Pane {
public:
    explicit MapModeFrame(ScenarioEditor& editor) : editor_(editor) {}
    void Draw() override;

private:
    ScenarioEditor& editor_;
};
