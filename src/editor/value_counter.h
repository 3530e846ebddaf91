#pragma once
// The numeric field of the editor's dialogs: a number followed by a short
// suffix (" tours"). It takes no input of its own; the plus and minus
// buttons beside it send editor commands, whose handlers step and clamp it.
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"

// Set while a batch of map-size commands runs: counters and the map view
// change without redrawing.
extern uint8_t gEditorSuppressRedraw;

class ValueCounter : public Pane {
public:
    static constexpr int32_t kHeight = 12;

    // suffix: null for none; clipped at 15 characters.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t value, const char* suffix);
    void InitFromResource(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t value, int32_t stringId);
    // Redraws only when the colour changes.
    void SetColour(uint8_t red, uint8_t green, uint8_t blue);
    // No bound; redrawn unless gEditorSuppressRedraw is set.
    void Add(int32_t delta);
    // Always redrawn.
    void SetValue(int32_t value);
    int32_t Value() const { return value_; }
    bool HasColour(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return colour_[0] == red && colour_[1] == green && colour_[2] == blue;
    }
    // The number and the suffix as drawn, cut at 31 characters.
    void GetText(PString31& out) const;
    void Draw() override;

    // -1 left, 0 centred, 1 right.
    int32_t alignment = -1;

private:
    int32_t value_ = 0;
    PString15 suffix_;
    uint8_t colour_[3] = {200, 200, 255};
};
