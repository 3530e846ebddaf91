#pragma once
#include <cstdint>

#include "ui/bitmap_button.h"
#include "ui/button_strip.h"

class Picture;

// A push button over a look its parent draws: it shows its disabled, pressed
// or hover picture when it is in that state and nothing otherwise.
class PictureButton : public PushButton {
public:
    ~PictureButton() override;

    // Picture numbers of 0 give no picture; the pictures share one size,
    // which the button takes.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t disabledPicture, int32_t pressedPicture,
              int32_t hoverPicture);
    bool IsHovering() const { return hover_.IsHovering(); }
    // For subclasses that draw a hover look of their own.
    void SetHoverTracked(bool tracked) { hoverTracked_ = tracked; }

    // Without a disabled picture the button stays enabled.
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseHover(int32_t x, int32_t y) override;
    void MouseLeave() override;
    void SetPressed(bool pressed) override;

private:
    bool HasHoverLook() const { return hoverPicture_ != nullptr || hoverTracked_; }

    Picture* disabledPicture_ = nullptr;
    Picture* pressedPicture_ = nullptr;
    Picture* hoverPicture_ = nullptr;
    HoverLook hover_;
    bool hoverTracked_ = false;
};
