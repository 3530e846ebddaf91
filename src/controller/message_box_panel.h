#pragma once
#include <cstdint>

#include "game/message_box.h"
#include "shell/pane.h"
#include "ui/bitmap_button.h"

class FrontEndScreens;

// The modal panel of an open message box. Its buttons answer through it:
// the answer becomes the pending command, which the controller receives once
// the box is gone and the screen mode is back.
class MessageBoxPanel : public Pane {
public:
    static constexpr int32_t kWidth = 620;
    static constexpr int32_t kHeight = 130;

    explicit MessageBoxPanel(FrontEndScreens& owner) : owner_(&owner) {}
    ~MessageBoxPanel() override;

    // Centred on the screen, modal.
    void Init(const MessageBoxTexts& texts, int32_t restoreMode);
    int32_t RestoreMode() const { return restoreMode_; }
    int32_t PendingCommand() const { return pendingCommand_; }
    void SetPendingCommand(int32_t command) { pendingCommand_ = command; }
    // From one of its buttons.
    void Answer(int32_t command);
    // The screens went first.
    void Detach() { owner_ = nullptr; }

private:
    FrontEndScreens* owner_;
    int32_t restoreMode_ = 0;
    int32_t pendingCommand_ = 84;
};

// A framed button of a message box with its caption.
class MessageBoxButton : public PushButton {
public:
    void Draw() override;
    // Answers the box instead of passing the command on.
    void Command(int32_t command) override;
};
