#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/device3d.h"
#include "reference_rasterizer.h"

using platform::ColouredVertex;
using platform::Device3D;
using platform::DeviceState;
using platform::PixelFormat;
using platform::PrimitiveType;
using platform::Surface16;
using platform::Surface32;
using platform::TexturedVertex;

namespace {

// The fast device and the reference side by side on equal targets.
struct Pair {
    Surface16 fast16, ref16;
    Surface32 fast32, ref32;
    Device3D device;
    std::vector<uint16_t> refDepth;
    bool wide = false;

    Pair(int w, int h, PixelFormat format, bool wideTarget = false) : wide(wideTarget)
    {
        if (wide) {
            fast32.Resize(w, h);
            ref32.Resize(w, h);
            device.SetTarget(&fast32);
        } else {
            fast16.Resize(w, h);
            fast16.format = format;
            ref16 = fast16;
            device.SetTarget(&fast16);
        }
        refDepth.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFFFF);
    }
    reference::Target Ref()
    {
        reference::Target t;
        if (wide)
            t.colour32 = &ref32;
        else
            t.colour16 = &ref16;
        t.depth = &refDepth;
        return t;
    }
    void DrawColoured(const ColouredVertex (&v)[3])
    {
        device.Draw(PrimitiveType::kTriangleList, v, 3);
        TexturedVertex t[3];
        for (int k = 0; k < 3; ++k)
            t[k] = {v[k].x, v[k].y, v[k].z, v[k].rhw, 0, 0};
        reference::DrawTriangle(Ref(), device.State(), t[0], t[1], t[2], false, v[0].colour);
    }
    void DrawTextured(const TexturedVertex (&v)[3])
    {
        device.Draw(PrimitiveType::kTriangleList, v, 3);
        reference::DrawTriangle(Ref(), device.State(), v[0], v[1], v[2], true, 0xFFFFFFFF);
    }
    int Width() const { return wide ? fast32.width : fast16.width; }
    int Height() const { return wide ? fast32.height : fast16.height; }
    void Pixels(int x, int y, int& fr, int& fg, int& fb, int& rr, int& rg, int& rb)
    {
        reference::Target f;
        if (wide)
            f.colour32 = &fast32;
        else
            f.colour16 = &fast16;
        reference::ReadPixel(f, x, y, fr, fg, fb);
        reference::ReadPixel(Ref(), x, y, rr, rg, rb);
    }
};

float Rand(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// A texture whose neighbouring texels differ little, also across the wrap,
// so that small differences in u and v give small differences in colour.
platform::Texture SmoothTexture(int w, int h, bool holes)
{
    platform::Texture t;
    t.Resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int r = 31 * std::abs(2 * x - w) / w;
            const int g = 31 * std::abs(2 * y - h) / h;
            const int b = (r + g) / 2;
            const bool opaque = !holes || ((x / 4 + y / 4) % 3 != 0);
            t.At(x, y) = static_cast<uint16_t>((opaque ? 0x8000 : 0) | r << 10 | g << 5 | b);
        }
    }
    return t;
}

struct ColourCase {
    const char* name;
    PixelFormat format;
    bool wide;
    bool blend;
    bool depthTest;
};

}  // namespace

