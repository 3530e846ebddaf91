/*
 * Loads one picture by number and draws it at the pane's top left corner; both Init methods go
 * through InitKind and differ only in the kind they load.
 */
#include "ui/picture_pane.h"

#include "render/picture.h"
#include "ui/placed_side.h"

PicturePane::~PicturePane()
{
    DeleteAndNull(picture_);
}

void PicturePane::Init(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber)
{
    InitKind(parent, x, y, kPictureScreen, pictureNumber);
}

void PicturePane::InitSecondKind(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber)
{
    InitKind(parent, x, y, kPictureScreenKeyed, pictureNumber);
}

void PicturePane::InitKind(Pane* parent, int32_t x, int32_t y, int32_t kind, int32_t pictureNumber)
{
    // A second Init replaces the picture. A failed load leaves null, which gives a pane of 1 by 1
    // that draws nothing.
    DeleteAndNull(picture_);
    picture_ = LoadPicture(kind, pictureNumber);
    int32_t width = picture_ != nullptr ? picture_->Width() : 0;
    int32_t height = picture_ != nullptr ? picture_->Height() : 0;
    Pane::Init(parent, x, y, PlacedSide(width), PlacedSide(height));
}

void PicturePane::Draw()
{
    if (picture_ != nullptr)
        DrawPicture(picture_->Surface(), 0, 0);
}
