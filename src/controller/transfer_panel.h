#pragma once
#include <cstdint>

#include "foundation/rect.h"
#include "shell/pane.h"

class GameController;

// The progress of a result file travelling between the two machines: a
// bordered panel centred on the screen with a bar that fills as the bytes go.
class TransferPanel : public Pane {
public:
    static constexpr int32_t kWidth = 350;
    static constexpr int32_t kHeight = 110;

    // The bar follows the controller's transfer and session state.
    void Init(const GameController& controller);

    // Pane coordinates; empty while nothing has gone yet.
    Rect BarRect() const;
    // The sender has sent nearly all and waits for the last word.
    bool ShowsFinishingText() const;

    void Draw() override;

private:
    const GameController* controller_ = nullptr;
};
