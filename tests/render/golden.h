/*
 * Cuts an area out of the shown screen and compares a picture pixel by pixel with a stored
 * snapshot, or writes the snapshot when asked to. A failed assertion leaves only
 * CompareWithGolden, so the calling test runs on.
 */
#pragma once
// Exact comparison of a picture with a checked-in image.
// GAME_UPDATE_GOLDEN=1 rewrites the images instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/rect.h"
#include "platform/backend.h"
#include "render/snapshot.h"

inline std::string GoldenPath(const char* name, const char* folder = "render")
{
    return std::string(GAME_FIXTURES_DIR) + "/" + folder + "/" + name + ".ppm";
}

// What the screen shows inside a rectangle.
inline platform::Surface16 ScreenArea(platform::Backend& backend, const Rect& area)
{
    platform::Surface16 shown;
    shown.Resize(area.Width(), area.Height());
    shown.format = backend.Format();
    for (int32_t y = 0; y < area.Height(); ++y) {
        // Nothing is clipped: the area has to lie within the front surface.
        const uint16_t* row = backend.FrontSurface().Row(area.top + y) + area.left;
        std::copy(row, row + area.Width(), shown.Row(y));
    }
    return shown;
}

// The image lies in the fixtures' folder of that name.
inline void CompareWithGolden(const platform::Surface16& image, const char* name, const char* folder = "render")
{
    const std::string path = GoldenPath(name, folder);
    const char* update = std::getenv("GAME_UPDATE_GOLDEN");
    // Unset, empty or starting with 0 means compare. Otherwise the image is written and nothing is
    // compared.
    if (update && *update && *update != '0') {
        ASSERT_TRUE(WriteSnapshot(path, image)) << path;
        return;
    }
    platform::Surface16 golden;
    ASSERT_TRUE(ReadSnapshot(path, golden)) << "missing golden image " << path << " (run with GAME_UPDATE_GOLDEN=1)";
    // The loop indexes the golden image by the picture's size, so both sizes must agree first.
    ASSERT_EQ(golden.width, image.width);
    ASSERT_EQ(golden.height, image.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (golden.Row(y)[x] != image.Row(y)[x]) {
                // Counts every difference but keeps the position of the first, in row order.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << name << ": first difference at " << firstX << "," << firstY;
}
