#pragma once
// The full-width pane of the battle screen in which the battlefield is shown
// and through which the player points at it. Its idle step drives the
// playback and scrolls the camera at the screen's edges.
#include <cstdint>
#include <vector>

#include "foundation/pstring.h"
#include "shell/pane.h"

class BattleMapView;

class BattleViewPane : public Pane {
public:
    explicit BattleViewPane(BattleMapView& view) : view_(view) {}
    // The screen may be blanked with every pane on it: the map's view then
    // forgets this one.
    ~BattleViewPane() override;

    void Draw() override;
    void TimerTick() override;

    // One or two label lines at an anchor of the pane, the second under the
    // first; kinds 1 to 3 choose the colour, any other red.
    void DrawLabelPair(int32_t x, int32_t y, const PString* first, int32_t firstKind, const PString* second,
                       int32_t secondKind);

    // The transient message over the view.
    int32_t messageTime = 0;
    bool messageShown = false;
    PString63 messageText;

private:
    BattleMapView& view_;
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
