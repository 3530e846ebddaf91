#pragma once
// The lines of text the battle view draws over its scene each frame: the
// banner, the state of a network session, the deployment hints, the orders
// timer and its requests, the autosave notice and the last chat lines.
#include <cstdint>
#include <vector>

#include "foundation/pstring.h"
#include "foundation/rect.h"

class Battle;
class Pane;

// A message shown in the banner for at least kShownMs, then gone at the
// first frame after that.
struct ViewMessage {
    static constexpr uint32_t kShownMs = 1500;
    uint32_t time = 0;
    bool shown = false;
    PString63 text;

    void Show(const PString& message, uint32_t now);
};

// Where the texts go; tests record them.
class ViewTextCanvas {
public:
    virtual ~ViewTextCanvas() = default;
    // With a black shadow one and two pixels right and down.
    virtual void ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font,
                              uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                      uint8_t green, uint8_t blue) = 0;
    virtual void FillBlack(const Rect& rect) = 0;
    virtual int32_t TextWidth(const PString& text, int32_t font) = 0;
};

// The canvas of a pane, the view's.
class PaneTextCanvas : public ViewTextCanvas {
public:
    explicit PaneTextCanvas(Pane& pane) : pane_(pane) {}
    void ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                      uint8_t green, uint8_t blue) override;
    void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
              uint8_t blue) override;
    void FillBlack(const Rect& rect) override;
    int32_t TextWidth(const PString& text, int32_t font) override;

private:
    Pane& pane_;
};

// Records where the texts would go instead of drawing them: the place labels
// of the scene keep clear of those rectangles.
class TextAreaCanvas : public ViewTextCanvas {
public:
    void ShadowedText(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                      uint8_t green, uint8_t blue) override;
    void Text(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
              uint8_t blue) override;
    void FillBlack(const Rect& rect) override;
    int32_t TextWidth(const PString& text, int32_t font) override;

    std::vector<Rect> areas;

private:
    void Add(const PString& text, int32_t x, int32_t y, int32_t alignment, int32_t font, int32_t shadow);
};

// What the text layer reads besides the battle and its game.
struct ViewTextFrame {
    int32_t screenWidth = 640;
    uint32_t now = 0;
    bool cameraLocked = false;
    // The chat lines are drawn while the view has its chat entry line.
    bool hasChatLine = false;
    // The screen is at most 900 pixels wide: the chat's smaller font.
    bool narrow = false;
};

// The text layer of one frame; the message's banner time runs out here.
void DrawViewTexts(ViewTextCanvas& canvas, Battle& battle, ViewMessage& message, const ViewTextFrame& frame);
