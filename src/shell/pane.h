#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/handle_list.h"
#include "foundation/object_serial.h"
#include "foundation/pstring.h"
#include "foundation/rect.h"
#include "platform/surface.h"

// Sent with a deletion when the pane has nothing to say.
constexpr int32_t kNoCommand = -1;

// The base of everything on screen. Panes form a tree under the
// application's root pane: a pane owns its children, draws itself and then
// them, takes mouse events routed down the tree, passes unhandled clicks and
// every command up the tree, may run a periodic timer and queues itself for
// redrawing. Bounds are screen coordinates; right and bottom are exclusive.
//
// A pane is deleted through Application::DeletePane (or DeletePaneAndNull),
// never with delete from code that a pane of the same tree is running.
class Pane : public BaseObject {
public:
    Pane();
    ~Pane() override;
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // --- Overridable behaviour
    // Redraws when the flag changed and the pane is visible.
    virtual void SetEnabled(bool enabled);
    // Fills the pane with its background unless it is transparent.
    virtual void Draw();
    // Passes the command to the parent; the root pane hands it to the game.
    virtual void Command(int32_t command);
    // Pane coordinates. Passes the click to the parent, in its coordinates.
    virtual void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    // Pane coordinates; every pass while the pane holds the mouse capture.
    virtual void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode);
    // Screen coordinates.
    virtual void MouseUp(int32_t x, int32_t y, bool rightButton);
    virtual void RightMouseDown(int32_t x, int32_t y);
    // Pane coordinates.
    virtual void MouseHover(int32_t x, int32_t y);
    virtual void MouseLeave();
    virtual void TimerTick();
    // A click outside this pane while it is the topmost modal pane: a beep.
    virtual void RejectClick();
    // Keyboard routing: a text field in the focus ring hears of the focus and
    // takes characters; a default button is pressed by Enter. Other panes
    // ignore these.
    virtual void SetFocused(bool focused);
    virtual void KeyChar(uint8_t character);
    virtual void Press(bool wait);

    // --- Placement
    // A null parent means the root pane; without a root pane the pane covers
    // the screen. A width or height of 0 or less takes the parent's; a
    // negative x or y centres the pane in the parent. Clipped to the parent.
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    void InitModal(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    // Mouse input goes to the pane from now until it is deleted.
    void MakeModal();
    // The whole screen; the cursor goes to its centre.
    void ResizeToScreen();
    // Every child goes (after the current pass while one runs).
    void DeleteChildren();

    // --- Flags and queries
    void SetVisible(bool visible);
    // The pane's flag and every ancestor's; false once its deletion is pending.
    bool IsVisible() const;
    bool IsEnabled() const;
    bool IsModal() const { return modal_; }
    bool IsTransparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    // The pane and those inside it draw their texts with the platform's
    // fonts over the 3D view too, as they look over the menus.
    void SetPlatformText(bool platform) { platformText_ = platform; }
    void SetCapturesMouse(bool captures) { capturesMouse_ = captures; }
    bool CapturesMouse() const { return capturesMouse_; }
    uint16_t BackgroundColour() const { return background_; }
    // This pane's own number, never another's.
    uint64_t Serial() const { return serial_; }
    void SetBackgroundColour(uint16_t colour) { background_ = colour; }
    // Milliseconds between timer ticks; -1 for none.
    void SetTimerInterval(int32_t ms) { timerInterval_ = ms; }
    int32_t TimerInterval() const { return timerInterval_; }
    bool IsDeletionPending() const { return deletionPending_; }
    // Whether its own deletion or an ancestor's waits.
    bool IsGoing() const;

    Pane* Parent() const { return parent_; }
    int32_t ChildCount() const { return children_ != nullptr ? children_->Count() : 0; }
    Pane* ChildAtIndex(int32_t index) const;
    // Whether other is a descendant (not the pane itself); with null, whether
    // the pane has children.
    bool Contains(const Pane* other) const;
    // The topmost visible child under a screen point.
    Pane* ChildAt(int32_t x, int32_t y) const;
    bool ContainsScreenPoint(int32_t x, int32_t y) const;
    bool ContainsLocalPoint(int32_t x, int32_t y) const;
    void ScreenToLocal(int32_t& x, int32_t& y) const;
    void LocalToScreen(int32_t& x, int32_t& y) const;
    void GetOrigin(int32_t& x, int32_t& y) const;
    Rect GetScreenBounds() const { return bounds_; }
    Rect GetLocalBounds() const { return {0, 0, Width(), Height()}; }
    int32_t Width() const { return bounds_.right - bounds_.left; }
    int32_t Height() const { return bounds_.bottom - bounds_.top; }
    // Pulls each edge inside the pane; an empty result has zero size.
    void ClipRect(Rect& rect) const;

    // --- Drawing
    // Queues the pane for the next 2D frame when it is visible.
    void Invalidate();
    void DrawTree();
    // Pane coordinates from here on; colours in the screen's format.
    void FillRect(const Rect& rect, uint16_t colour);
    void FrameRect(const Rect& rect, uint16_t colour);
    // Each end is kept inside the pane, its right and bottom edges included.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width);
    // Nothing for null. y is the baseline; alignment -1 from x, 0 centred
    // on x, 1 ending at x. The point is kept inside the pane, the text may
    // run past it.
    void DrawText(const PString* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red, uint8_t green,
                  uint8_t blue);
    // The shadow one pixel right and down (and two with doubleShadow), then
    // the text.
    void DrawShadowedText(const PString* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                          uint8_t green, uint8_t blue, uint8_t shadowRed, uint8_t shadowGreen, uint8_t shadowBlue,
                          bool doubleShadow);
    // A picture's surface (Picture::Surface) with its top-left at (x, y);
    // nothing for null. With a key, pixels of that colour are left out.
    void DrawPicture(const platform::Surface16* surface, int32_t x, int32_t y, const uint16_t* key = nullptr);
    // The source rectangle of the surface at (x, y), clipped to the pane.
    void DrawPicturePart(const platform::Surface16* surface, const Rect& source, int32_t x, int32_t y,
                         const uint16_t* key = nullptr);
    // The 3D viewport covers the pane.
    void SetViewport();

    // --- Mouse and timers
    // Screen coordinates.
    void DispatchMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    void DispatchHover(int32_t x, int32_t y);
    // The pane takes the capture and is tracked at once, in mode 0 or 1.
    void BeginDrag();
    void BeginFlaggedDrag();
    void RunTimers(uint32_t tick);

protected:
    // Ready-made bodies for panes that vanish when clicked.
    void DeleteOnMouseDown();
    void DeleteOnRejectClick();

private:
    friend class Application;

    void BeginDragInMode(int32_t mode);
    void RemoveChild(Pane* child);

    Rect bounds_;
    Pane* parent_ = nullptr;
    HandleList* children_ = nullptr;
    int32_t timerInterval_ = -1;
    uint32_t lastTimerTick_ = 0;
    uint16_t background_;
    bool visible_ = true;
    bool enabled_ = true;
    bool capturesMouse_ = false;
    bool tearingDown_ = false;
    bool modal_ = false;
    bool transparent_ = false;
    bool platformText_ = false;
    bool deletionPending_ = false;
    const uint64_t serial_ = NewObjectSerial();
};

// The pane that last received MouseHover; null when it is destroyed.
extern Pane* gHoverPane;
// Black and white in the screen's pixel format.
extern uint16_t gColourBlack;
extern uint16_t gColourWhite;
