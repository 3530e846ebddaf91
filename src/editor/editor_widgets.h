#pragma once
// Small builders of the editor's dialogs: panels, labels, popups from the
// string table, counters with their step buttons, picture buttons.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/pstring.h"

class Pane;
class PopupMenu;
class StaticText;
class StripButton;
class ValueCounter;

namespace editorui {

// OK and cancel faces, the click sound of dialog buttons, the counter steps.
inline constexpr int32_t kOkPicture = 11101;
inline constexpr int32_t kCancelPicture = 11103;
inline constexpr int16_t kDialogSound = 152;
inline constexpr int32_t kPlusPicture = 10024;
inline constexpr int32_t kMinusPicture = 10025;

uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue);
// A plain pane; filled with the dialog colour unless transparent.
Pane* NewPanel(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool filled = true);
StaticText* NewLabel(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t stringId);
PopupMenu* NewPopup(Pane* parent, int32_t x, int32_t y, const std::vector<PString31>& items, int32_t selected,
                    int32_t command = -1);
// The items are string-table texts.
PopupMenu* NewPopupOf(Pane* parent, int32_t x, int32_t y, std::initializer_list<int32_t> stringIds, int32_t selected,
                      int32_t command = -1);
// Texts first .. first + count - 1.
PopupMenu* NewPopupRange(Pane* parent, int32_t x, int32_t y, int32_t firstId, int32_t count, int32_t selected,
                         int32_t command = -1);
StripButton* NewButton(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t kind,
                       int16_t sound = 0);
// A "+" and a "-" button repeating while held.
void NewStepButtons(Pane* parent, int32_t plusX, int32_t plusY, int32_t minusX, int32_t minusY, int32_t plusCommand,
                    int32_t minusCommand, uint16_t repeatMs);

}  // namespace editorui
