#pragma once
// The small panes of the battle screen's strip.
#include <cstdint>

#include "shell/pane.h"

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
