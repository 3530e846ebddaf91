#pragma once
// The list of the battle screen's keys, in two columns over the battle view;
// a click on it closes it. The map it was opened over keeps a pointer to it,
// cleared when it goes.
#include <cstdint>

#include "shell/pane.h"

class BattleMap;

class KeyHelpOverlay : public Pane {
public:
    static constexpr int32_t kWidth = 620;
    static constexpr int32_t kHeight = 335;
    static constexpr int32_t kRows = 23;
    static constexpr int32_t kFirstText = 1200;
    static constexpr int32_t kColumnStride = 50;

    explicit KeyHelpOverlay(BattleMap* map) : map_(map) {}
    ~KeyHelpOverlay() override;

    // Centred across the pane, with a third of the free height below it.
    void PlaceOver(Pane& pane);
    // The map goes first: the overlay no longer tells it when it goes.
    void ForgetMap() { map_ = nullptr; }

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    // At 345, or further left when the widest line would not fit.
    static int32_t SecondColumnX();

protected:
    // Every text goes through here, in drawing order; tests record them.
    virtual void PutText(const PString& text, int32_t x, int32_t y, int32_t alignment, uint8_t red, uint8_t green,
                         uint8_t blue);

private:
    BattleMap* map_;
};
