// What the events, the effects and the playback ask of the battle: its
// screen, its sounds and the game's options.
#include "battle/battle.h"
#include "battle/battle_view.h"
#include "battle/battle_strip.h"
#include "foundation/file_stream.h"
#include "game/game_session.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "media/sound_manager.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/pane.h"
#include "units/unit.h"

int32_t Battle::LocalSide()
{
    GameSession* const session = Session();
    // Without a controller nobody sits at this machine: the battle is seen
    // from side 0, whoever plans.
    if (session == nullptr)
        return 0;
    return planningSide_ >= 0 ? planningSide_ : session->localSide;
}

bool Battle::TacticalUncertainty()
{
    GameSession* const session = Session();
    return session != nullptr && session->options[kOptionUncertainty] != 0;
}

void Battle::PlaySound(int32_t number, int32_t kind)
{
    if (gSoundManager != nullptr && gSoundManager->IsInitialised())
        gSoundManager->PlaySound(number, kind);
}

void Battle::PlayRecordedSound(const BattleEvent& event)
{
    GetBattleView().PlayBattleSound(*this, event);
}

void Battle::SilenceSounds()
{
    GetBattleView().StopBattleSounds(*this, false);
}

void Battle::EnableEndTurn()
{
    if (endTurnPane != nullptr)
        endTurnPane->SetEnabled(true);
}

void Battle::ShowPlayButton(bool shown)
{
    if (playPane != nullptr)
        playPane->SetVisible(shown);
}

void Battle::ResetActivityCounter(bool flag)
{
    if (gApplication != nullptr)
        gApplication->ResetActivityCounter(flag);
}

void Battle::ShowClock(int32_t seconds)
{
    if (clockPane == nullptr || clockPane->value == seconds)
        return;
    clockPane->value = seconds;
    clockPane->Invalidate();
}

void Battle::ValidateSelection()
{
    Unit* unit = selectedUnit;
    if (unit == nullptr)
        return;
    const bool onMap = map != nullptr && unit->x >= 0.0f && unit->y >= 0.0f && unit->x < map->SizeX() &&
                       unit->y < map->SizeY();
    if (unit->SpotLevelForViewer(true) == 0 || !onMap || unit->IsAboardCarrier())
        SelectUnit(nullptr);
    else
        RedrawPanel();
}

void Battle::DeselectUnseen()
{
    if (selectedUnit != nullptr && selectedUnit->SpotLevelForViewer(true) == 0)
        SelectUnit(nullptr);
}

bool Battle::IsShiftDown()
{
    return gApplication != nullptr && gApplication->IsShiftDown();
}

// The scene is not drawn while the turn is taken back and applied again.
void Battle::BeginRewindDisplay()
{
    if (gRenderer == nullptr || gApplication == nullptr)
        return;
    gApplication->SetCursorVisible(false);
    GetBattleView().SetSceneState(*this, 0);
}

void Battle::EndRewindDisplay()
{
    if (gRenderer == nullptr || gApplication == nullptr)
        return;
    GetBattleView().SetSceneState(*this, 2);
    for (int32_t i = 0; i < 2; ++i)
        gApplication->DrawFrame();
    gApplication->SetCursorVisible(true);
}

void Battle::WriteEvents(FileStream& stream)
{
    events.Write(stream);
}

void Battle::ReadEvents(FileStream& stream)
{
    playback.ClearSoundQueue();
    events.Read(stream);
}

void Battle::PlayToEnd()
{
    playback.FinishTurn();
    SettleUnits();
    playback.ClearDrawnEffects();
    playback.ClearSoundQueue();
}

void Battle::EnableControlPanel(bool enabled)
{
    if (screenStrip != nullptr)
        screenStrip->SetEnabled(enabled);
}

void Battle::RefreshAfterSideSwap()
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    if (screenStrip != nullptr) {
        // In the playback, the figures of the point the turn has reached as
        // the new side sees it; the flags keep their holders.
        if (session != nullptr && session->screenMode == kScreenModePlayback)
            ShowTurnFigures(playback.Ended());
        else
            ComputeVictoryBalance(true, nullptr, nullptr);
        view.MarkViewDirty();
        RedrawPanel();
    }
    // The other player finds the camera free and nothing selected.
    view.LockCameraOnUnit(nullptr);
    view.MarkViewDirty();
    SelectUnit(nullptr);
}

void Battle::ClearVehicleMarkers()
{
    if (map == nullptr)
        return;
    BattleView& view = GetBattleView();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            view.StopLoopSoundsOf(*this, *unit);
    }
}
