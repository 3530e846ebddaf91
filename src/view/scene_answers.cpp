// What the battle, the map and the units ask of the 3D scene.
#include <cmath>

#include "battle/battle.h"
#include "battle/current_parts.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "view/battle_scene.h"
#include "view/game_battle_view.h"
#include "view/unit_overlay.h"

void GameBattleView::LoadMapTextures(Battle& battle, bool reload)
{
    // The buildings chose their pictures when the map was made; choosing
    // again here would draw from the game's generator for the window alone.
    (void)reload;
    if (BattleMapView* view = For(battle))
        view->LoadTextures(false);
}

MapTexture GameBattleView::LoadTexture(int32_t picture)
{
    return ::LoadTexture(picture);
}

MapTexture GameBattleView::LoadDetailedTexture(int32_t picture)
{
    return ::LoadDetailedTexture(picture);
}

MapTexture GameBattleView::LoadFullDetailTexture(int32_t picture)
{
    return ::LoadFullDetailTexture(picture);
}

void GameBattleView::ReleaseTexture(MapTexture texture)
{
    delete texture;
}

void GameBattleView::DrawEffects(Battle& battle)
{
    battle.playback.DrawEffects();
}

void GameBattleView::DrawUnitOverlays(Battle& battle)
{
    BattleMapView* view = For(battle);
    if (view == nullptr)
        return;
    const float (&p)[3] = view->Scene().UnitParameters();
    ::DrawUnitOverlays(*view, UnitDrawParameters{p[0], p[1], p[2]});
}

void GameBattleView::DrawObjectiveFlag(float x, float y, int32_t kind)
{
    // A marker of the editor's: the flag of a point nobody holds.
    if (BattleMapView* view = Current())
        view->Scene().DrawObjectiveFlag(x, y, kind, true, 0, false, false);
}

bool GameBattleView::EyeOfLastFrame(float& x, float& y, float& z)
{
    BattleMapView* view = Current();
    if (view == nullptr || !view->Scene().Drawn())
        return false;
    x = view->Scene().EyeX();
    y = view->Scene().EyeY();
    z = view->EyeZ();
    return true;
}

int32_t GameBattleView::SideNationality(SideIndex side)
{
    // A side fights as the nation of its units; without a battle the
    // Germans as Germans, the Allies as the first of them.
    if (Battle* battle = GetCurrentParts().CurrentBattle())
        return battle->SideNationality(side == SideIndex::kGerman);
    return side == SideIndex::kGerman ? 0 : 1;
}

bool GameBattleView::HardwareDevice()
{
    return gApplication != nullptr && gApplication->Device3DFlag() != 0;
}

void GameBattleView::DrawAttachedFlames(float x, float y, float halfWidth, float height)
{
    BattleMapView* view = Current();
    if (view == nullptr || gRenderer == nullptr || gRenderer->PickMode() != 0)
        return;
    BattleScene& scene = view->Scene();
    // The flame frame the burning cells showed last: units are drawn before
    // the fires choose this frame's.
    constexpr int32_t kFirstFlameSlot = 64, kFlameFrames = 18;
    const int32_t frame = static_cast<int32_t>(std::lround(scene.FireFrame())) % kFlameFrames;
    MapTexture flame = scene.Texture(kFirstFlameSlot + frame);
    if (flame == nullptr)
        return;
    // A colour unbinds the texture: it goes first.
    gRenderer->SetColour(1.0f, 1.0f, 1.0f);
    gRenderer->SetTexture(flame);
    scene.DrawGroundPatch(x, y, halfWidth, height, 1.0f, true);
}
