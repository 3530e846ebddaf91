// Shows a turning textured box on a fogged field, or, with --ground, the
// battlefield's ground as the scene lays it: a base ground picture repeating
// every four cells and a terrain cell picture down a column of cells and
// across a row, under fog.
//   render_demo [--frames N] [--ground BMPDIR TILE BAND]     in the game window (SDL)
//   render_demo --write DIR [N] [--ground BMPDIR TILE BAND]  N frames (default 4) as DIR/frame_K.ppm
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/device3d.h"
#include "platform/sdl/create_sdl_backend.h"
#include "render/bitmap_file.h"
#include "render/picture.h"
#include "render/renderer.h"
#include "render/snapshot.h"

namespace {

// Draws one of two test scenes frame by frame, either into memory and out to picture files or into
// a window until it is closed. main takes the ground options out of the arguments, loads their two
// pictures, and hands an optional Ground to WriteFrames or ShowWindow. Each of these sets up its
// own device, textures and renderer, then calls DrawGroundFrame when a Ground is given and
// DrawFrame when not. The angle is all that changes from one frame to the next: a written frame
// takes it from its index, a shown one from the clock.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

platform::Texture BrickTexture()
{
    platform::Texture t;
    t.Resize(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int row = y / 8;
            // Courses are 8 texels high and bricks 16 wide, and odd courses are shifted by half a
            // brick. At x = 8, row 1 gives (8 + 8) % 16 = 0, a joint, while row 0 gives 8, inside
            // a brick.
            const bool mortar = y % 8 == 0 || (x + (row % 2) * 8) % 16 == 0;
            const int n = (x * 7 + y * 13 + x * y) % 5;
            const int r = mortar ? 24 : 18 + n, g = mortar ? 23 : 6 + n / 2, b = mortar ? 20 : 4;
            // The top bit is set on each texel and the colours take five bits apiece below it, so
            // a channel must stay within 0..31. The brightest brick here has r = 22 and g = 8.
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
            // The pattern n runs 0 to 6, so red stays within 7..13 and green within 15..21, and
            // neither spills into the next channel's bits.
            const int n = (x * 11 + y * 17 + x * y * 3) % 7;
            t.At(x, y) = static_cast<uint16_t>(0x8000 | (7 + n) << 10 | (15 + n) << 5 | 5);
        }
    }
    return t;
}

// A picture of the program folder as the game loads a texture: magenta
// transparent, its keyed texels filled from their neighbours.
bool LoadGroundTexture(const std::string& folder, int number, platform::Texture& out)
{
    Bitmap bitmap;
    // The number is the file's name: folder pics and number 12 read pics/12.bmp. On failure out is
    // left as it was.
    if (!ReadBitmapFile(folder + "/" + std::to_string(number) + ".bmp", bitmap))
        return false;
    out.Resize(bitmap.width, bitmap.height);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            out.At(x, y) = PackPixel(bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + static_cast<size_t>(x)],
                                     platform::PixelFormat::k555);
    // The filling depends on what TintTexture returns, and comes after it because it works on the
    // texels the tint has keyed.
    if (TintTexture(out, LightColour{}))
        FillTransparentTexels(out);
    return true;
}

// Owns both pictures. DrawGroundFrame passes bare pointers to the renderer, so a Ground has to
// outlive the frames drawn with it.
struct Ground {
    std::unique_ptr<MemoryPicture> band, tile;
};

// Base ground texture coordinates at cell boundaries within its four-cell repeat.
constexpr float kBandUv[5] = {0.012f, 0.25f, 0.5f, 0.75f, 0.988f};

