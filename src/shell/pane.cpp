/*
 * Keeps the screen as a tree of rectangles and routes drawing, mouse input and timer passes down
 * it, while unhandled clicks and commands climb towards the root. Init attaches a pane to its
 * parent and fixes its bounds in screen coordinates; drawing calls take pane coordinates and shift
 * them by those bounds before handing over to the application. The order of the child list is the
 * stacking order: drawing runs from first to last, hit testing from last to first. A pane whose
 * deletion is pending counts as hidden.
 */
#include "shell/pane.h"

#include <algorithm>

#include "platform/backend.h"
#include "shell/application.h"
#include "shell/display_service.h"

Pane* gHoverPane = nullptr;
uint16_t gColourBlack = 0x0000;
uint16_t gColourWhite = 0xFFFF;

namespace {
// Nesting of DrawTree; the outermost call shows what it drew.
int gDrawDepth = 0;
}  // namespace

Pane::Pane() : background_(gColourBlack) {}

Pane::~Pane()
{
    if (gHoverPane == this)
        gHoverPane = nullptr;
    Application* app = gApplication;
    if (app != nullptr)
        app->ForgetPane(this);
    // Set before the children go: each child's destructor looks at this flag in its parent and
    // then leaves the list alone, which would otherwise be changed while it is being deleted.
    tearingDown_ = true;
    if (parent_ != nullptr) {
        if (!parent_->tearingDown_) {
            parent_->RemoveChild(this);
            // A pane whose deletion waited was redrawn away already.
            if (!deletionPending_)
                parent_->Invalidate();
        }
    } else if (app != nullptr && !app->IsQuitting() && app->RootPane() != nullptr && app->RootPane() != this) {
        app->RootPane()->Invalidate();
    }
    DeleteAndNull(children_);
}

void Pane::RemoveChild(Pane* child)
{
    if (children_ == nullptr)
        return;
    children_->Remove(child, false);
    // An empty list is dropped, so children_ is null again; ChildCount and ChildAtIndex allow for
    // that, and Init makes a new list for the next child.
    if (children_->Count() == 0)
        DeleteAndNull(children_);
}

// --- Overridable behaviour

void Pane::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (IsVisible())
        Invalidate();
}

void Pane::Draw()
{
    if (!transparent_)
        FillRect(GetLocalBounds(), background_);
}

void Pane::Command(int32_t command)
{
    if (parent_ != nullptr)
        parent_->Command(command);
    else if (gApplication != nullptr)
        gApplication->SendCommandToGame(command);
}

void Pane::MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    if (parent_ == nullptr)
        return;
    // The point goes through screen coordinates: with this pane's left at 120 and the parent's at
    // 100, x 5 here becomes 5 + 120 - 100 = 25 there.
    parent_->MouseDown(x + bounds_.left - parent_->bounds_.left, y + bounds_.top - parent_->bounds_.top, doubleClick,
                       shift, control);
}

void Pane::MouseTrack(int32_t, int32_t, bool, int32_t) {}
void Pane::MouseUp(int32_t, int32_t, bool) {}
void Pane::RightMouseDown(int32_t, int32_t) {}
void Pane::MouseHover(int32_t, int32_t) {}
void Pane::MouseLeave() {}
void Pane::TimerTick() {}

void Pane::RejectClick()
{
    gApplication->Beep();
}

void Pane::SetFocused(bool) {}
void Pane::KeyChar(uint8_t) {}
void Pane::Press(bool) {}

void Pane::DeleteOnMouseDown()
{
    gApplication->DeletePane(this);
}

void Pane::DeleteOnRejectClick()
{
    gApplication->DeletePane(this);
}

// --- Placement

