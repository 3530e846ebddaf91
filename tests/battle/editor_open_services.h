#pragma once
// The battle's answers to the units, but with a scenario editor open: what a
// battle and its operation are asked while the editor shows them, without
// making an editor. Installed while it lives.
#include "battle/battle_services.h"
#include "units/unit_services.h"

namespace battletest {

class EditorOpenServices final : public BattleUnitServices {
public:
    EditorOpenServices() : previous_(&GetUnitServices()) { SetUnitServices(this); }
    ~EditorOpenServices() override { SetUnitServices(previous_); }
    EditorOpenServices(const EditorOpenServices&) = delete;
    EditorOpenServices& operator=(const EditorOpenServices&) = delete;

    bool EditorOpen() override { return true; }

private:
    UnitServices* previous_;
};

}  // namespace battletest
