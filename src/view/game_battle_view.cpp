/*
 * Passes calls from the battle, the units and the map on to the BattleMapView of the battle
 * concerned. For holds at most one entry per battle, makes it on first need and replaces it when
 * the battle's map changes; Current does the same for the current battle. With no map or no
 * current battle, commands do nothing and queries give neutral answers. CreateView also points the
 * global figure scene and sound listener at data held here, and DestroyView withdraws them before
 * that data goes.
 */
#include "view/game_battle_view.h"
#include "view/scene_effects.h"

#include "battle/battle.h"
#include "battle/current_parts.h"
#include "game/game_session.h"
#include "map/battle_map.h"
#include "shell/application.h"
#include "view/battle_view_pane.h"

namespace {

// While any view exists, the playback's records draw themselves.
SceneEffectMaker gSceneEffects;
// Number of GameBattleView objects alive; the effect maker is shared, so only the first and the
// last of them touch it.
int32_t gViewCount = 0;

}  // namespace

GameBattleView::GameBattleView()
{
    // The old count is tested: 0 means this is the first view, and a second one leaves the
    // installed maker alone.
    if (gViewCount++ == 0)
        SetDrawnEffectMaker(&gSceneEffects);
}

GameBattleView::~GameBattleView()
{
    if (--gViewCount == 0)
        SetDrawnEffectMaker(nullptr);
    // Null stands for every battle here. It has to run while views_ still holds its entries,
    // because the global is compared with their figures.
    ForgetFigureScenes(nullptr);
    // Another view may have been installed meanwhile; only this one's own registration is taken
    // back.
    if (&GetBattleView() == this)
        SetBattleView(nullptr);
}

std::unique_ptr<BattleMapView> GameBattleView::MakeMapView(Battle& battle, BattleMap& map)
{
    return std::make_unique<BattleMapView>(battle, map);
}

// The pointer returned stays good while views_ grows, since the vector moves only the owning
// pointers. It dies when the battle gets another map or DestroyView runs, so callers ask again
// each time instead of keeping it.
BattleMapView* GameBattleView::For(Battle& battle)
{
    if (battle.map == nullptr)
        return nullptr;
    for (Entry& entry : views_) {
        // Both must match. A battle that went from map A to map B fails on the map, so its old
        // entry is dropped below and a new one made for B.
        if (entry.battle == &battle && entry.map == battle.map)
            return entry.view.get();
    }
    // A map of the battle that went: its state goes with it.
    ForgetFigureScenes(&battle);
    std::erase_if(views_, [&](const Entry& entry) { return entry.battle == &battle; });
    views_.push_back({&battle, battle.map, MakeMapView(battle, *battle.map),
                      std::make_unique<MapFigureScene>(battle.map)});
    return views_.back().view.get();
}

BattleMapView* GameBattleView::Current()
{
    Battle* battle = GetCurrentParts().CurrentBattle();
    return battle != nullptr ? For(*battle) : nullptr;
}

void GameBattleView::CreateView(Battle& battle)
{
    // For comes first because it makes the entry, and with it the figures, that the loop below
    // looks up.
    if (BattleMapView* view = For(battle)) {
        view->CreateBattleView();
        // Sounds are heard from the camera once there is one.
        gSoundListener = &sounds_;
        // For returns only the view, so the entry is found again by that pointer to reach its
        // figures.
        for (Entry& entry : views_)
            if (entry.view.get() == view)
                gFigureScene = entry.figures.get();
    }
}

// Clears the global figure scene if it belongs to the given battle, or to any entry when battle is
// null. Call it before erasing entries, or the global would be left pointing at a destroyed scene.
void GameBattleView::ForgetFigureScenes(Battle* battle)
{
    for (Entry& entry : views_)
        if ((battle == nullptr || entry.battle == battle) && gFigureScene == entry.figures.get())
            gFigureScene = nullptr;
}

void GameBattleView::ShowView(Battle& battle, bool show)
{
    if (BattleMapView* view = For(battle))
        view->ShowBattleView(show);
}

bool GameBattleView::HasBattleView()
{
    BattleMapView* view = Current();
    return view != nullptr && view->ViewPane() != nullptr;
}

bool GameBattleView::IsBattleViewVisible()
{
    BattleMapView* view = Current();
    return view != nullptr && view->ViewPane() != nullptr && view->ViewPane()->IsVisible();
}

void GameBattleView::SetSceneState(Battle& battle, int32_t state)
{
    if (BattleMapView* view = For(battle))
        view->SetSceneState(state);
}

void GameBattleView::DestroyView(Battle& battle)
{
    ForgetFigureScenes(&battle);
    std::erase_if(views_, [&](const Entry& entry) { return entry.battle == &battle; });
    // The sounds are one set for the whole object, not one per entry, so this stops them whichever
    // battle is being destroyed.
    sounds_.Stop(false);
    if (gSoundListener == &sounds_)
        gSoundListener = nullptr;
}

