// Switching between the 2D and the 3D display on the headless backend with a
// separate 3D device: the renderer comes and goes, the frames follow, and
// the pictures' surfaces are released and loaded again from their files.
#include <gtest/gtest.h>

#include <memory>

#include "picture_files.h"
#include "platform/backend.h"
#include "platform/device3d.h"
#include "platform/headless_backend.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "shell/application.h"
#include "shell/display_service.h"
#include "shell/subsystems.h"

using namespace picturetest;

namespace {

// Each channel of the colours is a multiple of 8, so nothing is lost when Shown masks off the low
// three bits.
constexpr uint32_t kRed = 0xC82828;
constexpr uint32_t kGreen = 0x28C828;

// What the run loop asks of the renderer, as far as this test draws.
class RendererFrame : public FrameRenderer {
public:
    // Keeps only a reference, so this object has to be destroyed before the renderer.
    explicit RendererFrame(Renderer& renderer) : renderer_(renderer) {}
    bool IsSetUp() const override { return renderer_.IsSetUp(); }
    bool BeginFrame() override { return renderer_.BeginRenderFrame(); }
    void EndFrame() override { renderer_.EndRenderFrame(); }
    void SetViewport(const Rect& b) override { renderer_.SetViewport(b.left, b.top, b.Width(), b.Height()); }
    void FillRect(const Rect&, uint16_t) override {}
    void DrawLine(int32_t, int32_t, int32_t, int32_t, uint16_t, int32_t) override {}
    void DrawText(std::string_view, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t) override {}
    int32_t TextWidth(std::string_view, int32_t) override { return 0; }
    void DrawCursor(int32_t, int32_t) override {}
    void SetCursorVisible(bool) override {}

private:
    Renderer& renderer_;
};

// A display whose 3D device is a separate one, drawing into the back buffer.
class SeparateDeviceDisplay : public DisplayService {
public:
    bool SelectDisplayDevice() override
    {
        // The mode comes first because the 3D device is then pointed at the back surface.
        SetMode();
        gApplication->SetSeparate3DDevice(true);
        device = std::make_unique<platform::Device3D>();
        device->SetTarget(&platform::gBackend->BackSurface());
        renderer = new Renderer;
        // ViewPane draws through this global, not through the display's own pointer.
        gRenderer = renderer;
        // The renderer is given its way of presenting: the callback flips the backend and returns
        // 0 for success.
        renderer->Initialise(device.get(), [] {
            platform::gBackend->Flip();
            return 0;
        });
        frame = std::make_unique<RendererFrame>(*renderer);
        return false;
    }
    void SwitchDisplayMode(bool accepted, bool) override
    {
        if (accepted)
            gApplication->FinishDisplaySetUp();
    }
    void SetGamma(float) override {}
    void RestoreSurfaces() override {}
    void ReleaseDisplay(bool) override
    {
        // The device targets the backend's back surface, so it goes before the backend releases
        // the display.
        DeleteRenderer();
        platform::gBackend->ReleaseDisplay();
    }
    // Null while the display is 2D, since DeleteRenderer has reset the frame.
    FrameRenderer* ActiveRenderer() override { return frame.get(); }
    bool SetUp2DDisplay() override
    {
        SetMode();
        return false;
    }
    void DeleteRenderer() override
    {
        // Users go before what they use: the frame refers to the renderer, and the renderer was
        // initialised with a plain pointer to the device.
        frame.reset();
        DeleteAndNull(renderer);
        device.reset();
    }
    // Counted so that the test can check for exactly one report after a round trip to 2D and back.
    void ReportVideoMemory() override { ++reports; }

    static void SetMode()
    {
        platform::gBackend->SetDisplayMode({640, 480});
        gApplication->SetScreenSize(640, 480);
        // Read last, once the backend is in the new mode.
        gApplication->ReadPixelFormat();
    }

