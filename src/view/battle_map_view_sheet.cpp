// The map view's unit information sheet: opened, turned and closed here.
#include "battle/battle.h"
#include "shell/application.h"
#include "view/battle_map_view.h"
#include "view/info_sheet.h"

void BattleMapView::ToggleInfoSheet()
{
    if (infoSheet_ != nullptr) {
        CloseInfoSheet();
        return;
    }
    Unit* unit = battle_.selectedUnit;
    if (unit == nullptr)
        return;
    auto* sheet = new UnitInfoSheet;
    infoSheet_ = sheet;
    sheet->Init(viewPane_, &battle_, *unit, &infoSheet_);
}

void BattleMapView::ToggleInfoSheetPage()
{
    if (infoSheet_ != nullptr)
        infoSheet_->TogglePage();
}

void BattleMapView::RefreshInfoSheet()
{
    if (infoSheet_ == nullptr)
        return;
    if (Unit* unit = battle_.selectedUnit)
        infoSheet_->SetUnit(*unit);
    else
        CloseInfoSheet();
}

void BattleMapView::CloseInfoSheet()
{
    UnitInfoSheet* sheet = infoSheet_;
    if (sheet == nullptr)
        return;
    infoSheet_ = nullptr;
    // A deletion put off to the end of a pass outlives this pointer.
    sheet->Release();
    if (gApplication != nullptr)
        gApplication->DeletePane(sheet);
    else
        delete sheet;
}
