// Opening and closing the battle screen, its graphics and the selection's
// view side.
#include "battle/battle.h"
#include "battle/battle_hooks.h"
#include "battle/battle_view.h"
#include "battle/battle_strip.h"
#include "battle/objective_point.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "net/net_session.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "ui/picture_pane.h"
#include "ui/static_text.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace {

constexpr int32_t kLoadingPicture = 11260;
constexpr int32_t kLoadingText = 1550;
// Past this texture reduction level the battle cannot be shown at all.
constexpr int32_t kLastTextureReduction = 8;
constexpr int32_t kBattlePictureFirst = 11250;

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
    if (screenStrip == nullptr) {
        if (showProgress && gApplication != nullptr) {
            gApplication->BlankScreen(true);
            auto* picture = new PicturePane;
            picture->InitSecondKind(nullptr, -1, -1, kLoadingPicture);
            auto* text = new StaticText;
            text->InitFromResource(nullptr, -1, -1, 300, kLoadingText);
            gApplication->DrawFrame();
            DeleteAndNull(text);
            DeleteAndNull(picture);
        }
        ComputeVisibility();
        GetUnitServices().UpdateCommandLinks();
        // A purchase may have added a side's whole force since the load.
        ComputeRemainingStrength();
        if (gApplication != nullptr)
            gApplication->ToggleDisplayMode(true);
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
        GetBattleView().CreateView(*this);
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
    if (gApplication != nullptr)
        gApplication->BlankScreen(true);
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
    if (screenStrip == nullptr)
        return;
    if (show && gApplication != nullptr) {
        gApplication->ToggleDisplayMode(true);
        if (gApplication->IsThreeDMode())
            LoadGraphicsNow(true);
    } else if (!show && gApplication != nullptr && gApplication->IsThreeDMode()) {
        ReleaseGraphics();
    }
    screenStrip->SetVisible(show);
    GetBattleView().ShowView(*this, show);
    if (!show && gApplication != nullptr)
        gApplication->ToggleDisplayMode(false);
}

bool Battle::LoadGraphicsNow(bool reload)
{
    static constexpr LightColour kLight[3] = {{1.0f, 1.0f, 1.0f}, {0.81f, 0.78f, 0.75f}, {0.61f, 0.61f, 0.64f}};
    if (gRenderer != nullptr)
        gRenderer->SwapLightColour(&kLight[timeOfDay >= 0 && timeOfDay <= 2 ? timeOfDay : 0], nullptr);
    for (;;) {
        NetIdle();
        for (int32_t i = 0; i < 4; ++i) {
            DeleteAndNull(battlePictures[i]);
            battlePictures[i] = new Picture;
            battlePictures[i]->Load(1, kBattlePictureFirst + i, 0);
        }
        LoadOrderPictures();
        ForEachUnitAndGroupUnit([](Unit& unit) {
            NetIdle();
            unit.LoadTextures();
        });
        GetBattleView().LoadMapTextures(*this, reload);
        // The renderer raises its reduction level as it reports; the level
        // the textures were loaded at is the one before.
        int32_t level = 0;
        if (gRenderer == nullptr || !gRenderer->TakeTextureShortage(level))
            break;
        if (level - 1 > kLastTextureReduction) {
            if (gApplication != nullptr)
                gApplication->RequestQuit();
            return false;
        }
        ReleaseGraphics();
    }
    if (gRenderer != nullptr)
        gRenderer->SetLightLevel(1.0f);
    return true;
}

void Battle::LoadOrderPictures()
{
    constexpr int32_t kFirstHeader = 1680;
    constexpr int32_t kFirstRow = 1600;
    ReleaseOrderPictures();
    for (int32_t i = 0; i < kOrderHeaderPictures; ++i) {
        orderHeaderPictures[i] = new Picture;
        orderHeaderPictures[i]->Load(1, kFirstHeader + i, 0);
    }
    for (int32_t i = 0; i < kOrderRowPictures; ++i) {
        orderRowPictures[i] = new Picture;
        orderRowPictures[i]->Load(1, kFirstRow + i, 0);
    }
}

void Battle::ReleaseOrderPictures()
{
    for (Picture*& picture : orderHeaderPictures)
        DeleteAndNull(picture);
    for (Picture*& picture : orderRowPictures)
        DeleteAndNull(picture);
}

void Battle::LoadGraphics(int32_t flag)
{
    LoadGraphicsNow(flag != 0);
}

void Battle::ReleaseGraphics()
{
    for (Picture*& picture : battlePictures)
        DeleteAndNull(picture);
    ReleaseOrderPictures();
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
    if (endTurnPane != nullptr && gApplication != nullptr)
        endTurnPane->Step(gApplication->LastFrameTime());
}
