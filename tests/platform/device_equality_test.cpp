#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/band_pool.h"
#include "platform/device3d.h"
#include "platform/headless_backend.h"
#include "platform/rasterizer.h"
#include "random_scene.h"

namespace {

struct Frame {
    std::vector<uint16_t> colour;
    std::vector<uint16_t> depth;
};

struct TargetCase {
    const char* name;
    platform::PixelFormat format;
    int width, height;
};

constexpr TargetCase kTargets[] = {
    {"565", platform::PixelFormat::k565, 203, 157},
    {"555", platform::PixelFormat::k555, 160, 121},
};

// threads as Device3D::SetThreads takes it. The scene is drawn as a frame in
// two halves with a depth clear between them; outside a frame, every
// triangle is drawn at once, on any target.
Frame DrawScene(const TargetCase& c, uint32_t seed, const std::vector<platform::Texture>& textures, int threads = 1, int calls = 300,
                bool inFrame = true)
{
    platform::Surface16 surface;
    surface.Resize(c.width, c.height);
    surface.format = c.format;
    platform::Device3D device;
    device.SetThreads(threads);
    device.SetTarget(&surface);
    device.ClearColour(0xFF204060);
    if (inFrame)
        device.BeginFrame();
    scene::Draw(device, seed, calls, textures);
    device.ClearDepth();
    scene::Draw(device, seed + 1000, calls, textures);
    if (inFrame)
        device.EndFrame();
    Frame f;
    f.colour = surface.pixels;
    f.depth.assign(device.DepthRow(0), device.DepthRow(0) + static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    return f;
}

class WideSpans : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::raster::UseWideSpans(true);
        platform::raster::UseStraightRowLoops(true);
    }
};

// Many small depth-tested triangles whose flat or point-sampled colour goes
// out as it is (what the rows' own loops draw), among a few wider ones and
// some of other states, on textures of power-of-two and other sizes, flat
// and steep in depth, reaching past the right edge of the target.
Frame DrawSmallTriangles(const TargetCase& c, uint32_t seed, const std::vector<platform::Texture>& textures)
{
    platform::Surface16 surface;
    surface.Resize(c.width, c.height);
    surface.format = c.format;
    platform::Device3D device;
    device.SetTarget(&surface);
    device.ClearColour(0xFF204060);
    std::mt19937 rng(seed);
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    for (int call = 0; call < 3000; ++call) {
        platform::DeviceState& s = device.State();
        s = platform::DeviceState{};
        s.depthWrite = scene::Pick(rng, 4) != 0;
        s.alphaTest = scene::Pick(rng, 2) == 0;
        s.alphaRef = static_cast<uint8_t>(scene::Pick(rng, 3) == 0 ? 200 : 0);
        s.modulateFactorAlpha = scene::Pick(rng, 4) == 0;
        s.textureFactor = static_cast<uint32_t>(scene::Pick(rng, 256)) << 24 | 0xFFFFFFu;
        s.texture = scene::Pick(rng, 6) == 0 ? nullptr : &textures[static_cast<size_t>(scene::Pick(rng, static_cast<int>(textures.size())))];
        // Now and then a state the rows' own loops leave to the triangle's.
        const int other = scene::Pick(rng, 12);
        s.alphaBlend = other == 0;
        s.fog = other == 1;
        s.fogEnd = 9.0f;
        s.magFilter = other == 2 ? platform::TextureFilter::kBilinear : platform::TextureFilter::kPoint;
        s.depthFunction = other == 3 ? platform::DepthFunction::kAlways : platform::DepthFunction::kLessEqual;
        // Rows of a few pixels mostly, of several subspans now and then.
        const float extent = scene::Pick(rng, 8) == 0 ? scene::Uniform(rng, 16.0f, 70.0f) : scene::Uniform(rng, 1.0f, 14.0f);
        const float cx = scene::Pick(rng, 6) == 0 ? w - scene::Uniform(rng, 0.0f, 20.0f) : scene::Uniform(rng, -5.0f, w + 5.0f);
        const float cy = scene::Uniform(rng, -5.0f, h + 5.0f);
        const bool flat = scene::Pick(rng, 2) == 0;
        const float baseW = scene::Uniform(rng, 1.0f, 8.0f);
        const float uvScale = scene::Pick(rng, 3) == 0 ? 30.0f : 1.5f;
        float u0 = scene::Uniform(rng, -100.0f, 100.0f), v0 = scene::Uniform(rng, -100.0f, 100.0f);
        // Now and then coordinates around 2^30 texture widths, where taking
        // the fraction needs its own floor.
        if (scene::Pick(rng, 10) == 0) {
            u0 += (scene::Pick(rng, 2) == 0 ? -1.0f : 1.0f) * scene::Uniform(rng, 0.8e9f, 1.4e9f);
            v0 += scene::Uniform(rng, -1.4e9f, 1.4e9f);
        }
        const int count = 3 + scene::Pick(rng, 3);
        std::vector<platform::TexturedVertex> textured;
        std::vector<platform::ColouredVertex> coloured;
        const uint32_t palette[] = {0xFFFFFFFFu, 0xFF3080C0u, 0x80FF2000u};
        for (int i = 0; i < count; ++i) {
            const float x = cx + scene::Uniform(rng, -extent, extent), y = cy + scene::Uniform(rng, -extent, extent);
            const float eye = flat ? baseW * (1.0f + scene::Uniform(rng, 0.0f, 0.0005f)) : scene::Uniform(rng, 1.0f, 12.0f);
            const float z = scene::Uniform(rng, 0.0f, 1.0f);
            textured.push_back({x, y, z, 1.0f / eye, u0 + scene::Uniform(rng, -uvScale, uvScale), v0 + scene::Uniform(rng, -uvScale, uvScale)});
            coloured.push_back({x, y, z, 1.0f / eye, palette[scene::Pick(rng, 3)]});
        }
        const auto type = static_cast<platform::PrimitiveType>(scene::Pick(rng, 3));
        if (s.texture == nullptr)
            device.Draw(type, coloured.data(), count);
        else
            device.Draw(type, textured.data(), count);
    }
    Frame f;
    f.colour = surface.pixels;
    f.depth.assign(device.DepthRow(0), device.DepthRow(0) + static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    return f;
}

}  // namespace

