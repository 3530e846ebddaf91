// Shows a turning textured box on a fogged field.
//   render_demo [--frames N]        in the game window (SDL); Escape or closing ends it
//   render_demo --write DIR [N]     N frames (default 4) as DIR/frame_K.ppm, no window
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/device3d.h"
#include "platform/sdl/create_sdl_backend.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "render/snapshot.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

platform::Texture BrickTexture()
{
    platform::Texture t;
    t.Resize(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int row = y / 8;
            const bool mortar = y % 8 == 0 || (x + (row % 2) * 8) % 16 == 0;
            const int n = (x * 7 + y * 13 + x * y) % 5;
            const int r = mortar ? 24 : 18 + n, g = mortar ? 23 : 6 + n / 2, b = mortar ? 20 : 4;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | r << 10 | g << 5 | b);
        }
    }
    return t;
}

platform::Texture FieldTexture()
{
    platform::Texture t;
    t.Resize(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int n = (x * 11 + y * 17 + x * y * 3) % 7;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | (7 + n) << 10 | (15 + n) << 5 | 5);
        }
    }
    return t;
}

// A box of half sizes (a, b, c); each face clockwise seen from outside,
// built from the corner signs.
void DrawBox(Renderer& r, float a, float b, float c)
{
    static const int kFaces[6][4] = {{0, 4, 5, 1}, {3, 7, 6, 2}, {1, 5, 7, 3}, {2, 6, 4, 0}, {4, 6, 7, 5}, {2, 0, 1, 3}};
    static const float kUv[4][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}};
    for (const auto& face : kFaces) {
        float p[4][3], uv[8];
        for (int k = 0; k < 4; ++k) {
            const int corner = face[k];
            p[k][0] = corner & 1 ? a : -a;
            p[k][1] = corner & 2 ? b : -b;
            p[k][2] = corner & 4 ? c : -c;
            uv[2 * k] = kUv[k][0];
            uv[2 * k + 1] = kUv[k][1];
        }
        r.DrawTexturedQuadFromArrays(&p[0][0], uv);
    }
}

void DrawFrame(Renderer& r, platform::Device3D& device, const Picture& brick, const Picture& field, float angle)
{
    device.ClearColour(0xFF9AA6B4);  // the colour buffer is not cleared by the frame
    r.BeginRenderFrame();
    r.SetPerspective(0, 0, kWidth, kHeight, 75.0f, 1.0f, 300.0f);
    r.LookAt(0, -12, 5, 0, 0, 1.5f, 0, 0, 1);
    r.EnableFog(true);
    r.SetFogColour(0.706f, 0.651f, 0.604f);
    r.SetFogRange(15.0f, 140.0f);
    r.SetTexture(&field);
    for (int j = -2; j < 14; ++j) {
        for (int i = -8; i < 8; ++i) {
            const float x0 = static_cast<float>(i) * 10.0f, y0 = static_cast<float>(j) * 10.0f;
            r.DrawTexturedQuad(x0, y0, 0, 0, 0, x0, y0 + 10, 0, 0, -3, x0 + 10, y0 + 10, 0, 3, -3, x0 + 10, y0, 0, 3, 0);
        }
    }
    r.PushMatrix();
    r.Translate(0, 0, 2.0f + 0.5f * std::sin(angle * 0.05f));
    r.RotateZ(angle);
    r.RotateX(angle * 0.4f);
    r.SetTexture(&brick);
    DrawBox(r, 1.8f, 1.8f, 1.5f);
    r.PopMatrix();
    // A translucent pane in front, drawn at the end of the frame.
    r.SetAlpha(0.45f);
    r.SetColour(0.2f, 0.4f, 1.0f);
    r.SetBackFaceCulling(false);
    r.DrawFlatQuad(-6, -4, 0.2f, -2.5f, -4, 0.2f, -2.5f, -4, 3.5f, -6, -4, 3.5f);
    r.SetBackFaceCulling(true);
    r.SetAlpha(1.0f);
    r.EnableFog(false);
    r.EndRenderFrame();
}

int WriteFrames(const std::string& folder, int frames)
{
    platform::Surface16 target;
    target.Resize(kWidth, kHeight);
    platform::Device3D device;
    device.SetTarget(&target);
    device.State().magFilter = platform::TextureFilter::kBilinear;
    const MemoryPicture brick(BrickTexture()), field(FieldTexture());
    Renderer renderer;
    renderer.Initialise(&device);
    for (int i = 0; i < frames; ++i) {
        DrawFrame(renderer, device, brick, field, static_cast<float>(i) * 25.0f);
        const std::string path = folder + "/frame_" + std::to_string(i) + ".ppm";
        if (!WriteSnapshot(path, target)) {
            std::fprintf(stderr, "render_demo: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int ShowWindow(int frames)
{
    platform::InstallBackend(platform::CreateSdlBackend());
    platform::Backend& backend = *platform::gBackend;
    if (!backend.OpenWindow("render_demo") || !backend.SetDisplayMode({kWidth, kHeight})) {
        std::fprintf(stderr, "render_demo: no display\n");
        platform::InstallBackend(nullptr);
        return 1;
    }
    platform::Device3D device;
    device.SetTarget(&backend.BackSurface());  // the same object across flips
    device.State().magFilter = platform::TextureFilter::kBilinear;
    const MemoryPicture brick(BrickTexture()), field(FieldTexture());
    Renderer renderer;
    renderer.Initialise(&device, [&backend] {
        backend.Flip();
        return 0;
    });
    const uint32_t start = platform::TickCount();
    bool quit = false;
    for (int i = 0; !quit && (frames <= 0 || i < frames); ++i) {
        for (;;) {
            const platform::Input in = backend.TakeInput(true);
            if (in.kind != platform::InputKind::kMessage)
                break;
            const platform::MessageKind kind = in.message.kind;
            quit = quit || kind == platform::MessageKind::kCloseRequest ||
                   (kind == platform::MessageKind::kCharacter && in.message.code == 27);
        }
        DrawFrame(renderer, device, brick, field, static_cast<float>(platform::TickCount() - start) * 0.05f);
        platform::Delay(15);
    }
    platform::InstallBackend(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--write") == 0)
        return WriteFrames(argv[2], argc >= 4 ? std::atoi(argv[3]) : 4);
    const int frames = argc >= 3 && std::strcmp(argv[1], "--frames") == 0 ? std::atoi(argv[2]) : 0;
    return ShowWindow(frames);
}
