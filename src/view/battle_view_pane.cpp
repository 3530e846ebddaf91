/*
 * Draws the battlefield pane, runs its idle step and lays out its labels. When the scene state is
 * 2, Draw has the map's view render the scene, then puts the selected unit's lines, the current
 * mode's line and the texts over it. A pick pass stops after the scene, so nothing drawn on top
 * can be hit. TimerTick advances the battle on each idle pass, scrolls the camera and hands
 * reinforcement arrivals to the session. The label layout depends on its arguments alone, so it
 * needs neither pane nor renderer.
 */
#include "view/battle_view_pane.h"

#include <algorithm>
#include <vector>

#include "battle/battle.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "view/battle_map_view.h"
#include "view/unit_overlay.h"
#include "view/view_texts.h"

namespace {

constexpr int32_t kLabelLineHeight = 15;
// Up to this width the chat lines take the smaller font.
constexpr int32_t kNarrowScreen = 900;
// Measured from the clamped anchor: in a pane 800 wide, x 99 is drawn from the anchor, x 701 ends
// at it, and 100 to 700 are centred.
constexpr int32_t kLabelAlignMargin = 100;

bool IsSnow(int32_t groundCondition)
{
    return groundCondition >= 6 && groundCondition <= 8;
}

struct LabelColour {
    uint8_t red, green, blue;
};

LabelColour ColourOfKind(int32_t kind, bool snow)
{
    switch (kind) {
    case 1:
        return {255, 144, 0};
    case 2:
        return {255, 255, 50};
    case 3:
        // White labels would vanish on snow.
        return snow ? LabelColour{0, 200, 0} : LabelColour{255, 255, 255};
    default:
        return {255, 30, 30};
    }
}

bool IsEmpty(const PString* text)
{
    return text == nullptr || text->Length() == 0;
}

// A pane can be flagged visible while a hidden ancestor keeps it off the screen, so the whole
// chain is walked up to the root.
bool VisibleWithAncestors(const Pane* pane)
{
    for (; pane != nullptr; pane = pane->Parent()) {
        if (!pane->IsVisible())
            return false;
    }
    return true;
}

}  // namespace

BattleViewPane::~BattleViewPane()
{
    view_.ViewPaneDeleted(*this);
}

void BattleViewPane::Draw()
{
    // A pick pass draws only the scene, in the renderer's identifying
    // colours.
    const bool picking = gRenderer != nullptr && gRenderer->PickMode() != 0;
    const int32_t width = gApplication != nullptr ? gApplication->ScreenWidth() : 0;
    const uint32_t now = gApplication != nullptr ? static_cast<uint32_t>(gApplication->LastFrameTime()) : 0;
    if (view_.SceneState() == 2) {
        // Measured before the scene with the same width, time and font choice that DrawTexts gets
        // at the end.
        view_.MeasureTexts(width, now, width <= kNarrowScreen);
        view_.DrawBattleScene();
    } else if (!picking) {
        Pane::Draw();
    }
    // The lines and texts go over the scene, and only while the battle may
    // be seen.
    if (view_.SceneState() < 2 || picking || gApplication == nullptr)
        return;
    Battle& battle = view_.GetBattle();
    Unit* selected = battle.selectedUnit;
    // A selected unit with spot level 0 for the viewer gets no lines. Command links need more: the
    // viewer's own unit or an open editor.
    if (selected != nullptr && selected->SpotLevelForViewer(false) != 0) {
        DrawTargetLine(view_, *selected, true);
        DrawAttackerLines(view_, *selected);
        if (selected->IsOwnUnitOf(SideIndexFromLocal(battle.LocalSide())) || selected->Context().EditorOpen())
            selected->DrawCommandLinks();
    }
    if (const GameSession* session = battle.Session())
        DrawModeLine(session->screenMode);
    PaneTextCanvas canvas(*this);
    view_.DrawTexts(canvas, width, now, width <= kNarrowScreen);
    // Out now, not at the frame's end: the panes over the view (the sheet,
    // the key help, boxes) must cover these texts and the scene's labels.
    if (gRenderer != nullptr)
        gRenderer->DrawQueuedText();
}

