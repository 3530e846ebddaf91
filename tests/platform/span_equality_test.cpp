/*
 * Renders the same random scene twice, once with the plain span loops and once with the wide ones,
 * and compares every colour and depth value. DrawScene builds a fresh surface and device each
 * time, so the global switch set just before the call is the one thing that differs between the
 * two frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/device3d.h"
#include "platform/rasterizer.h"
#include "random_scene.h"

namespace {

// Copies of the results, which outlive the surface and device they came from.
struct Frame {
    std::vector<uint16_t> colour;
    std::vector<uint16_t> depth;
};

struct TargetCase {
    const char* name;
    platform::PixelFormat format;
    int width, height;
};

// The odd width of 203 cannot be divided evenly into groups of pixels, so full rows leave a
// remainder.
constexpr TargetCase kTargets[] = {
    {"565", platform::PixelFormat::k565, 203, 157},
    {"555", platform::PixelFormat::k555, 160, 121},
};

Frame DrawScene(const TargetCase& c, uint32_t seed, const std::vector<platform::Texture>& textures)
{
    platform::Surface16 surface;
    surface.Resize(c.width, c.height);
    surface.format = c.format;
    platform::Device3D device;
    device.SetTarget(&surface);
    device.ClearColour(0xFF204060);
    scene::Draw(device, seed, 600, textures);
    Frame f;
    f.colour = surface.pixels;
    // Reads all rows in one go, which relies on depth rows lying one after another without
    // padding.
    f.depth.assign(device.DepthRow(0), device.DepthRow(0) + static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    return f;
}

class WideSpans : public ::testing::Test {
protected:
    // The switch is global, so it is set back even when an assertion ends the test early.
    void TearDown() override { platform::raster::UseWideSpans(true); }
};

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
            // Without this, a switch that had no effect would compare the plain loops with
            // themselves and pass.
            ASSERT_TRUE(platform::raster::WideSpansInUse());
            const Frame wide = DrawScene(c, seed, textures);
            // Differences are counted so that a bad frame gives one message and not thousands.
            // firstDiff starts at the size, meaning none yet; index 410 at a width of 203 is
            // reported as 4,2.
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
