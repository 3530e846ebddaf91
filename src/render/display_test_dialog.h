#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"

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

// One centred line of black text, 15 pixels high.
class DisplayTestLine : public Pane {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, const PString& text);
    void Draw() override;
    const PString& Text() const { return text_; }

private:
    PString127 text_;
};

// A click on it, released inside, fires it.
class DisplayTestButton : public Pane {
public:
    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD);
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    virtual void Fire() = 0;
    bool IsPressed() const { return pressed_; }

protected:
    bool threeD_ = false;

private:
    bool pressed_ = false;
};

// Accepts when clicked; skips after 25 ticks of its 500 ms timer without an
// answer.
class TestAcceptButton : public DisplayTestButton {
public:
    static constexpr int32_t kTimerInterval = 500;
    static constexpr int32_t kTicksBeforeSkip = 25;

    void Init(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool threeD);
    void TimerTick() override;
    void Fire() override;
    int32_t Ticks() const { return ticks_; }

private:
    int32_t ticks_ = 0;
};

class TestSkipButton : public DisplayTestButton {
public:
    void Fire() override;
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