// The wide span loops must write exactly the pixels and depths of the plain
// ones, for every combination of state the random scenes reach.
TEST_F(WideSpans, DrawTheSamePixelsAsThePlainLoops)
{
    if (!platform::raster::WideSpansAvailable())
        GTEST_SKIP() << "no wide span loops on this processor";
    const std::vector<platform::Texture> textures = scene::MakeTextures(7);
    for (const TargetCase& c : kTargets) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            platform::raster::UseWideSpans(false);
            const Frame plain = DrawScene(c, seed, textures);
            platform::raster::UseWideSpans(true);
            ASSERT_TRUE(platform::raster::WideSpansInUse());
            const Frame wide = DrawScene(c, seed, textures);
            size_t colourDiffs = 0, depthDiffs = 0, firstDiff = plain.colour.size();
            for (size_t i = 0; i < plain.colour.size(); ++i) {
                if (plain.colour[i] != wide.colour[i] && firstDiff == plain.colour.size())
                    firstDiff = i;
                colourDiffs += plain.colour[i] != wide.colour[i];
                depthDiffs += plain.depth[i] != wide.depth[i];
            }
            EXPECT_EQ(colourDiffs, 0u) << "first at " << firstDiff % static_cast<size_t>(c.width) << ","
                                       << firstDiff / static_cast<size_t>(c.width);
            EXPECT_EQ(depthDiffs, 0u);
        }
    }
}

// The rows' own loops for small straight triangles must write exactly the
// pixels and depths of the whole triangle's wide loop they replace, and of
// the plain loops: short rows drawn two to a group among the others, and
// texture coordinates far from the texture's origin too.
TEST_F(WideSpans, StraightRowLoopsDrawTheSamePixelsAsTheTriangleLoop)
{
    if (!platform::raster::WideSpansAvailable())
        GTEST_SKIP() << "no wide span loops on this processor";
    std::vector<platform::Texture> textures = scene::MakeTextures(9);
    platform::Texture tall;
    tall.Resize(16, 256);
    for (size_t i = 0; i < tall.texels.size(); ++i)
        tall.texels[i] = static_cast<uint16_t>((i * 2654435761u >> 7) | (i % 7 == 0 ? 0 : 0x8000));
    textures.push_back(std::move(tall));
    for (const TargetCase& c : kTargets) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
            platform::raster::UseWideSpans(true);
            platform::raster::UseStraightRowLoops(false);
            const Frame triangleLoop = DrawSmallTriangles(c, seed, textures);
            platform::raster::UseStraightRowLoops(true);
            const Frame rowLoops = DrawSmallTriangles(c, seed, textures);
            platform::raster::UseWideSpans(false);
            const Frame plain = DrawSmallTriangles(c, seed, textures);
            EXPECT_TRUE(rowLoops.colour == triangleLoop.colour);
            EXPECT_TRUE(rowLoops.depth == triangleLoop.depth);
            EXPECT_TRUE(rowLoops.colour == plain.colour);
            EXPECT_TRUE(rowLoops.depth == plain.depth);
        }
    }
}

