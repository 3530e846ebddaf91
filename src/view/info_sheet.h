#pragma once
// The unit information sheet over the top left corner of the battle view:
// what the viewing side may know of one unit, its details or the losses it
// caused. It is drawn again from the unit at every frame.
#include <cstdint>

#include "game/command_numbers.h"
#include "shell/pane.h"

class Battle;
class Picture;
class PString;
class Unit;

// Where the sheet's lines and pictures go: the sheet's pane, or a test's
// record of them.
class SheetCanvas {
public:
    // Sheet coordinates; alignment -1 left, 1 right.
    virtual void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                      uint8_t green, uint8_t blue) = 0;
    virtual void Picture(int32_t number, int32_t x, int32_t y) = 0;

protected:
    ~SheetCanvas() = default;
};

inline constexpr int32_t kSheetPageDetails = 0;
inline constexpr int32_t kSheetPageCasualties = 1;

// The sheet of the unit on one page. The battle may be null (the editor's
// units, a test).
void DrawUnitInfoSheet(SheetCanvas& canvas, Battle* battle, Unit& unit, int32_t page);

class UnitInfoSheet : public Pane, private SheetCanvas {
public:
    static constexpr int32_t kWidth = 402;
    static constexpr int32_t kHeight = 390;
    // The page button's command, and its face.
    static constexpr int32_t kPageCommand = kBattleCommandInfoSheetPage;
    static constexpr int32_t kPageButtonPicture = 10037;

    UnitInfoSheet() = default;
    // Clears the owner's pointer when it still names this sheet.
    ~UnitInfoSheet() override;

    // At the top left of the parent (null: the root pane), on the details
    // page. The owner's pointer (may be null) follows the sheet's life.
    void Init(Pane* parent, Battle* battle, Unit& unit, UnitInfoSheet** owner);
    void SetUnit(Unit& unit);
    void TogglePage();
    Unit* ShownUnit() const { return unit_; }
    int32_t Page() const { return page_; }
    // The owner let go of the sheet (its deletion is under way).
    void Release() { owner_ = nullptr; }

    void Draw() override;

private:
    void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
              uint8_t blue) override;
    void Picture(int32_t number, int32_t x, int32_t y) override;

    Battle* battle_ = nullptr;
    Unit* unit_ = nullptr;
    uint8_t page_ = kSheetPageDetails;
    UnitInfoSheet** owner_ = nullptr;
    // The button face when the battle holds none (no battle screen yet).
    ::Picture* ownFace_ = nullptr;
};
