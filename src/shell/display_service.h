#pragma once
#include <cstdint>
#include <string_view>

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
    // Screen coordinates; colours in the screen's 16-bit format.
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t colour, int32_t width) = 0;
    // Text in the bitmap fonts; y is the baseline, alignment -1 left, 0
    // centred, 1 right.
    virtual void DrawText(std::string_view text, int32_t x, int32_t y, int32_t alignment, int32_t font, uint8_t red,
                          uint8_t green, uint8_t blue) = 0;
    virtual int32_t TextWidth(std::string_view text, int32_t font) = 0;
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
    // The 2D display on the primary screen; true when a test dialog was put
    // up.
    virtual bool SetUp2DDisplay() = 0;
    // Leaving 3D: the renderer goes.
    virtual void DeleteRenderer() = 0;
    // Tells the game how much video memory the 3D device has.
    virtual void ReportVideoMemory() = 0;
};
