#pragma once
#include <cstdint>

class Pane;
class Picture;

// Strip kinds: how many frames a button picture holds, top to bottom, and
// which looks they give. Every strip begins with the normal and (when it has
// two frames or more) the pressed look; a disabled frame comes third and a
// hover frame last.
struct StripKind {
    int32_t frames;
    bool hasDisabledFrame;
    bool hasHoverFrame;
};

// Kind 6 is a button that shows only while pressed.
constexpr int32_t kStripKindPressedOnly = 6;
constexpr int32_t kStripKindCount = 7;

// Kinds outside 0..6 read as kind 0.
const StripKind& StripKindOf(int32_t kind);

// The hover look of a button: shown while the mouse is over it, and once
// after a release so that the button does not flash its normal look.
class HoverLook {
public:
    bool IsHovering() const { return hovering_; }
    // The mouse came over a button that has a hover look: true when the
    // look changed.
    bool Enter(bool hasHoverLook);
    void Leave() { hovering_ = false; }
    // A release over a button with a hover look shows it for one drawing.
    void Released(bool hasHoverLook);
    // After a drawing.
    void Drawn();

private:
    bool hovering_ = false;
    bool clearAfterDrawing_ = false;
};

// A button picture cut into frames of equal height, owned.
class ButtonStrip {
public:
    ButtonStrip() = default;
    ~ButtonStrip();
    ButtonStrip(const ButtonStrip&) = delete;
    ButtonStrip& operator=(const ButtonStrip&) = delete;

    // A screen picture; the kind gives the frames.
    void Load(int32_t pictureNumber, int32_t kind);
    int32_t Width() const;
    int32_t FrameHeight() const;
    int32_t FrameCount() const { return frameCount_; }
    bool HasDisabledFrame() const { return hasDisabledFrame_; }
    bool HasHoverFrame() const { return hasHoverFrame_; }
    const Picture* GetPicture() const { return picture_; }
    HoverLook& Hover() { return hover_; }
    const HoverLook& Hover() const { return hover_; }

    // Whether a button of this strip takes the enabled state: without a
    // disabled frame it stays enabled. Disabling clears the hover look.
    bool TakesEnabled(bool enabled);
    // The frame for a button's state; down is pressed (or chosen).
    int32_t FrameIndex(bool enabled, bool down) const;
    // Draws the frame at the pane's origin.
    void Draw(Pane& pane, int32_t frame);

private:
    Picture* picture_ = nullptr;
    int32_t frameCount_ = 1;
    bool hasDisabledFrame_ = false;
    bool hasHoverFrame_ = false;
    HoverLook hover_;
};
