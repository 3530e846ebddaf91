#pragma once
// The game's real battle, operation and editor for the controller's tests:
// a blank battle of the game on a painted map, a blank operation, an
// American boat, a view that records what the battle asks of the battle
// screen, and a file chooser that records what the editor asks of it.
#include <functional>
#include <span>
#include <string>

#include "battle/battle.h"
#include "battle/battle_view.h"
#include "battle/operation.h"
#include "foundation/file_services.h"
#include "controller/controller_fixture.h"
#include "map/battle_map.h"
#include "map/map_test_support.h"
#include "units/vehicle/vehicle.h"
#include "view/battle_strip.h"

namespace gametest {

// What the battle asks of its screen, in order; onLog looks at the game as
// each entry is made.
class ScreenRecordingView final : public StripOnlyView {
public:
    void CreateView(Battle&) override { Record("view created"); }
    void ShowView(Battle&, bool show) override { Record(show ? "view shown" : "view hidden"); }
    void DestroyView(Battle&) override { Record("view destroyed"); }
    void SetSceneState(Battle&, int32_t state) override { Record("scene " + std::to_string(state)); }
    void LoadUnitIcons(Battle&) override { Record("unit icons"); }
    void LoadMapTextures(Battle&, bool reload) override
    {
        if (texturesRecorded)
            Record(reload ? "map textures again" : "map textures");
    }
    void PlayBattleSound(Battle&, const BattleEvent&) override { Record("sound"); }
    void RotateCamera(float) override { Record("camera turned"); }
    bool HasOpenOrdersMenu() override { return ordersMenuOpen; }
    void ChooseOrdersMenuRow(int32_t command) override { Record("menu row " + std::to_string(command)); }

    Log log;
    bool ordersMenuOpen = false;
    bool texturesRecorded = false;
    std::function<void()> onLog;

private:
    void Record(std::string entry)
    {
        log.push_back(std::move(entry));
        if (onLog)
            onLog();
    }
};

// The file chooser, cancelled each time it is asked; onAsked looks at the
// game at that moment.
class CancelledFileDialogs final : public FileDialogService {
public:
    bool ChooseFileToOpen(const PString&, std::span<const char* const>, PString&) override
    {
        return Asked("open");
    }
    bool ChooseFileToSave(const PString&, const char*, const PString&, PString&) override { return Asked("save"); }

    Log asked;
    std::function<void()> onAsked;

private:
    bool Asked(const char* what)
    {
        asked.emplace_back(what);
        if (onAsked)
            onAsked();
        return false;
    }
};

// A new current battle of the controller's game, at its set-up, on a plain
// map of cells x cells; the one before it goes, and the controller deletes
// this one.
inline Battle& InstallNewBattle(GameController* controller, int32_t cells = 8)
{
    controller->SetBattle(nullptr);
    auto* battle = new Battle(controller);
    battle->Clear();
    battle->cleared = false;
    controller->SetBattle(battle);
    PaintBuilder paint(cells, cells);
    battle->map = new BattleMap;
    EXPECT_TRUE(battle->map->LoadPaint(paint.Take()));
    return *battle;
}

// A new current operation of the controller's game, blank, at its first
// battle; the one before it goes, and the controller deletes this one.
inline Operation& InstallNewOperation(GameController* controller)
{
    controller->SetOperation(nullptr);
    auto* operation = new Operation;
    operation->CreateBlank();
    controller->SetOperation(operation);
    // The current battle, if any, becomes its battle, as when the game reads
    // a battle and its operation.
    if (Battle* battle = controller->CurrentBattle())
        battle->operation = operation;
    return *operation;
}

// An American storm boat in the list.
inline Vehicle* AddAmericanBoat(HandleList& units)
{
    constexpr int32_t kStormBoatM2 = 46;
    constexpr int32_t kForceUsArmy = 0;
    auto* boat = new Vehicle;
    boat->InitFromType(kStormBoatM2, kForceUsArmy, 2, 50.0f, 50.0f, 90.0f);
    units.Append(boat);
    return boat;
}

}  // namespace gametest
