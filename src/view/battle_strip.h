#pragma once
// The battle screen's panes besides the 3D view: the strip along its foot
// with its small panes, the results screen, the screen's pictures and the
// window that shows the computer planning; one set for each battle shown.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/battle_view.h"
#include "shell/pane.h"

class Battle;
class Picture;

// The playback clock in whole seconds: "0:07".
class ClockPane : public Pane {
public:
    void Draw() override;
    int32_t value = 0;
};

// The progress of the action phase's computation.
class ProgressBar : public Pane {
public:
    void Draw() override;
    int32_t value = 0;
    int32_t maximum = 0;
};

// The end-of-turn indicator: blinks once the playback has reached its end.
class EndTurnPane : public Pane {
public:
    ~EndTurnPane() override;
    void Load();
    void SetEnabled(bool enabled) override;
    void Draw() override;
    // Adds the frame time to the blink phase; redraws when the look changes.
    void Step(int32_t frameMs);
    int32_t phase = 0;

private:
    Picture* pictures_[2] = {};
};

// The small window that shows the computer planning.
class OpponentProgressWindow : public Pane {
public:
    void Open();
    void Draw() override;
    float progress = 0.0f;
};

// What the screen holds of one battle. The panes are the screen's: a null
// one is not shown.
struct BattleScreen {
    Pane* screenStrip = nullptr;
    Pane* battlePanel = nullptr;
    Pane* cameraPane = nullptr;
    Pane* playbackPane = nullptr;
    Pane* playPane = nullptr;
    Pane* goPane = nullptr;
    EndTurnPane* endTurnPane = nullptr;
    ClockPane* clockPane = nullptr;
    ProgressBar* progressBar = nullptr;
    // The results screen, while it is up.
    Pane* reportPanel = nullptr;
    OpponentProgressWindow* opponentProgress = nullptr;
    Picture* resultsPicture = nullptr;
    Picture* battlePictures[4] = {};
    // The orders menus' headers and markers, and their row labels.
    static constexpr int32_t kOrderHeaderPictures = 7;
    static constexpr int32_t kOrderRowPictures = 35;
    Picture* orderHeaderPictures[kOrderHeaderPictures] = {};
    Picture* orderRowPictures[kOrderRowPictures] = {};
};

// The screens of the battles a view shows, and what the battle asks of them.
class BattleScreens {
public:
    BattleScreens();
    ~BattleScreens();
    BattleScreens(const BattleScreens&) = delete;
    BattleScreens& operator=(const BattleScreens&) = delete;

    // Null while the battle has none.
    BattleScreen* Find(const Battle& battle);
    BattleScreen& Of(const Battle& battle);
    // Everything held for the battle goes.
    void Forget(const Battle& battle);

    // The panel inside the strip's centre pane: null makes a plain pane of
    // the panel's size in its place.
    using PanelMaker = std::function<Pane*(Pane& centre)>;
    void BuildStrip(Battle& battle, int32_t w, int32_t h, const PanelMaker& makePanel);
    void CloseStrip(Battle& battle);
    bool HasStrip(const Battle& battle);
    bool IsStripVisible(const Battle& battle);
    void ShowStrip(const Battle& battle, bool show);
    void EnableStrip(const Battle& battle, bool enabled);
    void ShowStripControl(const Battle& battle, StripControl control, bool shown);
    bool IsStripControlVisible(const Battle& battle, StripControl control);
    void EnableEndTurn(const Battle& battle, bool enabled);
    void ShowClock(const Battle& battle, int32_t seconds);
    void ShowProgress(const Battle& battle, bool shown);
    void SetProgress(const Battle& battle, int32_t tick, bool forced);
    void StepStrip(const Battle& battle);

    void ShowResults(Battle& battle, const ResultsScreenTexts& texts);
    void SetResultsVisible(const Battle& battle, bool visible);
    void DeleteResults(const Battle& battle);

    void LoadScreenPictures(const Battle& battle);
    void ReleaseScreenPictures(const Battle& battle);
    void LoadOrderPictures(const Battle& battle);
    void ReleaseOrderPictures(const Battle& battle);

    void OpenOpponentProgress(const Battle& battle);
    void ShowOpponentProgress(Battle& battle, float progress);
    void CloseOpponentProgress(const Battle& battle);

private:
    struct Entry {
        const Battle* battle;
        BattleScreen screen;
    };
    std::vector<std::unique_ptr<Entry>> entries_;
};

// The program's screen without a battle's: the loading picture, the cursor,
// frames, the renderer's light and texture memory.
namespace battlescreen {
void BlankScreen(bool deleteChildren);
void ShowLoadingScreen();
void SetCursorVisible(bool visible);
void DrawFrames(int32_t count);
bool RedrawBothBuffers();
bool IsShiftDown();
void Beep();
void SetLoadingLight(int32_t timeOfDay);
void ResetLoadingLight();
bool TakeTextureShortage(int32_t& level);
// The camera buttons' commands 1 to 8: true when the command was one.
bool HandleCameraButton(BattleView& view, int32_t command);
void BeginRewindDisplay(Battle& battle);
void EndRewindDisplay(Battle& battle);
}  // namespace battlescreen

