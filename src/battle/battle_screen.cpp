// Opening and closing the battle screen and its graphics: the battle's
// steps; the panes and pictures are the view's.
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/objective_point.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "media/sound_instance.h"
#include "net/net_session.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

// Past this texture reduction level the battle cannot be shown at all.
constexpr int32_t kLastTextureReduction = 8;

}  // namespace

bool Battle::OpenScreen(bool showProgress, bool discardEvents)
{
    GameSession* const session = Session();
    const int32_t playerMode = session != nullptr ? session->playerMode : 1;
    const int32_t localSide = session != nullptr ? session->localSide : 0;
    if (playerMode == 2) {
        if ((localSide == 0 || localSide == 1) && stillToPurchase[localSide]) {
            OpenPurchaseScreen(localSide);
            return true;
        }
    } else {
        for (int32_t side = 0; side < 2; ++side) {
            if (stillToPurchase[side]) {
                OpenPurchaseScreen(side);
                return true;
            }
        }
    }
    const bool network = session != nullptr && session->linkType == kLinkNetwork;
    BattleView& view = GetBattleView();
    if (!view.HasStrip(*this)) {
        if (showProgress)
            view.ShowLoadingScreen();
        ComputeVisibility();
        GetUnitServices().UpdateCommandLinks();
        // A purchase may have added a side's whole force since the load.
        ComputeRemainingStrength();
        if (host_ != nullptr)
            host_->ToggleDisplayMode(true);
        BuildBattlePanel();
        if (!LoadGraphicsNow(false))
            return false;
        if (autoObjective && setupPhase)
            PickRandomObjective();
        // The flags' cloth shows their holders, which a purchase or a turn
        // file may have changed since they were last worked out.
        UpdateObjectiveHolders(true);
        tick = 0;
        if (map != nullptr)
            map->RespawnFireEffects();
        StartAmbientSound();
        StartMotorSounds();
        view.CreateView(*this);
        // Fills the panel's victory figure.
        ComputeVictoryBalance(true, nullptr, nullptr);
        if (discardEvents) {
            PlayQueuedSounds();
            DeleteEvents();
        }
        if (session != nullptr)
            host_->Reached(BattleStage::kScreenOpened);
    } else if (session != nullptr && session->linkType == kLinkSameMachine) {
        StartMotorSounds();
    }
    if (network && session != nullptr && !session->isHost)
        host_->ShowRadioHint();
    return true;
}

void Battle::OpenPurchaseScreen(int32_t side)
{
    GameSession* const session = Session();
    stillToPurchase[side] = false;
    GetBattleView().BlankScreen(true);
    // The editor's purchase screen comes with the editor, which sits above
    // the battle: the controller makes it.
    if (session != nullptr)
        host_->OpenPurchaseScreen(side);
}

void Battle::StartMotorSounds()
{
    if (GetUnitServices().EditorOpen() || setupPhase)
        return;
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (Unit* unit = UnitOf(units, i))
            unit->PlayMotorSound();
    }
}

void Battle::ShowBattleView(bool show)
{
    BattleView& view = GetBattleView();
    if (!view.HasStrip(*this))
        return;
    if (show && host_ != nullptr) {
        host_->ToggleDisplayMode(true);
        if (host_->IsThreeDMode())
            LoadGraphicsNow(true);
    } else if (!show && host_ != nullptr && host_->IsThreeDMode()) {
        ReleaseGraphics();
    }
    view.ShowStrip(*this, show);
    view.ShowView(*this, show);
    if (!show && host_ != nullptr)
        host_->ToggleDisplayMode(false);
}

bool Battle::LoadGraphicsNow(bool reload)
{
    BattleView& view = GetBattleView();
    view.SetLoadingLight(timeOfDay);
    for (;;) {
        NetIdle();
        view.LoadScreenPictures(*this);
        ForEachUnitAndGroupUnit([](Unit& unit) {
            NetIdle();
            unit.LoadTextures();
        });
        view.LoadMapTextures(*this, reload);
        // The renderer raises its reduction level as it reports; the level
        // the textures were loaded at is the one before.
        int32_t level = 0;
        if (!view.TakeTextureShortage(level))
            break;
        if (level - 1 > kLastTextureReduction) {
            if (host_ != nullptr)
                host_->RequestQuit();
            return false;
        }
        ReleaseGraphics();
    }
    view.ResetLoadingLight();
    return true;
}

void Battle::LoadOrderPictures()
{
    GetBattleView().LoadOrderPictures(*this);
}

void Battle::ReleaseOrderPictures()
{
    GetBattleView().ReleaseOrderPictures(*this);
}

void Battle::LoadGraphics(int32_t flag)
{
    LoadGraphicsNow(flag != 0);
}

void Battle::ReleaseGraphics()
{
    GetBattleView().ReleaseScreenPictures(*this);
    if (map != nullptr)
        map->ReleaseGraphics();
    ForEachUnitAndGroupUnit([](Unit& unit) { unit.ReleaseTextures(); });
}

void Battle::IdleStep()
{
    GameSession* const session = Session();
    if (GetBattleView().IdleFrame(*this))
        return;
    if (session != nullptr && session->screenMode == kScreenModePlayback &&
        playback.State() == BattlePlayback::kPlaying)
        playback.Step();
    GetBattleView().StepStrip(*this);
}

void Battle::BuildBattlePanel()
{
    GetBattleView().BuildStrip(*this, 0, 0);
}

void Battle::BuildBattlePanel(int32_t w, int32_t h)
{
    GetBattleView().BuildStrip(*this, w, h);
}

bool Battle::HasControlPanel()
{
    return GetBattleView().HasStrip(*this);
}

void Battle::CloseBattleScreen(bool keepGraphics)
{
    GetBattleView().CloseStrip(*this);
    if (!keepGraphics) {
        ReleaseGraphics();
        GetBattleView().DestroyView(*this);
    }
    DeleteAndNull(ambientSound);
}
