#include "platform/display.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ColourTable;
using platform::GammaRamp;
using platform::Letterbox;
using platform::PixelFormat;
using platform::Point;
using platform::Size;

TEST(DisplayModes, FourThreeAndFiveFourUpToTheDesktop)
{
    struct Case {
        Size desktop;
        std::vector<Size> modes;
    } cases[] = {
        {{1024, 768}, {{640, 480}, {800, 600}, {1024, 768}}},
        {{1280, 1024}, {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}}},
        // A wide desktop offers nothing wider than 4:3 at its height.
        {{1920, 1080}, {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}, {1400, 1050},
                        {1440, 1080}}},
        {{800, 480}, {{640, 480}}},
        {{639, 480}, {}},
        {{640, 479}, {}},
        {{0, 0}, {}},
    };
    for (const auto& c : cases) {
        auto modes = platform::DisplayModesFor(c.desktop);
        EXPECT_EQ(modes, c.modes) << c.desktop.width << "x" << c.desktop.height;
        for (Size m : modes) {
            bool fourThree = m.width * 3 == m.height * 4;
            bool fiveFour = m.width * 4 == m.height * 5;
            EXPECT_TRUE(fourThree || fiveFour) << m.width << "x" << m.height;
        }
    }
}

TEST(Letterbox, FitsTheSurfaceCentredWithoutChangingItsShape)
{
    struct Case {
        Size window, surface;
        int x, y, width, height;
    } cases[] = {
        {{1024, 768}, {1024, 768}, 0, 0, 1024, 768},     // same size
        {{1024, 768}, {640, 480}, 0, 0, 1024, 768},      // same shape, blown up
        {{1280, 720}, {640, 480}, 160, 0, 960, 720},     // bars left and right
        {{1280, 1024}, {640, 480}, 0, 32, 1280, 960},    // bars above and below
        {{1920, 1080}, {1280, 1024}, 285, 0, 1350, 1080},
        {{800, 600}, {1024, 768}, 0, 0, 800, 600},       // shrunk
        {{1000, 1000}, {0, 0}, 0, 0, 1000, 1000},        // no surface yet
    };
    for (const auto& c : cases) {
        Letterbox box = Letterbox::Fit(c.window, c.surface);
        EXPECT_EQ(box.x, c.x) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(box.y, c.y) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(box.width, c.width) << c.window.width << "x" << c.window.height;
        EXPECT_EQ(box.height, c.height) << c.window.width << "x" << c.window.height;
    }
}

TEST(Letterbox, MapsWindowPointsIntoTheSurface)
{
    Letterbox box = Letterbox::Fit({1280, 720}, {640, 480});   // 1.5 times, 160 pixels of bar each side
    struct Case {
        Point window, surface;
    } cases[] = {
        {{160, 0}, {0, 0}},
        {{161, 1}, {0, 0}},
        {{162, 2}, {1, 1}},
        {{1119, 719}, {639, 479}},
        {{640, 360}, {320, 240}},
        {{0, 300}, {0, 200}},          // left bar: nearest edge
        {{1279, 300}, {639, 200}},     // right bar
        {{-50, -50}, {0, 0}},
        {{5000, 5000}, {639, 479}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(box.ToSurface(c.window), c.surface) << c.window.x << "," << c.window.y;
}

TEST(Letterbox, WarpTargetMapsBackToTheSamePixel)
{
    const Size kWindows[] = {{1024, 768}, {1280, 720}, {1920, 1080}, {1366, 768}, {1280, 1024}, {2560, 1440}};
    const Size kSurfaces[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (Size window : kWindows) {
        for (Size surface : kSurfaces) {
            Letterbox box = Letterbox::Fit(window, surface);
            if (box.width < surface.width || box.height < surface.height)
                continue;   // shrunk: several pixels share one window pixel
            for (int x = 0; x < surface.width; ++x) {
                Point p = box.ToSurface(box.ToWindow({x, x % surface.height}));
                ASSERT_EQ(p, (Point{x, x % surface.height})) << window.width << "x" << window.height << " "
                                                            << surface.width << "x" << surface.height;
            }
        }
    }
}

// A 1440 x 1080 screen of which only its centred 1024 x 768 is shown on a
// 1920 x 1080 window: the part fills the window's height, 240 pixels of bar
// each side, and points and pixels go through the part's corner both ways.
TEST(Letterbox, ShowsOnlyTheAreaAskedFor)
{
    const Size kScreen{1440, 1080};
    const platform::PixelRect kArea{208, 156, 1232, 924};
    Letterbox box = Letterbox::Fit({1920, 1080}, kScreen, kArea);
    EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}), (std::vector<int>{240, 0, 1440, 1080}));
    EXPECT_EQ(box.surface, (Size{1024, 768}));
    EXPECT_EQ(box.origin, (Point{208, 156}));
    struct Case {
        Point window, surface;
    } cases[] = {
        {{240, 0}, {208, 156}},
        {{1679, 1079}, {1231, 923}},
        {{960, 540}, {720, 540}},       // the centre stays the centre
        {{0, 540}, {208, 540}},         // bars: the nearest edge of the part, not of the screen
        {{1919, 0}, {1231, 156}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.ToSurface(c.window), c.surface) << c.window.x << "," << c.window.y;
        if (c.window.x >= box.x && c.window.x < box.x + box.width) {
            EXPECT_EQ(box.ToSurface(box.ToWindow(c.surface)), c.surface) << c.window.x << "," << c.window.y;
        }
    }
    EXPECT_EQ(box.ToWindow({0, 0}), (Point{240, 0}));   // outside the part: its corner

    // No part, or one off the screen, shows the whole screen; one partly off
    // shows what of the screen it covers.
    struct Area {
        platform::PixelRect area;
        Point origin;
        Size shown;
    } areas[] = {
        {{}, {0, 0}, kScreen},
        {{2000, 0, 3000, 500}, {0, 0}, kScreen},
        {{500, 500, 400, 900}, {0, 0}, kScreen},
        {{-100, 980, 1000, 1200}, {0, 980}, {1000, 100}},
    };
    for (const Area& a : areas) {
        Letterbox fit = Letterbox::Fit({1920, 1080}, kScreen, a.area);
        EXPECT_EQ(fit.origin, a.origin) << a.area.left << "," << a.area.top;
        EXPECT_EQ(fit.surface, a.shown) << a.area.left << "," << a.area.top;
    }
}

