// What the events, the effects and the playback ask of the battle: its
// screen, its sounds and the game's options.
#include "battle/battle.h"
#include "battle/battle_view.h"
#include "foundation/file_stream.h"
#include "game/game_session.h"
#include "game/game_options.h"
#include "map/battle_map.h"
#include "media/sound_manager.h"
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
    GetBattleView().EnableEndTurn(*this, true);
}

void Battle::ShowPlayButton(bool shown)
{
    GetBattleView().ShowStripControl(*this, StripControl::kPlay, shown);
}

void Battle::ResetActivityCounter(bool flag)
{
    if (host_ != nullptr)
        host_->ResetActivityCounter(flag);
}

void Battle::ShowClock(int32_t seconds)
{
    GetBattleView().ShowClock(*this, seconds);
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
    return GetBattleView().IsShiftDown();
}

void Battle::BeginRewindDisplay()
{
    GetBattleView().BeginRewindDisplay(*this);
}

void Battle::EndRewindDisplay()
{
    GetBattleView().EndRewindDisplay(*this);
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
    GetBattleView().EnableStrip(*this, enabled);
}

void Battle::RefreshAfterSideSwap()
{
    GameSession* const session = Session();
    BattleView& view = GetBattleView();
    if (view.HasStrip(*this)) {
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