void Pane::Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Application* app = gApplication;
    if (parent == nullptr && app != nullptr)
        parent = app->RootPane();
    if (parent == nullptr) {
        bounds_ = {0, 0, app != nullptr ? app->ScreenWidth() : 0, app != nullptr ? app->ScreenHeight() : 0};
    } else {
        // Sizes are settled before positions, since centring needs the final width and height: a
        // width of 200 in a parent of 640 gives x = (640 - 200) / 2 = 220.
        if (width <= 0)
            width = parent->Width();
        if (height <= 0)
            height = parent->Height();
        if (x < 0)
            x = (parent->Width() - width) / 2;
        if (y < 0)
            y = (parent->Height() - height) / 2;
        bounds_.left = parent->bounds_.left + x;
        bounds_.top = parent->bounds_.top + y;
        bounds_.right = bounds_.left + width;
        bounds_.bottom = bounds_.top + height;
        parent->ClipRect(bounds_);
        parent_ = parent;
        if (parent->children_ == nullptr) {
            // Ordered, so that a deletion leaves the stacking of the others alone.
            auto* list = new OrderedHandleList;
            list->InitDerived();
            parent->children_ = list;
        }
        parent->children_->Append(this);
    }
    Invalidate();
}

void Pane::InitModal(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Init(parent, x, y, width, height);
    MakeModal();
}

void Pane::MakeModal()
{
    modal_ = true;
    gApplication->PushModal(this);
}

void Pane::ResizeToScreen()
{
    Application* app = gApplication;
    bounds_ = {0, 0, app->ScreenWidth(), app->ScreenHeight()};
    platform::gBackend->SetCursorPosition({app->ScreenWidth() / 2, app->ScreenHeight() / 2});
}

void Pane::DeleteChildren()
{
    // From the end, so that a child that leaves the list at once does not shift the indices still
    // to come.
    for (int32_t i = ChildCount() - 1; i >= 0; --i)
        gApplication->DeletePane(ChildAtIndex(i));
    Invalidate();
}

// --- Flags and queries

void Pane::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (parent_ != nullptr && !parent_->IsVisible())
        return;
    // A hidden pane cannot queue itself, because Invalidate tests IsVisible, so its parent is
    // redrawn to cover the gap.
    if (visible)
        Invalidate();
    else if (parent_ != nullptr)
        parent_->Invalidate();
}

bool Pane::IsVisible() const
{
    for (const Pane* p = this; p != nullptr; p = p->parent_)
        if (!p->visible_ || p->deletionPending_)
            return false;
    return true;
}

bool Pane::IsGoing() const
{
    for (const Pane* p = this; p != nullptr; p = p->parent_)
        if (p->deletionPending_)
            return true;
    return false;
}

bool Pane::IsEnabled() const
{
    for (const Pane* p = this; p != nullptr; p = p->parent_)
        if (!p->enabled_)
            return false;
    return true;
}

Pane* Pane::ChildAtIndex(int32_t index) const
{
    return children_ != nullptr ? children_->GetAs<Pane>(index) : nullptr;
}