TEST(ScaleFrame, TakesThePixelsOfThePartShown)
{
    // A 4 x 3 frame whose pixels are their own index, of which the 2 x 2 at
    // (1, 1) is shown on a 4 x 4 window: each of its pixels becomes 2 x 2.
    std::vector<uint32_t> frame(12);
    for (uint32_t i = 0; i < frame.size(); ++i)
        frame[i] = i;
    Letterbox box = Letterbox::Fit({4, 4}, {4, 3}, {1, 1, 3, 3});
    std::vector<uint32_t> out;
    platform::ScaleFrame(frame, {4, 3}, box, {4, 4}, out);
    EXPECT_EQ(out, (std::vector<uint32_t>{5, 5, 6, 6, 5, 5, 6, 6, 9, 9, 10, 10, 9, 9, 10, 10}));
    // A box that reaches past the frame draws nothing rather than reading
    // beyond it.
    box.origin = {3, 2};
    platform::ScaleFrame(frame, {4, 3}, box, {4, 4}, out);
    EXPECT_EQ(out, std::vector<uint32_t>(16, 0xFF000000u));
}

TEST(ColourTable, ExpandsBothFormatsThroughTheRamp)
{
    struct Case {
        PixelFormat format;
        uint16_t pixel;
        uint32_t colour;
    } cases[] = {
        {PixelFormat::k565, 0xF81F, 0xFFFF00FF},
        {PixelFormat::k565, 0xFFFF, 0xFFFFFFFF},
        {PixelFormat::k565, 0x0000, 0xFF000000},
        {PixelFormat::k565, 0x07E0, 0xFF00FF00},
        {PixelFormat::k565, 0x0020, 0xFF000400},   // one green step: 255/63 = 4
        {PixelFormat::k565, 0x0001, 0xFF000008},   // one blue step: 255/31 = 8
        {PixelFormat::k555, 0x7C1F, 0xFFFF00FF},
        {PixelFormat::k555, 0x7FFF, 0xFFFFFFFF},
        {PixelFormat::k555, 0x03E0, 0xFF00FF00},
        {PixelFormat::k555, 0x8000, 0xFF000000},   // the spare bit shows nothing
    };
    ColourTable table;
    for (const auto& c : cases) {
        table.Build(c.format, GammaRamp::Identity());
        EXPECT_EQ(table[c.pixel], c.colour) << std::hex << c.pixel;
    }

    // Each channel goes through its own curve; the ramp's high byte counts.
    GammaRamp ramp = GammaRamp::Identity();
    ramp.red[255] = 0x80FF;
    ramp.green[0] = 0x4000;
    ramp.blue[255] = 0x00FF;
    table.Build(PixelFormat::k565, ramp);
    EXPECT_EQ(table[0xF81F], 0xFF804000u);
}
