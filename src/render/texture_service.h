#pragma once
#include "foundation/base_object.h"

// What the application asks of the texture cache: loaded pictures follow
// the display through its changes.
class TextureService : public BaseObject {
public:
    // Before the display changes: every surface and texture goes.
    virtual void ReleaseTextures() = 0;
    // After it: what was released is loaded again.
    virtual void ReloadTextures() = 0;
    // After the surfaces were lost: screen pictures come back.
    virtual void RestoreAll() = 0;
};
