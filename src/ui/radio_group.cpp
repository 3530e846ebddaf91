/*
 * Keeps one button of a group chosen by way of the buttons' values: 1 for the chosen one, 0 for
 * the one it replaces. Firing a button calls the group's Select, and the strip version draws its
 * pressed frame from that value. Group and buttons point at each other, and each destructor undoes
 * the link.
 */
#include "ui/radio_group.h"

#include "ui/placed_side.h"

// --- RadioGroup

RadioGroup::~RadioGroup()
{
    // Buttons may outlive the group; with group_ null their destructors do not call Leave on it.
    for (int32_t i = 0; i < Count(); ++i)
        GetAs<RadioButton>(i)->group_ = nullptr;
}

void RadioGroup::Init()
{
    OrderedHandleList::Init();
    SetNotOwning();
    selected_ = nullptr;
}

void RadioGroup::Add(RadioButton* button)
{
    if (button == nullptr || Contains(button))
        return;
    Append(button);
    button->group_ = this;
    if (selected_ == nullptr)
        Select(button);
}

void RadioGroup::Leave(RadioButton* button)
{
    Remove(button, false);
    // Nothing takes the place of a chosen button that leaves; the next one to join is then chosen
    // by Add.
    if (selected_ == button)
        selected_ = nullptr;
}

void RadioGroup::Select(RadioButton* button)
{
    if (button == selected_)
        return;
    RadioButton* previous = selected_;
    // Changed before the values, so a nested call for the same button returns at once.
    selected_ = button;
    if (button != nullptr)
        button->SetValue(1);
    if (previous != nullptr)
        previous->SetValue(0);
}

void RadioGroup::SelectIndex(int32_t index)
{
    if (index >= 0 && index < Count())
        Select(GetAs<RadioButton>(index));
}

int32_t RadioGroup::SelectedIndex() const
{
    // SelectIndex ignores the count, so this result can be handed back to it as it is.
    return selected_ != nullptr ? IndexOf(selected_) : Count();
}

// --- RadioButton

RadioButton::~RadioButton()
{
    if (group_ != nullptr)
        group_->Leave(this);
}

void RadioButton::Init(RadioGroup* group, int32_t helpTextId, Pane* parent, int32_t x, int32_t y, int32_t width,
                       int32_t height)
{
    InitBounds(parent, x, y, width, height);
    SetHelpResource(helpTextId);
    // Joining comes last because the first button of a group gets its value set right here.
    if (group != nullptr)
        group->Add(this);
}

void RadioButton::Fire()
{
    // The choice is made before the base class fires, so whoever reacts to that finds the new
    // selection.
    if (group_ != nullptr)
        group_->Select(this);
    BitmapButton::Fire();
}

// --- StripRadioButton

void StripRadioButton::Init(RadioGroup* group, Pane* parent, int32_t x, int32_t y, int32_t pictureNumber, int32_t kind)
{
    // Kind 6 shows only while pressed, which a choice cannot use.
    strip_.Load(pictureNumber, kind >= 0 && kind < kStripKindPressedOnly ? kind : 0);
    RadioButton::Init(group, 0, parent, x, y, PlacedSide(strip_.Width()), PlacedSide(strip_.FrameHeight()));
}

void StripRadioButton::SetEnabled(bool enabled)
{
    if (strip_.TakesEnabled(enabled))
        RadioButton::SetEnabled(enabled);
}

void StripRadioButton::Draw()
{
    strip_.Draw(*this, strip_.FrameIndex(IsEnabled(), IsPressed() || IsSelected()));
}

void StripRadioButton::MouseUp(int32_t x, int32_t y, bool rightButton)
{
    if (IsPressed())
        strip_.Hover().Released(strip_.HasHoverFrame());
    RadioButton::MouseUp(x, y, rightButton);
}

void StripRadioButton::MouseHover(int32_t, int32_t)
{
    if (strip_.Hover().Enter(strip_.HasHoverFrame()))
        Invalidate();
}

void StripRadioButton::MouseLeave()
{
    strip_.Hover().Leave();
    Invalidate();
}
