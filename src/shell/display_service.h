#pragma once
#include <cstdint>

#include "foundation/base_object.h"
#include "foundation/rect.h"

// What the run loop and the panes ask of the 3D renderer while the display
// is in 3D mode.
class FrameRenderer {
public:
    virtual bool IsSetUp() const = 0;
    // False when the surfaces were lost; nothing is drawn then.
    virtual bool BeginFrame() = 0;
    // Draws the deferred translucent polygons and flips.
    virtual void EndFrame() = 0;
    // Screen coordinates, right and bottom exclusive.
    virtual void SetViewport(const Rect& bounds) = 0;
    virtual void FillRect(const Rect& bounds, uint16_t colour) = 0;
    // The drawn cursor of a separate 3D device.
    virtual void DrawCursor(int32_t x, int32_t y) = 0;
    virtual void SetCursorVisible(bool show) = 0;

protected:
    ~FrameRenderer() = default;
};

// The display selection, which lives above the shell: it picks the device and
// mode, owns the display objects and the renderer, and answers the test
// dialog. It reports an accepted display through
// Application::FinishDisplaySetUp.
class DisplayService : public BaseObject {
public:
    // True when a test dialog was put up (the answer comes later through
    // gPendingDisplayChange); false when the remembered choice was set up.
    virtual bool SelectDisplayDevice() = 0;
    virtual void SwitchDisplayMode(bool accepted, bool threeD) = 0;
    virtual void SetGamma(float gamma) = 0;
    // After the surfaces were lost: textures and surfaces come back.
    virtual void RestoreSurfaces() = 0;
    // Textures, the renderer and the display objects go.
    virtual void ReleaseDisplay(bool restoreCooperativeLevel) = 0;
    // Null while no 3D device exists.
    virtual FrameRenderer* ActiveRenderer() = 0;
};
