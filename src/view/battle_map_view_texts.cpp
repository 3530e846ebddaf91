// The key help, the banner's message and the chat line of a battle map's
// view.
#include "battle/battle.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "view/battle_map_view.h"
#include "view/chat_line.h"
#include "view/key_help_overlay.h"

Pane* BattleMapView::OpenKeyHelpOverlay()
{
    // Without a view pane there is nothing to lay the overlay over, so the caller gets null. The
    // overlay is not stored here; CloseKeyHelpOverlay asks the map for it.
    if (viewPane_ == nullptr)
        return nullptr;
    auto* overlay = new KeyHelpOverlay(&map_);
    overlay->PlaceOver(*viewPane_);
    return overlay;
}

void BattleMapView::CloseKeyHelpOverlay()
{
    if (Pane* overlay = map_.KeyHelp()) {
        // Map and overlay let go of each other before the deletion is asked for, so an overlay
        // that lives on until the deletion is carried out no longer refers to the map.
        map_.KeyHelpClosed();
        if (auto* keyHelp = dynamic_cast<KeyHelpOverlay*>(overlay))
            keyHelp->ForgetMap();
        if (gApplication != nullptr)
            gApplication->DeletePane(overlay);
    }
}

void BattleMapView::ShowViewMessage(const PString& text, uint32_t now)
{
    // Without a view pane the message is dropped, not kept for later.
    if (viewPane_ != nullptr)
        message_.Show(text, now);
}

void BattleMapView::CreateChatLine(Pane& view)
{
    chatLine_ = new ChatLine(battle_.Host());
    chatLine_->PlaceIn(view);
}

void BattleMapView::ShowChatLine()
{
    if (chatLine_ == nullptr)
        return;
    chatLine_->SetVisible(true);
    if (gApplication != nullptr)
        gApplication->FocusField(chatLine_);
}

namespace {

// Shared by DrawTexts and MeasureTexts, so that the measured areas come from the same settings as
// the drawn texts.
ViewTextFrame TextFrame(int32_t screenWidth, uint32_t now, bool narrow, bool locked, bool chat)
{
    ViewTextFrame frame;
    frame.screenWidth = screenWidth;
    frame.now = now;
    frame.cameraLocked = locked;
    frame.hasChatLine = chat;
    frame.narrow = narrow;
    return frame;
}

}  // namespace

void BattleMapView::DrawTexts(ViewTextCanvas& canvas, int32_t screenWidth, uint32_t now, bool narrow)
{
    DrawViewTexts(canvas, battle_, message_,
                  TextFrame(screenWidth, now, narrow, lockedUnit_ != nullptr, chatLine_ != nullptr));
}

void BattleMapView::MeasureTexts(int32_t screenWidth, uint32_t now, bool narrow)
{
    // Runs the same drawing code on a canvas that collects the rectangles of the texts, so the
    // areas follow the layout without a second set of rules.
    TextAreaCanvas canvas;
    // A copy: the banner's time runs out when the texts are drawn.
    ViewMessage message = message_;
    DrawViewTexts(canvas, battle_, message,
                  TextFrame(screenWidth, now, narrow, lockedUnit_ != nullptr, chatLine_ != nullptr));
    textAreas_ = std::move(canvas.areas);
    if (viewPane_ != nullptr) {
        const Rect bounds = viewPane_->GetScreenBounds();
        // Moves the areas from view to screen coordinates: a left edge of 10 in a pane that starts
        // at 100 becomes 110. Without a view pane they stay relative to the view.
        for (Rect& area : textAreas_)
            area = {area.left + bounds.left, area.top + bounds.top, area.right + bounds.left, area.bottom + bounds.top};
    }
}