// Random flat triangles, opaque and translucent, some partly off the target:
// the fast rasteriser must agree with the reference on every pixel.
TEST(Rasterizer, RandomFlatTrianglesMatchReferenceExactly)
{
    const ColourCase cases[] = {
        {"565 opaque", PixelFormat::k565, false, false, false},
        {"565 blended", PixelFormat::k565, false, true, false},
        {"555 blended", PixelFormat::k555, false, true, false},
        {"8888 opaque", PixelFormat::k565, true, false, false},
        {"565 constant depths", PixelFormat::k565, false, false, true},
        {"555 blended constant depths", PixelFormat::k555, false, true, true},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(1234);
        Pair pair(96, 80, c.format, c.wide);
        DeviceState& s = pair.device.State();
        s.alphaBlend = c.blend;
        s.depthFunction = c.depthTest ? platform::DepthFunction::kLessEqual : platform::DepthFunction::kAlways;
        for (int i = 0; i < 400; ++i) {
            ColouredVertex v[3];
            // Constant depth per triangle, far apart, so that depth order is exact.
            const float z = static_cast<float>(std::uniform_int_distribution<int>(0, 200)(rng)) / 201.0f;
            const float scale = i % 4 == 0 ? 60.0f : 12.0f;
            const float cx = Rand(rng, -10, 106), cy = Rand(rng, -10, 90);
            const uint32_t alpha = c.blend ? std::uniform_int_distribution<uint32_t>(0, 255)(rng) : 255;
            const uint32_t colour = alpha << 24 | (std::uniform_int_distribution<uint32_t>(0, 0xFFFFFF)(rng));
            for (auto& x : v) {
                float zv = c.depthTest ? z : Rand(rng, 0, 1);
                x = {cx + Rand(rng, -scale, scale), cy + Rand(rng, -scale, scale), zv, Rand(rng, 0.1f, 2.0f), colour};
            }
            pair.DrawColoured(v);
        }
        int diffs = 0;
        for (int y = 0; y < pair.Height(); ++y) {
            for (int x = 0; x < pair.Width(); ++x) {
                int fr, fg, fb, rr, rg, rb;
                pair.Pixels(x, y, fr, fg, fb, rr, rg, rb);
                diffs += (fr != rr || fg != rg || fb != rb);
            }
        }
        EXPECT_EQ(diffs, 0);
    }
}

// Sloped depth: the stored depth follows the exact plane within one step.
TEST(Rasterizer, DepthFollowsThePlaneWithinOneStep)
{
    std::mt19937 rng(77);
    Pair pair(64, 64, PixelFormat::k565);
    pair.device.State().depthFunction = platform::DepthFunction::kAlways;
    for (int i = 0; i < 50; ++i) {
        ColouredVertex v[3];
        for (auto& x : v)
            x = {Rand(rng, -5, 69), Rand(rng, -5, 69), Rand(rng, 0, 0.95f), 1.0f, 0xFF808080u};
        pair.DrawColoured(v);
        std::vector<uint16_t> fast(pair.device.DepthRow(0), pair.device.DepthRow(0) + 64 * 64);
        for (size_t k = 0; k < fast.size(); ++k) {
            ASSERT_LE(std::abs(static_cast<int>(fast[k]) - static_cast<int>(pair.refDepth[k])), 1) << "triangle " << i << " pixel " << k;
            // Coverage is exact: a pixel is written by both or by neither.
            ASSERT_EQ(fast[k] == 0xFFFF, pair.refDepth[k] == 0xFFFF) << "triangle " << i << " pixel " << k;
        }
    }
}

struct TexturedCase {
    const char* name;
    platform::TextureFilter filter;
    bool fog;
    bool blend;
    bool modulate;
    bool holes;
    // 8-bit units: perspective is linear within subspans and exact in the
    // reference, so point sampling may pick a texel one or two away.
    int tolerance;
    float nearW = 1.0f, farW = 3.0f;  // eye depths of the vertices
};

