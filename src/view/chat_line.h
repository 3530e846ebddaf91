#pragma once
// The line in which a network game's player types a message for the
// opponent, in the bottom right corner of the battle view, hidden until a
// key calls it. Enter sends the text and hides the line.
#include <cstdint>

#include "ui/text_field.h"

class BattleHost;

class ChatLine : public TextField {
public:
    static constexpr int32_t kMaxColumns = 85;
    static constexpr int32_t kRows = 3;
    static constexpr int32_t kCell = 8;

    // Without a game (null) the typed line goes nowhere.
    explicit ChatLine(BattleHost* host) : host_(host) {}

    // A third of the view's width in 8-pixel cells, at most 85; hidden.
    static int32_t ColumnsFor(int32_t viewWidth);
    void PlaceIn(Pane& view);

    void KeyChar(uint8_t character) override;

private:
    BattleHost* host_;
};
