#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"
#include "ui/bitmap_button.h"

// The answers the test dialog leaves in gPendingDisplayChange.
constexpr int32_t kDisplayAccept2D = 1;
constexpr int32_t kDisplaySkip2D = 2;
constexpr int32_t kDisplayAccept3D = 3;
constexpr int32_t kDisplaySkip3D = 4;

// What the dialog offers.
struct DisplayTestOffer {
    bool threeD = false;
    bool software = false;
    // Null: no device line (the 2D dialog).
    const PString* deviceDescription = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
};

// The dialog's lines of text, Windows-1252.
void DisplayTestTitle(bool threeD, PString& out);
void DisplayTestResolution(int32_t width, int32_t height, int32_t refresh, PString& out);

// Accepts when clicked; skips after 25 ticks of its 500 ms timer without an
// answer, counted from when the test is on screen.
class TestAcceptButton : public PushButton {
public:
    static constexpr int32_t kTimerInterval = 500;
    static constexpr int32_t kTicksBeforeSkip = 25;

    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD);
    void Draw() override;
    void Fire() override;
    void TimerTick() override;
    int32_t Ticks() const { return ticks_; }

private:
    bool threeD_ = false;
    bool drawn_ = false;
    bool onScreen_ = false;
    int32_t ticks_ = 0;
};

class TestSkipButton : public PushButton {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD);
    void Fire() override;

private:
    bool threeD_ = false;
};

// The full-screen black pane with the white box of the test.
class DisplayTestDialog : public Pane {
public:
    static constexpr int32_t kBoxWidth = 520;
    static constexpr int32_t kBoxHeight = 170;

    void Init(const DisplayTestOffer& offer);
    Pane* Box() const { return box_; }
    TestAcceptButton* AcceptButton() const { return accept_; }
    TestSkipButton* SkipButton() const { return skip_; }

private:
    Pane* box_ = nullptr;
    TestAcceptButton* accept_ = nullptr;
    TestSkipButton* skip_ = nullptr;
};

// Puts the dialog over the root pane; the root pane owns it.
DisplayTestDialog* ShowDisplayTestDialog(const DisplayTestOffer& offer);
