#pragma once
#include <cstdint>

#include "ui/radio_group.h"

class Picture;

// A radio button drawn as a box picture with its caption (the help text)
// over the picture's lower part. Clicking the chosen box keeps it chosen and
// still sends the command.
class CheckBox : public RadioButton {
public:
    static constexpr int32_t kPictureUp = 10030;
    static constexpr int32_t kPictureDown = 10031;

    ~CheckBox() override;

    // As large as the up picture; joins the group (the first box to join is
    // chosen) without a command. Null text: no caption.
    void InitWithText(RadioGroup* group, const char* caption, Pane* parent, int32_t x, int32_t y);
    // captionId 0: no caption.
    void Init(RadioGroup* group, int32_t captionId, Pane* parent, int32_t x, int32_t y);

    void Draw() override;

private:
    Picture* up_ = nullptr;
    Picture* down_ = nullptr;
};