    std::unique_ptr<platform::Device3D> device;
    // Owned here although it is a plain pointer; DeleteRenderer frees it.
    Renderer* renderer = nullptr;
    std::unique_ptr<RendererFrame> frame;
    int reports = 0;
};

class ToggleSubsystems : public PictureSubsystems {
public:
    // Keeps a second pointer to the display it hands over, so that the test can look into it.
    DisplayService* CreateDisplay() override { return display = new SeparateDeviceDisplay; }
    SeparateDeviceDisplay* display = nullptr;
};

// A textured square in 3D; a screen picture in 2D.
class ViewPane : public Pane {
public:
    // Both pictures are loaded from their files here, so files 5 and 6 must be written before a
    // pane is made.
    ViewPane(SeparateDeviceDisplay& display) : display_(display), texture_(LoadTexture(5)), picture_(LoadPicture(kPictureScreen, 6)) {}
    void Draw() override
    {
        if (!gApplication->IsThreeDMode()) {
            DrawPicture(picture_->Surface(), 0, 0);
            return;
        }
        // Counts 3D draws only; an unchanged count after a step in 2D shows that the other branch
        // ran.
        ++drawn3D;
        gRenderer->SetTexture(texture_.get());
        const Rect b = GetScreenBounds();
        const auto l = static_cast<float>(b.left), t = static_cast<float>(b.top);
        const auto r = static_cast<float>(b.right), bo = static_cast<float>(b.bottom);
        // The corners are already in screen coordinates and run clockwise from the top left, as
        // the fan needs. The last two values go from 0 to 1, spreading the texture once over the
        // pane.
        const platform::TexturedVertex quad[4] = {
            {l, t, 0.5f, 1, 0, 0}, {r, t, 0.5f, 1, 1, 0}, {r, bo, 0.5f, 1, 1, 1}, {l, bo, 0.5f, 1, 0, 1}};
        display_.device->Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
    }
    const Picture& Texture() const { return *texture_; }

    int drawn3D = 0;

private:
    SeparateDeviceDisplay& display_;
    std::unique_ptr<Picture> texture_;
    std::unique_ptr<Picture> picture_;
};

uint32_t Shown(platform::HeadlessBackend& backend, int x, int y)
{
    // Reads the front surface, so only flipped frames count. The mask drops the low bits that a
    // 5-bit channel cannot hold.
    return gApplication->UnpackColour16(backend.FrontSurface().Row(y)[x]) & 0xF8F8F8;
}

}  // namespace

TEST(DisplayToggle, TheDisplaySwitchesBetween2DAnd3DWithItsPictures)
{
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend({640, 480});
    PictureFolder folder;
    folder.Write(5, 8, 8, Solid(kRed));
    folder.Write(6, 40, 40, Solid(0x2828C8));
    ToggleSubsystems subsystems;
    std::unique_ptr<Application> app = StartApplication(subsystems);
    ASSERT_NE(subsystems.display, nullptr);
    SeparateDeviceDisplay& display = *subsystems.display;
    ASSERT_TRUE(app->IsThreeDMode());
    ASSERT_NE(gRenderer, nullptr);

    auto* view = new ViewPane(display);
    // The pane covers 100 to 140 both ways, so the probe at (120, 120) is its middle.
    view->Init(nullptr, 100, 100, 40, 40);
    ASSERT_NE(view->Texture().TextureHandle(), nullptr);
    const int presents = backend.PresentCount();
    app->MainLoopStep();
    EXPECT_EQ(view->drawn3D, 1);
    EXPECT_GT(backend.PresentCount(), presents);
    EXPECT_EQ(Shown(backend, 120, 120), kRed & 0xF8F8F8);

    // To 2D: the renderer goes, the texture is read again from its file.
    folder.Write(5, 8, 8, Solid(kGreen));
    // Hidden beforehand so that the check below proves that the toggle shows the cursor again.
    backend.ShowCursor(false);
    app->ToggleDisplayMode(false);
    EXPECT_FALSE(app->IsThreeDMode());
    EXPECT_EQ(gRenderer, nullptr);
    EXPECT_EQ(app->ActiveRenderer(), nullptr);
    EXPECT_TRUE(backend.IsCursorVisible());
    ASSERT_NE(view->Texture().TextureHandle(), nullptr);
    EXPECT_EQ(view->Texture().Width(), 8);
    // Marks the pane for redrawing, so that the next step paints the 2D picture.
    view->Invalidate();
    app->MainLoopStep();
    EXPECT_EQ(view->drawn3D, 1);
    EXPECT_EQ(Shown(backend, 120, 120), 0x2828C8u & 0xF8F8F8);

    // Back to 3D: a new renderer draws the reloaded texture.
    app->ToggleDisplayMode(true);
    EXPECT_TRUE(app->IsThreeDMode());
    ASSERT_NE(gRenderer, nullptr);
    EXPECT_EQ(display.reports, 1);
    app->MainLoopStep();
    EXPECT_EQ(view->drawn3D, 2);
    // Green was written to the file after the first load, so seeing it proves that the texture was
    // read again and not kept.
    EXPECT_EQ(Shown(backend, 120, 120), kGreen & 0xF8F8F8);

    // The application goes before the backend, because the display's ReleaseDisplay still calls
    // gBackend.
    app.reset();
    EXPECT_EQ(gRenderer, nullptr);
    platform::InstallBackend(nullptr);
}