bool Pane::Contains(const Pane* other) const
{
    if (other == nullptr)
        return ChildCount() > 0;
    for (const Pane* p = other->parent_; p != nullptr; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

Pane* Pane::ChildAt(int32_t x, int32_t y) const
{
    // Topmost first, the reverse of DrawTree's order. A disabled child still counts, which lets it
    // shield the siblings beneath it from the mouse.
    for (int32_t i = ChildCount() - 1; i >= 0; --i) {
        Pane* child = ChildAtIndex(i);
        if (child->visible_ && !child->deletionPending_ && child->ContainsScreenPoint(x, y))
            return child;
    }
    return nullptr;
}

bool Pane::ContainsScreenPoint(int32_t x, int32_t y) const
{
    return bounds_.left <= x && x < bounds_.right && bounds_.top <= y && y < bounds_.bottom;
}

bool Pane::ContainsLocalPoint(int32_t x, int32_t y) const
{
    return 0 <= x && x < Width() && 0 <= y && y < Height();
}

void Pane::ScreenToLocal(int32_t& x, int32_t& y) const
{
    x -= bounds_.left;
    y -= bounds_.top;
}

void Pane::LocalToScreen(int32_t& x, int32_t& y) const
{
    x += bounds_.left;
    y += bounds_.top;
}

void Pane::GetOrigin(int32_t& x, int32_t& y) const
{
    x = bounds_.left;
    y = bounds_.top;
}

void Pane::ClipRect(Rect& rect) const
{
    rect.left = std::max(rect.left, bounds_.left);
    rect.top = std::max(rect.top, bounds_.top);
    rect.right = std::min(rect.right, bounds_.right);
    rect.bottom = std::min(rect.bottom, bounds_.bottom);
    // A rectangle that misses the pane can come out with its edges crossed; joining them gives
    // size zero. With a pane from 100 to 150, a rectangle from 200 to 260 becomes 200 to 150, then
    // 150 to 150.
    if (rect.right < rect.left)
        rect.left = rect.right;
    if (rect.bottom < rect.top)
        rect.top = rect.bottom;
}

// --- Drawing

void Pane::Invalidate()
{
    if (gApplication != nullptr && IsVisible())
        gApplication->AddDirtyPane(this);
}

void Pane::DrawTree()
{
    if (!IsVisible())
        return;
    Application& app = *gApplication;
    // Each pane sets it before its own Draw, because the pane drawn before it left the viewport on
    // its own bounds.
    if (app.IsThreeDMode())
        SetViewport();
    Draw();
    ++gDrawDepth;
    for (int32_t i = 0; i < ChildCount(); ++i)
        ChildAtIndex(i)->DrawTree();
    --gDrawDepth;
    // Init clipped the children to their parent, so one copy by the outermost call shows the whole
    // branch. With a root, a child and a grandchild the depth falls to 2, 1 and 0 on the way back,
    // and only the root copies.
    if (gDrawDepth == 0 && !app.IsThreeDMode())
        app.CopyToFront(bounds_);
}

void Pane::FillRect(const Rect& rect, uint16_t colour)
{
    Rect r = rect;
    r.Offset(bounds_.left, bounds_.top);
    ClipRect(r);
    // The 2D fill takes in the right and bottom edges: an empty rectangle
    // would still leave a line.
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    gApplication->FillRect(r, colour);
}

void Pane::FrameRect(const Rect& rect, uint16_t colour)
{
    Rect r = rect;
    r.Offset(bounds_.left, bounds_.top);
    ClipRect(r);
    gApplication->FrameRect(r, colour);
}

void Pane::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width)
{
    auto toScreen = [this](int32_t& x, int32_t& y) {
        x = std::clamp(x + bounds_.left, bounds_.left, bounds_.right);
        y = std::clamp(y + bounds_.top, bounds_.top, bounds_.bottom);
    };
    toScreen(x1, y1);
    toScreen(x2, y2);
    gApplication->DrawLine(x1, y1, x2, y2, colour, width);
}

void Pane::DrawText(const PString* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                    uint8_t green, uint8_t blue)
{
    if (text == nullptr)
        return;
    // The inner max keeps the upper limit from falling below 0 in an empty pane, which std::clamp
    // does not allow.
    x = std::clamp(x, 0, std::max(Width() - 1, 0));
    y = std::clamp(y, 0, std::max(Height() - 1, 0));
    bool platform = false;
    for (const Pane* pane = this; pane != nullptr && !platform; pane = pane->parent_)
        platform = pane->platformText_;
    if (platform)
        gApplication->DrawPlatformText(text->View(), x + bounds_.left, y + bounds_.top, alignment, font, red, green,
                                       blue);
    else
        gApplication->DrawText(text->View(), x + bounds_.left, y + bounds_.top, alignment, font, red, green, blue);
}

void Pane::DrawShadowedText(const PString* text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                            uint8_t green, uint8_t blue, uint8_t shadowRed, uint8_t shadowGreen, uint8_t shadowBlue,
                            bool doubleShadow)
{
    DrawText(text, x + 1, y + 1, alignment, font, shadowRed, shadowGreen, shadowBlue);
    if (doubleShadow)
        DrawText(text, x + 2, y + 2, alignment, font, shadowRed, shadowGreen, shadowBlue);
    DrawText(text, x, y, alignment, font, red, green, blue);
}

void Pane::DrawPicture(const platform::Surface16* surface, int32_t x, int32_t y, const uint16_t* key)
{
    if (surface != nullptr)
        DrawPicturePart(surface, {0, 0, surface->width, surface->height}, x, y, key);
}

void Pane::DrawPicturePart(const platform::Surface16* surface, const Rect& source, int32_t x, int32_t y,
                           const uint16_t* key)
{
    if (surface == nullptr)
        return;
    Rect destination{x, y, x + source.Width(), y + source.Height()};
    destination.Offset(bounds_.left, bounds_.top);
    Rect clipped = destination;
    ClipRect(clipped);
    Rect from = source;
    // The source moves by as much as clipping moved the destination. A source from 0 to 32 at x
    // -10, in a pane from 100 to 150, would span 90 to 122; clipped, it spans 100 to 122, so
    // columns 10 to 32 are taken.
    from.Offset(clipped.left - destination.left, clipped.top - destination.top);
    from.right = from.left + clipped.Width();
    from.bottom = from.top + clipped.Height();
    if (clipped.Width() <= 0 || clipped.Height() <= 0 || from.Width() <= 0 || from.Height() <= 0)
        return;
    gApplication->BlitPicture(surface, clipped.left, clipped.top, from, key);
}

void Pane::SetViewport()
{
    if (FrameRenderer* renderer = gApplication->ActiveRenderer())
        renderer->SetViewport(bounds_);
}

// --- Mouse and timers

void Pane::DispatchMouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control)
{
    // Tested before the children, so a capturing pane takes clicks that land on them too.
    if (capturesMouse_) {
        // Even a disabled pane takes the capture; such panes look at their
        // own state.
        gApplication->SetCapturePane(this);
        ScreenToLocal(x, y);
        MouseDown(x, y, doubleClick, shift, control);
        // The first track pass follows at once, with inside true. The pane is still used after
        // MouseDown, so that handler must not free it directly.
        MouseTrack(x, y, true, 0);
        return;
    }
    if (!IsEnabled())
        return;
    // The point stays in screen coordinates down the tree and is converted only by the pane that
    // takes the click. A disabled child swallows it: neither this pane nor a sibling beneath gets
    // it.
    if (Pane* child = ChildAt(x, y)) {
        if (child->IsEnabled())
            child->DispatchMouseDown(x, y, doubleClick, shift, control);
        return;
    }
    ScreenToLocal(x, y);
    MouseDown(x, y, doubleClick, shift, control);
}