void DrawGroundFrame(Renderer& r, platform::Device3D& device, const Ground& ground, float angle)
{
    // The same grey as the fog colour set below (180 / 255 = 0.706), so the far ground fades into
    // the background without an edge.
    device.ClearColour(0xFFB4BCC4);
    r.BeginRenderFrame();
    r.SetPerspective(0, 0, kWidth, kHeight, 60.0f, 1.0f, 900.0f);
    // The view swings by at most 0.35 radians to either side of straight ahead (+y), while the eye
    // stays in place.
    const float turn = std::sin(angle * 0.01f) * 0.35f;
    r.LookAt(10, -30, 9, 10 + 100 * std::sin(turn), -30 + 100 * std::cos(turn), 0, 0, 0, 1);
    r.EnableFog(true);
    r.SetFogColour(0.706f, 0.737f, 0.769f);
    r.SetFogRange(40.0f, 700.0f);
    r.SetTexture(ground.band.get());
    for (int cy = -2; cy < 36; ++cy)
        for (int cx = -16; cx < 16; ++cx) {
            const float x0 = static_cast<float>(cx) * 20, y0 = static_cast<float>(cy) * 20;
            // The second % keeps the index in 0..3 for cells left of or behind the origin: -1 % 4
            // is -1 in C++, and (-1 + 4) % 4 gives 3, so the repeat runs on unbroken through zero.
            const int i = ((cx % 4) + 4) % 4, j = ((cy % 4) + 4) % 4;
            r.DrawTexturedQuad(x0, y0, 0, kBandUv[i], kBandUv[j], x0, y0 + 20, 0, kBandUv[i], kBandUv[j + 1], x0 + 20, y0 + 20, 0,
                               kBandUv[i + 1], kBandUv[j + 1], x0 + 20, y0, 0, kBandUv[i + 1], kBandUv[j]);
        }
    // The cell picture, lifted off the ground: down the column x = 0..20 turned
    // 0, and across the row y = 200..220 turned 1.
    r.SetTexture(ground.tile.get());
    for (int cy = -2; cy < 36; ++cy) {
        const float y0 = static_cast<float>(cy) * 20;
        r.DrawTexturedQuad(0, y0, 0.1f, 0, 0, 0, y0 + 20, 0.1f, 0, 1, 20, y0 + 20, 0.1f, 1, 1, 20, y0, 0.1f, 1, 0);
    }
    for (int cx = -16; cx < 16; ++cx) {
        // The column has already drawn this cell at the same height (cy = 10 also starts at y =
        // 200); a second quad in the same plane would compete with it.
        if (cx == 0)
            continue;
        const float x0 = static_cast<float>(cx) * 20;
        // The corners come in the same order as in the column, but the coordinates start one
        // corner further on: (x0, 200) takes (1, 0) where the column gives (0, 0).
        r.DrawTexturedQuad(x0, 200, 0.1f, 1, 0, x0, 220, 0.1f, 0, 0, x0 + 20, 220, 0.1f, 0, 1, x0 + 20, 200, 0.1f, 1, 1);
    }
    r.EnableFog(false);
    r.EndRenderFrame();
}

// A box of half sizes (a, b, c); each face clockwise seen from outside,
// built from the corner signs.
void DrawBox(Renderer& r, float a, float b, float c)
{
    // A corner number holds one sign per bit: 1 for x, 2 for y, 4 for z. Corner 5 is therefore (a,
    // -b, c), and the first face 0, 4, 5, 1 is the side at y = -b. Changing the order within a
    // face turns its winding, and culling would hide it.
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
            // The texture repeats three times across each 10-unit cell. Because the coordinates
            // are whole numbers at the borders, neighbouring cells meet without a seam.
            r.DrawTexturedQuad(x0, y0, 0, 0, 0, x0, y0 + 10, 0, 0, -3, x0 + 10, y0 + 10, 0, 3, -3, x0 + 10, y0, 0, 3, 0);
        }
    }
    // The saved matrix is restored after the box, so its bobbing and turning do not carry over to
    // the pane.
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
    // With culling off the pane shows whichever way its corners wind. Culling and alpha are put
    // back afterwards because the same renderer draws the next frame.
    r.SetBackFaceCulling(false);
    r.DrawFlatQuad(-6, -4, 0.2f, -2.5f, -4, 0.2f, -2.5f, -4, 3.5f, -6, -4, 3.5f);
    r.SetBackFaceCulling(true);
    r.SetAlpha(1.0f);
    r.EnableFog(false);
    r.EndRenderFrame();
}