// Random textured triangles under perspective, against the per-pixel exact
// reference: coverage (seen through the depth buffer) exactly, colours within
// a small tolerance.
TEST(Rasterizer, RandomTexturedTrianglesMatchReference)
{
    const TexturedCase cases[] = {
        {"point", platform::TextureFilter::kPoint, false, false, false, false, 34},
        {"point with holes", platform::TextureFilter::kPoint, false, false, false, true, 34},
        {"bilinear", platform::TextureFilter::kBilinear, false, false, false, false, 17},
        {"point fog", platform::TextureFilter::kPoint, true, false, false, false, 34},
        {"point blend", platform::TextureFilter::kPoint, false, true, false, false, 34},
        {"bilinear fog", platform::TextureFilter::kBilinear, true, false, false, false, 17},
        {"point translucent", platform::TextureFilter::kPoint, false, true, true, false, 34},
        {"bilinear translucent fog", platform::TextureFilter::kBilinear, true, true, true, false, 17},
        // Nearly constant depth: interpolated linearly on the screen.
        {"point, flat in depth", platform::TextureFilter::kPoint, false, false, false, false, 34, 2.0f, 2.004f},
        {"bilinear translucent, flat in depth", platform::TextureFilter::kBilinear, false, true, true, false, 17, 2.0f, 2.004f},
    };
    for (const TexturedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(99);
        Pair pair(80, 64, PixelFormat::k565);
        platform::Texture tex = SmoothTexture(32, 32, c.holes);
        DeviceState& s = pair.device.State();
        s.texture = &tex;
        s.magFilter = c.filter;
        s.fog = c.fog;
        s.fogColour = 0x406080;
        s.fogStart = 1.0f;
        s.fogEnd = 6.0f;
        s.alphaBlend = c.blend;
        s.modulateFactorAlpha = c.modulate;
        s.textureFactor = 0xA0FFFFFF;
        s.depthFunction = platform::DepthFunction::kAlways;
        int bad = 0;
        for (int i = 0; i < 60; ++i) {
            TexturedVertex v[3];
            for (auto& x : v) {
                // Magnified (a pixel spans less than a texel), where neighbouring texels are alike.
                const float w = Rand(rng, c.nearW, c.farW);
                const float sx = Rand(rng, -10, 90), sy = Rand(rng, -10, 74);
                x = {sx, sy, Rand(rng, 0.0f, 0.9f), 1.0f / w, sx / 120 + Rand(rng, -0.1f, 0.1f) - 1, sy / 120 + Rand(rng, -0.1f, 0.1f)};
            }
            pair.DrawTextured(v);
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 80; ++x) {
                const size_t k = static_cast<size_t>(y) * 80 + static_cast<size_t>(x);
                const bool fastWritten = pair.device.DepthRow(0)[k] != 0xFFFF;
                const bool refWritten = pair.refDepth[k] != 0xFFFF;
                if (!c.holes) {
                    ASSERT_EQ(fastWritten, refWritten) << x << "," << y;
                }
                int fr, fg, fb, rr, rg, rb;
                pair.Pixels(x, y, fr, fg, fb, rr, rg, rb);
                const bool off = std::abs(fr - rr) > c.tolerance || std::abs(fg - rg) > c.tolerance || std::abs(fb - rb) > c.tolerance;
                bad += off;
            }
        }
        // Where the texel chosen differs, at a hole's edge one pixel is drawn
        // and the other not.
        EXPECT_LE(bad, c.holes ? 80 : 0);
    }
}

// Triangles sharing edges: each pixel inside the mesh is drawn exactly once.
// Drawn with half alpha over black, a pixel drawn twice would be brighter and
// a gap would stay black.
TEST(Rasterizer, SharedEdgesLeaveNoGapAndNoOverlap)
{
    struct MeshCase {
        const char* name;
        float cell;
        float jitter;
        float offset;  // moves the mesh partly off the target and through the guard band
    };
    const MeshCase cases[] = {
        {"fine grid", 6.3f, 1.4f, 0.0f},
        {"coarse grid with exact pixel-centre vertices", 8.0f, 0.0f, 0.0f},
        {"half-pixel vertices", 6.5f, 0.0f, 0.25f},
        {"far beyond the guard band", 2600.0f, 400.0f, -2500.0f},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(5);
        Surface16 target;
        target.Resize(64, 48);
        Device3D device;
        device.SetTarget(&target);
        DeviceState& s = device.State();
        s.alphaBlend = true;
        s.depthEnable = false;
        const int n = 12;
        std::vector<ColouredVertex> grid;
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const bool border = i == 0 || j == 0 || i == n || j == n;
                const float jx = border ? 0 : Rand(rng, -c.jitter, c.jitter);
                const float jy = border ? 0 : Rand(rng, -c.jitter, c.jitter);
                grid.push_back({c.offset - c.cell + i * c.cell + jx, c.offset - c.cell + j * c.cell + jy, 0.5f, 1.0f, 0x80FFFFFFu});
            }
        }
        auto at = [&](int i, int j) { return grid[static_cast<size_t>(j * (n + 1) + i)]; };
        for (int j = 0; j < n; ++j) {
            // Alternate lists, strips and fans.
            if (j % 3 == 0) {
                std::vector<ColouredVertex> strip;
                for (int i = 0; i <= n; ++i) {
                    strip.push_back(at(i, j));
                    strip.push_back(at(i, j + 1));
                }
                device.Draw(PrimitiveType::kTriangleStrip, strip.data(), static_cast<int>(strip.size()));
            } else {
                for (int i = 0; i < n; ++i) {
                    if (j % 3 == 1) {
                        ColouredVertex fan[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                        device.Draw(PrimitiveType::kTriangleFan, fan, 4);
                    } else {
                        ColouredVertex list[6] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j + 1), at(i + 1, j), at(i, j)};
                        device.Draw(PrimitiveType::kTriangleList, list, 6);
                    }
                }
            }
        }
        // The mesh covers the whole target in every case.
        const uint16_t once = target.Row(0)[0];
        EXPECT_NE(once, 0);
        int wrong = 0;
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                wrong += target.Row(y)[x] != once;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Vertices behind the eye, at infinity or not numbers never reach the target.
TEST(Rasterizer, InvalidVerticesDrawNothing)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const ColouredVertex good[2] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {60, 0, 0.5f, 1, 0xFFFFFFFF}};
    const ColouredVertex third[] = {
        {30, 40, 0.5f, 0.0f, 0xFFFFFFFF}, {30, 40, 0.5f, -1.0f, 0xFFFFFFFF}, {nan, 40, 0.5f, 1, 0xFFFFFFFF},
        {30, inf, 0.5f, 1, 0xFFFFFFFF},   {30, 40, nan, 1, 0xFFFFFFFF},      {30, 40, 0.5f, nan, 0xFFFFFFFF},
    };
    for (const ColouredVertex& t : third) {
        Surface16 target;
        target.Resize(64, 48);
        Device3D device;
        device.SetTarget(&target);
        ColouredVertex v[3] = {good[0], good[1], t};
        device.Draw(PrimitiveType::kTriangleList, v, 3);
        for (uint16_t p : target.pixels)
            ASSERT_EQ(p, 0);
    }
}