void GameBattleView::ForgetUnit(Battle& battle, Unit& unit)
{
    sounds_.ForgetUnit(unit);
    // Walks the entries instead of calling For, so forgetting a unit never creates a view as a
    // side effect.
    for (Entry& entry : views_) {
        if (entry.battle == &battle)
            entry.view->ForgetUnit(unit);
    }
}

void GameBattleView::ClearHoveredUnit()
{
    if (BattleMapView* view = Current())
        view->SetHoveredUnit(nullptr);
}

void GameBattleView::MarkViewDirty()
{
    if (BattleMapView* view = Current())
        view->MarkViewDirty();
}

void GameBattleView::RecordPickedFeature(MapFeature& feature)
{
    if (BattleMapView* view = Current())
        view->RecordPickedFeature(feature);
}

int32_t GameBattleView::ScreenWidth()
{
    return gApplication != nullptr ? gApplication->ScreenWidth() : 640;
}

void GameBattleView::ResetCameraStep()
{
    // The game keeps the camera options; the new map has no view yet.
    Battle* battle = GetCurrentParts().CurrentBattle();
    if (GameSession* session = battle != nullptr ? battle->Session() : nullptr)
        session->ResetCameraStep();
}

void GameBattleView::RotateCamera(float amount)
{
    if (BattleMapView* view = Current())
        view->RotateCamera(amount);
}

void GameBattleView::StepCamera(int32_t direction, float amount)
{
    if (BattleMapView* view = Current())
        view->StepCamera(direction, amount);
}

void GameBattleView::StepCameraHeight(bool up)
{
    if (BattleMapView* view = Current())
        view->StepCameraHeight(up);
}

void GameBattleView::TurnCamera(float degrees)
{
    if (BattleMapView* view = Current())
        view->TurnCamera(degrees);
}

void GameBattleView::SetCameraHeight(int32_t level)
{
    if (BattleMapView* view = Current())
        view->SetCameraHeight(level);
}

void GameBattleView::KeypadCameraKey(uint8_t key)
{
    if (BattleMapView* view = Current())
        view->HandleKeypadCameraKey(key);
}

void GameBattleView::LockCameraOnUnit(Unit* unit)
{
    if (BattleMapView* view = Current())
        view->LockCameraOnUnit(unit);
}

void GameBattleView::ClearCameraLock(Battle& battle)
{
    // The lock call is made only while a unit is locked, and is handed that same unit.
    if (BattleMapView* view = For(battle); view != nullptr && view->LockedUnit() != nullptr)
        view->LockCameraOnUnit(view->LockedUnit());
}

Unit* GameBattleView::LockedUnit()
{
    BattleMapView* view = Current();
    return view != nullptr ? view->LockedUnit() : nullptr;
}

void GameBattleView::BringPointIntoView(float x, float y)
{
    if (BattleMapView* view = Current())
        view->BringPointIntoView(x, y);
}

bool GameBattleView::CursorPoint(float& x, float& y)
{
    BattleMapView* view = Current();
    if (view == nullptr) {
        // The outputs are set even on failure, so a caller that ignores the result still reads
        // defined values.
        x = y = 0.0f;
        return false;
    }
    x = view->Cursor().x;
    y = view->Cursor().y;
    return true;
}

int32_t GameBattleView::CameraHeightStep()
{
    BattleMapView* view = Current();
    const int32_t step = view != nullptr ? view->Camera().heightStep : 0;
    // Callers get 0 to 7 whatever the camera holds: a step of 8 or of -1 comes back as 0.
    return step >= 0 && step < 8 ? step : 0;
}

float GameBattleView::DetailFactorAt(float x, float y)
{
    BattleMapView* view = Current();
    return view != nullptr ? view->DetailFactorAt(x, y) : 1.0f;
}

float GameBattleView::ProjectedScaleAt(float x, float y, float z)
{
    BattleMapView* view = Current();
    return view != nullptr ? view->ProjectedScaleAt(x, y, z) : 1.0f;
}

void GameBattleView::ToggleInfoSheet()
{
    if (BattleMapView* view = Current())
        view->ToggleInfoSheet();
}

void GameBattleView::ToggleInfoSheetPage()
{
    if (BattleMapView* view = Current())
        view->ToggleInfoSheetPage();
}

void GameBattleView::RefreshInfoSheet(Battle& battle)
{
    if (BattleMapView* view = For(battle))
        view->RefreshInfoSheet();
}

void GameBattleView::CloseInfoSheet(Battle& battle)
{
    if (BattleMapView* view = For(battle))
        view->CloseInfoSheet();
}

void InstallView()
{
    // Built on the first call; later calls install the same object again.
    static GameBattleView view;
    SetBattleView(&view);
}
