#pragma once
#include <cstdint>

#include "ui/bitmap_button.h"
#include "ui/button_strip.h"

// A push button drawn from one picture holding its looks as frames one under
// the other (see StripKind). The button is as large as one frame.
class StripButton : public PushButton {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t pictureNumber, int32_t kind);
    int32_t Kind() const { return kind_; }
    const ButtonStrip& Strip() const { return strip_; }
    bool IsHovering() const { return strip_.Hover().IsHovering(); }

    // Without a disabled frame the button stays enabled.
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseHover(int32_t x, int32_t y) override;
    void MouseLeave() override;
    void SetPressed(bool pressed) override;

private:
    bool IsPressedOnly() const { return kind_ == kStripKindPressedOnly; }

    ButtonStrip strip_;
    int32_t kind_ = 0;
};