// Huge triangles (the unclipped batch path) are scissored to the target.
TEST(Rasterizer, HugeTrianglesAreScissored)
{
    Surface16 target;
    target.Resize(40, 30);
    Device3D device;
    device.SetTarget(&target);
    ColouredVertex v[3] = {{-1e7f, -1e7f, 0.5f, 1, 0xFFFFFFFF}, {1e7f, -1e7f, 0.5f, 1, 0xFFFFFFFF}, {0, 1e7f, 0.5f, 1, 0xFFFFFFFF}};
    device.Draw(PrimitiveType::kTriangleList, v, 3);
    for (uint16_t p : target.pixels)
        ASSERT_EQ(p, 0xFFFF);
}

// Fill rule at exact pixel centres: a rectangle from (10, 10) to (21, 21)
// covers the 11 by 11 pixels 10..20.
TEST(Rasterizer, TopLeftFillRuleOnPixelCentres)
{
    Surface16 target;
    target.Resize(32, 32);
    Device3D device;
    device.SetTarget(&target);
    ColouredVertex quad[4] = {{10, 10, 0, 1, 0xFFFFFFFF}, {10, 21, 0, 1, 0xFFFFFFFF}, {21, 21, 0, 1, 0xFFFFFFFF}, {21, 10, 0, 1, 0xFFFFFFFF}};
    device.Draw(PrimitiveType::kTriangleFan, quad, 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            ASSERT_EQ(target.Row(y)[x], inside ? 0xFFFF : 0) << x << "," << y;
        }
    }
}

// Depth test, depth write and the alpha test on the texel's alpha bit.
TEST(Rasterizer, DepthAndAlphaTests)
{
    Surface16 target;
    target.Resize(8, 8);
    Device3D device;
    device.SetTarget(&target);
    platform::Texture tex;
    tex.Resize(2, 1);
    tex.At(0, 0) = 0x8000 | 0x7C00;  // opaque red
    tex.At(1, 0) = 0x001F;            // transparent blue
    auto quad = [&](float z, float u0, float u1) {
        TexturedVertex v[4] = {{0, 0, z, 1, u0, 0}, {8, 0, z, 1, u1, 0}, {8, 8, z, 1, u1, 0}, {0, 8, z, 1, u0, 0}};
        device.Draw(PrimitiveType::kTriangleFan, v, 4);
    };
    DeviceState& s = device.State();
    s.texture = &tex;

    quad(0.5f, 0.0f, 0.01f);  // all red
    EXPECT_EQ(target.Row(3)[3], 0xF800);
    EXPECT_EQ(device.DepthRow(3)[3], static_cast<uint16_t>(0.5 * 65535));

    quad(0.25f, 0.5f, 0.51f);  // transparent texels: neither colour nor depth
    EXPECT_EQ(target.Row(3)[3], 0xF800);
    EXPECT_EQ(device.DepthRow(3)[3], static_cast<uint16_t>(0.5 * 65535));

    tex.At(0, 0) = 0x8000 | 0x03E0;  // now green, drawn behind: hidden
    quad(0.75f, 0.0f, 0.01f);
    EXPECT_EQ(target.Row(3)[3], 0xF800);

    s.depthWrite = false;  // equal depth passes, nothing stored
    quad(0.5f, 0.0f, 0.01f);
    EXPECT_EQ(target.Row(3)[3], 0x07E0);
    s.depthFunction = platform::DepthFunction::kAlways;
    quad(0.9f, 0.0f, 0.01f);
    EXPECT_EQ(device.DepthRow(3)[3], static_cast<uint16_t>(0.5 * 65535));

    // The texture factor's alpha 0 makes every texel fail the alpha test.
    s.modulateFactorAlpha = true;
    s.textureFactor = 0x00FFFFFF;
    tex.At(0, 0) = 0x8000 | 0x001F;
    quad(0.1f, 0.0f, 0.01f);
    EXPECT_EQ(target.Row(3)[3], 0x07E0);
}

