#pragma once
// The full-width pane of the battle screen in which the battlefield is shown
// and through which the player points at it. Its idle step drives the
// playback and scrolls the camera at the screen's edges.
#include <cstdint>
#include <vector>

#include "foundation/pstring.h"
#include "shell/pane.h"

class BattleMapView;
class Unit;

class BattleViewPane : public Pane {
public:
    explicit BattleViewPane(BattleMapView& view) : view_(view) {}
    // The screen may be blanked with every pane on it: the map's view then
    // forgets this one.
    ~BattleViewPane() override;

    void Draw() override;
    void TimerTick() override;
    // Presses select units, lock or move the camera, start a band or a
    // command line; the command modes take their steps from the moves and
    // the release. Pane coordinates, the release's screen ones.
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void RightMouseDown(int32_t x, int32_t y) override;

    // --- The 3D projection over the pane and picking through it
    // Degrees, then the near and far plane distances; kept for the picks.
    void SetPerspective(float fieldOfView, float nearDistance, float farDistance);
    // A pick at a point of the pane: the scene drawn between BeginPick and
    // ReadPickBuffer shows the renderer what lies under the point; drawn
    // again before EndPick, the object found reports itself.
    void BeginPick(int32_t x, int32_t y);
    void ReadPickBuffer();
    void EndPick();
    // The scene picked at the point: the unit found and the cursor point.
    void PickAt(int32_t x, int32_t y);
    // False, and the cursor as it was, when the pick hit no ground.
    bool ResolveCursorPoint();

    // One or two label lines at an anchor of the pane, the second under the
    // first; kinds 1 to 3 choose the colour, any other red.
    void DrawLabelPair(int32_t x, int32_t y, const PString* first, int32_t firstKind, const PString* second,
                       int32_t secondKind);

    // The transient message over the view.
    int32_t messageTime = 0;
    bool messageShown = false;
    PString63 messageText;

private:
    void PressToSelect(int32_t x, int32_t y, bool doubleClick, bool shift, bool control);
    void ClickUnit(Unit& unit, int32_t x, int32_t y, bool doubleClick, bool shift, bool ordersAllowed);
    // The visible teams on foot that the headquarters commands join the
    // group.
    void MarkSubordinates(Unit& headquarters);
    void EndBandSelection();
    void DrawModeLine(int32_t mode);

    BattleMapView& view_;
    float fieldOfView_ = 50.0f;
    float nearDistance_ = 1.0f;
    float farDistance_ = 5000.0f;
    // The waypoint selected before the last press.
    int32_t pressedWaypoint_ = -1;
};

// One line of a label pair as it is drawn.
struct LabelLine {
    const PString* text;
    int32_t x, y;
    int32_t alignment;  // -1 from x, 0 centred, 1 ending at x
    uint8_t red, green, blue;
};
// The lines of a label pair in a pane of the size: an empty first text
// gives its place to the second; the anchor is kept inside the pane; near
// either side the text runs inward. Snow turns white labels green.
std::vector<LabelLine> LayOutLabelPair(int32_t width, int32_t height, int32_t x, int32_t y, const PString* first,
                                       int32_t firstKind, const PString* second, int32_t secondKind, bool snow);
