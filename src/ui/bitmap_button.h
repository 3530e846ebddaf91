#pragma once
#include <cstdint>

#include "foundation/pstring.h"
#include "shell/pane.h"

// Plays a button's click sound. The sound manager lives beside this library,
// so the game installs the player; without one buttons are silent.
using ClickSoundPlayer = void (*)(int16_t sound);
void SetClickSoundPlayer(ClickSoundPlayer player);

// What every clickable control shares: press tracking while it holds the
// mouse capture, firing its command up the pane tree, the click sound,
// auto-repeat and an optional help text. A click fires on release inside the
// button; dragging out before the release cancels it.
class BitmapButton : public Pane {
public:
    BitmapButton();
    ~BitmapButton() override;

    // Places the button; it captures the mouse and has no command.
    void InitBounds(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    // helpTextId 0: no help text.
    void Init(int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t command);

    // Sound, then the command when it is 0 or more.
    virtual void Fire();
    // Redraws when the flag changed.
    virtual void SetPressed(bool pressed);
    bool IsPressed() const { return pressed_; }

    void SetCommand(int32_t command) { command_ = command; }
    int32_t CommandNumber() const { return command_; }
    // 0: silent.
    void SetClickSound(int16_t sound) { clickSound_ = sound; }
    // Fires on press and then every interval while held inside.
    void SetAutoRepeat(uint16_t intervalMs);
    bool AutoRepeats() const { return autoRepeat_; }
    // Null removes the text; at most 63 characters are kept.
    void SetHelpText(const PString* text);
    // 0 removes the text.
    void SetHelpResource(int32_t id);
    // Null when there is none.
    const PString63* HelpText() const { return helpText_; }
    int32_t Value() const { return value_; }
    void SetValue(int32_t value);

    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void MouseTrack(int32_t x, int32_t y, bool inside, int32_t mode) override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;

protected:
    // For buttons that show nothing of their own when released: the parent
    // redraws what shows through them.
    void SetPressedShowingParent(bool pressed);

private:
    int32_t value_ = 0;
    int32_t command_ = kNoCommand;
    int16_t clickSound_ = 0;
    PString63* helpText_ = nullptr;
    uint16_t repeatInterval_ = 0;
    uint32_t lastRepeatTick_ = 0;
    bool pressed_ = false;
    bool autoRepeat_ = false;
};

// A button the keyboard can press too: the newest visible default button is
// pressed by Enter. It may send a second command to its parent on every
// release. Draws nothing itself.
class PushButton : public BitmapButton {
public:
    ~PushButton() override;

    void Init(int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t command);
    // Enter presses this button before the default buttons made earlier.
    void MakeDefault();
    // -1: none.
    virtual void SetReleaseCommand(int32_t command) { releaseCommand_ = command; }
    int32_t ReleaseCommand() const { return releaseCommand_; }

    // The keyboard's press: with wait the pressed look is held 140 ms.
    void Press(bool wait) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;

private:
    int32_t releaseCommand_ = kNoCommand;
};