void Pane::DispatchHover(int32_t x, int32_t y)
{
    if (!IsVisible())
        return;
    if (Pane* child = ChildAt(x, y)) {
        if (child->IsEnabled())
            child->DispatchHover(x, y);
        return;
    }
    bool enabled = IsEnabled();
    // The old pane hears MouseLeave first, while gHoverPane still points to it. A disabled pane is
    // not recorded, so the pointer becomes null.
    if (gHoverPane != this) {
        Pane* old = gHoverPane;
        if (old != nullptr)
            old->MouseLeave();
        gHoverPane = enabled ? this : nullptr;
    }
    if (enabled) {
        ScreenToLocal(x, y);
        MouseHover(x, y);
    }
}

void Pane::BeginDrag()
{
    BeginDragInMode(0);
}

void Pane::BeginFlaggedDrag()
{
    BeginDragInMode(1);
}

void Pane::BeginDragInMode(int32_t mode)
{
    gApplication->SetCapturePane(this);
    platform::Point cursor = platform::gBackend->CursorPosition();
    int32_t x = cursor.x;
    int32_t y = cursor.y;
    ScreenToLocal(x, y);
    MouseTrack(x, y, ContainsLocalPoint(x, y), mode);
}

void Pane::RunTimers(uint32_t tick)
{
    // Panes whose deletion waits, with everything under them, tick no more.
    if (IsGoing())
        return;
    // The sign is tested before the cast, which would turn -1 into 4294967295. The unsigned
    // difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives 0x20, or 32.
    // An interval of 0 ticks on every pass.
    if (timerInterval_ >= 0 && tick - lastTimerTick_ >= static_cast<uint32_t>(timerInterval_)) {
        TimerTick();
        // Counted from this pass, not from when the tick was due, so late ticks are not made up.
        // The pane is written to after TimerTick, so that handler must not destroy it directly.
        lastTimerTick_ = tick;
    }
    for (int32_t i = 0; i < ChildCount(); ++i)
        ChildAtIndex(i)->RunTimers(tick);
}