// Texture coordinates wrap in both directions, negative ones included.
TEST(Rasterizer, TexturesWrap)
{
    Surface16 target;
    target.Resize(12, 1);
    target.format = PixelFormat::k555;
    Device3D device;
    device.SetTarget(&target);
    platform::Texture tex;
    tex.Resize(3, 1);  // not a power of two
    tex.At(0, 0) = 0x8000 | 1;
    tex.At(1, 0) = 0x8000 | 2;
    tex.At(2, 0) = 0x8000 | 3;
    device.State().texture = &tex;
    // u runs from -2 at x = -0.5 to 2 at x = 11.5: 1/3 texture per pixel.
    TexturedVertex v[4] = {{-0.5f, -0.5f, 0, 1, -2, 0}, {11.5f, -0.5f, 0, 1, 2, 0}, {11.5f, 0.5f, 0, 1, 2, 0}, {-0.5f, 0.5f, 0, 1, -2, 0}};
    device.Draw(PrimitiveType::kTriangleFan, v, 4);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(target.Row(0)[x], (x % 3) + 1) << x;
}

// Linear fog by eye depth: full colour before the start, fog colour past the end.
TEST(Rasterizer, FogByEyeDepth)
{
    struct FogCase {
        float w;
        uint16_t expected;
    };
    const FogCase cases[] = {{1.0f, 0xFFFF}, {2.0f, 0xFFFF}, {10.0f, 0x0000}, {50.0f, 0x0000}, {6.0f, 0x7BEF}};
    for (const FogCase& c : cases) {
        Surface16 target;
        target.Resize(4, 4);
        Device3D device;
        device.SetTarget(&target);
        DeviceState& s = device.State();
        s.fog = true;
        s.fogColour = 0x000000;
        s.fogStart = 2.0f;
        s.fogEnd = 10.0f;
        const float r = 1.0f / c.w;
        ColouredVertex v[4] = {{-1, -1, 0.5f, r, 0xFFFFFFFF}, {5, -1, 0.5f, r, 0xFFFFFFFF}, {5, 5, 0.5f, r, 0xFFFFFFFF}, {-1, 5, 0.5f, r, 0xFFFFFFFF}};
        device.Draw(PrimitiveType::kTriangleFan, v, 4);
        EXPECT_EQ(target.Row(2)[2], c.expected) << "w " << c.w;
    }
}

TEST(Rasterizer, ClearsAndReports)
{
    Surface32 pick;
    pick.Resize(7, 7);
    Device3D device;
    device.SetTarget(&pick);
    device.ClearColour(0x12345678);
    EXPECT_EQ(pick.Row(6)[6], 0x12345678u);
    device.ClearDepth(0x1234);
    EXPECT_EQ(device.DepthRow(6)[6], 0x1234);
    device.ClearDepth();
    EXPECT_FALSE(device.SortsTranslucency());
    ColouredVertex v[3] = {{-1, -1, 0.25f, 1, 0xFF000007}, {20, -1, 0.25f, 1, 0xFF000007}, {-1, 20, 0.25f, 1, 0xFF000007}};
    device.Draw(PrimitiveType::kTriangleList, v, 3);
    EXPECT_EQ(pick.Row(3)[3] & 0xFFFFFF, 7u);
    EXPECT_EQ(device.DepthRow(3)[3], static_cast<uint16_t>(0.25 * 65535));
}