// Renders without a window or a clock, so frame K has angle 25 * K on each run. The first failed
// write ends the run with status 1 and leaves the earlier frames on disk; a count of zero or less
// writes nothing and returns 0.
int WriteFrames(const std::string& folder, int frames, const Ground* ground)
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
        if (ground != nullptr)
            DrawGroundFrame(renderer, device, *ground, static_cast<float>(i) * 25.0f);
        else
            DrawFrame(renderer, device, brick, field, static_cast<float>(i) * 25.0f);
        const std::string path = folder + "/frame_" + std::to_string(i) + ".ppm";
        if (!WriteSnapshot(path, target)) {
            std::fprintf(stderr, "render_demo: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Runs for the given number of frames, or until closed when it is zero or less. Returns 1 if the
// window or display mode cannot be had.
int ShowWindow(int frames, const Ground* ground)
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
    // The renderer gets the flip as a callback; WriteFrames gives none, since its picture is read
    // straight from the target.
    renderer.Initialise(&device, [&backend] {
        backend.Flip();
        return 0;
    });
    const uint32_t start = platform::TickCount();
    bool quit = false;
    for (int i = 0; !quit && (frames <= 0 || i < frames); ++i) {
        // Takes the waiting messages until something else comes back, so that input does not lag
        // behind by a frame per message. The quit flag stays set once a close request or the
        // Escape character has been seen.
        for (;;) {
            const platform::Input in = backend.TakeInput(true);
            if (in.kind != platform::InputKind::kMessage)
                break;
            const platform::MessageKind kind = in.message.kind;
            quit = quit || kind == platform::MessageKind::kCloseRequest ||
                   (kind == platform::MessageKind::kCharacter && in.message.code == 27);
        }
        // The unsigned difference stays right even if the tick counter wraps. 500 ticks make an
        // angle of 25, the step between two written frames.
        const float angle = static_cast<float>(platform::TickCount() - start) * 0.05f;
        if (ground != nullptr)
            DrawGroundFrame(renderer, device, *ground, angle);
        else
            DrawFrame(renderer, device, brick, field, angle);
        platform::Delay(15);
    }
    platform::InstallBackend(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Ground ground;
    bool withGround = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--ground")
            continue;
        platform::Texture band, tile;
        // The length is tested first, so the three arguments after the option exist before they
        // are read. The cell picture comes second and the base ground third, though the base is
        // loaded first.
        if (i + 3 >= args.size() || !LoadGroundTexture(args[i + 1], std::atoi(args[i + 3].c_str()), band) ||
            !LoadGroundTexture(args[i + 1], std::atoi(args[i + 2].c_str()), tile)) {
            std::fprintf(stderr, "render_demo: --ground needs a picture folder, a cell picture and a base ground picture\n");
            return 2;
        }
        ground.band = std::make_unique<MemoryPicture>(std::move(band));
        ground.tile = std::make_unique<MemoryPicture>(std::move(tile));
        withGround = true;
        // Removing the option and its three values lets the rest be read by position: --ground D 1
        // 2 --write out 6 becomes --write out 6.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 4);
        break;
    }
    const Ground* g = withGround ? &ground : nullptr;
    if (args.size() >= 2 && args[0] == "--write")
        return WriteFrames(args[1], args.size() >= 3 ? std::atoi(args[2].c_str()) : 4, g);
    // Without a count, or with one atoi cannot read, frames is 0 and the window runs until closed.
    const int frames = args.size() >= 2 && args[0] == "--frames" ? std::atoi(args[1].c_str()) : 0;
    return ShowWindow(frames, g);
}
