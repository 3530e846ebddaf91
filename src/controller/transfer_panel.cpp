/*
 * Draws the panel that shows a file transfer's progress from the state of a GameController it only
 * reads. Init keeps a pointer to that controller, so the controller must outlive the panel. Draw
 * asks BarRect and ShowsFinishingText afresh at each call, so nothing about the progress is cached
 * here.
 */
#include "controller/transfer_panel.h"

#include "controller/front_end_screens.h"
#include "controller/game_controller.h"
#include "shell/application.h"
#include "ui/static_text.h"

namespace {

constexpr int32_t kBorder = 10;
constexpr int32_t kTextX = 20;
constexpr int32_t kTextY = 30;
constexpr int32_t kStringTransfer = 1707;
constexpr int32_t kStringFinishing = 1710;
constexpr int32_t kFrameInset = 20;
constexpr int32_t kFrameTop = 70;
constexpr int32_t kFrameBottom = 90;
constexpr int32_t kFinishingAboveBarBottom = 8;
constexpr int32_t kFinishingFont = 0;

Rect FrameOf(const Pane& pane)
{
    return {kFrameInset, kFrameTop, pane.Width() - kFrameInset, kFrameBottom};
}

}  // namespace

void TransferPanel::Init(const GameController& controller)
{
    controller_ = &controller;
    Pane::Init(nullptr, -1, -1, kWidth, kHeight);
    AddPaneBorder(this, kBorder, gApplication->PackColour16(0, 75, 200));
    auto* text = new StaticText;
    text->InitFromResource(this, kTextX, kTextY, Width() - 2 * kTextX, kStringTransfer);
}

Rect TransferPanel::BarRect() const
{
    Rect inner = FrameOf(*this);
    // One pixel of frame stays visible around the bar. At a width of 350 the frame is {20, 70,
    // 330, 90}, which leaves {21, 71, 329, 89}, a full bar of 308 pixels.
    inner.Inflate(-1, -1);
    // Before Init the bar has zero width, and Draw then skips it.
    if (controller_ == nullptr)
        return {inner.left, inner.top, inner.left, inner.bottom};
    int32_t width = controller_->transfer.BarWidth(inner.right - inner.left);
    return {inner.left, inner.top, inner.left + width, inner.bottom};
}

bool TransferPanel::ShowsFinishingText() const
{
    return controller_ != nullptr && controller_->transfer.ShowsFinishing(controller_->sessionState);
}

void TransferPanel::Draw()
{
    Pane::Draw();
    FillRect(FrameOf(*this), gApplication->PackColour16(150, 0, 0));
    Rect bar = BarRect();
    if (bar.right > bar.left)
        FillRect(bar, gApplication->PackColour16(200, 0, 0));
    if (ShowsFinishingText()) {
        PString63 text;
        text.LoadResourceString(kStringFinishing);
        DrawText(&text, Width() / 2, bar.bottom - kFinishingAboveBarBottom, 0, kFinishingFont, 255, 255, 180);
    }
}
