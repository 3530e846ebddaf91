#pragma once
// What the battle's commands, keys and results ask of the battle view: the
// camera, the orders menu, the information sheet and the panel. The view
// (built above the battle) implements it; the defaults stand for "no view":
// nothing moves, no menu or sheet is open.
#include <cstdint>

class Battle;
class Unit;

class BattleControlsView {
public:
    virtual ~BattleControlsView() = default;

    // --- Camera
    virtual void RotateCamera(float amount) { (void)amount; }
    // Directions as the arrow keys: 1 left, 2 right, 3 up, 4 down.
    virtual void StepCamera(int32_t direction, float amount) { (void)direction, (void)amount; }
    virtual void StepCameraHeight(bool up) { (void)up; }
    virtual void TurnCamera(float degrees) { (void)degrees; }
    virtual void SetCameraHeight(int32_t level) { (void)level; }
    virtual void KeypadCameraKey(uint8_t key) { (void)key; }
    virtual void LockCameraOnUnit(Unit* unit) { (void)unit; }
    // Null when the camera follows nobody.
    virtual Unit* LockedUnit() { return nullptr; }
    virtual void BringPointIntoView(float x, float y) { (void)x, (void)y; }
    // The ground point under the cursor; false when there is none.
    virtual bool CursorPoint(float& x, float& y)
    {
        x = y = 0.0f;
        return false;
    }

    // --- Orders menu and orders
    virtual bool HasOrdersMenu() { return false; }
    virtual void OpenOrdersMenu(Unit& unit) { (void)unit; }
    virtual void ChooseOrdersMenuRow(int32_t command) { (void)command; }
    virtual void DeleteOrdersMenu() {}
    virtual void SendKeyToOrdersMenu(uint8_t key) { (void)key; }
    // The selected unit's order, completed by pointing on the map.
    virtual void ExecuteUnitOrder(int32_t order) { (void)order; }
    // A pending smoke target of the targeting modes is dropped.
    virtual void ClearPendingSmokeTarget() {}
    // The unit belongs to the group the player selected.
    virtual bool HasGroupMark(const Unit& unit)
    {
        (void)unit;
        return false;
    }

    // --- Information sheet
    virtual void ToggleInfoSheet() {}
    // Only while a sheet is open.
    virtual void ToggleInfoSheetPage() {}
    virtual void CloseInfoSheet() {}

    // --- The panel
    virtual void ShowVictoryBalance(Battle& battle, float german, float allied)
    {
        (void)battle, (void)german, (void)allied;
    }
};

BattleControlsView& GetBattleControlsView();
// Null puts the default back.
void SetBattleControlsView(BattleControlsView* view);