// Draw calls this after it has returned for a null gApplication, and the band case relies on that.
void BattleViewPane::DrawModeLine(int32_t mode)
{
    switch (mode) {
    case kScreenModeLineOfSight:
        view_.DrawAimingLine(false);
        break;
    case kScreenModeTarget:
        view_.DrawAimingLine(true);
        break;
    case kScreenModePlotMove:
    case kScreenModeDragWaypoint:
        view_.DrawMoveLine(mode == kScreenModePlotMove);
        break;
    case kScreenModeSetupPlace:
    case kScreenModeSetupFace:
    case kScreenModePickObjective:
        view_.DrawSetupLine(mode == kScreenModeSetupPlace);
        break;
    case kScreenModeBandSelect:
        FrameRect(view_.BandRect(), gApplication->PackColour16(0, 255, 255));
        break;
    default:
        break;
    }
}

void BattleViewPane::TimerTick()
{
    Battle& battle = view_.GetBattle();
    // The playback and the end-of-turn lamp step with every pass.
    battle.IdleStep();
    GameSession* session = battle.Session();
    // The tests before ScrollAtEdges must stay before it: a pane that is hidden, or lies under a
    // message box, then never reaches the scrolling call. A battle without a session still
    // scrolls.
    if (gApplication != nullptr && VisibleWithAncestors(this) &&
        (session == nullptr || session->screenMode != kScreenModeMessageBox) &&
        !view_.ScrollAtEdges(gApplication->HorizontalEdge(), gApplication->VerticalEdge(), gApplication->IsShiftDown()))
        Invalidate();
    if (session == nullptr)
        return;
    if (session->linkType == kLinkNetwork && view_.GetChatLine() != nullptr)
        session->ExpireChatLines();
    // Nobody sits at a machine of side 2, so no arrival is announced there.
    const int32_t local = session->localSide;
    // The test also keeps the array index to 0 or 1. The battle's flag is cleared as the session's
    // is raised, so one arrival is passed on once.
    if ((local == 0 || local == 1) && battle.reinforcementsArrived[local]) {
        battle.reinforcementsArrived[local] = false;
        session->reinforcementsArrived = true;
    }
}

void BattleViewPane::DrawLabelPair(int32_t x, int32_t y, const PString* first, int32_t firstKind,
                                   const PString* second, int32_t secondKind)
{
    const bool snow = IsSnow(view_.GetBattle().groundCondition);
    for (const LabelLine& line : LayOutLabelPair(Width(), Height(), x, y, first, firstKind, second, secondKind, snow))
        DrawShadowedText(line.text, line.x, line.y, line.alignment, 0, line.red, line.green, line.blue, 0, 0, 0, true);
}

// The returned lines hold the caller's text pointers, so both texts must outlive them. Two empty
// texts give an empty list.
std::vector<LabelLine> LayOutLabelPair(int32_t width, int32_t height, int32_t x, int32_t y, const PString* first,
                                       int32_t firstKind, const PString* second, int32_t secondKind, bool snow)
{
    std::vector<LabelLine> lines;
    if (IsEmpty(first)) {
        first = second;
        second = nullptr;
    }
    if (IsEmpty(first))
        return lines;
    // With a height of 480, y 3 becomes 15 and y 475 becomes 460. The 20 pixels kept at the foot
    // leave room for the second line, which then starts at 475.
    y = y < 15 ? 15 : std::min(y, height - 20);
    x = x < 5 ? 5 : std::min(x, width - 5);
    const int32_t alignment = x < kLabelAlignMargin ? -1 : x > width - kLabelAlignMargin ? 1 : 0;
    const LabelColour one = ColourOfKind(firstKind, snow);
    lines.push_back({first, x, y, alignment, one.red, one.green, one.blue});
    if (!IsEmpty(second)) {
        const LabelColour two = ColourOfKind(secondKind, snow);
        lines.push_back({second, x, y + kLabelLineHeight, alignment, two.red, two.green, two.blue});
    }
    return lines;
}
