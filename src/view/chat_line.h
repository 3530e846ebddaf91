#pragma once
// The line in which a network game's player types a message for the
// opponent, in the bottom right corner of the battle view, hidden until a
// key calls it. Enter sends the text and hides the line.
#include <cstdint>

#include "ui/text_field.h"

class GameController;

class ChatLine : public TextField {
public:
    static constexpr int32_t kMaxColumns = 85;
    static constexpr int32_t kRows = 3;
    static constexpr int32_t kCell = 8;

    explicit ChatLine(GameController* controller) : controller_(controller) {}

    // A third of the view's width in 8-pixel cells, at most 85; hidden.
    static int32_t ColumnsFor(int32_t viewWidth);
    void PlaceIn(Pane& view);

    void KeyChar(uint8_t character) override;

private:
    GameController* controller_;
};