// The battle screen over any view built on BattleView: the panes and
// pictures of each battle it shows. The 3D view (GameBattleView) gives the
// strip its panel; a view without one has the strip alone.
class BattleScreenOwner {
public:
    virtual ~BattleScreenOwner() = default;
    BattleScreens& Screens() { return screens_; }

protected:
    BattleScreens screens_;
};

template <class Base>
class WithBattleScreen : public Base, public BattleScreenOwner {
public:
    // The battle panel inside the strip's centre pane; null: a plain pane.
    virtual Pane* BuildPanel(Battle& battle, Pane& centre)
    {
        (void)battle, (void)centre;
        return nullptr;
    }

    void BuildStrip(Battle& battle, int32_t w, int32_t h) override
    {
        screens_.BuildStrip(battle, w, h, [&](Pane& centre) { return BuildPanel(battle, centre); });
    }
    void CloseStrip(Battle& battle) override { screens_.CloseStrip(battle); }
    bool HasStrip(Battle& battle) override { return screens_.HasStrip(battle); }
    bool IsStripVisible(Battle& battle) override { return screens_.IsStripVisible(battle); }
    void ShowStrip(Battle& battle, bool show) override { screens_.ShowStrip(battle, show); }
    void EnableStrip(Battle& battle, bool enabled) override { screens_.EnableStrip(battle, enabled); }
    void ShowStripControl(Battle& battle, StripControl control, bool shown) override
    {
        screens_.ShowStripControl(battle, control, shown);
    }
    bool IsStripControlVisible(Battle& battle, StripControl control) override
    {
        return screens_.IsStripControlVisible(battle, control);
    }
    void EnableEndTurn(Battle& battle, bool enabled) override { screens_.EnableEndTurn(battle, enabled); }
    void ShowClock(Battle& battle, int32_t seconds) override { screens_.ShowClock(battle, seconds); }
    void ShowProgress(Battle& battle, bool shown) override { screens_.ShowProgress(battle, shown); }
    void SetProgress(Battle& battle, int32_t tick, bool forced) override { screens_.SetProgress(battle, tick, forced); }
    void StepStrip(Battle& battle) override { screens_.StepStrip(battle); }
    void ShowResults(Battle& battle, const ResultsScreenTexts& texts) override { screens_.ShowResults(battle, texts); }
    void SetResultsVisible(Battle& battle, bool visible) override { screens_.SetResultsVisible(battle, visible); }
    void DeleteResults(Battle& battle) override { screens_.DeleteResults(battle); }
    void LoadScreenPictures(Battle& battle) override { screens_.LoadScreenPictures(battle); }
    void ReleaseScreenPictures(Battle& battle) override { screens_.ReleaseScreenPictures(battle); }
    void LoadOrderPictures(Battle& battle) override { screens_.LoadOrderPictures(battle); }
    void ReleaseOrderPictures(Battle& battle) override { screens_.ReleaseOrderPictures(battle); }
    void ForgetScreen(Battle& battle) override { screens_.Forget(battle); }
    void SetLoadingLight(int32_t timeOfDay) override { battlescreen::SetLoadingLight(timeOfDay); }
    void ResetLoadingLight() override { battlescreen::ResetLoadingLight(); }
    bool TakeTextureShortage(int32_t& level) override { return battlescreen::TakeTextureShortage(level); }
    void BlankScreen(bool deleteChildren) override { battlescreen::BlankScreen(deleteChildren); }
    void ShowLoadingScreen() override { battlescreen::ShowLoadingScreen(); }
    void SetCursorVisible(bool visible) override { battlescreen::SetCursorVisible(visible); }
    void DrawFrames(int32_t count) override { battlescreen::DrawFrames(count); }
    bool RedrawBothBuffers() override { return battlescreen::RedrawBothBuffers(); }
    bool IsShiftDown() override { return battlescreen::IsShiftDown(); }
    void Beep() override { battlescreen::Beep(); }
    bool HandleCameraButton(int32_t command) override { return battlescreen::HandleCameraButton(*this, command); }
    void BeginRewindDisplay(Battle& battle) override { battlescreen::BeginRewindDisplay(battle); }
    void EndRewindDisplay(Battle& battle) override { battlescreen::EndRewindDisplay(battle); }
    void OpenOpponentProgress(Battle& battle) override { screens_.OpenOpponentProgress(battle); }
    void ShowOpponentProgress(Battle& battle, float progress) override
    {
        screens_.ShowOpponentProgress(battle, progress);
    }
    void CloseOpponentProgress(Battle& battle) override { screens_.CloseOpponentProgress(battle); }
};

// The strip alone, for a battle shown without its 3D view.
using StripOnlyView = WithBattleScreen<NullBattleView>;

// The battle's screen in whichever view shows it; all null when none does.
const BattleScreen& BattleScreenOf(const Battle& battle);
