#pragma once
#include <cstdint>

#include "shell/pane.h"

class Picture;

// One picture, owned, the pane as large as the picture.
class PicturePane : public Pane {
public:
    ~PicturePane() override;

    // A screen picture (kind 0).
    void Init(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber);
    // A screen picture of the second kind (kind 1).
    void InitSecondKind(Pane* parent, int32_t x, int32_t y, int32_t pictureNumber);
    const Picture* GetPicture() const { return picture_; }

    void Draw() override;

private:
    void InitKind(Pane* parent, int32_t x, int32_t y, int32_t kind, int32_t pictureNumber);

    Picture* picture_ = nullptr;
};