// Drawn in bands by several threads, or by one thread band after band, a
// frame comes out exactly as drawn at once, also on a target too small for
// every thread to get a band and on a display-sized one with the default
// number of threads.
TEST(BandedDrawing, DrawsTheSamePixelsAsOneThread)
{
    const std::vector<platform::Texture> textures = scene::MakeTextures(11);
    const TargetCase cases[] = {
        kTargets[0],
        kTargets[1],
        {"thin", platform::PixelFormat::k565, 90, 19},
        {"display", platform::PixelFormat::k565, 640, 480},
        {"wide display", platform::PixelFormat::k565, 1600, 900},
    };
    const int threadCounts[] = {0, 1, 2, 3, 8};
    for (const TargetCase& c : cases) {
        const Frame single = DrawScene(c, 5, textures, 1, 300, false);
        for (int threads : threadCounts) {
            SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
            const Frame banded = DrawScene(c, 5, textures, threads);
            EXPECT_TRUE(banded.colour == single.colour);
            EXPECT_TRUE(banded.depth == single.depth);
        }
    }
}

// Enough triangles that the workers draw one batch while the next is queued.
TEST(BandedDrawing, OverlappingBatchesDrawTheSamePixels)
{
    const std::vector<platform::Texture> textures = scene::MakeTextures(4);
    const TargetCase display = {"display", platform::PixelFormat::k565, 640, 480};
    const Frame single = DrawScene(display, 21, textures, 1, 2500, false);
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        const Frame banded = DrawScene(display, 21, textures, threads, 2500);
        EXPECT_TRUE(banded.colour == single.colour);
        EXPECT_TRUE(banded.depth == single.depth);
    }
}

// Queued triangles are only binned by their rows; the workers clip them and
// drop the unusable ones. Vertices not numbers, at infinity, behind the eye,
// wholly above, below or beside the target, or far enough out to be clipped,
// between ordinary triangles, must leave the same pixels as drawn at once.
TEST(BandedDrawing, UnusualVerticesDrawTheSamePixels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const TargetCase display = {"display", platform::PixelFormat::k565, 320, 240};
    const std::vector<platform::Texture> textures = scene::MakeTextures(8);
    // One odd vertex each, put in the place of vertex `slot` of a triangle.
    const platform::TexturedVertex odd[] = {
        {nan, 50, 0.5f, 0.5f, 0, 0},       {50, nan, 0.5f, 0.5f, 0, 0},    {50, 50, nan, 0.5f, 0, 0},
        {50, 50, 0.5f, nan, 0, 0},         {50, 50, 0.5f, 0.5f, nan, 0},   {inf, 50, 0.5f, 0.5f, 0, 0},
        {50, -inf, 0.5f, 0.5f, 0, 0},      {50, inf, 0.5f, 0.5f, 0, 0},    {50, 50, 0.5f, 0.0f, 0, 0},
        {50, 50, 0.5f, -0.5f, 0, 0},       {50, -40, 0.5f, 0.5f, 0, 0},    {50, 300, 0.5f, 0.5f, 0, 0},
        {-9000, 120, 0.2f, 0.9f, -30, 4},  {160, 9000, 0.8f, 0.1f, 7, 50}, {1e7f, -1e7f, 0.5f, 0.5f, 3, 3},
        {160, -1.5f, 0.3f, 0.5f, 1, 0},    {160, 240.5f, 0.3f, 0.5f, 1, 1},
    };
    auto draw = [&](int threads) {
        platform::Surface16 surface;
        surface.Resize(display.width, display.height);
        platform::Device3D device;
        device.SetThreads(threads);
        device.SetTarget(&surface);
        device.ClearColour(0xFF102030);
        platform::DeviceState& s = device.State();
        s.texture = &textures[0];
        s.magFilter = platform::TextureFilter::kBilinear;
        s.fog = true;
        s.fogEnd = 6.0f;
        std::mt19937 rng(17);
        device.BeginFrame();
        for (int round = 0; round < 4; ++round) {
            for (const platform::TexturedVertex& v : odd) {
                for (int slot = 0; slot < 3; ++slot) {
                    platform::TexturedVertex tri[3];
                    for (platform::TexturedVertex& t : tri) {
                        t = {scene::Uniform(rng, -20, 340), scene::Uniform(rng, -20, 260), scene::Uniform(rng, 0, 1),
                             scene::Uniform(rng, 0.1f, 1), scene::Uniform(rng, -2, 2), scene::Uniform(rng, -2, 2)};
                    }
                    tri[slot] = v;
                    device.Draw(platform::PrimitiveType::kTriangleList, tri, 3);
                    // An ordinary one between, so that the odd ones sit inside batches.
                    device.Draw(platform::PrimitiveType::kTriangleFan, tri, 3);
                }
            }
        }
        device.EndFrame();
        return surface.pixels;
    };
    const std::vector<uint16_t> single = draw(1);
    for (int threads : {3, 8})
        EXPECT_TRUE(draw(threads) == single) << threads << " threads";
}

