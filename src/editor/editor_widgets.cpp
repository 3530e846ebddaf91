/*
 * Creates editor widgets on the heap, attaches them to a parent pane through Init and applies the
 * editor's standard colours and settings. The popup builders form a chain: the two that take
 * string ids load the texts into a local vector and pass it to the one that builds the control.
 * Callers get raw pointers for further setup, except for the step-button pair.
 */
#include "editor/editor_widgets.h"

#include "shell/application.h"
#include "ui/popup_menu.h"
#include "ui/static_text.h"
#include "ui/strip_button.h"

namespace editorui {

uint16_t Colour(uint8_t red, uint8_t green, uint8_t blue)
{
    // Yields 0 when no application exists, so the builders can run without one.
    return gApplication != nullptr ? gApplication->PackColour16(red, green, blue) : 0;
}

Pane* NewPanel(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, bool filled)
{
    auto* panel = new Pane;
    panel->Init(parent, x, y, width, height);
    if (filled)
        panel->SetBackgroundColour(Colour(38, 41, 30));
    else
        panel->SetTransparent(true);
    return panel;
}

StaticText* NewLabel(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t stringId)
{
    auto* label = new StaticText;
    label->InitFromResource(parent, x, y, width, stringId);
    label->SetFillBackground(false);
    label->SetColour(222, 214, 180);
    return label;
}

PopupMenu* NewPopup(Pane* parent, int32_t x, int32_t y, const std::vector<PString31>& items, int32_t selected,
                    int32_t command)
{
    // This pointer array lives only until the function returns, and so do the strings behind it
    // when a string-table builder is the caller.
    std::vector<const PString*> pointers;
    for (const PString31& item : items)
        pointers.push_back(&item);
    auto* popup = new PopupMenu;
    popup->Init(parent, x, y, static_cast<int32_t>(pointers.size()), pointers.data(), selected);
    popup->SetCommand(command);
    return popup;
}

PopupMenu* NewPopupOf(Pane* parent, int32_t x, int32_t y, std::initializer_list<int32_t> stringIds, int32_t selected,
                      int32_t command)
{
    std::vector<PString31> items(stringIds.size());
    size_t i = 0;
    for (int32_t id : stringIds)
        items[i++].LoadResourceString(id);
    return NewPopup(parent, x, y, items, selected, command);
}

PopupMenu* NewPopupRange(Pane* parent, int32_t x, int32_t y, int32_t firstId, int32_t count, int32_t selected,
                         int32_t command)
{
    // count must not be negative, because the cast would turn it into a huge size. For firstId 500
    // and count 3 the texts are 500, 501 and 502.
    std::vector<PString31> items(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        items[static_cast<size_t>(i)].LoadResourceString(firstId + i);
    return NewPopup(parent, x, y, items, selected, command);
}

StripButton* NewButton(Pane* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t kind,
                       int16_t sound)
{
    auto* button = new StripButton;
    button->Init(parent, x, y, command, picture, kind);
    // Zero skips the call and leaves the button as Init set it up.
    if (sound != 0)
        button->SetClickSound(sound);
    return button;
}

void NewStepButtons(Pane* parent, int32_t plusX, int32_t plusY, int32_t minusX, int32_t minusY, int32_t plusCommand,
                    int32_t minusCommand, uint16_t repeatMs)
{
    NewButton(parent, plusX, plusY, plusCommand, kPlusPicture, 5)->SetAutoRepeat(repeatMs);
    NewButton(parent, minusX, minusY, minusCommand, kMinusPicture, 5)->SetAutoRepeat(repeatMs);
}

}  // namespace editorui
