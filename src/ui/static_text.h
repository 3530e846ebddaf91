#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"

// One line of text, 15 pixels high, optionally shadowed, over its background
// (or over what its parent drew, without fill).
class StaticText : public Pane {
public:
    static constexpr int32_t kHeight = 15;

    // Null: empty.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, const PString* text);
    void InitFromResource(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t stringId);

    // Null: empty.
    void SetText(const PString* text);
    void SetResourceText(int32_t stringId);
    const PString255& Text() const { return text_; }
    void SetColour(uint8_t red, uint8_t green, uint8_t blue);
    // -1 left, 0 centred, 1 right.
    void SetAlignment(int32_t alignment) { alignment_ = alignment; }
    void SetShadowColour(uint8_t red, uint8_t green, uint8_t blue);
    void SetShadow(bool shadow) { shadow_ = shadow; }
    // Without fill the text is drawn over what lies beneath.
    void SetFillBackground(bool fill) { fillBackground_ = fill; }
    // 0..2.
    void SetFont(int32_t font) { font_ = font; }

    void Draw() override;

private:
    PString255 text_;
    uint8_t colour_[3] = {255, 255, 255};
    uint8_t shadowColour_[3] = {0, 0, 0};
    bool shadow_ = false;
    bool fillBackground_ = true;
    int32_t alignment_ = -1;
    int32_t font_ = 0;
};
