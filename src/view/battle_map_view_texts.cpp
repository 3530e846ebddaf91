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
    if (viewPane_ == nullptr)
        return nullptr;
    auto* overlay = new KeyHelpOverlay(&map_);
    overlay->PlaceOver(*viewPane_);
    return overlay;
}

void BattleMapView::CloseKeyHelpOverlay()
{
    if (Pane* overlay = map_.KeyHelp()) {
        map_.KeyHelpClosed();
        if (auto* keyHelp = dynamic_cast<KeyHelpOverlay*>(overlay))
            keyHelp->ForgetMap();
        if (gApplication != nullptr)
            gApplication->DeletePane(overlay);
    }
}

void BattleMapView::ShowViewMessage(const PString& text, uint32_t now)
{
    if (viewPane_ != nullptr)
        message_.Show(text, now);
}

void BattleMapView::CreateChatLine(Pane& view)
{
    chatLine_ = new ChatLine(battle_.controller);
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

void BattleMapView::DrawTexts(ViewTextCanvas& canvas, int32_t screenWidth, uint32_t now, bool narrow)
{
    ViewTextFrame frame;
    frame.screenWidth = screenWidth;
    frame.now = now;
    frame.cameraLocked = lockedUnit_ != nullptr;
    frame.hasChatLine = chatLine_ != nullptr;
    frame.narrow = narrow;
    DrawViewTexts(canvas, battle_, message_, frame);
}