// Draw calls in a row with an unchanged state share what was prepared from
// it; a texture resized in place, or a new target, must still be seen.
TEST(BandedDrawing, SameStateSeesTextureAndTargetChanges)
{
    const platform::TexturedVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, 0, 0},    {199.5f, -0.5f, 0.5f, 1.0f, 3, 0},
        {199.5f, 99.5f, 0.5f, 1.0f, 3, 2}, {-0.5f, 99.5f, 0.5f, 1.0f, 0, 2},
    };
    const std::vector<platform::Texture> textures = scene::MakeTextures(5);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        // Expected: each draw with a texture object of its own.
        platform::Surface16 expectedFirst, expectedSecond;
        {
            platform::Device3D device;
            device.SetThreads(threads);
            expectedFirst.Resize(200, 100);
            device.SetTarget(&expectedFirst);
            device.State().texture = &textures[0];
            device.BeginFrame();
            device.Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
            device.EndFrame();
            expectedSecond.Resize(200, 100);
            device.SetTarget(&expectedSecond);
            device.State().texture = &textures[1];
            device.BeginFrame();
            device.Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
            device.EndFrame();
        }
        // The same texture object resized and refilled, the state untouched.
        platform::Texture changing = textures[0];
        platform::Surface16 first, second;
        first.Resize(200, 100);
        second.Resize(200, 100);
        platform::Device3D device;
        device.SetThreads(threads);
        device.SetTarget(&first);
        device.State().texture = &changing;
        device.BeginFrame();
        device.Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
        device.EndFrame();
        changing = textures[1];
        device.SetTarget(&second);
        device.BeginFrame();
        device.Draw(platform::PrimitiveType::kTriangleFan, quad, 4);
        device.EndFrame();
        EXPECT_TRUE(first.pixels == expectedFirst.pixels);
        EXPECT_TRUE(second.pixels == expectedSecond.pixels);
    }
}

// Presenting, flipping and handing out the back surface finish what a device
// still holds queued.
TEST(BandedDrawing, TheBackendSeesFinishedFrames)
{
    const std::vector<platform::Texture> textures = scene::MakeTextures(3);
    platform::HeadlessBackend& backend = platform::InstallHeadlessBackend({640, 480});
    ASSERT_TRUE(backend.SetDisplayMode({640, 480}));
    platform::Surface16 expected;
    {
        platform::Device3D device;
        device.SetThreads(1);
        expected.Resize(640, 480);
        device.SetTarget(&expected);
        scene::Draw(device, 9, 200, textures);
    }
    platform::Device3D device;
    device.SetThreads(4);
    device.SetTarget(&backend.BackSurface());
    device.BeginFrame();
    scene::Draw(device, 9, 200, textures);
    backend.Flip();
    EXPECT_TRUE(backend.FrontSurface().pixels == expected.pixels);
    device.EndFrame();
    platform::InstallBackend(nullptr);
}

// Every piece is done once, whatever the number of threads asked for.
TEST(BandedDrawing, PoolDoesEveryPieceOnce)
{
    struct Count final : platform::BandPool::Job {
        std::vector<int> done = std::vector<int>(37, 0);
        void Do(int piece) override { ++done[static_cast<size_t>(piece)]; }
    };
    platform::BandPool pool(3);
    for (int threads : {1, 2, 4, 9}) {
        Count job;
        pool.Run(job, 37, threads);
        EXPECT_EQ(job.done, std::vector<int>(37, 1)) << threads << " threads";
    }
    // A job started while another runs finishes that one first.
    Count first, second;
    pool.Start(first, 37, 3);
    pool.Start(second, 37, 2);
    pool.Wait(second);
    pool.Wait(first);
    EXPECT_EQ(first.done, std::vector<int>(37, 1));
    EXPECT_EQ(second.done, std::vector<int>(37, 1));
}

