#pragma once
// The status display in the middle of the battle strip: the battle's
// overview while nothing is selected, else the selected unit as far as the
// viewing side may know it. It draws pictures and texts only; a click on the
// overview's key-help face opens the key help.
#include <cstdint>
#include <map>
#include <memory>

#include "shell/pane.h"

class Battle;
class Picture;
class Unit;
struct GameSession;

class BattlePanel : public Pane {
public:
    static constexpr int32_t kWidth = 365;
    static constexpr int32_t kHeight = 84;
    static constexpr int32_t kIcons = 27;
    static constexpr int32_t kFirstIcon = 1100;

    explicit BattlePanel(Battle& battle);
    ~BattlePanel() override;

    // Places the panel in the strip's centre and loads its pictures and the
    // icons of every unit of the battle.
    void Init(Pane* parent);
    void LoadUnitIcons();
    // Numbers outside 0..26 are not icons.
    void LoadUnitIcon(int32_t icon);
    bool HasIcon(int32_t icon) const;
    // Ratios 0..1 of side 0 and side 1.
    void ShowVictoryBalance(float german, float allied);
    float VictoryBalance(int32_t side) const { return victoryBalance_[side]; }
    bool ShowsOverview() const { return overviewMode_; }

    void Draw() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

protected:
    // Every picture and text of the panel goes through these two, in
    // drawing order; tests record them. Font 2, white.
    virtual void PutPicture(int32_t number, int32_t x, int32_t y);
    virtual void PutText(const PString& text, int32_t x, int32_t y, int32_t alignment);
    int32_t PictureWidth(int32_t number) const;

private:
    void DrawOverview();
    void DrawUnit(Unit& unit);
    // The steps of the unit display that go on past its condition picture.
    void DrawUnitState(Unit& unit, int32_t spot, bool full);
    void DrawStateLine(Unit& unit);
    void DrawDelays(Unit& unit);
    void DrawPosition(Unit& unit, int32_t spot, bool full);
    void DrawMorale(Unit& unit, int32_t spot, bool full);
    void PutCentredPicture(int32_t number, int32_t centreX, int32_t y);
    void PutNumber(int32_t n, int32_t x, int32_t y, int32_t alignment);

    GameSession* Session() const;
    int32_t EnemyInformation() const;
    bool InPlayback() const;
    bool OperationOrBattleOver() const;

    Battle& battle_;
    bool overviewMode_ = true;
    float victoryBalance_[2] = {};
    std::map<int32_t, std::unique_ptr<Picture>> pictures_;
    std::unique_ptr<Picture> unitIcons_[kIcons];
};
