#pragma once
#include <cstdint>

#include "foundation/handle_list.h"
#include "ui/bitmap_button.h"
#include "ui/button_strip.h"

class RadioButton;

// The buttons of one choice, in the order they joined; exactly one is chosen
// once any has joined. The group does not own its buttons: a button leaves
// its group when it is destroyed, and a destroyed group lets go of its
// buttons.
class RadioGroup : public OrderedHandleList {
public:
    ~RadioGroup() override;

    void Init();
    // The first button to join is chosen.
    void Add(RadioButton* button);
    // Takes a destroyed button off the list.
    void Leave(RadioButton* button);
    // The new button's value becomes 1, the old one's 0.
    void Select(RadioButton* button);
    // Nothing when there is no button at i.
    void SelectIndex(int32_t index);
    // The count when none is chosen.
    int32_t SelectedIndex() const;
    RadioButton* Selected() const { return selected_; }

private:
    RadioButton* selected_ = nullptr;
};

// A button of a RadioGroup: firing chooses it. Draws only its background.
class RadioButton : public BitmapButton {
public:
    ~RadioButton() override;

    // helpTextId 0: no help text. A null group: a button of its own.
    void Init(RadioGroup* group, int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width,
              int32_t height);
    bool IsSelected() const { return Value() == 1; }
    RadioGroup* Group() const { return group_; }

    void Fire() override;

private:
    friend class RadioGroup;
    RadioGroup* group_ = nullptr;
};

// A radio button drawn from a picture strip (kinds 0 to 5); while chosen it
// shows its pressed frame.
class StripRadioButton : public RadioButton {
public:
    void Init(RadioGroup* group, Pane* parent, int32_t x, int32_t y, int32_t pictureNumber, int32_t kind);
    const ButtonStrip& Strip() const { return strip_; }
    bool IsHovering() const { return strip_.Hover().IsHovering(); }

    // Without a disabled frame the button stays enabled.
    void SetEnabled(bool enabled) override;
    void Draw() override;
    void MouseUp(int32_t x, int32_t y, bool rightButton) override;
    void MouseHover(int32_t x, int32_t y) override;
    void MouseLeave() override;

private:
    ButtonStrip strip_;
};