// A device made after another one went starts at the far depth, at its
// target's size, whatever the last device's depth buffer held.
TEST(DepthBuffer, ANewDeviceStartsFarWhateverTheLastOneHeld)
{
    const platform::Size sizes[] = {{640, 480}, {640, 480}, {320, 200}, {800, 600}};
    for (platform::Size size : sizes) {
        platform::Surface16 target;
        target.Resize(size.width, size.height);
        platform::Device3D device;
        device.SetTarget(&target);
        for (int y = 0; y < size.height; ++y) {
            const uint16_t* row = device.DepthRow(y);
            ASSERT_TRUE(std::all_of(row, row + size.width, [](uint16_t d) { return d == 0xFFFF; })) << y;
        }
        device.ClearDepth(0);
    }
}

// The depth clear is left to the rows' first drawing: a clear in the middle of
// a frame must leave nothing of the depths before it, on one thread and in
// bands, to whatever value it clears to. The same drawing on a fresh device,
// over the same colours, is the reference.
TEST(DepthBuffer, AClearLeavesNoDepthOfWhatWasDrawnBefore)
{
    const std::vector<platform::Texture> textures = scene::MakeTextures(3);
    const TargetCase display = {"display", platform::PixelFormat::k565, 640, 480};
    for (int threads : {1, 3}) {
        for (uint16_t value : {uint16_t{0xFFFF}, uint16_t{0x9000}}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", clear to " << value);
            platform::Surface16 surface;
            surface.Resize(display.width, display.height);
            surface.format = display.format;
            platform::Device3D device;
            device.SetThreads(threads);
            device.SetTarget(&surface);
            device.ClearColour(0xFF204060);
            device.BeginFrame();
            scene::Draw(device, 31, 300, textures);
            device.EndFrame();
            platform::Surface16 fresh = surface;
            device.BeginFrame();
            device.ClearDepth(value);
            scene::Draw(device, 32, 40, textures);
            device.EndFrame();

            platform::Device3D reference;
            reference.SetThreads(threads);
            reference.SetTarget(&fresh);
            reference.ClearDepth(value);
            reference.BeginFrame();
            scene::Draw(reference, 32, 40, textures);
            reference.EndFrame();
            const size_t count = static_cast<size_t>(display.width) * static_cast<size_t>(display.height);
            const std::vector<uint16_t> depth(device.DepthRow(0), device.DepthRow(0) + count);
            const std::vector<uint16_t> expected(reference.DepthRow(0), reference.DepthRow(0) + count);
            EXPECT_TRUE(depth == expected);
            EXPECT_TRUE(surface.pixels == fresh.pixels);
            EXPECT_GT(std::count(depth.begin(), depth.end(), value), 0);
        }
    }
}

// Every row of the depth buffer holds exactly the cleared value, whichever
// way the clear is carried out: by reading the rows, by the frame drawn at
// once on a small target or band after band (one thread or several) on a
// display-sized one. Values with equal and with unequal bytes, as they take
// different ways to fill a row.
TEST(DepthBuffer, AClearSetsEveryRowToItsValue)
{
    const platform::Size sizes[] = {{203, 157}, {640, 480}};
    for (platform::Size size : sizes) {
        for (int threads : {1, 3}) {
            for (uint16_t value : {uint16_t{0xFFFF}, uint16_t{0x0000}, uint16_t{0x4242}, uint16_t{0x9000}, uint16_t{0x00FF}}) {
                for (bool drawn : {false, true}) {
                    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", threads " << threads << ", clear to "
                                                    << value << (drawn ? ", in a frame" : ", read at once"));
                    platform::Surface16 surface;
                    surface.Resize(size.width, size.height);
                    platform::Device3D device;
                    device.SetThreads(threads);
                    device.SetTarget(&surface);
                    device.ClearDepth(0x1234);
                    (void)device.DepthRow(0);
                    device.ClearDepth(value);
                    if (drawn) {
                        // One triangle drawn with the depth test off and no depth write,
                        // so that only the clear sets the rows.
                        device.State().depthEnable = false;
                        device.BeginFrame();
                        const platform::ColouredVertex tri[3] = {
                            {1.0f, 1.0f, 0.5f, 1.0f, 0xFFFFFFFFu}, {9.0f, 1.0f, 0.5f, 1.0f, 0xFFFFFFFFu}, {1.0f, 9.0f, 0.5f, 1.0f, 0xFFFFFFFFu}};
                        device.Draw(platform::PrimitiveType::kTriangleList, tri, 3);
                        device.EndFrame();
                    }
                    int wrong = 0;
                    for (int y = 0; y < size.height; ++y) {
                        const uint16_t* row = device.DepthRow(y);
                        wrong += static_cast<int>(std::count_if(row, row + size.width, [value](uint16_t d) { return d != value; }));
                    }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
}
